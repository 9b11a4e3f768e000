// Projection parameters and points as a file or a device hands them over
// (any double: NaN, infinities, huge values) through the polyconic, the New
// Zealand map grid, the Hotine oblique Mercator variants and the
// equidistant cylindrical projections, both ways, with their convergence and
// scale factors: each call returns or refuses with undefined_result, never
// crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/geo2/FuzzInput.h"
#include "fuzz/geo2/ProjectionFuzz.h"
#include "geo2/projections/AmericanPolyconic.h"
#include "geo2/projections/EquidistantCylindrical.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/NewZealandMapGrid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orv::geo2;
    const OrvFuzz::projection_input in = OrvFuzz::take_projection_input(data, size);
    const datum_ellipsoid& e = in.e;
    const geographic_origin& o = in.o;
    const grid_origin& f = in.f;
    const double k = in.k;
    const double azimuth = in.a1;
    const double gamma = in.a2;
    const double phi1 = in.a3;
    const Orv::vertex<double>& p = in.p;
    std::unique_ptr<map_projection> all[] = {
        std::make_unique<american_polyconic>(e, o, f, k),
        std::make_unique<new_zealand_map_grid>(e, o, f, k),
        std::make_unique<hotine_oblique_mercator>(e, o, f, k, azimuth, gamma),
        std::make_unique<hotine_oblique_mercator>(e, o, f.easting, f.northing, k, azimuth, gamma),
        std::make_unique<equidistant_cylindrical>(e, o, f, k),
        std::make_unique<equidistant_cylindrical>(e, o.longitude, phi1, f),
        std::make_unique<equidistant_cylindrical_spherical>(e, o, phi1, f, k),
        std::make_unique<plate_carree>(e),
    };
    OrvFuzz::exercise_projections(all, p);
    return 0;
}
