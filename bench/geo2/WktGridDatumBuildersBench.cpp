// The datum and grid builders of the WKT reader on the nodes every CRS and
// grid transformation text carries: a GEOGCS with its DATUM, SPHEROID and
// PRIMEM (read for every geographic and projected CRS), an NTv2 parameter
// list and an OSTN15 projection-shift-projection CONCAT_MT, trees built once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const char* const geogcs_text =
    "GEOGCS[\"OSGB36\",DATUM[\"Ordnance_Survey_of_Great_Britain_1936\",SPHEROID[\"Airy 1830\",6377563.396,"
    "299.3249646,AUTHORITY[\"EPSG\",\"7001\"]],TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489],"
    "AUTHORITY[\"EPSG\",\"6277\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4277\"]]";
const char* const ntv2_text =
    "PARAM_MT[\"ntv2\",PARAMETER[\"latitude_and_longitude_difference_file\",\"BETA2007.gsb\"],"
    "PARAMETER[\"transformation_accuracy\",0.1]]";
const std::string tm = "PARAM_MT[\"Transverse_Mercator\",PARAMETER[\"semi_major\",6377563.396],"
                       "PARAMETER[\"semi_minor\",6356256.909],PARAMETER[\"latitude_of_origin\",49],"
                       "PARAMETER[\"central_meridian\",-2],PARAMETER[\"scale_factor\",0.9996012717],"
                       "PARAMETER[\"false_easting\",400000],PARAMETER[\"false_northing\",-100000]]";
const std::string ostn_text = "CONCAT_MT[" + tm +
                              ",PARAM_MT[\"grid_shift\",PARAMETER[\"coordinates\",\"geographic\"],"
                              "PARAMETER[\"easting_difference_file\",\"OSTN15_E.txt\"],"
                              "PARAMETER[\"northing_difference_file\",\"OSTN15_N.txt\"]]," +
                              tm + "]";

template <class Tree>
void BM_ReadGeographicDatum(benchmark::State& state) {
    const Tree tree(geogcs_text);
    wkt_reader reader;
    for (auto _ : state) {
        geodetic_datum datum;
        unit_of_measure unit;
        std::unique_ptr<transformation> slot;
        benchmark::DoNotOptimize(reader.read_geographic_datum(tree, datum, unit, slot));
        reader.message.clear();
    }
}
BENCHMARK_TEMPLATE(BM_ReadGeographicDatum, wkt_object);
BENCHMARK_TEMPLATE(BM_ReadGeographicDatum, const_wkt_object);

void BM_ReadNtv2Shift(benchmark::State& state) {
    const wkt_object tree(ntv2_text);
    const wkt_parameter_list list(tree.children().front().children());
    wkt_reader reader;
    for (auto _ : state) {
        std::unique_ptr<transformation> slot;
        benchmark::DoNotOptimize(reader.read_ntv2_shift(list, slot, authority("EPSG", 9615)));
        reader.message.clear();
    }
}
BENCHMARK(BM_ReadNtv2Shift);

void BM_ReadGridTransformation(benchmark::State& state) {
    const wkt_object tree(ostn_text);
    wkt_reader reader;
    for (auto _ : state) {
        std::unique_ptr<transformation> slot;
        benchmark::DoNotOptimize(reader.read_grid_transformation(tree, slot));
        reader.message.clear();
    }
}
BENCHMARK(BM_ReadGridTransformation);

}  // namespace
