#pragma once
// What the map projection fuzz targets run on every projection they make:
// forward and reverse of the point, the convergence and the scale factors.
// A point without an image may be refused with undefined_result; anything
// else escaping, a crash or a hang is a finding.

#include <memory>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/operations/Operation.h"
#include "geo2/projections/MapProjection.h"

namespace OrvFuzz {

// What every projection target reads from the front of the input: the
// inverse flattening, origin, false origin, scale, three further angles
// (standard parallels, azimuths), then the point.
struct projection_input {
    Orv::geo2::datum_ellipsoid e;
    Orv::geo2::geographic_origin o;
    Orv::geo2::grid_origin f;
    double k;
    double a1, a2, a3;
    Orv::vertex<double> p;
};

inline projection_input take_projection_input(const std::uint8_t*& data, std::size_t& size) {
    return {Orv::geo2::datum_ellipsoid("fuzz", 6378137.0, take<double>(data, size)),
            {take<double>(data, size), take<double>(data, size)},
            {take<double>(data, size), take<double>(data, size)},
            take<double>(data, size),
            take<double>(data, size),
            take<double>(data, size),
            take<double>(data, size),
            {take<double>(data, size), take<double>(data, size), take<double>(data, size)}};
}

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
