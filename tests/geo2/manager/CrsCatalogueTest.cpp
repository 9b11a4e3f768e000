// The catalogue's store: entries, identifiers, folders and their links.
// Every catalogue here is made directly over the fixture dataset; the
// unregistered entries they make are freed with them (LeakSanitizer checks).
#include "geo2/manager/CrsCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/geo2/manager/CatalogueFixture.h"

namespace Orv::geo2 {
namespace {

// Builds small folder trees, adds WKT texts to them and reads the links back from both ends.
// add_entry picks an identifier from an authority code, from a vertical datum's unit or from a
// running counter, then links the entry to the folder given; a repeated EPSG code meets the entry
// already there. The counter, the registered entries and the slots for reserved folder names
// belong to one catalogue, so each test makes its own, and inside a test the order of calls
// decides the numbers expected.
const std::string kWgs84 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433]]";
// The same CRS with an EPSG code. Used beside the text above, it tells an identifier read from the
// authority (4326) from one drawn from the counter (32767 in a new catalogue).
const std::string kWgs84Epsg =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]";

class CatalogueStore : public test::shared_reader_suite<test::epsg_fixture> {
protected:
    test::temp_folder folder;
    // No directory file: the catalogue starts empty.
    CrsCatalogue make() {
        // Returned as a temporary, so the catalogue is built in place in the caller and folder or
        // entry pointers are taken from the final object.
        return CrsCatalogue(&reader(), nullptr, folder.file("none"), folder.file("user.dat"), folder.file("bx.dat"));
    }
};

TEST_F(CatalogueStore, OneEpsgDefinitionInTwoFolders) {
    // A new catalogue per turn: the renamed text of the replacing turn must not meet an entry left
    // by the other one.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        CrsCatalogue c = make();
        CrsFolder* root = c.create_folder("", nullptr);
        CrsFolder* a = c.create_folder("A", root);
        CrsFolder* b = c.create_folder("B", root);
        // The third argument sets persistent, the fourth says whether a text with a known code
        // replaces the stored one.
        CrsEntry* first = c.add_entry(kWgs84Epsg, a, true, false);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->id, 4326);
        EXPECT_EQ(first->epsg_code, 4326);
        EXPECT_TRUE(first->complete);
        std::string renamed = kWgs84Epsg;
        // Eight characters are the six of the name and its two quotes. find stops at the first
        // match, the GEOGCS name, so the spheroid of the same name keeps its own.
        renamed.replace(renamed.find("\"WGS 84\""), 8, "\"Renamed\"");
        // The code 4326 decides identity, not the text or the name: the call must return the first
        // entry and add a second link to it, although persistent is passed as false this time.
        CrsEntry* second = c.add_entry(renamed, b, false, replace);
        EXPECT_EQ(second, first);
        // Links are kept at both ends, and the entry lists its folders in the order they were
        // linked.
        EXPECT_EQ(first->folders, (std::vector<CrsFolder*>{a, b}));
        EXPECT_EQ(a->entries, std::vector<CrsEntry*>{first});
        EXPECT_EQ(b->entries, std::vector<CrsEntry*>{first});
        EXPECT_TRUE(first->persistent);  // never changed by a second call
        // Name and text must change together: with replace both carry the new name, without it
        // neither does.
        EXPECT_EQ(first->name, replace ? "Renamed" : "WGS 84");
        EXPECT_EQ(first->wkt.find("Renamed") != std::string::npos, replace);
        // The same folder again adds no second link.
        c.add_entry(kWgs84Epsg, a, true, false);
        EXPECT_EQ(a->entry_count(), 1);
        EXPECT_EQ(first->folders.size(), 2U);
    }
}

