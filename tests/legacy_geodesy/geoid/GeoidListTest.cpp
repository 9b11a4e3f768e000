/*
 * Checks which geoid and level model ids a CGeoidList offers for a given kind, option, selection
 * and availability filter, and how the fill functions turn such ids into combo box rows. The
 * models come either from a FakeGeoidRegistry, in a world built with 1, or from a catalogue file
 * that the test writes, in a world built with 0. Lists and fill functions are never handed their
 * source: they find it through process-wide state, so the world and its models must be in place
 * before a list is built. SetGeoidModelSource switches that state, and a source that loads nothing
 * gives the empty-list cases. The last test leaves models aside and lists files in folders, where
 * the process's current directory is the shared state.
 */
#include "legacy_geodesy/geoid/GeoidList.h"

#include "foundation/archive/ByteVectorArchive.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "platform/ui/ComboBoxRecorder.h"
#include "tests/legacy_geodesy/support/FakeGeoidRegistry.h"
#include "tests/legacy_geodesy/support/GeoidTestWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using LegacyTest::CatalogueText;
using LegacyTest::FakeGeoidRegistry;
using LegacyTest::GeoidModelEntry;
using LegacyTest::GeoidTestWorld;
using LegacyTest::SearchFolders;

// The list is its own cursor, hence the non-const reference: GetFirstId starts the walk, GetNextId
// moves it on, and the -1 returned past the end is not a valid id, so the loop stops. An empty
// list gives -1 at once and an empty vector.
std::vector<int> Ids(CGeoidList& list) {
    std::vector<int> ids;
    for (int id = list.GetFirstId(); list.IsValidId(id); id = list.GetNextId()) ids.push_back(id);
    return ids;
}

// Pairs text with item data in box order, so one comparison covers the rows, their order and their
// ids.
std::vector<std::pair<std::string, std::intptr_t>> Items(const CRecordingComboBox& box) {
    std::vector<std::pair<std::string, std::intptr_t>> items;
    for (const auto& item : box.items) items.emplace_back(item.text, item.data);
    return items;
}

using ItemList = std::vector<std::pair<std::string, std::intptr_t>>;

}  // namespace

// With nothing registered, the fixed entries remain: 0, 1 and 900 for geoids, 1000 and 1900 for
// levels. Kind 0 lists the first group, kind 1 the second, kind 2 both without 1000, and kind 3
// nothing. The option cuts from the front: for kind 0, option 1 drops id 0 and option 2 drops 0
// and 1; for kind 1, option 1001 drops 1000, while 0 and 1000 drop nothing.
TEST(GeoidList, RowsFromAnEmptyGeo2Registry) {
    GeoidTestWorld world(1);
    FakeGeoidRegistry geo2;
    struct Row {
        int kind, option, selected, available;
        std::vector<int> ids;
    };
    const Row rows[] = {
        {0, 0, -1, 0, {0, 1, 900}},
        {0, 1, -1, 0, {1, 900}},
        {0, 2, -1, 0, {900}},
        {0, 0, 5, 0, {0, 1, 900}},
        {1, 0, -1, 0, {1000, 1900}},
        {1, 1000, -1, 0, {1000, 1900}},
        {1, 1001, -1, 0, {1900}},
        {2, 0, -1, 0, {0, 1, 900, 1900}},  // the level entries from the second one on
        {2, 2, -1, 1, {900, 1900}},
        {3, 0, -1, 0, {}},
    };
    for (const Row& r : rows) {
        CGeoidList list(r.kind, r.option, r.selected, r.available);
        EXPECT_EQ(Ids(list), r.ids) << r.kind << " " << r.option << " " << r.selected;
        // Ids has already run the cursor off the end; asking again must still give -1 and not
        // start over.
        EXPECT_EQ(list.GetNextId(), -1);
    }
}

