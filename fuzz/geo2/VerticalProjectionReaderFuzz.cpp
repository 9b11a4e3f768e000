// The projection, vertical CS, geoid and vertical model builders on WKT
// made from arbitrary bytes: the input as it is and as the body of a
// PROJCS, VERT_CS and PARAM_MT. Nothing throws, and no geoid file is looked
// up outside the geoid data folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) {
    OrvFuzz::fail("fuzz_wkt_vertical_projection", what, g_input);
}

#define check(condition) ((condition) ? (void)0 : fail(#condition))

// A geoid folder holding "g.gtx", with a file beside it that no name may reach.
struct data_folders {
    std::filesystem::path root;
    std::string geoid_folder;

    data_folders() : root(std::filesystem::temp_directory_path() / ("orv_fuzz_geoid_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(root / "support/Geoid");
        std::ofstream(root / "support/Geoid/g.gtx") << "x";
        std::ofstream(root / "support/outside.gtx") << "x";
        std::ofstream(root / "outside.gtx") << "x";
        settings::set_data_folder(settings::geoid, "Geoid");
        settings::set_scope_folder(settings::support, (root / "support").string());
        geoid_folder = (root / "support").string() + "/Geoid/";  // folders are kept with a final "/"
    }
    ~data_folders() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const data_folders& folders() {
    static const data_folders f;
    return f;
}

void check_inside(const std::string& path) {
    check(path.empty() || path.rfind(folders().geoid_folder, 0) == 0);
}

void read_node(const wkt_object& node, int depth) {
    if (depth > 4) return;
    wkt_reader reader;
    reader.read_map_projection(node.children(), datum_ellipsoid::wgs_84(), unit_of_measure::degree());
    vertical_datum v;
    reader.read_vertical_cs(node, v);
    std::unique_ptr<geoid> g;
    std::int32_t kind = 0;
    std::string name;
    reader.read_geoid(node, g, kind, name);
    if (g) {
        const std::string& folder = g->parameters().folder();
        check(folder.empty() || folder == folders().geoid_folder);
        check_inside(settings::find_file(g->parameters().file_name(), settings::geoid));
    }
    coordinate_manager manager;
    manager.add_datum(geodetic_datum());
    reader.read_vertical_model(node, "WGS 84", 0, v, manager);
    for (std::size_t i = 0; i < node.value_count(); ++i)
        check_inside(settings::find_file(node.value_string(i), settings::geoid));
    for (const wkt_object& child : node.children()) read_node(child, depth + 1);
}

void read_text(const std::string& text) {
    const wkt_object tree(text);
    read_node(tree, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    g_input = &input;
    folders();
    try {
        read_text(input);
        read_text("PROJCS[\"p\"," + input + "]");
        read_text("VERT_CS[\"v\"," + input + "]");
        read_text("PARAM_MT[\"Geoid_Height_Model\"," + input + "]");
        read_text("PARAM_MT[\"gtx\"," + input + "]");
    } catch (...) {
        fail("no exception");
    }
    return 0;
}
