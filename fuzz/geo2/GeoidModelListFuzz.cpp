// The geoid model list file from the input, as written and with the input
// spliced into one property of an otherwise sound entry: reading it into
// model description texts never throws, every text is one TRANSFORM line,
// and the geoid model record reads each without throwing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "geo2/wkt/GeoidModelList.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace {

using namespace Orv::geo2;

const std::string* g_input = nullptr;

[[noreturn]] void fail(const char* what) { OrvFuzz::fail("fuzz_geoid_model_list", what, g_input); }

#define check(condition) ((condition) ? (void)0 : fail(#condition))

// The fixture dataset and a private geoid folder, for the process.
struct environment {
    Orv::geo2::test::fixture_dataset dataset;
    epsg_database reader{dataset.path};
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fuzz_geoid_models_" + std::to_string(getpid()));
    environment() {
        std::filesystem::create_directories(folder);
        settings::set_data_folder(settings::geoid, folder.string());
    }
    ~environment() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string list_path() const { return (folder / "GEOIDMODELS.xml").string(); }
};

environment& env() {
    static environment e;
    return e;
}

const char* const properties[] = {"GeoidName", "GeoidFile", "FileDatum", "FileOption",
                                  "FileUnit",  "CalcOption", "Mask",     "StDev"};

void check_texts(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        check(text.rfind("TRANSFORM[", 0) == 0);
        check(text.find('\n') == std::string::npos);
        wkt::geoid_model_info info;
        (void)info.read(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    environment& e = env();
    const auto [pick, value] = OrvFuzz::take_pick_and_text(data, size);
    g_input = &value;
    std::string file;
    if ((pick & 1) == 0) {
        file = value;
    } else {
        const char* property = properties[(pick >> 1) % std::size(properties)];
        const bool level = (pick & 0x20) != 0;
        const char* element = level ? "LevelModel" : "GeoidModel";
        file = std::string("<?xml version=\"1.0\"?><GEOIDMODELS><") + element + " id=\"" +
               (level ? "1001" : "12") + "\"><GeoidName>G</GeoidName><FileDatum>NAD83</FileDatum>"
               "<CalcOption>bilinear</CalcOption><" + property + ">" + value + "</" + property + "></" +
               element + "></GEOIDMODELS>";
    }
    std::ofstream(e.list_path(), std::ios::binary | std::ios::trunc) << file;

    const bool skip_all = (pick & 0x40) != 0;
    int asked = 0;
    const auto skip = [&asked, skip_all](int) {
        ++asked;
        return skip_all;
    };
    const auto found = wkt::read_geoid_models_file(e.reader, skip);
    if (skip_all) check(found.empty());
    check(found.size() <= static_cast<std::size_t>(asked));
    check_texts(found);
    check_texts(wkt::geoid_models_wkt(e.reader, e.list_path(), [](int) { return false; }));
    g_input = nullptr;
    return 0;
}