// Registered ids join a group by their number: 5 and 6 go to the geoids, 1005 and 1006 to the
// levels, while 999 and 2500 fit neither and never appear. Ids 900 and 1900 are registered
// although fixed entries use them, and still show up once.
TEST(GeoidList, RowsFromGeo2Models) {
    GeoidTestWorld world(1);
    // Creates the one model file that exists; entries naming absent.gtx fail the availability
    // filter.
    world.ModelFile("present.gtx");
    FakeGeoidRegistry geo2({
        {5, "Five", 0, 9, "present.gtx"},
        {6, "Six", 0, 9, "absent.gtx"},
        {900, "Local lines again", 2, 20, "x.kgfvom"},
        {1005, "Level five", 0, 9, "absent.gtx"},
        {1006, "Level six", 0, 9, "present.gtx"},
        {1900, "Level lines again", 2, 20, "y.kgfvom"},
        {999, "Between", 0, 9, ""},
        {2500, "Beyond", 0, 9, ""},
    });
    struct Row {
        int kind, option, selected, available;
        std::vector<int> ids;
    };
    const Row rows[] = {
        {0, 0, -1, 0, {0, 1, 5, 6, 900}},
        {0, 0, 5, 0, {0, 1, 5, 900}},   // enabled models only when selected
        {0, 0, 7, 0, {0, 1, 900}},
        {0, 0, -1, 1, {0, 1, 5, 900}},  // a missing file removes an enabled model, never a fixed one
        {1, 0, -1, 0, {1000, 1005, 1006, 1900}},
        {1, 0, -1, 1, {1000, 1006, 1900}},
        {2, 2, -1, 0, {5, 6, 900, 1005, 1006, 1900}},
        {2, 2, 6, 1, {900, 1006, 1900}},
    };
    // The last row combines the filters: option 2 drops 0 and 1, selection 6 drops 5, and the
    // missing file then drops 6 itself, leaving 900. The selection does not reach the level
    // entries, so 1006 stays, while 1005 goes for its missing file.
    for (const Row& r : rows) {
        CGeoidList list(r.kind, r.option, r.selected, r.available);
        EXPECT_EQ(Ids(list), r.ids) << r.kind << " " << r.option << " " << r.selected << " " << r.available;
    }
    CGeoidList list(2, 0, -1, 0);
    EXPECT_TRUE(list.IsModelAvailable(5));
    EXPECT_FALSE(list.IsModelAvailable(6));
    // Index 3 is id 6 in the order 0, 1, 5, 6, 900. The status is read after IsModelAvailable(6)
    // because that query is what changes it.
    EXPECT_EQ(list.GeoidEntries()[3].status, 3);  // marked invalid by the check
    EXPECT_TRUE(list.IsModelAvailable(900));
    EXPECT_TRUE(list.IsModelAvailable(1006));
    EXPECT_FALSE(list.IsModelAvailable(1005));
    // An id the list does not hold counts as unavailable.
    EXPECT_FALSE(list.IsModelAvailable(7));
    EXPECT_FALSE(list.IsModelAvailable(2000));
    // Load appends, and so does the same load by its other name; Clear empties.
    EXPECT_EQ(list.Load(), 1);
    // One load adds five geoid entries (0, 1, 5, 6, 900), so the constructor's load and this one
    // make 10 and the next makes 15. Indexes 5 and 10 are then the first entries of the second and
    // third batch, which is why their ids agree.
    EXPECT_EQ(list.GeoidEntries().size(), 10u);
    EXPECT_EQ(list.LoadFromSource(), 1);
    EXPECT_EQ(list.GeoidEntries().size(), 15u);
    EXPECT_EQ(list.GeoidEntries()[10].id, list.GeoidEntries()[5].id);
    list.Clear();
    EXPECT_EQ(list.GetFirstId(), -1);
    // Availability is a property of the source, so emptying the list does not change it.
    EXPECT_TRUE(IsGeoidModelSourceAvailable());
    // A source other than 0 and 1 loads nothing under either name.
    const int before = SetGeoidModelSource(5);
    EXPECT_EQ(list.Load(), 0);
    EXPECT_EQ(list.LoadFromSource(), 0);
    EXPECT_TRUE(list.GeoidEntries().empty());
    // SetGeoidModelSource returned the source that was in force, so passing it back undoes the
    // switch.
    SetGeoidModelSource(before);
}

