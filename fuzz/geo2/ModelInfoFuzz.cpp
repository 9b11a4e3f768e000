// The geoid and shift model records on arbitrary text, and on the text
// spliced into a description that otherwise parses: nothing throws, a
// parsed geoid record holds every node it needs, a failed one is cleared,
// and export and conversion run on whatever was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "geo2/wkt/ShiftModelInfo.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) { OrvFuzz::fail("fuzz_wkt_model_info", what, g_input); }

#define check(condition) ((condition) ? (void)0 : fail(#condition))

void run_geoid(const std::string& text) {
    geoid_model_info m;
    m.source_path = R"(c:\models\m.wkt)";
    const bool ok = m.read(text);
    if (ok) {
        check(m.method && m.horizontal_crs && m.geographic_crs && m.source_crs && m.target_crs);
        check(m.document.text() == text);
        if (m.transform_code == 0) check(m.export_wkt() == text);
    } else {
        check(m.method == nullptr && m.transform_name.empty() && m.source_path.empty());
    }
    (void)m.export_wkt();
    (void)m.model_ellipsoid();
    (void)m.to_grid_model_parameters();
    (void)m.uses_file(text);
    geoid_model_info moved(std::move(m));
    if (ok) check(moved.method != nullptr && moved.method->name() == moved.method_name);
}

void run_shift(const std::string& text) {
    shift_model_info m;
    m.source_path = "/data/shift/m.wkt";
    if (m.read(text) && m.target_crs_code != 0) check(m.wkt_text == text);
    (void)m.export_wkt();
    (void)m.to_grid_model_parameters();
    (void)m.uses_grid_file(text);
    (void)shift_model_info::grid_file_base_name(text);
    (void)shift_model_info::grid_file_from_parameter(text, "easting_difference_file");
    (void)shift_model_info::grid_file_from_parameter(text, "northing_difference_file");
}

const char* const geoid_parameters[] = {"geoid_model_name", "geoid_model_file", "file_format", "file_type",
                                        "interpolation_method", "file_unit", "data_mask",
                                        "transformation_accuracy", "reference_year", "orv_id"};
const char* const shift_parameters[] = {"latitude_difference_file", "longitude_difference_file",
                                        "latitude_and_longitude_difference_file", "easting_difference_file",
                                        "northing_difference_file", "x_file", "transformation_accuracy"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    g_input = &raw;
    run_geoid(raw);
    run_shift(raw);

    // The input's bytes as a parameter value and as an ORV id inside
    // descriptions that parse without them.
    const std::uint8_t* p = data;
    std::size_t n = size;
    const std::uint8_t pick = OrvFuzz::take<std::uint8_t>(p, n);
    const std::string value(reinterpret_cast<const char*>(p), n);
    const std::string geogcs = R"(GEOGCS["WGS 84",DATUM["D",SPHEROID["WGS 84",6378137,298.257223563]]])";
    const std::string geoid_parameter =
        std::string(",PARAMETER[\"") + geoid_parameters[pick % std::size(geoid_parameters)] + "\"," + value + "]";
    const std::string geoid = "TRANSFORM[\"T (1)\"," + geogcs + R"(,VERT_CS["V"],)" +
                              ((pick & 0x80) ? "CONCAT_MT[" : "") +
                              R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","g_15.gtx"])" +
                              geoid_parameter + "]" + ((pick & 0x80) ? "]" : "") + ",AUTHORITY[\"EPSG\",\"1\"]" +
                              ",AUTHORITY[\"ORV\",\"" + value + "\"]]";
    run_geoid(geoid);
    const std::string shift_parameter =
        std::string(",PARAMETER[\"") + shift_parameters[pick % std::size(shift_parameters)] + "\",\"" + value + "\"]";
    const std::string shift = "TRANSFORM[\"T\"," + geogcs + ((pick & 0x40) ? "," + geogcs : std::string()) +
                              ",PROJCS[\"P\",AUTHORITY[\"EPSG\",\"2\"]],PARAM_MT[\"grid_shift\"" + shift_parameter +
                              "],AUTHORITY[\"EPSG\",\"1\"],AUTHORITY[\"ORV\",\"" + value + "\"]]";
    run_shift(shift);
    g_input = nullptr;
    return 0;
}
