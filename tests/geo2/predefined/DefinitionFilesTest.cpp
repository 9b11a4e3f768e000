#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geo2/grids/GridSettings.h"
#include "geo2/predefined/DefinitionFiles.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "tests/geo2/predefined/PredefinedFileFixture.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2 {
namespace {

namespace fs = std::filesystem;

std::string geoid_description(const std::string& name, int id) {
    return "TRANSFORM[\"" + name + "\",PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_name\",\"" + name +
           "\"],PARAMETER[\"geoid_model_file\",\"" + name +
           ".gtx\"]],GEOGCS[\"NAD83\",AUTHORITY[\"EPSG\",\"4269\"]],VERT_CS[\"MSL height\",AUTHORITY[\"EPSG\",\"5714\"]],"
           "AUTHORITY[\"ORV\",\"" + std::to_string(id) + "\"]]";
}

std::string shift_description(const std::string& name, int id) {
    return "TRANSFORM[\"" + name +
           R"(",GEOGCS["NAD27",AUTHORITY["EPSG","4267"]],GEOGCS["NAD83",AUTHORITY["EPSG","4269"]],)"
           R"(PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file",")" + name +
           R"(.gsb"]],AUTHORITY["ORV",")" + std::to_string(id) + "\"]]";
}

// Folders under one temporary root.
class ModelFiles : public ::testing::Test {
protected:
    std::string folder(const std::string& name) {
        const fs::path p = fs::path(root_.path()) / name;
        fs::create_directories(p);
        return p.string();
    }
    static void write(const std::string& folder, const std::string& file, const std::string& text) {
        std::ofstream(fs::path(folder) / file, std::ios::binary) << text;
    }
    template <typename List>
    static std::vector<std::string> names(const List& records) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r->display_name);
        return out;
    }

    test::temp_folder root_;
};

using strings = std::vector<std::string>;

TEST_F(ModelFiles, EarlierFolderHidesTheSameFileName) {
    const std::string a = folder("a");
    const std::string b = folder("b");
    write(a, "one.wkt", geoid_description("A one", 1));
    write(b, "one.wkt", geoid_description("B one", 2));
    write(b, "two.wkt", geoid_description("B two", 3));
    const auto records = read_geoid_model_files({a, b});
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        const std::string expected = r->display_name == "A one" ? (fs::path(a) / "one.wkt").string()
                                                                : (fs::path(b) / "two.wkt").string();
        EXPECT_EQ(r->source_path, expected);
        EXPECT_NE(r->display_name, "B one");
    }
}

// The name is recorded before parsing: an invalid earlier copy still hides
// a sound later one, which is never opened.
TEST_F(ModelFiles, InvalidEarlierCopyHidesAndTheLaterIsNeverOpened) {
    const std::string a = folder("a");
    const std::string b = folder("b");
    write(a, "one.wkt", "not a model description");
    write(b, "one.wkt", geoid_description("B one", 2));

    const int watcher = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(inotify_add_watch(watcher, (fs::path(b) / "one.wkt").c_str(), IN_OPEN), 0);
    EXPECT_TRUE(read_geoid_model_files({a, b}).empty());
    alignas(inotify_event) char events[4096];
    EXPECT_LT(read(watcher, events, sizeof events), 0) << "the later copy was opened";

    // The watch sees an open: the check above is not vacuous.
    { std::ifstream opened(fs::path(b) / "one.wkt"); }
    EXPECT_GT(read(watcher, events, sizeof events), 0);
    close(watcher);
}

TEST_F(ModelFiles, FoldersThatAreMissingOrFilesAreIgnored) {
    const std::string a = folder("a");
    write(a, "g.wkt", geoid_description("G", 1));
    const std::string file = (fs::path(root_.path()) / "plain.txt").string();
    std::ofstream(file) << "x";
    const std::string missing = (fs::path(root_.path()) / "missing").string();
    EXPECT_EQ(names(read_geoid_model_files({missing, file, a})), strings{"G"});
    EXPECT_TRUE(read_geoid_model_files({missing, file}).empty());
    EXPECT_TRUE(read_geoid_model_files({}).empty());
}

TEST_F(ModelFiles, OnlyRegularFilesEndingInDotWkt) {
    const std::string a = folder("a");
    write(a, "lower.wkt", geoid_description("lower", 1));
    write(a, "UPPER.WKT", geoid_description("upper", 2));
    write(a, "mixed.Wkt", geoid_description("mixed", 3));
    write(a, "other.wkt.bak", geoid_description("bak", 4));
    write(a, ".wkt", geoid_description("dot only", 5));
    fs::create_directories(fs::path(a) / "x.wkt");
    write((fs::path(a) / "x.wkt").string(), "inner.wkt", geoid_description("inner", 6));
    fs::create_symlink(fs::path(a) / "lower.wkt", fs::path(a) / "link.wkt");
    fs::create_symlink(fs::path(a) / "gone", fs::path(a) / "dangling.wkt");

    strings listed;
    for (const fs::path& p : wkt_files_in(a)) listed.push_back(p.filename().string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (strings{"link.wkt", "lower.wkt"}));

    strings read = names(read_geoid_model_files({a}));
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (strings{"lower", "lower"})) << "a link is read as the file it names";
}