// The list and the description are class-library objects with the root's
// record and operations: destroyed through the root, nothing serialised,
// checked or dumped of their own.
TEST(GeoidList, ClassLibraryObjects) {
    GeoidTestWorld world(1);
    // Holding both objects by their root type means that they are also deleted through it.
    std::vector<std::unique_ptr<Orv::ObjectRoot>> objects;
    objects.push_back(std::make_unique<CGeoidList>(2, 0, -1, 0));
    objects.push_back(std::make_unique<CGeoidInfo>(900));
    for (const auto& object : objects) {
        // Neither class has a runtime class of its own, so the name reported is the root's.
        EXPECT_STREQ(object->GetRuntimeClass()->className, "CObject");
        EXPECT_TRUE(object->IsKindOf(Orv::ObjectRoot::GetThisClass()));
        std::vector<std::uint8_t> bytes;
        Orv::ByteVectorArchive archive(bytes);
        object->Serialize(archive, true);
        EXPECT_TRUE(bytes.empty());
        std::ostringstream dump;
        object->Dump(dump);
        object->AssertValid();
        EXPECT_EQ(dump.str(), "");
    }
    // The cast to a reference throws if the object is of another type, so this checks the type
    // along with the option for id 900.
    EXPECT_EQ(dynamic_cast<CGeoidInfo&>(*objects[1]).calcOption, 32);
}

TEST(GeoidList, RowsFromTheCatalogue) {
    GeoidTestWorld world(0);
    // In a world built with 0 there is no source until a catalogue has been written, so this check
    // has to come first.
    EXPECT_FALSE(IsGeoidModelSourceAvailable());
    world.ModelFile("present.gtx");
    // The order of the elements is part of the test: 1001, 1002 and 1003 stand before geoid model
    // 24 and so do not count, which leaves 1004 as the sole level entry. The fixed ids 0, 1 and
    // 900 are not added to a catalogue's models.
    world.WriteCatalogue(CatalogueText(
        "\t<GeoidModel id=\"20\" status=\"fixed\"><GeoidFile>absent.gtx</GeoidFile></GeoidModel>\r\n"
        "\t<GeoidModel id=\"21\" status=\"disabled\"/>\r\n"
        "\t<GeoidModel id=\"22\" status=\"enabled\"><GeoidFile>absent.gtx</GeoidFile></GeoidModel>\r\n"
        "\t<GeoidModel id=\"23\" status=\"enabled\"><GeoidFile>present.gtx</GeoidFile></GeoidModel>\r\n"
        "\t<LevelModel id=\"1001\" status=\"fixed\"/>\r\n",
        "\t<LevelModel id=\"1002\" status=\"disabled\"/>\r\n"
        "\t<LevelModel id=\"1003\" status=\"enabled\"/>\r\n"
        "\t<GeoidModel id=\"24\" status=\"enabled\"/>\r\n"
        "\t<LevelModel id=\"1004\" status=\"enabled\"/>\r\n"));
    EXPECT_TRUE(IsGeoidModelSourceAvailable());
    struct Row {
        int kind, option, selected, available;
        std::vector<int> ids;
    };
    // Level models count only after the last geoid model; the disabled geoid
    // model, which no load by id finds, is left out.
    const Row rows[] = {
        {0, 0, -1, 0, {20, 22, 23, 24}},
        {0, 0, -1, 1, {20, 23, 24}},
        {0, 0, 23, 0, {20, 23}},
        {1, 0, -1, 0, {1004}},
        {2, 0, -1, 0, {20, 22, 23, 24}},  // the only level entry is the first
    };
    // With the availability filter on, 22 goes because its file is absent, 20 stays because it is
    // fixed, and 24 stays although it names no file. Selecting 23 removes the other enabled
    // models, 22 and 24, but not the fixed 20.
    for (const Row& r : rows) {
        CGeoidList list(r.kind, r.option, r.selected, r.available);
        EXPECT_EQ(Ids(list), r.ids) << r.kind << " " << r.option << " " << r.selected << " " << r.available;
    }
    // Replaces the catalogue with text that cannot be parsed. A new list then stays empty, without
    // the models of the earlier catalogue, and an explicit load reports 0.
    world.WriteCatalogue("<broken");
    CGeoidList broken(2, 0, -1, 0);
    EXPECT_EQ(broken.GetFirstId(), -1);
    EXPECT_EQ(broken.LoadFromCatalogue(), 0);
}

