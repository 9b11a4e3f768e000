// The projection factory alone, from a parameter list read beforehand: the
// name tests, the parameter look-ups and conversions, and the constants of
// the class built.
#include <benchmark/benchmark.h>

#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/wkt/ProjectionFactory.h"
#include "geo2/wkt/WktObject.h"

namespace {

using namespace Orv::geo2;

struct definition {
    const char* method;
    const char* parameters;
};

const definition kDefinitions[] = {
    {"Transverse_Mercator",
     R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0])"},
    {"Lambert_Conformal_Conic_2SP",
     R"(PARAMETER["latitude_of_origin",46.5],PARAMETER["central_meridian",3],PARAMETER["standard_parallel_1",49],PARAMETER["standard_parallel_2",44],PARAMETER["false_easting",700000],PARAMETER["false_northing",6600000])"},
    {"Hotine_Oblique_Mercator",
     R"(PARAMETER["latitude_of_center",4],PARAMETER["longitude_of_center",102.25],PARAMETER["azimuth",323.025796466667],PARAMETER["rectified_grid_angle",323.130102361111],PARAMETER["scale_factor",0.99984],PARAMETER["false_easting",804671],PARAMETER["false_northing",0])"},
    {"Polar_Stereographic",
     R"(PARAMETER["latitude_of_origin",-71],PARAMETER["central_meridian",0],PARAMETER["false_easting",0],PARAMETER["false_northing",0])"},
    {"Made_Up_Projection", R"(PARAMETER["central_meridian",3])"},
};

void BM_MakeMapProjection(benchmark::State& state) {
    const definition& d = kDefinitions[state.range(0)];
    const wkt::wkt_object tree(std::string("PROJCS[\"p\",") + d.parameters + "]");
    const wkt_parameter_list parameters(tree.find("PROJCS")->children());
    const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    for (auto _ : state) {
        auto p = make_map_projection(wgs84, d.method, parameters, unit_of_measure::degree(), unit_of_measure::meter(),
                                     unit_of_measure::unity());
        benchmark::DoNotOptimize(p);
    }
    state.SetLabel(d.method);
}
BENCHMARK(BM_MakeMapProjection)->DenseRange(0, 4);

}  // namespace
