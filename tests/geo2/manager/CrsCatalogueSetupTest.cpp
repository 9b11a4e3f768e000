// The catalogue's one-time set-up over its files, its process-wide
// instance and the copies it makes of itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo2/manager/CrsCatalogue.h"
#include "tests/geo2/manager/CatalogueFixture.h"
#include "tests/geo2/predefined/FreshProcess.h"

namespace Orv::geo2 {
namespace {

using test::child_named;
using test::child_names;
using test::entry_texts;
using test::header_1;
using test::header_2;
using test::read_bytes;
using test::write_bytes;

// The only system is given by name and code, without a definition. Its code 4326 is also one of
// the common systems, which lets the first-run test see one entry linked into two folders.
const std::string kDirectory = header_2 + "<dir=\"Geographic Coordinate Systems\">\n  <dir=\"World\">\n" +
                               "    GEOGCS[\"WGS_84\",AUTHORITY[\"EPSG\",\"4326\"]]\n  </dir>\n</dir>\n";

// Tells whether a file was written again even if its bytes are the same: the inode changes when a
// new file is put in its place, the modification time when it is written in place.
struct file_stamp {
    ino_t inode = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const file_stamp&) const = default;
};

file_stamp stamp_of(const std::string& path) {
    struct stat s {};
    // A file that cannot be examined gives an all-zero stamp. Two of those compare equal, so a
    // caller has to rule out the zero inode before trusting a match.
    if (::stat(path.c_str(), &s) != 0) return {};
    return {s.st_ino, static_cast<std::int64_t>(s.st_mtim.tv_sec), static_cast<std::int64_t>(s.st_mtim.tv_nsec)};
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search goes on one character after each hit, so overlapping occurrences would be counted
    // too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The folder is declared first because the initialisers of both paths use it. Each test gets its
// own fixture object and therefore its own files.
class CatalogueSetup : public test::shared_reader_suite<test::catalogue_dataset> {
protected:
    test::temp_folder folder;
    std::string directory = folder.file("ogc_names_directory");
    std::string user = folder.file("user_coords.dat");
    // The constructor already tries to load the directory file, so a test that wants it present
    // has to write it before calling this. The catalogue works here without a geoid registry.
    CrsCatalogue make() { return CrsCatalogue(&reader(), nullptr, directory, user, folder.file("bx.dat")); }
    // The hooks are global and would reach into the next test. Clearing them here also covers a
    // test that was left early by a failed ASSERT.
    void TearDown() override {
        detail::set_catalogue_open_hook(nullptr);
        detail::set_catalogue_write_hook(nullptr);
    }
};

TEST_F(CatalogueSetup, FirstRunWritesTheUserFile) {
    struct row {
        bool directory_file;
        int common_systems;
    };
    // Without a directory file the set-up adds no common systems, so the user file is written with
    // its sections empty.
    for (const row r : {row{true, 129}, row{false, 0}}) {
        SCOPED_TRACE(r.directory_file);
        // The round before has left both files behind; the user file must be gone for this to be a
        // first run again.
        std::filesystem::remove(user);
        std::filesystem::remove(directory);
        if (r.directory_file) write_bytes(directory, kDirectory);
        CrsCatalogue c = make();
        EXPECT_EQ(c.directory_loaded(), r.directory_file);
        // The user file is missing: the first query would give no result.
        EXPECT_EQ(c.ensure_setup(), -1);
        EXPECT_TRUE(c.setup_done());
        EXPECT_EQ(c.ensure_setup(), 1);
        EXPECT_EQ(c.common_count(), r.common_systems);
        const std::string text = read_bytes(user);
        EXPECT_EQ(text.rfind(header_1 + "<dir=\"Common Coordinate Systems\">\n", 0), 0U);
        // Each common system takes one line indented by two blanks, and nothing else in this file
        // is indented, so the number of such lines is the number of systems.
        EXPECT_EQ(count_of(text, "\n  "), static_cast<std::size_t>(r.common_systems));
        EXPECT_NE(text.find("</dir>\n<dir=\"User-Defined Coordinate Systems\">\n</dir>\n"
                            "<dir=\"User-Defined Vertical Datums\">\n</dir>\n"),
                  std::string::npos);
        // The built-in vertical datums exist in memory only: neither their names nor their folder
        // may get into the user file.
        EXPECT_EQ(text.find("BD_"), std::string::npos);
        EXPECT_EQ(text.find(CrsCatalogue::common_vertical_name), std::string::npos);
        // The built-in vertical datums are there when a file made the folder.
        if (r.directory_file) {
            // Stops here if the folder is not filled, since the lines below dereference its
            // entries.
            ASSERT_EQ(c.common_vertical_count(), 5);
            EXPECT_EQ(c.common_vertical_entry(2)->name, "BD_Unspecified_Feet");
            EXPECT_EQ(c.common_vertical_entry(2)->id, 59002);
            // The lookup by id and the one by position must give the very same object, not an
            // equal copy.
            EXPECT_EQ(c.entry_by_id(59002), c.common_vertical_entry(2));
            EXPECT_EQ(c.common_vertical_entry(1)->id, 59001);
        } else {
            EXPECT_EQ(c.common_vertical(), nullptr);
        }
        // The common systems are complete and keyed by their codes.
        if (r.common_systems > 0) {
            // This code is not in the directory file, so its entry comes from the common systems
            // alone and belongs to that one folder.
            const CrsEntry* utm = c.entry_by_id(32760);
            ASSERT_NE(utm, nullptr);
            EXPECT_TRUE(utm->complete);
            EXPECT_EQ(utm->folders, std::vector<CrsFolder*>{c.common()});
            // The directory file's entry of 4326 is linked to the common folder.
            const CrsEntry* wgs84 = c.entry_by_id(4326);
            ASSERT_NE(wgs84, nullptr);
            EXPECT_EQ(wgs84->folders.size(), 2U);
            EXPECT_TRUE(wgs84->complete);
        }
    }
}

TEST_F(CatalogueSetup, CompleteUserFileIsNotRewritten) {
    write_bytes(directory, kDirectory);
    {
        // The block serves to have a complete user file written and the first catalogue gone
        // before the second one starts.
        CrsCatalogue first = make();
        first.ensure_setup();
    }
    const std::string before = read_bytes(user);
    const file_stamp stamp = stamp_of(user);
    // A failed stamp would be all zero, and the comparison further down would then pass without
    // proving anything.
    ASSERT_NE(stamp.inode, 0U);
    CrsCatalogue second = make();
    EXPECT_EQ(second.ensure_setup(), 0);
    EXPECT_EQ(second.common_count(), 129);
    // Equal bytes alone would not show that writing was skipped, so the stamp is compared as well.
    EXPECT_EQ(stamp_of(user), stamp);
    EXPECT_EQ(read_bytes(user), before);
    // A user file without one of its sections is completed once.
    write_bytes(user, before.substr(0, before.find("<dir=\"User-Defined Vertical Datums\">")));
    CrsCatalogue third = make();
    EXPECT_EQ(third.ensure_setup(), 0);
    EXPECT_EQ(read_bytes(user), before);
}

TEST_F(CatalogueSetup, PlaceholdersAreRemovedFromEveryFolder) {
    write_bytes(directory, kDirectory);
    {
        CrsCatalogue first = make();
        first.ensure_setup();
    }
    const std::string complete = read_bytes(user);
    const std::string placeholder = R"(GEOGCS["BG_Assumed_Geographic",DATUM["D",SPHEROID["S",6378137,298.257223563]]])";
    const std::string utm = R"(PROJCS["BP_Assumed_UTM",GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]]]])";
    std::string text = complete;
    const std::string common_line = "<dir=\"Common Coordinate Systems\">\n";
    // Inserted directly behind the line that opens the common folder. One placeholder thus lies in
    // the folder itself, and the same one again, with a second, in a subfolder.
    text.insert(text.find(common_line) + common_line.size(),
                "  " + placeholder + "\n  <dir=\"Old\">\n    " + placeholder + "\n    " + utm + "\n  </dir>\n");
    write_bytes(user, text);
    CrsCatalogue c = make();
    EXPECT_EQ(c.ensure_setup(), 0);
    EXPECT_EQ(c.find_in_folder_by_name("BG_Assumed_Geographic", c.common(), true), nullptr);
    EXPECT_EQ(c.find_in_folder_by_name("BP_Assumed_UTM", c.common(), true), nullptr);
    const std::string rewritten = read_bytes(user);
    EXPECT_EQ(rewritten.find("Assumed"), std::string::npos);
    // The subfolder is left with nothing in it but is kept: only the placeholders go, not the
    // folders that held them.
    EXPECT_NE(rewritten.find("  <dir=\"Old\">\n  </dir>\n"), std::string::npos);
}

TEST_F(CatalogueSetup, UnreadableUserFileIsKept) {
    struct row {
        const char* what;
        std::string content;
        // Whether the open hook makes the user file fail to open; its content would be readable
        // otherwise.
        bool refuse_open;
    };
    const row rows[] = {
        {"newer version", "<Brindlemox Coordinate System File Version - Version 1.5>\n<dir=\"Common Coordinate "
                          "Systems\">\n  GEOGCS[\"Mine\",DATUM[\"D\"]]\n</dir>\n",
         false},
        {"opening fails", header_1 + "<dir=\"User-Defined Coordinate Systems\">\n  GEOGCS[\"Mine\",DATUM[\"D\"]]\n</dir>\n",
         true},
    };
    write_bytes(directory, kDirectory);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_bytes(user, r.content);
        const file_stamp stamp = stamp_of(user);
        // Refuses the user file alone, so the directory file still loads and the common systems
        // can be added.
        if (r.refuse_open) detail::set_catalogue_open_hook([this](const std::string& path) { return path == user; });
        CrsCatalogue c = make();
        // The result reports the unreadable file, yet the set-up is finished in memory. Nothing
        // may be written in this case, because the catalogue has not taken in the user's systems
        // and a new file would lose "Mine".
        EXPECT_EQ(c.ensure_setup(), -1);
        EXPECT_TRUE(c.setup_done());
        EXPECT_EQ(c.common_count(), 129);  // the set-up completes all the same
        EXPECT_EQ(read_bytes(user), r.content);
        EXPECT_EQ(stamp_of(user), stamp);
        // Cleared within the loop, so that a refusal cannot carry over to a following row.
        detail::set_catalogue_open_hook(nullptr);
    }
}

TEST_F(CatalogueSetup, FailedWriteLeavesTheOldFile) {
    write_bytes(directory, kDirectory);
    // Lacks the common and the vertical section, which is what makes the set-up want to write the
    // file again.
    const std::string old = header_1 + "<dir=\"User-Defined Coordinate Systems\">\n  GEOGCS[\"Mine\",DATUM[\"D\"]]\n</dir>\n";
    write_bytes(user, old);
    int asked = 0;
    // Returning true refuses the write. The condition holds on every call, since the counter is
    // raised before it is compared, so the hook both counts and refuses.
    detail::set_catalogue_write_hook([&asked](const std::string&) { return ++asked > 0; });
    CrsCatalogue c = make();
    // The user file was read, and that alone decides the result: the refused write does not show
    // in it, only in the explicit saving calls below.
    EXPECT_EQ(c.ensure_setup(), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read_bytes(user), old);
    EXPECT_EQ(c.save_user_file(), -1);
    EXPECT_EQ(c.write_bx_file(), -1);
    EXPECT_EQ(read_bytes(user), old);
    // Only the two files are in the folder: no half-written copy stays.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
    detail::set_catalogue_write_hook(nullptr);
    // The failed attempts have not harmed the catalogue in memory: once writing is allowed, the
    // same object saves the complete file with the old system still in it.
    EXPECT_EQ(c.save_user_file(), 0);
    EXPECT_NE(read_bytes(user), old);
    EXPECT_NE(read_bytes(user).find("GEOGCS[\"Mine\",DATUM[\"D\"]]"), std::string::npos);
}

TEST_F(CatalogueSetup, DirectoryLoadIsRetried) {
    std::filesystem::remove(directory);
    CrsCatalogue c = make();
    EXPECT_FALSE(c.directory_loaded());
    EXPECT_EQ(c.message(), CrsCatalogue::open_failure_message);
    // Each call tries the load again while it has not succeeded. It gives -1 on failure, 0 when
    // this call loaded the file and 1 when it was loaded before.
    EXPECT_EQ(c.ensure_directory(), -1);
    write_bytes(directory, kDirectory);
    EXPECT_EQ(c.ensure_directory(), 0);
    EXPECT_TRUE(c.directory_loaded());
    EXPECT_EQ(c.ensure_directory(), 1);
    EXPECT_NE(c.entry_by_id(4326), nullptr);
    // Deleting the root asks for the directory again.
    c.delete_folder(c.root());
    EXPECT_FALSE(c.directory_loaded());
    // The result is 0 and not 1, which shows that the file was really read again after the root
    // had gone.
    EXPECT_EQ(c.ensure_directory(), 0);
}

TEST_F(CatalogueSetup, CommonAndUserAdditions) {
    std::filesystem::remove(directory);
    CrsCatalogue c = make();
    // With no directory file and no set-up yet there is no root folder to hang an entry on, so
    // both additions are refused with a null result.
    EXPECT_EQ(c.add_common_wkt(R"(GEOGCS["WGS_84",AUTHORITY["EPSG","4326"]])"), nullptr);
    EXPECT_EQ(c.add_user_wkt(R"(GEOGCS["G",DATUM["D"]])"), nullptr);
    EXPECT_EQ(c.add_common_defaults(), 0);  // no root
    // Creates the folders even though the directory file is missing; from here on the same
    // additions succeed.
    c.ensure_setup();
    CrsEntry* common = c.add_common_wkt(R"(GEOGCS["WGS_84",AUTHORITY["EPSG","4326"]])");
    ASSERT_NE(common, nullptr);
    // The name and code are enough: the definition is filled in from the dataset while the entry
    // is added.
    EXPECT_TRUE(common->complete);
    EXPECT_EQ(common->folders, std::vector<CrsFolder*>{c.common()});
    CrsEntry* mine = c.add_user_wkt(R"(GEOGCS["G",DATUM["D"]])");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(c.user_defined_entry(0), mine);
    // A position past the end or below zero gives null, so callers can walk the folder until
    // nothing comes back.
    EXPECT_EQ(c.user_defined_entry(1), nullptr);
    EXPECT_EQ(c.user_defined_entry(-1), nullptr);
    // With a root every default is added once, then nothing more.
    EXPECT_EQ(c.add_common_defaults(), 128);
    EXPECT_EQ(c.add_common_defaults(), 0);
    // The second argument is a count that comes back unchanged when nothing is added, be it
    // because the code is there already or because the dataset does not know it.
    EXPECT_EQ(c.add_common_code(4326, 7), 7);
    EXPECT_EQ(c.add_common_code(4999, 7), 7);  // unknown code
}

TEST_F(CatalogueSetup, CloneIsEmptyButKeepsTheDirectoryResult) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present);
        std::filesystem::remove(directory);
        if (present) write_bytes(directory, kDirectory);
        CrsCatalogue c = make();
        c.ensure_setup();
        const std::unique_ptr<CrsCatalogue> copy = c.clone_empty();
        // The flag is carried over while the folders are not: a copy can report the directory as
        // loaded and still have no root. Its own set-up is yet to be run.
        EXPECT_EQ(copy->directory_loaded(), present);
        EXPECT_FALSE(copy->setup_done());
        EXPECT_EQ(copy->root(), nullptr);
        EXPECT_EQ(copy->entry_by_id(4326), nullptr);
        EXPECT_EQ(copy->user_path(), c.user_path());
        EXPECT_EQ(copy->directory_path(), c.directory_path());
        EXPECT_EQ(copy->bx_path(), c.bx_path());
    }
}