// The last argument of the model fill functions picks the naming. With 0, model 5 shows its file
// name without extension and its region, "five (Europe)", and 1005, which has no region, shows
// "lat"; with 1 they show their registered names "Five" and "Level five".
TEST(GeoidList, FillFunctions) {
    GeoidTestWorld world(1);
    FakeGeoidRegistry geo2({{5, "Five", 0, 9, "five.gtx", "Europe"}, {1005, "Level five", 0, 20, "lat.kgfvom"}});
    CRecordingComboBox box;
    EXPECT_TRUE(FillGeoidModelComboBox(&box, 0, -1, 0, 0));
    // Filling starts by clearing the box, which is what lets the test reuse one box and compare
    // whole contents after each call.
    EXPECT_EQ(box.calls.front(), "ResetContent");
    EXPECT_EQ(Items(box), (ItemList{{"Horizontal Datum", 0},
                                    {"Manual Offset", 1},
                                    {"five (Europe)", 5},
                                    {"KGF Vertical Offset Model", 900}}));
    EXPECT_TRUE(FillGeoidModelComboBox(&box, 2, -1, 0, 1));
    EXPECT_EQ(Items(box), (ItemList{{"Five", 5}, {"Geoid Height - KGF Vertical Offset Model", 900}}));
    EXPECT_TRUE(FillLevelModelComboBox(&box, 1001, -1, 0, 1));
    EXPECT_EQ(Items(box), (ItemList{{"Level five", 1005}, {"Height Level - KGF Vertical Offset Model", 1900}}));
    EXPECT_TRUE(FillHeightModelComboBox(&box, 1, 5, 0, 0));
    EXPECT_EQ(Items(box), (ItemList{{"Manual Offset", 1},
                                    {"five (Europe)", 5},
                                    {"KGF Vertical Offset Model", 900},
                                    {"lat", 1005},
                                    {"KGF Vertical Offset Model", 1900}}));
    // Format 42 keeps 1005, whose file is a .kgfvom, and the entries 900 and 1900; model 5 with
    // its .gtx file is left out, as are 0 and 1.
    EXPECT_TRUE(FillHeightModelComboBoxByFormat(&box, 42, -1, 0, 0));
    EXPECT_EQ(Items(box), (ItemList{{"KGF Vertical Offset Model", 900}, {"lat", 1005}, {"KGF Vertical Offset Model", 1900}}));
    // The level part of a combined code fills the box with the level models.
    EXPECT_TRUE(FillCombinedModelComboBox(&box, CombineModelCodes(2, 1000), CombineModelCodes(5, 1005), 0, 0));
    EXPECT_EQ(Items(box), (ItemList{{"No Level Correction", 1000}, {"lat", 1005}, {"KGF Vertical Offset Model", 1900}}));
    // With 1000 as the level part of the second code the box gets geoid models instead, and the 2
    // in the first code drops ids 0 and 1.
    EXPECT_TRUE(FillCombinedModelComboBox(&box, CombineModelCodes(2, 1000), CombineModelCodes(5, 1000), 0, 0));
    EXPECT_EQ(Items(box), (ItemList{{"five (Europe)", 5}, {"KGF Vertical Offset Model", 900}}));
    EXPECT_TRUE(FillNoGeoidModelComboBox(&box, 1));
    EXPECT_EQ(Items(box), (ItemList{{"Undefined or Horizontal Datum", 0}}));
    // The same function also takes the box by reference, so both forms are called.
    EXPECT_TRUE(FillNoGeoidModelComboBox(box, 0));
    EXPECT_EQ(Items(box), (ItemList{{"Horizontal Datum", 0}}));
    EXPECT_TRUE(FillNoLevelModelComboBox(&box, 0));
    EXPECT_EQ(Items(box), (ItemList{{"No Level Correction", 1000}}));

    // A list without models says so, with item data -1.
    struct Empty {
        // The three fill functions share one signature, so a table of pointers can drive them all.
        bool (*fill)(IComboBoxControl*, int, int, int, int);
        int useDatumName;
        const char* text;
    };
    // Source 5 loads nothing, not even the fixed entries, so the lists below are empty.
    SetGeoidModelSource(5);
    const Empty empties[] = {
        {FillGeoidModelComboBox, 1, "No geoid height model available"},
        {FillLevelModelComboBox, 1, "No height level model available"},
        {FillHeightModelComboBox, 1, "No height datum model available"},
        {FillHeightModelComboBox, 0, "No height model available"},
        {FillGeoidModelComboBox, 0, "No height model available"},
    };
    for (const Empty& e : empties) {
        // Having no models is not a failure: the placeholder row was added, so the result is true.
        // A null box gives false.
        EXPECT_TRUE(e.fill(&box, 0, -1, 0, e.useDatumName));
        EXPECT_EQ(Items(box), (ItemList{{e.text, -1}}));
        EXPECT_FALSE(e.fill(nullptr, 0, -1, 0, e.useDatumName));
    }
    // The source still loads nothing here, so the refused row is the placeholder, and that refusal
    // makes the fill return false.
    box.refuseAdds = true;
    EXPECT_FALSE(FillGeoidModelComboBox(&box, 0, -1, 0, 0));
    EXPECT_FALSE(FillNoGeoidModelComboBox(nullptr, 0));
    EXPECT_FALSE(FillNoGeoidModelComboBox(box, 0));
}

