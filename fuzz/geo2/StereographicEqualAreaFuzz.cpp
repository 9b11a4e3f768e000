// Projection parameters and points as a file or a device hands them over
// (any double: NaN, infinities, huge values) through the oblique and polar
// stereographic, Albers and Lambert azimuthal equal-area classes, both
// ways, with their convergence and scale factors: each call returns or
// refuses with undefined_result, never crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/geo2/FuzzInput.h"
#include "fuzz/geo2/ProjectionFuzz.h"
#include "geo2/projections/AlbersEqualArea.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/Stereographic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::geo2;
    const OrvFuzz::projection_input in = OrvFuzz::take_projection_input(data, size);
    const datum_ellipsoid& e = in.e;
    const geographic_origin& o = in.o;
    const grid_origin& f = in.f;
    const double k = in.k;
    const double phi1 = in.a1;
    const double phi2 = in.a2;
    const Orv::vertex<double>& p = in.p;
    std::unique_ptr<map_projection> all[] = {
        std::make_unique<stereographic>(e, o, f, k),
        std::make_unique<polar_stereographic>(e, o, f, k),
        std::make_unique<polar_stereographic>(e, o.longitude, phi1, f),
        std::make_unique<polar_stereographic>(e, o.longitude, phi1, f, polar_stereographic_variant_c),
        std::make_unique<albers_equal_area>(e, o, f, k, phi1, phi2),
        std::make_unique<lambert_azimuthal_equal_area>(e, o, f, k),
    };
    OrvFuzz::exercise_projections(all, p);
    return 0;
}
