// The model description records as the registries load and query them: a
// geoid description read and parsed (one per ".wkt" file of the geoid
// folders), its title and grid model definition, a NADCON description read,
// and the grid file test the shift registry runs over every record.
#include <benchmark/benchmark.h>

#include <string>

#include "geo2/grids/VerticalModels.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "geo2/wkt/ShiftModelInfo.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const std::string geoid_text =
    R"~(TRANSFORM["WGS 84 to EGM2008 height (1)",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,)~"
    R"~(298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,)~"
    R"~(AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],)~"
    R"~(AUTHORITY["EPSG","4326"]],VERT_CS["EGM2008 height",VERT_DATUM["EGM2008 geoid",2005,)~"
    R"~(AUTHORITY["EPSG","1027"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","3855"]],)~"
    R"~(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","EGM2008 2.5' (World)"],)~"
    R"~(PARAMETER["geoid_model_file","egm2008_25.gtx"],PARAMETER["file_format","gtx"],)~"
    R"~(PARAMETER["interpolation_method","bilinear"],PARAMETER["file_unit",UNIT["degree",0.0174532925199433]],)~"
    R"~(PARAMETER["data_mask",-32767],PARAMETER["transformation_accuracy",0.5],UNIT["metre",1],)~"
    R"~(AUTHORITY["EPSG","9665"]],AUTHORITY["EPSG","3858"],AUTHORITY["ORV","3f2a9c01d4e5b6a7"]])~";
const std::string nadcon_text =
    R"~(TRANSFORM["NAD27 to NAD83 (1)",GEOGCS["NAD27",DATUM["North_American_Datum_1927",SPHEROID["Clarke 1866",)~"
    R"~(6378206.4,294.9786982138982,AUTHORITY["EPSG","7008"]]],AUTHORITY["EPSG","4267"]],GEOGCS["NAD83",)~"
    R"~(DATUM["North_American_Datum_1983",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]]],)~"
    R"~(AUTHORITY["EPSG","4269"]],PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"],)~"
    R"~(PARAMETER["longitude_difference_file","conus.los"],PARAMETER["transformation_accuracy",0.15],)~"
    R"~(AUTHORITY["EPSG","9613"]],AUTHORITY["EPSG","1241"],AUTHORITY["ORV","41"]])~";

void BM_GeoidModelRead(benchmark::State& state) {
    for (auto _ : state) {
        geoid_model_info m;
        benchmark::DoNotOptimize(m.read(geoid_text));
        benchmark::DoNotOptimize(m.title.data());
    }
}
BENCHMARK(BM_GeoidModelRead);

void BM_GeoidModelToGridModelParameters(benchmark::State& state) {
    const geoid_model_info m(geoid_text);
    for (auto _ : state) {
        grid_model_parameters p = m.to_grid_model_parameters();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_GeoidModelToGridModelParameters);

void BM_GeoidModelExportWkt(benchmark::State& state) {
    const geoid_model_info m(geoid_text);
    for (auto _ : state) benchmark::DoNotOptimize(m.export_wkt());
}
BENCHMARK(BM_GeoidModelExportWkt);

void BM_ShiftModelRead(benchmark::State& state) {
    for (auto _ : state) {
        shift_model_info m;
        benchmark::DoNotOptimize(m.read(nadcon_text));
        benchmark::DoNotOptimize(m.grid_file.data());
    }
}
BENCHMARK(BM_ShiftModelRead);

void BM_ShiftModelUsesGridFile(benchmark::State& state) {
    const shift_model_info m(nadcon_text);
    for (auto _ : state) benchmark::DoNotOptimize(m.uses_grid_file("c:\\grids\\CONUS.LOS"));
}
BENCHMARK(BM_ShiftModelUsesGridFile);

}  // namespace
