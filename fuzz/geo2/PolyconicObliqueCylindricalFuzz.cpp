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
    using OrvFuzz::take;
    const datum_ellipsoid e("fuzz", 6378137.0, take<double>(data, size));
    const geographic_origin o{take<double>(data, size), take<double>(data, size)};
    const grid_origin f{take<double>(data, size), take<double>(data, size)};
    const double k = take<double>(data, size);
    const double azimuth = take<double>(data, size);
    const double gamma = take<double>(data, size);
    const double phi1 = take<double>(data, size);
    const Orv::vertex<double> p{take<double>(data, size), take<double>(data, size), take<double>(data, size)};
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
