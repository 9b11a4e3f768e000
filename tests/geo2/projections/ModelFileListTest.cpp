/*
 * Checks how a model file name is looked up in the folders held by settings, and how a list keeps,
 * finds and reports the records made from such lookups. The fixture writes real files into a
 * folder of its own and registers that folder as one data kind, so the lookups touch the disk.
 * Settings are shared by the whole process, so a test must leave them empty for the next one.
 * Expected paths are built from the folder as settings hand it back, not as it was given.
 */
#include "geo2/projections/ModelFileList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/SearchFolders.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;

// A search folder of the test's own holding a few model files; the settings
// are emptied again afterwards.
class SearchFolder : public ::testing::Test {
protected:
    SearchFolder() : root_("model_file_list") {
        // The folders must exist before the files are written, because an output stream does not
        // create missing folders.
        std::filesystem::create_directories(root_.Path() / "grids" / "sub.d");
        for (const char* name : {"a.gsb", "b.las", "geoid.gtx", "Case.gsb"}) std::ofstream(Grid(name)) << "x";
        settings::set_data_folder(settings::shift, Grid(""));
    }
    // The body runs before root_ is destroyed, so settings stop naming the folder before its owner
    // goes.
    ~SearchFolder() override { settings::clear_folders(); }

    std::string Grid(const std::string& name) const { return (root_.Path() / "grids" / name).string(); }
    std::string Found(const std::string& name) const { return settings::join(Folder(), name); }
    std::string Folder() const { return settings::data_folder(settings::shift); }

    OrvTest::TestFolder root_;
};

TEST_F(SearchFolder, FindInSearchFolders) {
    // The answer is the folder that holds the name, not the joined path.
    EXPECT_EQ(find_in_search_folders("a.gsb"), Folder());
    EXPECT_EQ(find_in_search_folders("sub.d"), Folder());  // a folder is found too
    EXPECT_EQ(find_in_search_folders("missing.gsb"), "");
    EXPECT_EQ(find_in_search_folders(""), "");
    // A later data kind is searched after the earlier ones.
    settings::set_data_folder(settings::setup, root_.Path().string());
    EXPECT_EQ(find_in_search_folders("grids"), root_.Path().string() + "/");  // folders are kept with a final "/"
}

TEST_F(SearchFolder, Records) {
    // Taken in whole seconds before any record is made, so it is a true lower bound for
    // checked_at; the 60 seconds above it leave room for a slow run.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    struct record_case {
        const char* path;
        std::int32_t kind;
        std::string resolved;
        std::int32_t status;
    };
    const record_case cases[] = {
        {"a.gsb", 1, Found("a.gsb"), model_file_record::found},
        {"sub.d", 2, Found("sub.d"), model_file_record::found},
        {"missing.gsb", 1, "missing.gsb", model_file_record::not_found},
        {"geoid.gtx", 3, Found("geoid.gtx"), model_file_record::found},
    };
    for (const record_case& c : cases) {
        // The constructor does the lookup: a name that is found is replaced by its full path,
        // while a missing one stays as given.
        const model_file_record r(c.path, c.kind);
        EXPECT_EQ(r.path, c.resolved) << c.path;
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.kind, c.kind) << c.path;
        EXPECT_GE(r.checked_at, now);
        EXPECT_LE(r.checked_at, now + 60);
    }
    const model_file_record none;
    EXPECT_TRUE(none.path.empty());
    EXPECT_EQ(none.checked_at, 0);
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.kind, 0);
}

TEST_F(SearchFolder, ListEdges) {
    model_file_list list;
    // The same path twice: one record, the second's fields.
    model_file_record first(Found("a.gsb"), 1);
    // Old values that a new lookup cannot give, so the checks below show that the replacement
    // brings its own status and time.
    first.checked_at = 5;
    first.status = model_file_record::file_error;
    list.add_or_replace(first);
    // The bare name resolves to the full path already listed, so records are matched on the
    // resolved path and not on the text passed in.
    list.add_file("a.gsb", 2);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.records()[0].kind, 2);
    EXPECT_EQ(list.records()[0].status, model_file_record::found);
    EXPECT_GT(list.records()[0].checked_at, 5);

    // Paths that differ in case: two records.
    list.add_file("case.gsb", 1);
    // Needs a file system that tells upper from lower case; otherwise "case.gsb" would be found as
    // well.
    list.add_file("Case.gsb", 1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.records()[1].path, "case.gsb");
    EXPECT_EQ(list.records()[1].status, model_file_record::not_found);
    EXPECT_EQ(list.records()[2].path, Found("Case.gsb"));

    model_file_record r;
    std::size_t index = 99;
    EXPECT_TRUE(list.find_by_path("case.gsb", r, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(list.find_by_path("CASE.gsb", r, index));
    // Records 1 and 2 both have kind 1, and the first in list order is the answer.
    EXPECT_TRUE(list.find_by_kind(1, r, index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(list.find_by_kind(3, r, index));
    EXPECT_EQ(list.path_of_kind(2), Found("a.gsb"));
    EXPECT_EQ(list.path_of_kind(3), "");
    list.clear();
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(SearchFolder, Problems) {
    struct problem_case {
        const char* what;
        std::vector<std::pair<std::string, std::int32_t>> files;
        std::size_t count;
        std::string text;
        // A missing file of kind 1 or 2 counts as a position problem, one of kind 3 as a height
        // problem.
        bool position, height;
    };
    const problem_case cases[] = {
        {"none missing", {{"a.gsb", 1}, {"b.las", 2}, {"geoid.gtx", 3}}, 0, "", false, false},
        {"one missing", {{"a.gsb", 1}, {"gone.las", 2}}, 1, "gone.las not found. ", true, false},
        {"height file missing", {{"a.gsb", 1}, {"gone.gtx", 3}}, 1, "gone.gtx not found. ", false, true},
        {"two in order", {{"x.gsb", 1}, {"a.gsb", 1}, {"y.gtx", 3}}, 2, "x.gsb not found. y.gtx not found. ", true,
         true},
        {"empty list", {}, 0, "", false, false},
    };
    for (const problem_case& c : cases) {
        model_file_list list;
        for (const auto& [path, kind] : c.files) list.add_file(path, kind);
        EXPECT_EQ(list.problem_count(), c.count) << c.what;
        EXPECT_EQ(list.problem_text(), c.text) << c.what;
        EXPECT_EQ(list.has_position_problem(), c.position) << c.what;
        EXPECT_EQ(list.has_height_problem(), c.height) << c.what;
    }
    model_file_list errors;
    model_file_record broken(Found("b.las"), 2);
    broken.status = model_file_record::file_error;
    // add_or_replace keeps the status it is given, so the record reports a file error although
    // b.las exists.
    errors.add_or_replace(broken);
    EXPECT_EQ(errors.problem_text(), Found("b.las") + " file error. ");
    EXPECT_TRUE(errors.has_position_problem());
}

}  // namespace