TEST(GeoidList, NamesAndStandardDeviations) {
    GeoidTestWorld world(1);
    FakeGeoidRegistry geo2({{5, "Five", 0, 9, "", "", "", true, 0.3}, {1005, "Level", 0, 9, "", "", "", true, 0.4}});
    struct Name {
        int id;
        const char* file;
        int useDatumName;
        const char* name;
    };
    // The file name replaces what follows " - " in the model's name, so "Geoid Height - KGF
    // Vertical Offset Model" becomes "Geoid Height - abc.kgfvom"; without that separator the file
    // name stands alone. Folders are cut at backslashes as well as slashes, and an empty file
    // leaves the name unchanged.
    const Name names[] = {
        {900, "C:\\x\\abc.kgfvom", 1, "Geoid Height - abc.kgfvom"},
        {900, "", 1, "Geoid Height - KGF Vertical Offset Model"},
        {900, "C:\\x\\abc.kgfvom", 0, "abc.kgfvom"},  // no " - " in the short name
        {1, "/data/m.kgfvom", 1, "m.kgfvom"},
        {5, "", 0, "Five"},
    };
    for (const Name& n : names) EXPECT_EQ(GetModelNameWithFile(n.id, n.file, n.useDatumName), n.name) << n.id;
    EXPECT_EQ(GetGeoidModelDatumName(1000), "No Height Level Correction Applied");
    EXPECT_EQ(GetGeoidModelShortName(1), "Manual Offset");
    EXPECT_EQ(GetModelName(5, 1), "Five");

    struct Deviation {
        int geoid, level;
        double expected;
    };
    // Two deviations combine as the root of the sum of squares: 0.3 and 0.4 give 0.5, and 0.05
    // twice gives about 0.0707. Level 1000 and the unregistered id 7 add nothing, leaving 0.3 and
    // 0.4.
    const Deviation deviations[] = {
        {-1, 0, 0.0}, {1, 900, 0.1}, {900, 1900, std::sqrt(2 * 0.05 * 0.05)}, {5, 1005, 0.5}, {5, 1000, 0.3}, {7, 1005, 0.4},
    };
    for (const Deviation& d : deviations)
        EXPECT_NEAR(GetHeightModelsStdDev(d.geoid, d.level), d.expected, 1e-12) << d.geoid << " " << d.level;
    EXPECT_NEAR(GetCombinedModelsStdDev(CombineModelCodes(5, 1005)), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(GetModelStdDev(5), 0.3);
}

TEST(GeoidList, ModelFilesOfAFolder) {
    SearchFolders folders;
    const std::string folder = folders.Other("models");
    // Covers an upper-case extension, one not asked for, and a name that merely contains .kgfvom
    // before its real extension.
    for (const char* name : {"b.kgfvom", "A.KGFVOM", "c.pro", "d.txt", "e.kgfvom.bak"})
        SearchFolders::Touch(folder + "/" + name);
    // A directory whose name matches the extension must not be listed as a file.
    std::filesystem::create_directories(folder + "/dir.kgfvom");
    const std::string empty = folders.Other("empty");
    const std::filesystem::path before = std::filesystem::current_path();

    CRecordingComboBox box;
    EXPECT_TRUE(FillModelFileComboBox(&box, folder, {"kgfvom", "pro"}, 0));
    // Item data is the row's position counted from 1, not a model id.
    EXPECT_EQ(Items(box), (ItemList{{"A.KGFVOM", 1}, {"b.kgfvom", 2}, {"c.pro", 3}}));
    EXPECT_TRUE(FillModelFileComboBox(&box, folder, {"pro"}, 1));
    EXPECT_EQ(Items(box), (ItemList{{folder + "/c.pro", 1}}));
    // The current directory, by its path.
    std::filesystem::current_path(folder);
    EXPECT_TRUE(FillModelFileComboBox(&box, "", {"txt"}, 1));
    // Compares with the path the system reports, which can be spelled differently from folder, for
    // example when a symbolic link is involved.
    EXPECT_EQ(Items(box), (ItemList{{std::filesystem::current_path().string() + "/d.txt", 1}}));
    // Must be restored before the observer starts, since it compares against this directory.
    std::filesystem::current_path(before);

    // An empty folder and a missing one both succeed with one row of data -1; the last argument
    // selects the wording as well as full paths.
    EXPECT_TRUE(FillModelFileComboBox(&box, empty, {"kgfvom"}, 1));
    EXPECT_EQ(Items(box), (ItemList{{"No height model files available", -1}}));
    EXPECT_TRUE(FillModelFileComboBox(&box, folder + "/none", {"kgfvom"}, 0));
    EXPECT_EQ(Items(box), (ItemList{{"No model files available", -1}}));
    EXPECT_FALSE(FillModelFileComboBox(nullptr, folder, {"kgfvom"}, 0));
    EXPECT_EQ(std::filesystem::current_path(), before);

    // Another thread never sees the current directory move while a folder is listed.
    std::atomic<bool> done{false};
    std::atomic<int> moved{0};
    // The current directory belongs to the whole process, so changing it during a listing would
    // disturb other threads even if it were changed back. If the query fails, the returned path is
    // empty and counts as a move too. Catching a brief change depends on timing, hence the 200
    // listings.
    std::thread observer([&] {
        while (!done) {
            std::error_code ec;
            if (std::filesystem::current_path(ec) != before) ++moved;
        }
    });
    for (int i = 0; i < 200; ++i) FillModelFileComboBox(&box, folder, {"kgfvom", "pro"}, 1);
    // The observer loops until this is set, so join would never return if it came first.
    done = true;
    observer.join();
    EXPECT_EQ(moved, 0);
}
