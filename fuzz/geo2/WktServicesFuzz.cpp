// The WKT services on texts and files taken from arbitrary bytes: validation
// never throws, digests (of texts, trees and the managers read from them)
// are 32 lower-case hexadecimal digits and blank the names of a tree,
// freezing, rewriting and the tree edits either
// succeed or leave their text alone, and the exclusion list reads any file
// without more codes than the file has lines.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/WktDigest.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktServices.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) { OrvFuzz::fail("fuzz_wkt_services", what, g_input); }

#define check(condition) ((condition) ? (void)0 : fail(#condition))

bool is_digest(const std::string& d) {
    return d.size() == 32 &&
           std::all_of(d.begin(), d.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The public settings folder of this process, where the exclusion list is read.
struct settings_folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("fuzz_wkt_services_" + std::to_string(getpid()));
    settings_folder() {
        std::filesystem::create_directories(path);
        settings::set_scope_folder(settings::public_scope, path.string());
    }
    ~settings_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const settings_folder folder;
    const std::string input(reinterpret_cast<const char*>(data), size);
    g_input = &input;
    // The text up to the first NUL byte; the file is the whole input.
    const std::string text = input.substr(0, input.find('\0'));
    try {
        const wkt_object tree(text);
        (void)validate_wkt(tree);
        if (!tree.children().empty()) (void)validate_wkt(tree.children().front());

        check(is_digest(wkt_digest(text)));
        wkt_object blanked = tree;
        blanked.clear_names();
        check(wkt_digest(tree) == wkt_digest(blanked.to_string()));

        std::string frozen = text;
        if (!freeze_time_dependent_helmert(frozen, 2020.5)) check(frozen == text);
        std::string rewritten = text;
        if (!freeze_and_rewrite(rewritten, 0.0)) check(rewritten == text);
        coordinate_manager manager;
        wkt_reader reader;
        (void)reader.read_coordinate_manager(tree, manager, true);
        const std::string digest = coordinate_manager_digest(manager);
        check(digest.empty() || is_digest(digest));
        wkt_object edited = tree;
        if (!replace_time_dependent_parameters(edited, wkt_object("PARAM_MT[\"position_vector\"]")))
            check(edited.to_string() == tree.to_string());
        (void)repair_projection_name(text, [] { return static_cast<epsg_database*>(nullptr); });

        std::ofstream(folder.path / transformation_exclusion_list_file, std::ios::binary | std::ios::trunc)
            .write(input.data(), static_cast<std::streamsize>(input.size()));
        std::set<int> codes;
        check(load_transformation_exclusion_list(codes));
        check(codes.size() <= static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1);
    } catch (...) {
        fail("no exception");
    }
    return 0;
}
