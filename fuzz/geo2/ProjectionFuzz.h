#pragma once
// What the map projection fuzz targets run on every projection they make:
// forward and reverse of the point, the convergence and the scale factors.
// A point without an image may be refused with undefined_result; anything
// else escaping, a crash or a hang is a finding.

#include <memory>

#include "geo2/operations/Operation.h"
#include "geo2/projections/MapProjection.h"

namespace OrvFuzz {

template <std::size_t N>
void exercise_projections(const std::unique_ptr<Orv::geo2::map_projection> (&all)[N], const Orv::vertex<double>& p) {
    for (const auto& m : all) {
        try {
            std::unique_ptr<Orv::geo2::transform> reverse;
            m->inverse(reverse);
            Orv::vertex<double> out{};
            m->apply(out, p);
            reverse->apply(out, p);
            (void)m->convergence(p);
            (void)m->scale_factors(p);
        } catch (const Orv::geo2::undefined_result&) {
        }
    }
}

}  // namespace OrvFuzz
