// The geodetic settings file from the input, as written or with the input
// spliced into a sound file (a value, a scope folder, a data folder, a path
// variable's folder), read by settings::init and settings::load, then the
// grid tuning values and a search for a file whose name the input gives.
// Only the reader's own errors may come out, variable resolution ends, and a
// file found lies directly in one of the folders the settings configure.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "foundation/xml/XmlReader.h"
#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridSettings.h"

namespace {

using namespace Orv::geo2;
namespace fs = std::filesystem;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) { OrvFuzz::fail("fuzz_geo2_settings_file", what, g_input); }

#define check(condition) ((condition) ? (void)0 : fail(#condition))

// A private folder with data files, and the current directory inside it.
struct environment {
    fs::path root = fs::temp_directory_path() / ("fuzz_geo_settings_" + std::to_string(getpid()));
    environment() {
        for (const char* file : {"cwd/Geoid/g.gtx", "public/Geoid/g.gtx", "public/Shift/s.gsb", "public/p.dat",
                                 "support/Setup/setup.dat", "outside.gtx"}) {
            fs::create_directories((root / file).parent_path());
            std::ofstream(root / file) << "x";
        }
        fs::current_path(root / "cwd");
    }
    ~environment() {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(root, ignored);
    }
    std::string settings_path() const { return (root / "settings.xml").string(); }
};

environment& env() {
    static environment e;
    return e;
}

std::string sound_file(const std::string& root, const std::string& value, const std::string& folder,
                       const std::string& kind_folder) {
    return "<?xml version=\"1.0\"?><geo_settings version=\"1\" date=\"2024\">"
           "<grid_mask_value>" + value + "</grid_mask_value><boundary_tolerance_fraction>" + value +
           "</boundary_tolerance_fraction><area_layer_name>" + value + "</area_layer_name>"
           "<paths><project>$PROJECT_PATH$</project><public>" + folder + "</public><support>" + root +
           "/support</support><other>" + folder + "</other></paths>"
           "<directories><geoid>Geoid</geoid><shift>" + kind_folder + "</shift><setup>Setup</setup>"
           "</directories></geo_settings>";
}

// The folders locate may answer for the kind: its own, then each scope's.
std::vector<std::string> candidate_folders(std::int32_t kind) {
    const std::string own = settings::data_folder(kind);
    std::vector<std::string> out{Orv::to_forward_slash_path(own, true)};
    for (const auto& [id, folder] : settings::scope_folders())
        out.push_back(Orv::to_forward_slash_path(settings::join(folder, own), true));
    return out;
}

void check_found(const std::string& name, std::int32_t kind) {
    const std::string folder = settings::locate(name, kind);
    const std::string path = settings::find_file(name, kind);
    if (path.empty()) {
        check(folder.empty());
        return;
    }
    // An empty folder is the current directory, where an empty kind folder leads.
    bool configured = false;
    for (const std::string& c : candidate_folders(kind)) configured = configured || c == folder;
    check(configured);
    // Directly in that folder: the name's last component, never a way out.
    const std::string file = fs::path(path).filename().string();
    check(file != ".." && file != "." && !file.empty());
    check(path == settings::join(folder, file));
    check(name.size() >= file.size() && name.compare(name.size() - file.size(), file.size(), file) == 0);
    check(path.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    environment& e = env();
    const auto [pick, input] = OrvFuzz::take_pick_and_text(data, size);
    g_input = &input;

    // The input's first line names the file searched for; the rest is the text.
    const auto cut = input.find('\n');
    const std::string name = cut == std::string::npos ? input : input.substr(0, cut);
    const std::string text = cut == std::string::npos ? input : input.substr(cut + 1);
    const std::string root = e.root.string();
    std::string file;
    switch (pick & 3) {
        case 0: file = text; break;
        case 1: file = sound_file(root, text, root + "/public", "Shift"); break;
        case 2: file = sound_file(root, "1", text, "Shift"); break;
        default: file = sound_file(root, "1", "$PUBLIC_PATH$" + text, text); break;
    }
    std::ofstream(e.settings_path(), std::ios::binary | std::ios::trunc) << file;

    settings::clear_folders();
    settings::clear_variables();
    check(settings::init(e.settings_path()));
    if ((pick & 4) != 0) settings::set_variable("$PUBLIC_PATH$", (pick & 8) != 0 ? text : root + "/public");
    try {
        settings::load();
        read_grid_settings();
        (void)settings::int_value(name, 0);
        (void)settings::double_value("grid_mask_value", 0.0);
        (void)settings::value_utf8(name);
    } catch (const Orv::xml::reader::parse_error&) {
        check(settings::scope_folders().empty());
    } catch (const std::runtime_error& error) {
        check(std::string(error.what()) == "xml::dom: too many tags closed");
    }
    // A variable defined after the file is read, its folder from the input.
    if ((pick & 16) != 0) settings::set_variable("$PROJECT_PATH$", text);
    (void)settings::resolve_variables(text);

    for (std::int32_t kind = 0; kind <= 4; ++kind) check_found(name, kind);
    check_found("g.gtx", settings::geoid);
    (void)settings::locate_any(name);
    (void)settings::existing_data_folders(settings::geoid);
    (void)settings::file_path(name, settings::public_scope, settings::geoid);
    g_input = nullptr;
    return 0;
}
