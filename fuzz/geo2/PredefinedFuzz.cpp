// The predefined definition file from the input, and the input as one line
// of it and as the path of a local height model: reading never throws, every
// definition read composes (over an unopened reader) without throwing, and a
// local model is always described.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/predefined/DefinitionFiles.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/predefined/PredefinedInfo.h"

namespace {

using namespace Orv::geo2;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) { OrvFuzz::fail("fuzz_predefined_info", what, g_input); }

#define check(condition) ((condition) ? (void)0 : fail(#condition))

// A private setup folder, an unopened reader and empty registries, for the process.
struct environment {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fuzz_predefined_" + std::to_string(getpid()));
    epsg_database reader{""};
    geoid_model_list wkt_models{[] { return geoid_model_list::list_type{}; }};
    geoid_model_list xml_models{[] { return geoid_model_list::list_type{}; }};
    shift_model_list shift_models{[] { return shift_model_list::list_type{}; }};
    geoid_model_registry geoids{&wkt_models, &xml_models};
    shift_model_registry shifts{&shift_models};
    environment() {
        std::filesystem::create_directories(folder);
        settings::set_data_folder(settings::setup, folder.string());
        geoids.load();
        shifts.load();
    }
    ~environment() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

environment& env() {
    static environment e;
    return e;
}

void run(const std::string& input) {
    environment& e = env();
    std::ofstream(e.folder / "predefined_info.wkt", std::ios::binary | std::ios::trunc) << input;
    const predefined_list::list_type records = read_predefined_info_file();
    for (const auto& r : records) {
        check(r != nullptr);
        const std::string text = r->to_wkt(e.reader, e.geoids, e.shifts);
        check(r->code == 0 ? text.empty() : text.find("METADATA[") != std::string::npos);
    }

    wkt::predefined_info line;
    if (line.parse_line(input)) check(line.name.empty() || (line.name.front() != ' ' && line.name.back() != ' '));

    for (std::uint64_t id : {900u, 1900u}) {
        const geoid_model_ptr model =
            e.geoids.parse_model_info_wkt(uint128{id, 0}, input, [&e]() -> epsg_database* { return &e.reader; });
        check(model != nullptr);
    }
    check(e.geoids.parse_model_info_wkt(uint128{901, 0}, input, []() -> epsg_database* {
        fail("the reader asked for a registered id");
    }) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    g_input = &input;
    try {
        run(input);
    } catch (...) {
        fail("no exception");
    }
    g_input = nullptr;
    return 0;
}
