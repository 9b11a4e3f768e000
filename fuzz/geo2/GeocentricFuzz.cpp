// Coordinates as a device or a file hands them over (any double: NaN,
// infinities, huge values) through the geocentric conversions, a datum
// chain and the affine inverse: each point converts or throws geo_error,
// never crashes; a point near the Earth gets its height back within 1 mm.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/GeoError.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/AffineCompositions.h"
#include "geo2/projections/Geocentric.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::geo2;
    static const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    static const geographic_to_geocentric forward(e);
    static const geocentric_to_geographic reverse(e);
    const std::int32_t convention = OrvFuzz::take<std::uint8_t>(data, size) % 3;
    const Orv::vertex<double> t{OrvFuzz::take<double>(data, size), OrvFuzz::take<double>(data, size),
                                OrvFuzz::take<double>(data, size)};
    const Orv::vertex<double> r{OrvFuzz::take<double>(data, size), OrvFuzz::take<double>(data, size),
                                OrvFuzz::take<double>(data, size)};
    const double ds = OrvFuzz::take<double>(data, size);
    affine h;
    h.set_helmert(t, r, ds, convention);
    std::unique_ptr<transform> inverse;
    try {
        h.inverse(inverse);
    } catch (const geo_error&) {
    }
    const combine chain = geographic_chain(e, h, e);
    while (size > 0) {
        const Orv::vertex<double> p{OrvFuzz::take<double>(data, size), OrvFuzz::take<double>(data, size),
                                    OrvFuzz::take<double>(data, size)};
        Orv::vertex<double> out;
        reverse.apply(out, p);
        chain.apply(out, p);
        if (inverse) inverse->apply(out, p);
        const bool near_earth = std::fabs(p.y) <= 1.5 && std::fabs(p.x) <= 4 && std::fabs(p.z) < 1e5;
        if (near_earth && p.z > -1e4) {
            Orv::vertex<double> xyz;
            forward.apply(xyz, p);
            reverse.apply(out, xyz);
            if (!(std::fabs(out.z - p.z) < 1e-3)) __builtin_trap();
        }
    }
    return 0;
}
