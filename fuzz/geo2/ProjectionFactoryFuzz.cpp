// The projection factory on a method name and a PARAMETER list taken from
// the input: the first byte picks the CRS's units and the web-Mercator
// hint, the first line is the method name and the rest the body of a
// PROJCS. Building never throws; the projection then converts a point or
// refuses it with a geodesy error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/GeoError.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/wkt/ProjectionFactory.h"
#include "geo2/wkt/WktObject.h"

namespace {

using namespace Orv::geo2;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) { OrvFuzz::fail("fuzz_wkt_projection_factory", what, g_input); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pick = OrvFuzz::take<std::uint8_t>(data, size);
    const std::string input(reinterpret_cast<const char*>(data), size);
    g_input = &input;
    const std::size_t line_end = input.find('\n');
    const std::string method = input.substr(0, line_end);
    const std::string body = line_end == std::string::npos ? std::string() : input.substr(line_end + 1);

    const wkt::wkt_object tree("PROJCS[\"fuzz\"," + body + "]");
    const wkt::wkt_object* projcs = tree.find("PROJCS");
    const wkt_parameter_list parameters = projcs != nullptr ? wkt_parameter_list(projcs->children())
                                                            : wkt_parameter_list();
    const unit_of_measure angular[] = {unit_of_measure::degree(), unit_of_measure::grad(), unit_of_measure::radian(),
                                       unit_of_measure()};
    const unit_of_measure linear[] = {unit_of_measure::meter(), unit_of_measure::us_survey_foot()};
    const datum_ellipsoid ellipsoids[] = {datum_ellipsoid::wgs_84(), datum_ellipsoid("sphere", 6371000.0, 0.0)};

    std::unique_ptr<map_projection> p;
    try {
        p = make_map_projection(ellipsoids[(pick >> 4) & 1], method, parameters, angular[pick & 3],
                                linear[(pick >> 2) & 1], unit_of_measure::unity(), (pick >> 3) & 1);
    } catch (...) {
        fail("make_map_projection threw");
    }
    if (p == nullptr) return 0;
    try {
        Orv::vertex<double> grid{};
        p->apply(grid, {p->origin().longitude + 0.01, p->origin().latitude + 0.01, 0.0});
        std::unique_ptr<transform> reverse;
        p->inverse(reverse);
        Orv::vertex<double> back{};
        reverse->apply(back, grid);
    } catch (const geo_error&) {
        // A point without an image.
    }
    return 0;
}
