// The coordinate-system directory files: reading both kinds, writing the
// user file and the 3-D product's copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "geo2/manager/CrsCatalogue.h"
#include "tests/geo2/manager/CatalogueFixture.h"

namespace Orv::geo2 {
namespace {

using test::child_named;
using test::child_names;
using test::entry_texts;
using test::header_1;
using test::header_2;
using test::read_bytes;
using test::write_bytes;

// The ordinary entry of these tests: it has a DATUM and a name that is not merely a projection
// method, so is_trivial_crs returns false for it.
const std::string kGeog = R"(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]]])";
const std::string kTrivial =
    R"w(PROJCS["X / Transverse Mercator (North Oriented)",GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]]]])w";

// Gives each test its own temporary folder with three file paths, none of which exists until the
// test writes it. make() reads the directory file while constructing the catalogue, so that file
// must be written before the call. The user file is read only when a test calls load_file(2).
class CatalogueFiles : public test::shared_reader_suite<test::epsg_fixture> {
protected:
    test::temp_folder folder;
    std::string directory = folder.file("ogc_names_directory");
    std::string user = folder.file("user_coords.dat");
    std::string bx = folder.file("bx_user_coords.dat");
    CrsCatalogue make() { return CrsCatalogue(&reader(), nullptr, directory, user, bx); }
};

TEST_F(CatalogueFiles, EmptyFilesAndVersions) {
    struct row {
        int kind;
        std::string content;
        int result;
    };
    // Kind 1 is the directory file and kind 2 the user file, each with its own highest accepted
    // version: 1.5 is too new for the user file, 2.000001 for the directory file. There is no
    // lower limit, as -3 passes. An exponent counts as part of the number, so 1e1 is ten and is
    // refused.
    const row rows[] = {
        {1, "", 0},
        {2, "", 0},
        {2, header_1, 0},
        {2, "<Brindlemox Coordinate System File Version - Version 1.5>\n", -1},
        {2, "<Brindlemox Coordinate System File Version - Version 1e1>\n", -1},
        {1, header_2, 0},
        {1, "<Brindlemox Coordinate System File Version - Version 2.000001>\r\n", -1},
        {1, "<Brindlemox Coordinate System File Version - Version   -3>\n", 0},
        // Not numbers: the version stays 0 and the file is read.
        {1, "<Brindlemox Coordinate System File Version - Version nan>\n", 0},
        {2, "<Brindlemox Coordinate System File Version - Version 0x10>\n", 0},
        {2, "<Brindlemox Coordinate System File Version - Version inf>\n", 0},
        {2, "some other first line\n", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.content);
        // The directory file is missing while the catalogue is made.
        std::filesystem::remove(directory);
        CrsCatalogue c = make();
        ASSERT_EQ(c.root(), nullptr);
        // A refused version returns -1 without touching the message, unlike a file that cannot be
        // opened. The marker text shows that the message was left alone.
        c.set_message("before");
        write_bytes(r.kind == 1 ? directory : user, r.content);
        EXPECT_EQ(c.load_file(r.kind), r.result);
        EXPECT_EQ(c.message(), "before");
        if (r.result == 0) {
            ASSERT_NE(c.root(), nullptr);
            // Even an empty file sets up the root and its common vertical folder, so a successful
            // load never leaves root() null.
            EXPECT_EQ(child_names(c.root()), std::vector<std::string>{CrsCatalogue::common_vertical_name});
            EXPECT_EQ(c.common_vertical_count(), 0);
        } else {
            EXPECT_EQ(c.root(), nullptr);  // nothing created
        }
    }
}

TEST_F(CatalogueFiles, FilesThatCannotBeOpened) {
    struct row {
        const char* what;
        int kind;
        std::string path;
    };
    const row rows[] = {
        {"missing", 1, folder.file("missing")},
        {"a folder", 2, folder.path()},
        {"empty path", 2, ""},
        {"other kind", 3, user},
    };
    // The user file is valid here, so the row with kind 3 fails because of its kind and not
    // because of a missing file.
    write_bytes(user, header_1);
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        CrsCatalogue c(&reader(), nullptr, r.kind == 1 ? r.path : directory, r.kind == 2 ? r.path : user, bx);
        // Construction already tries the directory file, so the message is cleared to make sure
        // that the text compared below comes from load_file.
        c.set_message("");
        EXPECT_EQ(c.load_file(r.kind), -1);
        EXPECT_EQ(c.message(), CrsCatalogue::open_failure_message);
    }
    CrsCatalogue c = make();
    // Returning true from the hook makes opening that path fail, although the file exists and is
    // readable.
    detail::set_catalogue_open_hook([this](const std::string& path) { return path == user; });
    EXPECT_EQ(c.load_file(2), -1);
    // The hook is set outside the catalogue and its lambda captures this fixture. Left in place,
    // it would outlive the test and be called with a dangling pointer.
    detail::set_catalogue_open_hook(nullptr);
    EXPECT_EQ(c.load_file(2), 0);
}

TEST_F(CatalogueFiles, FirstLineIsAlwaysTheHeader) {
    // No header is written in front of the folder line. A first line without a version is accepted
    // as version 0, so the load succeeds but the line is used up.
    write_bytes(user, "<dir=\"User-Defined Coordinate Systems\">\n" + kGeog + "\n</dir>\n");
    CrsCatalogue c = make();
    ASSERT_EQ(c.load_file(2), 0);
    // The folder line was taken as the header: the entry lies in the root
    // and the close changes nothing.
    EXPECT_EQ(c.user_defined(), nullptr);
    EXPECT_EQ(entry_texts(c.root()), std::vector<std::string>{kGeog});
}

TEST_F(CatalogueFiles, TrivialDefinitionsStayOutOfTheUserSection) {
    const std::string section = std::string("<dir=\"") + CrsCatalogue::user_defined_name + "\">\n" + kTrivial + "\n" +
                                kGeog + "\n</dir>\n";
    write_bytes(user, header_1 + section);
    // The same trivial entry goes into both files. The directory file keeps it and sets no
    // message; the user file drops it and sets one, yet still returns 0 because a dropped entry is
    // not a failed load.
    write_bytes(directory, header_2 + "<dir=\"Projected Coordinate Systems\">\n" + kTrivial + "\n</dir>\n");
    CrsCatalogue c = make();
    ASSERT_TRUE(c.directory_loaded());
    const CrsFolder* projected = child_named(c.root(), "Projected Coordinate Systems");
    EXPECT_EQ(entry_texts(projected), std::vector<std::string>{kTrivial});
    EXPECT_EQ(c.message(), "");
    ASSERT_EQ(c.load_file(2), 0);
    EXPECT_EQ(entry_texts(c.user_defined()), std::vector<std::string>{kGeog});
    EXPECT_EQ(c.message(), CrsCatalogue::trivial_crs_message);
}

TEST_F(CatalogueFiles, TrivialTest) {
    struct row {
        std::string text;
        bool trivial;
    };
    // The keyword must match exactly, though blanks around it are allowed, and a GEOGCS also needs
    // a DATUM. A PROJCS is trivial when its name, or the part after the slash, is just a method
    // name. Case counts, so "mercator" passes, and "Mercator 1SP" is a name of its own. A number
    // after the method does not help: "Transverse Mercator (North Orientated) 2" stays trivial.
    const row rows[] = {
        {kGeog, false},
        {"  GEOGCS  " + kGeog.substr(6), false},
        {R"(GEOGCS["No datum",SPHEROID["S",1,2]])", true},
        {R"(GEOGCSX["G",DATUM["D"]])", true},
        {R"(GEODCRS["G",DATUM["D"]])", true},
        {"DATUM without bracket", true},
        {"", true},
        {R"(VDATUM["Datum",UNIT["m",1]])", false},
        {R"(VERT_CS["Unnamed Vert CS 1",VERT_DATUM["D",2005]])", true},
        {R"(VERT_CS["x_Unnamed_Vert_CS",VERT_DATUM["D",2005]])", true},
        {R"(PROJCS["Mercator",GEOGCS["G",DATUM["D"]]])", true},
        {R"(PROJCS["Mercator 1SP",GEOGCS["G",DATUM["D"]]])", false},
        {R"(PROJCS["mercator",GEOGCS["G",DATUM["D"]]])", false},
        {R"(PROJCS["OS GB 1936 / Transverse Mercator (North Orientated) 2",GEOGCS["G",DATUM["D"]]])", true},
        {R"w(PROJCS["Lambert Conic Conformal (Two Standard Parallels)",GEOGCS["G",DATUM["D"]]])w", true},
    };
    for (const row& r : rows) EXPECT_EQ(CrsCatalogue::is_trivial_crs(r.text), r.trivial) << r.text;
    EXPECT_EQ(CrsCatalogue::crs_name_of_text(kTrivial), "X / Transverse Mercator (North Oriented)");
    EXPECT_EQ(CrsCatalogue::crs_name_of_text("not wkt"), "");
}

TEST_F(CatalogueFiles, UserSectionDuplicatesInAnotherCaseAreReadOnce) {
    std::string lower = kGeog;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char may hold.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Three lines give one entry: the text itself, its lower-case form, and the text with blanks
    // around it and a CR at the end. Surrounding white space is removed before the comparison,
    // which ignores case.
    write_bytes(user, header_1 + "<dir=\"" + CrsCatalogue::user_defined_name + "\">\n" + kGeog + "\n" + lower +
                          "\n  " + kGeog + "  \r\n</dir>\n");
    CrsCatalogue c = make();
    ASSERT_EQ(c.load_file(2), 0);
    EXPECT_EQ(c.user_defined_count(), 1);
}

TEST_F(CatalogueFiles, SectionsEachFileSkips) {
    // One text with three kinds of section goes into both files, so any difference in the result
    // comes from which file is being read.
    const std::string sections = "<dir=\"Common Coordinate Systems\">\n" + kGeog +
                                 "\n  <dir=\"Sub\">\n    GEOGCS[\"S\",DATUM[\"D\"]]\n  </dir>\n</dir>\n"
                                 "<dir=\"Geographic Coordinate Systems\">\n  <dir=\"World\">\n"
                                 "    GEOGCS[\"WGS_84\",AUTHORITY[\"EPSG\",\"4326\"]]\n  </dir>\n</dir>\n"
                                 "<dir=\"User-Defined Vertical Datums\">\n  VDATUM[\"V\",UNIT[\"foot\",0.3048]]\n</dir>\n";
    write_bytes(directory, header_2 + sections);
    write_bytes(user, header_1 + sections);
    CrsCatalogue c = make();
    ASSERT_TRUE(c.directory_loaded());
    // The directory file keeps its own sections only.
    EXPECT_EQ(child_names(c.root()),
              (std::vector<std::string>{CrsCatalogue::common_vertical_name, "Geographic Coordinate Systems"}));
    EXPECT_EQ(c.common(), nullptr);
    EXPECT_EQ(c.user_vertical(), nullptr);
    // The id of this entry is the code in its AUTHORITY part, 4326.
    EXPECT_NE(c.entry_by_id(4326), nullptr);
    // The user file keeps the user's.
    ASSERT_EQ(c.load_file(2), 0);
    // The second load adds to the existing tree: the user's sections follow those of the directory
    // file, and the geographic section in the user file does not appear a second time.
    EXPECT_EQ(child_names(c.root()),
              (std::vector<std::string>{CrsCatalogue::common_vertical_name, "Geographic Coordinate Systems",
                                        CrsCatalogue::common_name, CrsCatalogue::user_vertical_name}));
    EXPECT_EQ(entry_texts(c.common()), std::vector<std::string>{kGeog});
    EXPECT_EQ(child_names(c.common()), std::vector<std::string>{"Sub"});
    EXPECT_EQ(c.user_vertical_count(), 1);
    EXPECT_EQ(c.entry_by_id(59002), c.user_vertical_entry(0));
}

TEST_F(CatalogueFiles, WrittenFileNestingIsByteExact) {
    CrsCatalogue c = make();
    // Creates the standard folders without reading a user file; common() and user_defined() are
    // used as parents below.
    c.ensure_setup();
    CrsFolder* common = c.common();
    ASSERT_NE(common, nullptr);
    c.add_entry(R"(GEOGCS["One",DATUM["D1",SPHEROID["S",6378137,298.257223563]]])", common, true, false);
    c.add_entry(R"(GEOGCS["Two",DATUM["D2",SPHEROID["S",6378137,298.257223563]]])", common, false, false);
    CrsFolder* europe = c.create_folder("Europe", common);
    c.add_entry(R"(GEOGCS["Three",DATUM["D3",SPHEROID["S",6378137,298.257223563]]])", europe, true, false);
    CrsFolder* north = c.create_folder("North", europe);
    c.add_entry(R"(GEOGCS["Four",DATUM["D4",SPHEROID["S",6378137,298.257223563]]])", north, true, false);
    // A folder without entries or children, so that the comparison also covers how an empty
    // section is written.
    c.create_folder("Empty", common);
    c.add_entry(
        R"(PROJCS["Site grid",GEOGCS["G",DATUM["D5",SPHEROID["S",6378137,298.257223563]]],PROJECTION["Transverse_Mercator"]])",
        c.user_defined(), true, false);
    CrsFolder* vertical = c.create_folder(CrsCatalogue::common_vertical_name, c.root());
    c.add_entry(R"(VDATUM["Never written",UNIT["meter",1]])", vertical, true, false);
    ASSERT_EQ(c.save_user_file(), 0);
    const std::string golden = read_bytes(std::string(ORV_GEO2_TEST_SOURCE_DIR) + "/manager/golden/UserCoordinates.dat");
    // Stops here when there is nothing to compare with, so a missing golden file is not reported
    // as a fault of the writer.
    ASSERT_FALSE(golden.empty()) << "golden file missing";
    // Whole files are compared as bytes, so indentation, line ends and the order of sections all
    // count. A deliberate change of format needs a new golden file.
    EXPECT_EQ(read_bytes(user), golden);
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(CatalogueFiles, WriteThenReadGivesTheSameSections) {
    write_bytes(user, read_bytes(std::string(ORV_GEO2_TEST_SOURCE_DIR) + "/manager/golden/UserCoordinates.dat"));
    CrsCatalogue first = make();
    ASSERT_EQ(first.load_file(2), 0);
    CrsEntry* dropped = first.add_user_wkt(kGeog);
    ASSERT_NE(dropped, nullptr);
    // A non-persistent entry stays in the first catalogue but is left out when the file is saved.
    dropped->persistent = false;
    first.add_entry(R"(VDATUM["Mine",UNIT["foot",0.3048]])", first.user_vertical(), true, false);
    ASSERT_EQ(first.save_user_file(), 0);
    CrsCatalogue second = make();
    ASSERT_EQ(second.load_file(2), 0);
    for (const char* section :
         {CrsCatalogue::common_name, CrsCatalogue::user_defined_name, CrsCatalogue::user_vertical_name}) {
        SCOPED_TRACE(section);
        const CrsFolder* a = child_named(first.root(), section);
        const CrsFolder* b = child_named(second.root(), section);
        ASSERT_NE(b, nullptr);
        std::vector<std::string> persistent;
        // The expected list keeps the order of the first catalogue and omits the dropped entry, so
        // both the filter and the order are checked.
        for (const CrsEntry* e : a->entries)
            if (e->persistent) persistent.push_back(e->wkt);
        EXPECT_EQ(entry_texts(b), persistent);
        EXPECT_EQ(child_names(b), child_names(a));
    }
    // The loop compares only the entries and child names directly under each section; this reaches
    // two folders further down.
    EXPECT_EQ(entry_texts(child_named(child_named(second.common(), "Europe"), "North")),
              entry_texts(child_named(child_named(first.common(), "Europe"), "North")));
    EXPECT_EQ(second.user_defined_count(), 1);
}

TEST_F(CatalogueFiles, CrLfAndTabsReadAsTheSameFolders) {
    // The dataset's own writer gives CR LF and tabs.
    const std::string written = read_bytes(std::string(ORV_GEO2_TEST_SOURCE_DIR) + "/epsg/golden/DirectoryFile.txt");
    ASSERT_FALSE(written.empty());
    std::string plain;
    // Builds the same content with LF ends and two blanks for each tab, so the two files differ
    // only in white space.
    for (const char ch : written) {
        if (ch == '\r') continue;
        if (ch == '\t')
            plain += "  ";
        else
            plain += ch;
    }
    // Flattens a catalogue into lines for comparison, each folder followed by its entries and then
    // its children. The level marks keep equal names at different depths apart: a folder two
    // levels below the root starts with ">>".
    const auto tree_of = [](const CrsCatalogue& c) {
        std::vector<std::string> lines;
        std::vector<std::pair<const CrsFolder*, int>> pending{{c.root(), 0}};
        while (!pending.empty()) {
            auto [f, level] = pending.back();
            pending.pop_back();
            lines.push_back(std::string(static_cast<std::size_t>(level), '>') + f->name);
            for (const CrsEntry* e : f->entries) lines.push_back(e->wkt);
            // The last element is taken first, so the children are pushed in reverse. For A and B,
            // B goes in before A, and A comes out first, as in the file.
            for (auto k = f->children.rbegin(); k != f->children.rend(); ++k) pending.emplace_back(k->get(), level + 1);
        }
        return lines;
    };
    write_bytes(directory, written);
    CrsCatalogue with_crlf = make();
    ASSERT_TRUE(with_crlf.directory_loaded());
    write_bytes(directory, plain);
    CrsCatalogue with_lf = make();
    ASSERT_TRUE(with_lf.directory_loaded());
    EXPECT_EQ(tree_of(with_crlf), tree_of(with_lf));
    const CrsFolder* geographic = child_named(with_crlf.root(), "Geographic Coordinate Systems");
    EXPECT_EQ(child_names(geographic), (std::vector<std::string>{"Canada", "France", "USA", "World"}));
    EXPECT_EQ(entry_texts(child_named(geographic, "World")),
              std::vector<std::string>{R"(GEOGCS["WGS_84",AUTHORITY["EPSG","4326"]])"});
    // One code in two folders is one entry listed in both.
    const CrsEntry* nad83 = with_crlf.entry_by_id(4269);
    ASSERT_NE(nad83, nullptr);
    EXPECT_EQ(nad83->folders.size(), 2U);
    // vertical_cs() points to the folder inside the tree, not to a copy of it.
    EXPECT_EQ(child_named(with_crlf.root(), "Vertical Coordinate Systems"), with_crlf.vertical_cs());
}

TEST_F(CatalogueFiles, HostileStructure) {
    struct row {
        const char* what;
        std::string body;
        std::vector<std::string> top;  // the root's folders after reading
    };
    // Folders L0 to L4999 are nested in one another with a single entry in the innermost. "After"
    // follows the last close and shows that reading goes on normally once the deep part has
    // passed.
    std::string deep;
    for (int k = 0; k < 5000; ++k) deep += "<dir=\"L" + std::to_string(k) + "\">\n";
    deep += kGeog + "\n";
    for (int k = 0; k < 5000; ++k) deep += "</dir>\n";
    deep += "<dir=\"After\">\n</dir>\n";
    // Closes at the top level are ignored, and folders still open at the end of the file are kept.
    // Without a closing quote the name runs to the end of the line, including the ">". The NUL row
    // passes explicit lengths, 12 and 4, because a string built from a plain literal would stop at
    // the first NUL.
    const row rows[] = {
        {"extra closes at the top", "</dir>\n</dir>\n<dir=\"A\">\n</dir>\n</dir>\n", {"A"}},
        {"no closing quote", "<dir=\"Open name>\n" + kGeog + "\n", {"Open name>"}},
        {"missing close", "<dir=\"A\">\n<dir=\"B\">\n" + kGeog + "\n", {"A"}},
        {"truncated entry", "<dir=\"A\">\nGEOGCS[\"G\",DATUM[\"D\",SPH", {"A"}},
        {"NUL bytes", std::string("<dir=\"A\0B\">\n", 12) + std::string("\0\0\0\n", 4) + "</dir>\n",
         {std::string("A\0B", 3)}},
        {"deep nesting", deep, {"L0", "After"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        write_bytes(directory, header_2 + r.body);
        CrsCatalogue c = make();
        ASSERT_TRUE(c.directory_loaded());
        // The common vertical folder comes first in the root whatever the file holds.
        std::vector<std::string> expected{CrsCatalogue::common_vertical_name};
        expected.insert(expected.end(), r.top.begin(), r.top.end());
        EXPECT_EQ(child_names(c.root()), expected);
    }
    // Sections deeper than the limit are skipped whole.
    write_bytes(directory, header_2 + deep);
    CrsCatalogue c = make();
    int levels = 0;
    const CrsFolder* f = child_named(c.root(), "L0");
    while (f != nullptr && !f->children.empty()) {
        f = f->children.front().get();
        ++levels;
    }
    // L0 itself is the first level and is not counted by the loop. With a limit of 10, for
    // example, L0 to L9 would exist and the loop would take nine steps.
    EXPECT_EQ(levels, CrsCatalogue::max_folder_depth - 1);
    // The only entry lies below the depth limit, so it is dropped together with its folder instead
    // of moving up to a parent. The long entry further down is found under this same id.
    EXPECT_EQ(c.entry_by_id(32767), nullptr);
    // A long line is an entry like any other.
    const std::string long_name(1 << 20, 'n');
    write_bytes(directory, header_2 + "<dir=\"A\">\nGEOGCS[\"" + long_name + "\",DATUM[\"D\"]]\n</dir>\n");
    CrsCatalogue wide = make();
    ASSERT_NE(wide.entry_by_id(32767), nullptr);
    // The name has 1,048,576 characters; comparing the size shows that the line was neither cut
    // nor split.
    EXPECT_EQ(wide.entry_by_id(32767)->name.size(), long_name.size());
}

// When a folder closes with nothing in it, the next folder opened beside it reuses it under the
// new name, so "Empty" turns into "Named". This does not happen to sections in the root, where "T"
// stays beside "U". "Inner" also stays, because no folder follows it in its parent.
TEST_F(CatalogueFiles, AnEmptyClosedFolderTakesTheNextName) {
    write_bytes(directory, header_2 +
                               "<dir=\"S\">\n  <dir=\"Empty\">\n  </dir>\n  <dir=\"Named\">\n    " + kGeog +
                               "\n  </dir>\n</dir>\n<dir=\"T\">\n</dir>\n<dir=\"U\">\n  <dir=\"Inner\">\n  </dir>\n</dir>\n");
    CrsCatalogue c = make();
    ASSERT_TRUE(c.directory_loaded());
    EXPECT_EQ(child_names(child_named(c.root(), "S")), std::vector<std::string>{"Named"});
    EXPECT_EQ(entry_texts(child_named(child_named(c.root(), "S"), "Named")), std::vector<std::string>{kGeog});
    // An empty section closed before is no sibling: it keeps its place.
    EXPECT_EQ(child_names(c.root()), (std::vector<std::string>{CrsCatalogue::common_vertical_name, "S", "T", "U"}));
    EXPECT_EQ(child_names(child_named(c.root(), "U")), std::vector<std::string>{"Inner"});
}

class CatalogueBxFile : public test::shared_reader_suite<test::catalogue_dataset> {
protected:
    test::temp_folder folder;
};

TEST_F(CatalogueBxFile, CommonSystemsThenTheUserSections) {
    // No directory file exists at the first path, so the common systems written below come from
    // the reader's dataset and the default code list.
    CrsCatalogue c(&reader(), nullptr, folder.file("none"), folder.file("user.dat"), folder.file("bx.dat"));
    EXPECT_EQ(CrsCatalogue::default_epsg_codes().size(), 129U);
    EXPECT_EQ(c.write_bx_file(), 129);
    // The catalogue works on the fixture's reader through a pointer, so a flavour changed for
    // writing must be set back or it would affect later use of that reader.
    EXPECT_EQ(reader().current_wkt_flavour(), 0);
    // The user section was made for the file; the common one was not kept.
    ASSERT_NE(c.user_defined(), nullptr);
    EXPECT_EQ(c.common(), nullptr);
    const std::string text = read_bytes(folder.file("bx.dat"));
    // rfind with position 0 can match only at the start of the text, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind(header_1 + "<dir=\"Common Coordinate Systems\">\n  GEOGCS[", 0), 0U) << text.substr(0, 200);
    const std::string tail = "</dir>\n<dir=\"User-Defined Coordinate Systems\">\n</dir>\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    std::size_t lines = 0;
    for (const char ch : text) lines += ch == '\n';
    // Header, opening line, 129 systems, closing line, and two lines for the empty user section:
    // 134 in all. An entry that broke over two lines would raise the count.
    EXPECT_EQ(lines, 1U + 1U + 129U + 1U + 2U);
    c.add_entry(R"(VDATUM["V",UNIT["meter",1]])", c.create_folder(CrsCatalogue::user_vertical_name, c.root()), true,
                false);
    // The result counts the common systems only; the vertical datum just added is written to the
    // file but leaves it at 129.
    EXPECT_EQ(c.write_bx_file(), 129);
    EXPECT_NE(read_bytes(folder.file("bx.dat")).find("<dir=\"User-Defined Vertical Datums\">\n  VDATUM[\"V\""),
              std::string::npos);
    // Unwritable places.
    CrsCatalogue nowhere(&reader(), nullptr, "", "", folder.file("missing/bx.dat"));
    // The parent folder does not exist and is not created, so writing fails with -1 instead of
    // returning a count.
    EXPECT_EQ(nowhere.write_bx_file(), -1);
    EXPECT_EQ(nowhere.save_user_file(), -1);
}

}  // namespace
}  // namespace Orv::geo2
