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
    // Each call on its own: a forward that refuses the point must not keep
    // the reverse and the scale functions from seeing it.
    const auto refused_ok = [](const auto& call) {
        try {
            call();
        } catch (const Orv::geo2::undefined_result&) {
        }
    };
    for (const auto& m : all) {
        std::unique_ptr<Orv::geo2::transform> reverse;
        refused_ok([&] { m->inverse(reverse); });
        Orv::vertex<double> out{};
        refused_ok([&] { m->apply(out, p); });
        if (reverse) refused_ok([&] { reverse->apply(out, p); });
        refused_ok([&] { (void)m->convergence(p); });
        refused_ok([&] { (void)m->scale_factors(p); });
    }
}

}  // namespace OrvFuzz