TEST_F(ModelFiles, ShiftFolderNameHidesNadconFolderName) {
    const std::string shift = folder("shift");
    const std::string nadcon = folder("nadcon");
    write(shift, "grid.wkt", shift_description("from shift", 11));
    write(nadcon, "grid.wkt", shift_description("from nadcon", 12));
    write(nadcon, "only.wkt", shift_description("nadcon only", 13));

    // The loader of the shift list: shift folders first, then NADCON ones.
    settings::clear_folders();
    settings::set_scope_folder(settings::program, root_.path());
    settings::set_data_folder(settings::shift, "shift");
    settings::set_data_folder(settings::nadcon, "nadcon");
    const auto list = make_shift_list();
    list->load();
    settings::clear_folders();
    strings read = names(list->items());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (strings{"from shift", "nadcon only"}));
    for (const auto& r : list->items()) {
        if (r->display_name != "from shift") continue;
        EXPECT_EQ(fs::path(r->source_path), fs::path(shift) / "grid.wkt");
    }
}

TEST_F(ModelFiles, GeoidListLoaderReadsTheGeoidFolders) {
    const std::string geoid = folder("geoid");
    write(geoid, "g.wkt", geoid_description("G", 1));
    settings::clear_folders();
    settings::set_scope_folder(settings::program, root_.path());
    settings::set_data_folder(settings::geoid, "geoid");
    const auto list = make_wkt_geoid_list();
    EXPECT_FALSE(list->loaded()) << "creation reads nothing";
    list->load();
    settings::clear_folders();
    EXPECT_EQ(names(list->items()), strings{"G"});
}

TEST_F(ModelFiles, ReadTextFile) {
    const std::string a = folder("a");
    write(a, "t.wkt", "line 1\r\nline 2");
    EXPECT_EQ(read_text_file(fs::path(a) / "t.wkt"), "line 1\r\nline 2");
    EXPECT_EQ(read_text_file(fs::path(a) / "missing.wkt"), "");
}

// ---- predefined_info.wkt -------------------------------------------------------

class PredefinedFile : public test::predefined_file_test {
protected:
    static strings read() {
        strings out;
        for (const auto& r : read_predefined_info_file())
            out.push_back(std::to_string(r->code) + ":" + r->name + ":" + std::to_string(r->geoid_model_id));
        return out;
    }
};

TEST_F(PredefinedFile, Lines) {
    struct Row {
        const char* what;
        std::string body;
        strings expected;
    };
    const Row rows[] = {
        {"plain", "1|4326|0|0|A|w|0|5\n2|4230|0|0|B|w|0|6\n", {"1:A:5", "2:B:6"}},
        {"seven fields dropped, the next line still read", "1|4326|0|0|A|w|0\n2|4230|0|0|B|w|0|6\n", {"2:B:6"}},
        {"comment between entries", "1|4326|0|0|A|w|0|5\n# 9|9|9|9|C|w|9|9\n2|4230|0|0|B|w|0|6\n", {"1:A:5", "2:B:6"}},
        {"empty lines", "\n1|4326|0|0|A|w|0|5\n\n\n", {"1:A:5"}},
        {"blank before # is no comment", " # x|0|0|0|N|w|0|1\n", {"0:N:1"}},
        {"no final line feed", "1|4326|0|0|A|w|0|5\n2|4230|0|0|B|w|0|6", {"1:A:5", "2:B:6"}},
        {"CR LF line ends", "1|4326|0|0|A|w|0|5\r\n# c\r\n\r\n2|4230|0|0|B|w|0|6\r\n", {"1:A:5", "2:B:6"}},
        // The byte-order mark is the line's first byte: not a comment, and
        // the first field then reads as no number.
        {"byte-order mark before #", "\xEF\xBB\xBF# 7|4326|0|0|Marked|w|0|3\n2|4230|0|0|B|w|0|6\n",
         {"0:Marked:3", "2:B:6"}},
        {"byte-order mark before an entry", "\xEF\xBB\xBF" "7|4326|0|0|Marked|w|0|3\n", {"0:Marked:3"}},
        {"empty file", "", {}},
    };
    for (const Row& row : rows) {
        write(row.body);
        EXPECT_EQ(read(), row.expected) << row.what;
    }
}

TEST_F(PredefinedFile, MissingFileGivesNothing) {
    EXPECT_TRUE(read_predefined_info_file().empty());
    settings::clear_folders();
    EXPECT_TRUE(read_predefined_info_file().empty());
}

TEST_F(PredefinedFile, FolderInPlaceOfTheFileGivesNothing) {
    fs::create_directories(folder_.file("predefined_info.wkt"));
    EXPECT_TRUE(read_predefined_info_file().empty());
}

}  // namespace
}  // namespace Orv::geo2
