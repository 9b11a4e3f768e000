// Projection parameters and points as a file or a device hands them over
// (any double: NaN, infinities, huge values) through the Lambert conic and
// Mercator classes, both ways, with their convergence and scale factors:
// each call returns or refuses with undefined_result, never crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/geo2/FuzzInput.h"
#include "fuzz/geo2/ProjectionFuzz.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::geo2;
    using OrvFuzz::take;
    const datum_ellipsoid e("fuzz", 6378137.0, take<double>(data, size));
    const geographic_origin o{take<double>(data, size), take<double>(data, size)};
    const grid_origin f{take<double>(data, size), take<double>(data, size)};
    const double k = take<double>(data, size);
    const double phi1 = take<double>(data, size);
    const double phi2 = take<double>(data, size);
    const Orv::vertex<double> p{take<double>(data, size), take<double>(data, size), take<double>(data, size)};
    std::unique_ptr<map_projection> all[] = {
        std::make_unique<lambert_conic_conformal_1sp>(e, o, f, k),
        std::make_unique<lambert_conic_conformal_1sp_west>(e, o, f, k),
        std::make_unique<lambert_conic_conformal_2sp>(e, o, f, k, phi1, phi2),
        std::make_unique<lambert_conic_conformal_2sp_belgium>(e, o, f, k, phi1, phi2),
        std::make_unique<lambert_conic_conformal_2sp_michigan>(e, o, f, k, phi1, phi2),
        std::make_unique<mercator>(e, o, f, k),
        std::make_unique<mercator>(e, o.longitude, phi1, f),
        std::make_unique<mercator>(e, o.longitude, o.latitude, phi1, f),
        std::make_unique<mercator>(e, o.longitude, o.latitude, f, k),
        std::make_unique<pseudo_mercator>(e, o, phi1, f, k),
    };
    OrvFuzz::exercise_projections(all, p);
    return 0;
}