TEST(CatalogueInstance, OneInstanceForTheProcess) {
    // The instance lives as long as the process, so only a new process can be sure that no other
    // test has created it before. Findings are collected as text and returned from there.
    test::expect_in_fresh_process([] {
        test::problems p;
        CrsCatalogue& first = CrsCatalogue::instance();
        p.check(&first == &CrsCatalogue::instance(), "the same catalogue on the second call");
        p.check(!first.setup_done(), "made without its set-up");
        // No application-data folder set up: the user files have no place, so
        // nothing is written to the working directory.
        p.check(first.user_path().empty() && first.bx_path().empty(),
                "no user file paths: '" + first.user_path() + "', '" + first.bx_path() + "'");
        // With an empty path there is nowhere to write, so saving must report a failure.
        p.check(first.save_user_file() == -1, "saving the user file is refused");
        return p.text();
    });
}

// ThreadSanitizer's pthread_once keeps the flag set after an exception, so
// that the retry would hang there.
#if !defined(__SANITIZE_THREAD__)
TEST(CatalogueInstance, CreationThatThrowsIsRetried) {
    test::expect_in_fresh_process([] {
        test::problems p;
        int calls = 0;
        // Throws on the first creation only, so the second attempt can succeed and the counter
        // tells how many were made.
        detail::set_catalogue_create_hook([&calls] {
            if (++calls == 1) throw std::runtime_error("not today");
        });
        std::string message;
        // The exception has to come through instance() to the caller and must not leave a
        // half-made catalogue counted as created.
        try {
            CrsCatalogue::instance();
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        p.check(message == "not today", "rethrown: '" + message + "'");
        CrsCatalogue& made = CrsCatalogue::instance();
        p.check(calls == 2, "created on the next call");
        p.check(&made == &CrsCatalogue::instance(), "and kept");
        // Still two after a further call to instance(): once the creation has succeeded, the hook
        // is not run again.
        p.check(calls == 2, "once");
        // The hook refers to the local counter, so it is removed before that goes out of scope.
        detail::set_catalogue_create_hook(nullptr);
        return p.text();
    });
}
#endif

}  // namespace
}  // namespace Orv::geo2