// Traces the counter through one catalogue. Three rows draw from it: the plain GEOGCS takes 32767,
// the PROJCS 32768 and the COMPD_CS 32769, which leaves 32770 as the next. Rows with an authority
// code or a vertical datum's unit take nothing, so moving or adding a counter row shifts the later
// numbers.
TEST_F(CatalogueStore, IdentifiersByRule) {
    CrsCatalogue c = make();
    CrsFolder* f = c.create_folder("F", nullptr);
    struct row {
        std::string text;
        std::int32_t id;
        bool registered;
        bool vertical;
        bool complete;
    };
    // Foot has the EPSG unit code 9002, so this datum gets 50000 + 9002 = 59002; the metre row
    // gets 50000 + 9001 = 59001.
    const std::string feet = R"(VDATUM["BD_Unspecified_Feet",UNIT["foot",0.3048]])";
    // The authority need not be EPSG: the ORV code 4711 becomes the identifier just as 4326 does.
    // The compound CRS is vertical through its VERT_CS, yet it is numbered by the counter.
    const row rows[] = {
        {kWgs84, 32767, true, false, true},
        {"PROJCS[\"Local\",GEOGCS[\"X\",DATUM[\"D\",SPHEROID[\"S\",6378137,298]]]]", 32768, true, false, true},
        {kWgs84Epsg, 4326, true, false, true},
        {"GEOGCS[\"Own\",DATUM[\"D\",SPHEROID[\"S\",1,2]],AUTHORITY[\"ORV\",\"4711\"]]", 4711, true, false, true},
        // Vertical datums by 50000 + their unit's EPSG code.
        {feet, 50000 + 9002, true, true, true},
        {R"(VDATUM["BD_Unspecified_Meters",UNIT["meter",1.0]])", 59001, true, true, true},
        // Another datum in feet shares the identifier: linked, not registered.
        {R"(VDATUM["Other feet",UNIT["foot",0.3048]])", 59002, false, true, true},
        // A name and a code only: not complete.
        {"GEOGCS[\"WGS_84\",AUTHORITY[\"EPSG\",\"4979\"]]", 4979, true, false, false},
        {"COMPD_CS[\"C\",VERT_CS[\"V\",VERT_DATUM[\"D\",2005]]]", 32769, true, true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        CrsEntry* e = c.add_entry(r.text, f, true, false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->id, r.id);
        // For the second datum in feet the lookup of 59002 still returns the first one, so the
        // comparison is false while the entry itself carries the same id.
        EXPECT_EQ(c.entry_by_id(r.id) == e, r.registered);
        EXPECT_EQ(e->vertical, r.vertical);
        EXPECT_EQ(e->complete, r.complete);
        EXPECT_EQ(e->folders, std::vector<CrsFolder*>{f});
    }
    // The unregistered entry counts too: a folder lists what was linked to it, whether or not the
    // id map knows it.
    EXPECT_EQ(f->entry_count(), static_cast<std::int32_t>(std::size(rows)));
    EXPECT_EQ(c.next_id(), 32770);
    EXPECT_EQ(c.wkt_of_id(4326), kWgs84Epsg);
    // An id without an entry gives an empty text, not an error.
    EXPECT_EQ(c.wkt_of_id(12345), "");
}

TEST_F(CatalogueStore, TextsThatGiveNoEntry) {
    CrsCatalogue c = make();
    CrsFolder* f = c.create_folder("F", nullptr);
    // Blank texts, a text without brackets, one whose brackets never close and one that only
    // closes them: add_entry must give null for each and leave the folder as it was.
    for (const std::string text : {"", "   ", "no brackets", "GEOGCS[\"open\",DATUM[\"x\"", "]]]"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(c.add_entry(text, f, true, false), nullptr);
    }
    // A good text without a folder is refused as well, before it can take a number.
    EXPECT_EQ(c.add_entry(kWgs84, nullptr, true, false), nullptr);
    EXPECT_EQ(f->entry_count(), 0);
    EXPECT_EQ(c.next_id(), 32767);  // nothing consumed
}

TEST_F(CatalogueStore, NextIdForIsTheGeneratedRuleInUnsigned32Bits) {
    CrsCatalogue c = make();
    // The empty text has the fixed number 1 and leaves the counter alone, as the next line shows.
    EXPECT_EQ(c.next_id_for(""), 1);
    EXPECT_EQ(c.next_id(), 32767);
    EXPECT_EQ(c.next_id_for(kWgs84), 32767);
    // The authority does not count here: the whole text gets a new number.
    EXPECT_EQ(c.next_id_for(kWgs84Epsg), 32768);
    // Repeats the rule in 64 bits, where the product cannot overflow, then folds the result into a
    // signed 32-bit value. For foot: 32769 + 59002 * 65536 = 3866787841, which is above
    // 2147483647, so 4294967296 is taken off and -428179455 remains.
    const auto wrapped = [](std::int64_t next, std::int64_t unit) {
        std::int64_t v = (next + (50000 + unit) * 65536) % 4294967296LL;
        return static_cast<std::int32_t>(v >= 2147483648LL ? v - 4294967296LL : v);
    };
    const std::int32_t feet = c.next_id_for(R"(VDATUM["F",UNIT["foot",0.3048]])");
    EXPECT_EQ(feet, wrapped(32769, 9002));
    EXPECT_LT(feet, 0);
    // The VDATUM is found inside a VERT_CS too, and the unit named meter counts as 9001: 32770 +
    // 59001 * 65536 folds to -428244990.
    const std::int32_t nested = c.next_id_for(R"(VERT_CS["V",VDATUM["M",UNIT["meter",1]]])");
    EXPECT_EQ(nested, wrapped(32770, 9001));
    // Four texts that were not empty took one number each, 32767 to 32770; the vertical ones use
    // up the counter here, unlike in add_entry.
    EXPECT_EQ(c.next_id(), 32771);
}

// Taking an entry out of its last folder clears persistent but leaves it in the id map, so a
// pointer to it stays usable. While another folder still lists it, persistent stays set.
TEST_F(CatalogueStore, UnlinkKeepsTheEntryRegistered) {
    struct row {
        const char* what;
        int folders;       // linked to the first n of A, B
        int unlink_from;   // index of the folder, -1 every folder
        bool persistent;
        std::size_t left;  // folders left
    };
    const row rows[] = {
        {"only folder", 1, 0, false, 0},
        {"one of two", 2, 0, true, 1},
        {"second of two", 2, 1, true, 1},
        {"every folder", 2, -1, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        CrsCatalogue c = make();
        CrsFolder* folders[] = {c.create_folder("A", nullptr), c.create_folder("B", nullptr)};
        CrsEntry* e = nullptr;
        // The second turn returns the same entry with one more link, so overwriting e loses
        // nothing.
        for (int k = 0; k < r.folders; ++k) e = c.add_entry(kWgs84Epsg, folders[k], true, false);
        // A null folder means every folder the entry is linked to.
        c.unlink_entry(e, r.unlink_from < 0 ? nullptr : folders[r.unlink_from]);
        EXPECT_EQ(e->persistent, r.persistent);
        EXPECT_EQ(e->folders.size(), r.left);
        for (int k = 0; k < 2; ++k) {
            const bool listed = std::count(folders[k]->entries.begin(), folders[k]->entries.end(), e) == 1;
            // Both ends must agree for each folder, whether the link is gone, kept or was never
            // made, as with B in the first row.
            EXPECT_EQ(listed, std::count(e->folders.begin(), e->folders.end(), folders[k]) == 1);
        }
        EXPECT_EQ(c.entry_by_id(4326), e);
    }
}

// Deleting a folder takes its subfolders, its links and any slot bound to it, but not the entries:
// those belong to the catalogue and outlive even the root.
TEST_F(CatalogueStore, DeletingFoldersEmptiesTheirSlotsAndFlags) {
    CrsCatalogue c = make();
    // A set-up over a fresh user file binds every section slot.
    c.ensure_setup();
    ASSERT_TRUE(c.setup_done());
    ASSERT_NE(c.common(), nullptr);
    CrsFolder* sub = c.create_folder("Sub", c.common());
    // Linked to a subfolder of the one deleted below and then to a folder outside it, so that
    // exactly one of the two links must go.
    CrsEntry* e = c.add_entry(kWgs84Epsg, sub, true, false);
    c.add_entry(kWgs84Epsg, c.user_defined(), true, false);
    c.delete_folder(c.common());
    EXPECT_EQ(c.common(), nullptr);
    // Losing the common folder undoes the set-up flag as well; the count and the indexed lookup
    // must then cope with an empty slot.
    EXPECT_FALSE(c.setup_done());
    EXPECT_EQ(c.common_count(), 0);
    EXPECT_EQ(c.common_entry(0), nullptr);
    // The entry stays, listed only where it still is.
    EXPECT_EQ(c.entry_by_id(4326), e);
    EXPECT_EQ(e->folders, std::vector<CrsFolder*>{c.user_defined()});
    EXPECT_EQ(test::child_names(c.root()),
              (std::vector<std::string>{CrsCatalogue::user_defined_name, CrsCatalogue::user_vertical_name}));
    // Neither file could be read: no vertical datum folder was made.
    EXPECT_EQ(c.common_vertical(), nullptr);
    // The remaining slots lie under the root and must be emptied with it, otherwise they would
    // point at freed folders.
    c.delete_folder(c.root());
    EXPECT_EQ(c.root(), nullptr);
    EXPECT_EQ(c.user_defined(), nullptr);
    EXPECT_EQ(c.common_vertical(), nullptr);
    EXPECT_FALSE(c.directory_loaded());
    EXPECT_TRUE(e->folders.empty());
}

TEST_F(CatalogueStore, ReservedNamesBindSlots) {
    CrsCatalogue c = make();
    // Made without a parent, yet it does not become the catalogue's root: a slot is bound by name,
    // and this name is empty.
    CrsFolder* root = c.create_folder("", nullptr);
    EXPECT_EQ(c.root(), nullptr);  // an empty name binds nothing
    CrsFolder* slots[] = {c.create_folder(CrsCatalogue::common_name, root),
                          c.create_folder(CrsCatalogue::user_defined_name, root),
                          c.create_folder(CrsCatalogue::common_vertical_name, root),
                          c.create_folder(CrsCatalogue::user_vertical_name, root),
                          c.create_folder(CrsCatalogue::vertical_cs_name, root)};
    EXPECT_EQ(c.common(), slots[0]);
    EXPECT_EQ(c.user_defined(), slots[1]);
    EXPECT_EQ(c.common_vertical(), slots[2]);
    EXPECT_EQ(c.user_vertical(), slots[3]);
    EXPECT_EQ(c.vertical_cs(), slots[4]);
    EXPECT_EQ(root->child_count(), 5);
    // Byte for byte: another case binds nothing; a newer folder takes the slot.
    c.create_folder("common coordinate systems", root);
    EXPECT_EQ(c.common(), slots[0]);
    CrsFolder* newer = c.create_folder(CrsCatalogue::common_name, root);
    EXPECT_EQ(c.common(), newer);
}

// The placeholder entry has the fixed id 1, is registered but linked to no folder, and is made on
// the first call; later calls find it by that id.
TEST_F(CatalogueStore, NoneSelectedIsAddedOnce) {
    CrsCatalogue c = make();
    CrsEntry* first = c.none_selected_entry();
    CrsEntry* second = c.none_selected_entry();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(c.entry_by_id(1), first);
    EXPECT_EQ(first->name, "(None Selected)");
    EXPECT_FALSE(first->persistent);
    EXPECT_EQ(first->epsg_code, 1);
    EXPECT_TRUE(first->complete);
    EXPECT_TRUE(first->folders.empty());
}

// A name is tried as given and then in a cleaned form; stored names are compared as they are, with
// case respected.
TEST_F(CatalogueStore, FindByNameWithCleaning) {
    CrsCatalogue c = make();
    CrsFolder* top = c.create_folder("Top", nullptr);
    CrsFolder* sub = c.create_folder("Sub", top);
    c.add_entry("GEOGCS[\"Plain name\",DATUM[\"D\",SPHEROID[\"S\",1,2]]]", top, true, false);
    c.add_entry("PROJCS[\"WGS_84_UTM_zone_31N\",GEOGCS[\"G\",DATUM[\"D\",SPHEROID[\"S\",1,2]]]]", top, true, false);
    c.add_entry("GEOGCS[\"Deep_one\",DATUM[\"D\",SPHEROID[\"S\",1,2]]]", sub, true, false);
    struct row {
        const char* name;
        bool recursive;
        const char* found;  // null: none
    };
    // Cleaning turns the blank, slash and blank of "WGS 84 / UTM zone 31N" into one underscore,
    // which gives the stored WGS_84_UTM_zone_31N. "31 N" would give 31_N, one underscore too many,
    // and matches nothing. The Deep_one rows differ in the recursive flag: without it the
    // subfolder is not searched.
    const row rows[] = {
        {"Plain name", false, "Plain name"},
        // Blanks and a slash match underscores only through the cleaned form.
        {"WGS 84 / UTM zone 31N", false, "WGS_84_UTM_zone_31N"},
        {"WGS_84_UTM_zone_31N", false, "WGS_84_UTM_zone_31N"},
        {"WGS 84 UTM zone 31 N", false, nullptr},
        {"wgs 84 / utm zone 31n", false, nullptr},
        {"Plain_name", false, nullptr},  // cleaning never makes blanks
        {"Deep one", false, nullptr},
        {"Deep one", true, "Deep_one"},
        {"Deep-one", true, "Deep_one"},
        {"", true, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const CrsEntry* e = c.find_in_folder_by_name(r.name, top, r.recursive);
        if (r.found == nullptr) {
            EXPECT_EQ(e, nullptr);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->name, r.found);
        }
    }
    EXPECT_EQ(c.find_in_folder_by_name("Plain name", nullptr, true), nullptr);
}

// add_entry stores a text that has just a name and a code as it is; the search by code is what
// completes it from the dataset, in the same entry.
TEST_F(CatalogueStore, CompletionFromTheDatabase) {
    CrsCatalogue c = make();
    // The root slot is bound the way the reader binds it, by an empty load.
    test::write_bytes(folder.file("user.dat"), test::header_1);
    ASSERT_EQ(c.load_file(2), 0);
    // Placed below the bound root, so that the search from the root and the one from this folder
    // must reach the same entry.
    CrsFolder* f = c.create_folder("F", c.root());
    struct row {
        std::string line;
        std::int32_t code;
        bool complete;
        double west, south, east, north;
    };
    const row rows[] = {
        // Known: composed, completed, with the area of its extent.
        {"GEOGCS[\"WGS_84\",AUTHORITY[\"EPSG\",\"4326\"]]", 4326, true, -180.0, -90.0, 180.0, 90.0},
        {"PROJCS[\"UTM\",AUTHORITY[\"EPSG\",\"32631\"]]", 32631, true, 0.0, 0.0, 6.0, 84.0},
        // Unknown to the database: the text stays, not complete, no area.
        {"GEOGCS[\"Unknown\",AUTHORITY[\"EPSG\",\"4999\"]]", 4999, false, 0.0, 0.0, 0.0, 0.0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        CrsEntry* added = c.add_entry(r.line, f, true, false);
        ASSERT_NE(added, nullptr);
        // Still incomplete here, which shows that the completion below is the work of the search
        // and not of the adding.
        EXPECT_FALSE(added->complete);
        // From the root through the id map, else by the folders' codes.
        CrsEntry* e = c.find_in_tree_by_code(c.root(), r.code);
        // Completion changes the entry in place: the pointer given out by add_entry must stay
        // good.
        ASSERT_EQ(e, added);
        EXPECT_EQ(e->complete, r.complete);
        if (r.complete) {
            // The text added had no datum, so finding one shows that the text was composed anew.
            EXPECT_NE(e->wkt.find("DATUM["), std::string::npos) << e->wkt;
        } else {
            EXPECT_EQ(e->wkt, r.line);
        }
        EXPECT_DOUBLE_EQ(e->west, r.west);
        EXPECT_DOUBLE_EQ(e->south, r.south);
        EXPECT_DOUBLE_EQ(e->east, r.east);
        EXPECT_DOUBLE_EQ(e->north, r.north);
        EXPECT_EQ(c.find_in_tree_by_code(f, r.code), e);
    }
    EXPECT_EQ(c.find_in_tree_by_code(f, 1234), nullptr);
    EXPECT_EQ(c.find_in_tree_by_code(nullptr, 4326), nullptr);
    // A set area is never overwritten.
    CrsEntry* e = c.entry_by_id(4326);
    e->west = 1.0;
    // The area of 32631 ends at 84 degrees north. North staying at 90 shows that the whole area is
    // left alone once it is set, not just the west value changed above.
    c.fill_area_of_use(e, 32631);
    EXPECT_DOUBLE_EQ(e->west, 1.0);
    EXPECT_DOUBLE_EQ(e->north, 90.0);
}

// clear drops folders, slots and entries, while the counter, the message and the remembered texts
// live on.
TEST_F(CatalogueStore, ClearFreesEverythingAndKeepsCounterAndMessage) {
    CrsCatalogue c = make();
    ASSERT_EQ(c.message(), CrsCatalogue::open_failure_message);  // no directory file
    c.set_message("kept");
    CrsFolder* f = c.create_folder(CrsCatalogue::common_name, nullptr);
    c.add_entry(kWgs84, f, true, false);
    c.add_entry(R"(VDATUM["A",UNIT["foot",0.3048]])", f, true, false);
    // Shares the id 59002 with the datum before it, so the id map does not lead to it; clear has
    // to reach it in another way.
    c.add_entry(R"(VDATUM["B",UNIT["foot",0.3048]])", f, true, false);  // unregistered
    c.none_selected_entry();
    EXPECT_EQ(c.normalise_and_register("", 0), "");  // remembered, no message
    c.clear();
    EXPECT_EQ(c.common(), nullptr);
    EXPECT_EQ(c.root(), nullptr);
    EXPECT_EQ(c.entry_by_id(32767), nullptr);
    EXPECT_EQ(c.entry_by_id(1), nullptr);
    // Only the WGS 84 text took a number (32767); the two datums are numbered by their unit and
    // the placeholder is 1. The counter does not start again, so old numbers are not given out
    // twice.
    EXPECT_EQ(c.next_id(), 32768);
    EXPECT_EQ(c.message(), "kept");
    // The one remembered text is the empty one passed to normalise_and_register above.
    EXPECT_EQ(c.cached_count(), 1U);
}

}  // namespace
}  // namespace Orv::geo2
