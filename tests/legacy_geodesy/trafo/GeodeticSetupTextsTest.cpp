/*
 * Checks the texts and lists that present a geodetic setup: names of datums, ellipsoids, shifts
 * and projections, the rows of the parameter tables and the contents of combo boxes. Most tests
 * start from Fixture, change a few fields and compare strings, or compare the items that a
 * CRecordingComboBox has collected. Expected wording comes from the string resources through Text
 * where a resource id exists. Tests that need the names of models or shift definitions create a
 * fake registry first and keep it alive to their end.
 */
#include "legacy_geodesy/trafo/GeodeticSetupTexts.h"

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/RecordBytes.h"
#include "legacy_geodesy/geoid/GeoidList.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "platform/resources/ProductResources.h"
#include "platform/ui/ComboBoxRecorder.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/FakeGeoidRegistry.h"
#include "tests/legacy_geodesy/support/GeoidTestWorld.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using ItemList = std::vector<std::pair<std::string, std::intptr_t>>;
using LegacyTest::FakeGeo2;
using RecordBytes::WriteField;

// Turns the recorded items into pairs of text and item data, so that one comparison covers
// contents, data and order.
ItemList Items(const CRecordingComboBox& box) {
    ItemList items;
    for (const auto& item : box.items) items.emplace_back(item.text, item.data);
    return items;
}

// Looks the expected text up by its id, so that rewording a resource does not break the tests that
// go through here.
std::string Text(unsigned id) { return KRES_GetString(id); }

// Clears the entry first, so fields without an argument are 0. strncpy pads short names with zero
// bytes but writes no terminator when a name fills its field, so readers have to respect the field
// width.
void SetEntry(DatumEntry& entry, int number, const char* datum, const char* ellipsoid, double a, double invf,
              int modelCode = 0, int modelKind = 0) {
    std::memset(&entry, 0, sizeof entry);
    entry.datumNumber = number;
    std::strncpy(entry.datumName, datum, sizeof entry.datumName);
    std::strncpy(entry.ellipsoidName, ellipsoid, sizeof entry.ellipsoidName);
    entry.modelCode = static_cast<std::int16_t>(modelCode);
    entry.modelKind = static_cast<std::int16_t>(modelKind);
    entry.semiMajorAxis = a;
    entry.unitFactor = 1.0;
    entry.inverseFlattening = invf;
}

// Writes single fields into the raw record and leaves all others as they were: a shift code or
// type must be set separately, and a reused record keeps its old one. The three translations and
// rotations are doubles 8 bytes apart.
void SetShift(std::uint8_t* record, int datumA, int datumB, int frame, const double (&t)[3], const double (&r)[3],
              double ppm) {
    using namespace DatumShiftRecord;
    WriteField<std::int32_t>(record, kDatumA, datumA);
    WriteField<std::int32_t>(record, kDatumB, datumB);
    WriteField<std::int32_t>(record, kFrameFlag, frame);
    for (int i = 0; i < 3; ++i) {
        WriteField(record, kTranslation + 8 * i, t[i]);
        WriteField(record, kRotation + 8 * i, r[i]);
    }
    WriteField(record, kScale, ppm);
}

// Datum 1 ED50 (survey), datum 2 WGS 84, datum 3 on the Paris meridian, a
// fourth entry without a name; the shift from datum 2 to datum 1 with its
// rotation origin, rates and epochs.
GeodeticSetup Fixture() {
    GeodeticSetup setup;
    ZeroGeodeticSetup(setup);
    // The trailing blanks are deliberate; the readers are expected to return "International 1924"
    // without them.
    SetEntry(setup.datums[0], 1, "ED50", "International 1924   ", 6378388.0, 297.0);
    SetEntry(setup.datums[1], 2, "WGS84", "WGS 84", 6378137.0, 298.257223563);
    // The codes 8903 and 8900 mark the entry as one on a named meridian; with FakeGeo2 in place
    // they read "Paris" and "Meridian". The "(old)" in the datum name is there to be replaced.
    SetEntry(setup.datums[2], 3, "NTF (old)", "Clarke 1880 (IGN)", 6378249.2, 293.4660212936269, 8903, 8900);
    // Has a datum number but no names, which is what brings out the fallback texts. Counting
    // treats it as a used entry, while the datum list leaves it out.
    SetEntry(setup.datums[3], 4, "", "", 6378137.0, 298.257223563);
    setup.wgs84DatumIndex = 1;
    // Slot 0 belongs to datum 2. Every component has its own value, so a mixed-up axis shows in
    // the row tests.
    SetShift(setup.shifts[0], 2, 1, 1, {-87.0, -98.0, -121.0}, {0.1, -0.2, 0.3}, 1.5);
    WriteField<std::int32_t>(setup.shiftOrigins[0], DatumShiftOrigin::kOriginMode, 1);
    for (int i = 0; i < 3; ++i)
        WriteField(setup.shiftOrigins[0], DatumShiftOrigin::kOrigin + 8 * i,
                   std::vector<double>{3900000.5, 300000.25, 5000000.125}[static_cast<std::size_t>(i)]);
    // The rates use frame flag 0 where the shift uses 1, so the two row readers must show
    // different texts in row 9.
    SetShift(setup.epochs[0], 2, 1, 0, {0.001, -0.0025, 0.0}, {0.00001, 0.0, -0.00002}, -0.12);
    WriteField<std::int32_t>(setup.epochExtensions[0], DatumEpochRecord::kEpochMode, 2);
    for (int i = 0; i < 3; ++i)
        WriteField(setup.epochExtensions[0], DatumEpochRecord::kEpochs + 8 * i,
                   std::vector<double>{1989.0, 2020.5, 2010.25}[static_cast<std::size_t>(i)]);
    return setup;
}

// One expected line of a parameter table: its row number, the resource id of its label and the
// value text.
struct Row {
    int row;
    unsigned label;
    std::string value;
};

using RowReader = int (CDatumTrafo::*)(int, int, std::string&, std::string&, unsigned*) const;

// Takes the reader as a member pointer, so datum, shift and rate tables pass the same checks. Both
// strings start as "stale" to prove that they are overwritten. The return value is the length of
// the value text, so a row that exists but has an empty value also returns 0 and can be told from
// a missing row by its label id.
void ExpectRows(const CDatumTrafo& trafo, RowReader read, int first, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        std::string label = "stale", value = "stale";
        unsigned id = 0;
        EXPECT_EQ((trafo.*read)(first, r.row, label, value, &id), static_cast<int>(r.value.size()));
        EXPECT_EQ(id, r.label);
        EXPECT_EQ(label, Text(r.label));
        EXPECT_EQ(value, r.value);
    }
}

// A missing row returns 0, reports label id 42806 and clears the value. The label text itself is
// not compared.
void ExpectNoRows(const CDatumTrafo& trafo, RowReader read, int first, std::initializer_list<int> rows) {
    for (int row : rows) {
        SCOPED_TRACE(::testing::Message() << first << " row " << row);
        std::string label, value = "stale";
        unsigned id = 0;
        EXPECT_EQ((trafo.*read)(first, row, label, value, &id), 0);
        EXPECT_EQ(id, 42806u);
        EXPECT_EQ(value, "");
    }
}

}  // namespace

TEST(GeodeticSetupTexts, FormatQualified) {
    struct Case {
        const char* text;
        const char* qualifier;
        int style;
        const char* expected;
    };
    // Trailing blanks go from both parts, and a qualifier of blanks counts as none. Style 2 gives
    // angle brackets, 3 square ones, 0 and 1 round ones. An empty text keeps the space in front of
    // the bracket.
    const Case cases[] = {
        {"WGS84   ", "", 2, "WGS84"},
        {"WGS84   ", "   ", 1, "WGS84"},
        {"WGS84  ", "HARN  ", 2, "WGS84 <HARN>"},
        {"WGS84", "HARN", 3, "WGS84 [HARN]"},
        {"WGS84", "HARN", 1, "WGS84 (HARN)"},
        {"WGS84", "HARN", 0, "WGS84 (HARN)"},
        {"", "HARN", 1, " (HARN)"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatQualified(c.text, c.qualifier, c.style), c.expected) << c.expected;
}

TEST(GeodeticSetupTexts, NamesOfTheSetupsParts) {
    FakeGeo2 geo2;
    GeodeticSetup setup = Fixture();
    // A datum grid (kind 3) is named by its type, a meridian by its definition.
    SetEntry(setup.datums[4], 5, "NAD83 (1986)", "GRS 1980", 6378137.0, 298.257222101, 5001, 3);
    const DatumEntry* d = setup.datums;

    // Without a flag the stored name comes back as it is. With kNameWithModel the model's name
    // takes the place of a bracketed ending: "NTF (old)" becomes "NTF (Paris)" and "NAD83 (1986)"
    // becomes "NAD83 (HARN)". ED50 has no model and stays unchanged.
    EXPECT_EQ(DatumEntryName(&d[2], 0, false), "NTF (old)");
    EXPECT_EQ(DatumEntryName(&d[2], kNameWithModel, false), "NTF (Paris)");
    EXPECT_EQ(DatumEntryName(&d[4], kNameWithModel, false), "NAD83 (HARN)");
    EXPECT_EQ(DatumEntryName(&d[0], kNameWithModel, false), "ED50");
    EXPECT_EQ(EllipsoidEntryName(&d[0], 0, false), "International 1924");
    EXPECT_EQ(EllipsoidEntryName(&d[2], kNameWithModel, false), "Clarke 1880 (Paris)");
    EXPECT_EQ(DatumEntryName(nullptr, kNameWithModel, false), "");

    // A full-width name field without its zero byte stays within the field.
    DatumEntry full = d[0];
    // Leaves no zero byte in the field, so a reader that looks for the terminator would run on
    // into the ellipsoid name.
    std::memset(full.datumName, 'X', sizeof full.datumName);
    EXPECT_EQ(DatumEntryName(&full, 0, false), std::string(sizeof full.datumName, 'X'));

    std::uint8_t shift[DatumShiftRecord::kSize] = {};
    SetShift(shift, 2, 1, 0, {0, 0, 0}, {0, 0, 0}, 0);
    WriteField<std::int32_t>(shift, DatumShiftRecord::kShiftCode, 53);
    WriteField<std::int32_t>(shift, DatumShiftRecord::kShiftType, 6);
    EXPECT_EQ(ShiftName(shift, &d[1], &d[0], 0, false), "WGS84 to ED50");
    // The last argument chooses between the short and the long name of the method; the angle
    // brackets set it apart from the round ones that belong to a datum name.
    EXPECT_EQ(ShiftName(shift, &d[1], &d[0], kNameWithMethod, false), "WGS84 to ED50 <OSTN02>");
    EXPECT_EQ(ShiftName(shift, &d[1], &d[0], kNameWithMethod, true), "WGS84 to ED50 <ETRS89 to OSGB36 Grid (OSTN02)>");
    // Both datum names stay whole under the method.
    EXPECT_EQ(ShiftName(shift, &d[2], &d[0], kNameWithModel | kNameWithMethod, false), "NTF (Paris) to ED50 <OSTN02>");
    WriteField<std::int32_t>(shift, DatumShiftRecord::kShiftType, 3);  // not a method of its own
    EXPECT_EQ(ShiftName(shift, &d[1], &d[0], kNameWithMethod, false), "WGS84 to ED50");
    // One unnamed datum empties the whole text; there is no half name such as "WGS84 to".
    EXPECT_EQ(ShiftName(shift, &d[1], &d[3], 0, false), "");
    EXPECT_EQ(ShiftName(nullptr, &d[1], &d[0], 0, false), "");

    std::uint8_t projection[80] = {};
    // The name starts at byte 16 and the two 16-bit codes sit at 76 and 78, so 80 bytes are just
    // enough for the record.
    std::strcpy(reinterpret_cast<char*>(projection) + 16, "Lambert 72 (Belgium)  ");
    EXPECT_EQ(ProjectionRecordName(projection, kNameWithModel, false), "Lambert 72 (Belgium)");
    WriteField<std::int16_t>(projection, 76, 157);
    WriteField<std::int16_t>(projection, 78, 15);
    // The codes 157 and 15 matter only when the flag asks for them; with it, "(Belgium)" gives way
    // to the name of the correction grid.
    EXPECT_EQ(ProjectionRecordName(projection, 0, false), "Lambert 72 (Belgium)");
    EXPECT_EQ(ProjectionRecordName(projection, kNameWithModel, false), "Lambert 72 (Grid Shift)");
    EXPECT_EQ(ProjectionRecordName(projection, kNameWithModel, true), "Lambert 72 (BD72/LB72 correctiegrid (Belgium))");
    EXPECT_EQ(ProjectionTypeName(21, 157, 15, kNameWithModel, false), "Lambert Conic Conformal (Grid Shift)");
    EXPECT_EQ(ProjectionTypeName(21, 157, 15, 0, false), Text(42456));

    // Names with their fallbacks.
    EXPECT_EQ(DatumName(&setup, 2), "NTF (Paris)");
    EXPECT_EQ(DatumName(&setup, 3), Text(42236));
    EXPECT_EQ(DatumName(&setup, 5), Text(42236));
    EXPECT_EQ(DatumName(nullptr, 0), "");
    // Unlike DatumName for the same entry, this keeps the stored ending "(IGN)" and does not put
    // the meridian in its place.
    EXPECT_EQ(EllipsoidName(&setup, 2), "Clarke 1880 (IGN)");
    EXPECT_EQ(EllipsoidName(&setup, 3), Text(42806));
    EXPECT_EQ(ShiftSlotName(&setup, 0), "WGS84 to ED50");
    EXPECT_EQ(ShiftSlotName(&setup, 1), Text(42806));
    EXPECT_EQ(ShiftSlotName(&setup, 4), Text(42806));
    WriteField<std::int32_t>(setup.shifts[1], DatumShiftRecord::kDatumA, 12);  // no such datum number
    WriteField<std::int32_t>(setup.shifts[1], DatumShiftRecord::kDatumB, 1);
    EXPECT_EQ(ShiftSlotName(&setup, 1), Text(42806));

    // ProjectionName speaks of the projection's type, ProjectionSetupName of the name stored in
    // the setup. With type 0 both fall back to the same text; with type 1 and an empty name, only
    // the second still does.
    EXPECT_EQ(ProjectionName(&setup), Text(42806));
    EXPECT_EQ(ProjectionSetupName(&setup), Text(42806));
    setup.projectionType = 1;
    EXPECT_EQ(ProjectionName(&setup), Text(42472));
    EXPECT_EQ(ProjectionName(&setup, "zone 31"), "Universal Transverse Mercator (zone 31)");
    EXPECT_EQ(ProjectionSetupName(&setup), Text(42806)) << "no name";
    std::strcpy(setup.projectionName, "UTM 31N ");
    EXPECT_EQ(ProjectionSetupName(&setup), "UTM 31N");
    EXPECT_EQ(ProjectionSetupName(&setup, "ED50"), "UTM 31N (ED50)");
}

TEST(GeodeticSetupTexts, ProjectionTypeTexts) {
    const std::pair<int, unsigned> texts[] = {
        {0, 42446},  {1, 42472},  {2, 42473},  {3, 42470},  {4, 42471},  {5, 42451},    {6, 42452},
        {7, 42458},  {8, 42447},  {9, 42460},  {10, 42468}, {11, 42459}, {12, 42469},   {13, 42450},
        {14, 42462}, {15, 42461}, {16, 42448}, {17, 42466}, {18, 42463}, {19, 42464},   {20, 42455},
        {21, 42456}, {22, 42457}, {23, 42453}, {24, 42449}, {25, 42465}, {26, 42467},   {27, 42844},
        {999, 42474}, {1000, 42454}, {1001, 42841}, {1002, 42842}, {1003, 42843},
    };
    std::vector<std::string> seen;
    for (const auto& [type, id] : texts) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(Orv::Platform::HasResourceString(id));
        EXPECT_EQ(ProjectionTypeText(type), Text(id));
        seen.push_back(Text(id));
    }
    // Sorting brings equal texts next to each other, so adjacent_find reports any duplicate. Two
    // types with the same text could not be told apart in a list.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "every type reads differently";
    // Numbers just outside the known ranges 0 to 27 and 999 to 1003 give an empty text, not a
    // fallback.
    for (int other : {-1, 28, 998, 1004}) EXPECT_EQ(ProjectionTypeText(other), "") << other;
}

TEST(GeodeticSetupTexts, ProjectionTypeListAndPositions) {
    // The order of the list is not numeric: type 23 stands fifth, after 4, and type 7 sixth. Item
    // data carries the type, so a selection does not depend on its position.
    const int order[] = {1, 2, 3, 4, 23, 7, 13, 9, 8, 5, 20, 6, 21, 22, 19, 17, 18, 10, 14, 11, 15, 16, 12};
    CRecordingComboBox box;
    // An old item that must be gone after the fill.
    box.AddString("old");
    ASSERT_TRUE(FillProjectionTypeList(&box));
    ItemList expected;
    for (int type : order) expected.emplace_back(ProjectionTypeText(type), type);
    EXPECT_EQ(Items(box), expected);
    // Positions count from 1 while the array counts from 0: position 5 gives type 23. Positions 0
    // and 24 lie just outside and give -1.
    for (int position = 1; position <= 23; ++position)
        EXPECT_EQ(ProjectionTypeAtPosition(position), order[position - 1]) << position;
    for (int position : {-1, 0, 24}) EXPECT_EQ(ProjectionTypeAtPosition(position), -1) << position;
    EXPECT_FALSE(FillProjectionTypeList(nullptr));

    ASSERT_TRUE(FillLocalGridList(&box));
    // Type 1003 has a text of its own but is not offered in this list.
    EXPECT_EQ(Items(box), (ItemList{{Text(42446), 0}, {Text(42841), 1001}, {Text(42842), 1002}}));
}

TEST(GeodeticSetupTexts, DatumAndProjectionLists) {
    FakeGeo2 geo2;
    GeodeticSetup setup = Fixture();
    CRecordingComboBox box;
    ASSERT_TRUE(FillDatumList(&box, &setup));
    EXPECT_EQ(box.calls.front(), "ResetContent");
    // Item data is the zero-based index into datums, not the datum number, and the unnamed fourth
    // entry is left out.
    EXPECT_EQ(Items(box), (ItemList{{"ED50", 0}, {"WGS84", 1}, {"NTF (Paris)", 2}}));
    // Without a setup the list still succeeds and holds one default item; a missing combo box is
    // what makes the call fail.
    ASSERT_TRUE(FillDatumList(&box, nullptr));
    EXPECT_EQ(Items(box), (ItemList{{Text(42236), 0}}));
    EXPECT_FALSE(FillDatumList(nullptr, &setup));

    // Item data: the grid kinds, 9 for the map grid under a local grid.
    setup.projectionType = 1;
    ASSERT_TRUE(FillProjectionList(&box, &setup));
    EXPECT_EQ(Items(box), (ItemList{{Text(42472), 1}}));
    EXPECT_EQ(box.selection, 0);
    setup.localGridType = 1001;
    std::strcpy(setup.projectionName, "Site grid");
    ASSERT_TRUE(FillProjectionList(&box, &setup));
    // Under a local grid the site grid takes the first place with data 1, and the map projection
    // moves behind it with data 9. The first item is selected either way.
    EXPECT_EQ(Items(box), (ItemList{{"Site grid", 1}, {Text(42472), 9}}));
    EXPECT_EQ(box.selection, 0);
    // With a local grid but no map projection, one item with data 1 and an empty text remains.
    // Once the local grid is gone too, the call fails and leaves the list empty instead of keeping
    // the old items.
    setup.projectionType = 0;
    ASSERT_TRUE(FillProjectionList(&box, &setup));
    EXPECT_EQ(Items(box), (ItemList{{"", 1}}));
    setup.localGridType = 0;
    EXPECT_FALSE(FillProjectionList(&box, &setup));
    EXPECT_TRUE(box.items.empty());
    EXPECT_FALSE(FillProjectionList(&box, nullptr));
}

TEST(GeodeticSetupTexts, ReplacingAndFindingItems) {
    // Builds a fresh box whose item data equals the position, with "b" selected, so both groups of
    // checks start from the same state.
    const auto filled = [] {
        CRecordingComboBox box;
        for (const auto& [text, data] : ItemList{{"none", 0}, {"a", 1}, {"b", 2}}) {
            const int index = box.AddString(text);
            box.SetItemData(index, data);
        }
        box.SetCurSel(2);
        return box;
    };

    CRecordingComboBox box = filled();
    // The item with data 1 is replaced where it stands. It was not the selected one, so the
    // selection stays on "b".
    EXPECT_TRUE(ReplaceListItem(&box, "A", 1, true));
    EXPECT_EQ(Items(box), (ItemList{{"none", 0}, {"A", 1}, {"b", 2}}));
    EXPECT_EQ(box.selection, 2);
    box.SetCurSel(0);
    EXPECT_TRUE(ReplaceListItem(&box, "", -4, false));  // a negative data names item 0
    EXPECT_EQ(Items(box), (ItemList{{Text(42236), 0}, {"A", 1}, {"b", 2}}));
    EXPECT_EQ(box.selection, -1) << "a selected item replaced: the selection goes unless kept";
    box.SetCurSel(1);
    // No item has data 7, so the text is appended at the end instead of replacing something; the
    // selection is not touched.
    EXPECT_TRUE(ReplaceListItem(&box, "new", 7, true));
    EXPECT_EQ(Items(box), (ItemList{{Text(42236), 0}, {"A", 1}, {"b", 2}, {"new", 7}}));
    EXPECT_EQ(box.selection, 1);

    box = filled();
    box.SetCurSel(1);
    // Works on the item with data -2. There is none yet, so it is inserted before item 0, and the
    // selection moves from position 1 to 2 to stay on "a". An empty text becomes 42213 here, where
    // ReplaceListItem uses 42236.
    EXPECT_TRUE(ReplaceListItemNegated(&box, "", 2, true));
    EXPECT_EQ(Items(box), (ItemList{{Text(42213), -2}, {"none", 0}, {"a", 1}, {"b", 2}}));
    EXPECT_EQ(box.selection, 2);
    // This time data -2 exists, so its text changes in place and nothing moves.
    EXPECT_TRUE(ReplaceListItemNegated(&box, "again", 2, true));
    EXPECT_EQ(Items(box), (ItemList{{"again", -2}, {"none", 0}, {"a", 1}, {"b", 2}}));
    EXPECT_EQ(box.selection, 2);
    // A negative argument ends up as data -1, not as 3 or -3, and the new item goes directly in
    // front of item 0, behind the earlier -2.
    EXPECT_TRUE(ReplaceListItemNegated(&box, "minus", -3, false));
    EXPECT_EQ(Items(box), (ItemList{{"again", -2}, {"minus", -1}, {"none", 0}, {"a", 1}, {"b", 2}}));
    // Without an item 0 the text goes to the top.
    CRecordingComboBox plain;
    plain.AddString("x");
    plain.SetItemData(0, 5);
    EXPECT_TRUE(ReplaceListItemNegated(&plain, "top", 1, false));
    EXPECT_EQ(Items(plain), (ItemList{{"top", -1}, {"x", 5}}));

    // Searches by item data and returns the position: after the two insertions "a", with data 1,
    // stands at 3.
    EXPECT_EQ(FindListItem(&box, 1), 3);
    EXPECT_EQ(FindListItem(&box, 9), -1);
    EXPECT_EQ(FindListItem(nullptr, 0), -1);
    EXPECT_FALSE(ReplaceListItem(nullptr, "x", 0, true));
    EXPECT_FALSE(ReplaceListItemNegated(nullptr, "x", 0, true));
}

TEST(GeodeticSetupTexts, ModelNamesAndModelLists) {
    LegacyTest::GeoidTestWorld world(1);
    // Two registered models, a geoid model with a region and a level model without one. Just the
    // first gets a file below, which separates having a name from being available in a list.
    LegacyTest::FakeGeoidRegistry geo2({{5, "Five", 0, 9, "five.gtx", "Europe"}, {1005, "Level five", 0, 20, "lat.kgfvom"}});
    world.ModelFile("five.gtx");

    // With true the registered name comes back; with false it is built from the file name and the
    // region: "five.gtx" and "Europe" give "five (Europe)".
    EXPECT_EQ(ModelName(5, true), "Five");
    EXPECT_EQ(ModelName(5, false), "five (Europe)");
    // In a combined code the level model gives the name, unless it is 1000, which stands for no
    // level correction; then the geoid model is named.
    EXPECT_EQ(ModelName(CombineModelCodes(5, 1005), true), "Level five");
    EXPECT_EQ(ModelName(CombineModelCodes(5, 1000), false), "five (Europe)");
    EXPECT_EQ(ModelName(0, true), Text(42177));
    EXPECT_EQ(ModelNameById(1, false), "Manual Offset");
    EXPECT_EQ(ModelNameById(1000, true), "No Height Level Correction Applied");

    GeodeticSetup setup = Fixture();
    EXPECT_EQ(ChartDatumModelName(&setup), Text(42177));
    setup.verticalReference1.geoidModelCode = 5;
    setup.verticalReference1.levelModelCode = 1000;
    EXPECT_EQ(ChartDatumModelName(&setup), "Five");
    EXPECT_EQ(GeoidModelName(&setup), "Five");
    // The same rule through the setup: level code 1000 left "Five" as the chart datum's name, and
    // 1005 now replaces it with "Level five".
    setup.verticalReference1.levelModelCode = 1005;
    EXPECT_EQ(ChartDatumModelName(&setup), "Level five");
    EXPECT_EQ(LevelModelName(&setup), "Level five");
    EXPECT_EQ(GeoidModelName(nullptr), GetGeoidModelDatumName(0));
    EXPECT_EQ(LevelModelName(nullptr), "No Height Level Correction Applied");
    EXPECT_EQ(ChartDatumModelName(nullptr), "");

    // The model lists are the available models of each kind, from the first
    // geoid and the first level model on.
    CRecordingComboBox box, direct;
    // Each list is compared with what the underlying fill function puts into a second box, so the
    // test does not repeat the built-in models.
    ASSERT_TRUE(FillGeoidModelList(&box, -1, 0));
    FillGeoidModelComboBox(&direct, 0, -1, 1, 0);
    EXPECT_EQ(Items(box), Items(direct));
    EXPECT_NE(FindListItem(&box, 5), -1);
    ASSERT_TRUE(FillLevelModelList(&box, -1, 1));
    FillLevelModelComboBox(&direct, 1000, -1, 1, 1);
    EXPECT_EQ(Items(box), Items(direct));
    EXPECT_EQ(FindListItem(&box, 1005), -1) << "its file is missing";
    ASSERT_TRUE(FillHeightModelList(&box, 5, 1));
    FillHeightModelComboBox(&direct, 0, 5, 1, 1);
    EXPECT_EQ(Items(box), Items(direct));

    ASSERT_TRUE(FillGeoidModelListWithNone(&box, "No geoid", -1, 0));
    FillGeoidModelComboBox(&direct, 0, -1, 1, 0);
    ItemList expected = Items(direct);
    // Finds the item that stands for no geoid by its data 0, because its position depends on the
    // order of the list. The assertion after it protects the index used below.
    const int none = FindListItem(&direct, 0);
    ASSERT_GE(none, 0);
    expected[static_cast<std::size_t>(none)].first = "No geoid";
    EXPECT_EQ(Items(box), expected);
    EXPECT_EQ(box.selection, none);
    ASSERT_TRUE(FillGeoidModelListWithNone(&box, "", -1, 0));
    EXPECT_EQ(box.items[static_cast<std::size_t>(none)].text, Text(42236));
}

TEST(GeodeticSetupTexts, ModelFileListLeavesTheCurrentDirectory) {
    LegacyTest::SearchFolders folders;
    const std::string empty = folders.Other("empty");
    // The current directory belongs to the whole process. A listing that changed it would break
    // relative paths in unrelated code, so it is compared after the empty and the filled listing.
    const std::filesystem::path before = std::filesystem::current_path();
    CRecordingComboBox box;
    ASSERT_TRUE(FillModelFileList(&box, empty, {"kgfvom", "pro"}, false));
    // An empty folder still gives one item, with data -1 so that it cannot be taken for a file.
    // The last argument of the call selects its wording, 42756 or 43010.
    EXPECT_EQ(Items(box), (ItemList{{Text(42756), -1}}));
    ASSERT_TRUE(FillModelFileList(&box, empty, {"kgfvom"}, true));
    EXPECT_EQ(Items(box), (ItemList{{Text(43010), -1}}));
    EXPECT_EQ(std::filesystem::current_path(), before);
    const std::string folder = folders.Other("models");
    LegacyTest::SearchFolders::Touch(folder + "/b.pro");
    LegacyTest::SearchFolders::Touch(folder + "/a.kgfvom");
    ASSERT_TRUE(FillModelFileList(&box, folder, {"pro", "kgfvom"}, false));
    // The order follows the extensions asked for, not the alphabet: "pro" comes first, so b.pro is
    // number 1 and a.kgfvom number 2.
    EXPECT_EQ(Items(box), (ItemList{{"b.pro", 1}, {"a.kgfvom", 2}}));
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(GeodeticSetupTexts, DatumParameterRows) {
    FakeGeo2 geo2;
    const GeodeticSetup setup = Fixture();
    const CDatumTrafo trafo(&setup, 0, 1);
    ASSERT_EQ(trafo.GetSideState(), 2);
    // The count is 6 although the reader answers rows 0 to 7; the two numbers must not be taken
    // for each other.
    EXPECT_EQ(trafo.GetDatumParameterCount(), 6);
    // Row 4 is not stored but derived from the axis and the inverse flattening: 6378388 - 6378388
    // / 297 = 6356911.946. Row 0 describes the role of the datum, here the survey datum.
    ExpectRows(trafo, &CDatumTrafo::GetDatumParameterText, 0,
               {{0, 42179, Text(42236)},
                {1, 42181, "ED50"},
                {2, 42185, "International 1924"},
                {3, 42183, "6378388.000"},
                {4, 42184, "6356911.946"},
                {5, 42180, "297.0000000"},
                {6, 42178, "1.00000000000000"},
                {7, 42182, Text(42721)}});
    ExpectRows(trafo, &CDatumTrafo::GetDatumParameterText, 1,
               {{0, 42179, Text(42213)}, {4, 42184, "6356752.314"}, {5, 42180, "298.2572236"}});
    // Row 0 is empty because datum 3 is neither the survey datum nor WGS 84, yet the row exists
    // and keeps its label. Its meridian also changes row 7, which gets label 42854 instead of
    // 42182.
    ExpectRows(trafo, &CDatumTrafo::GetDatumParameterText, 2,
               {{0, 42179, ""}, {1, 42181, "NTF (Paris)"}, {2, 42185, "Clarke 1880 (IGN)"}, {7, 42854, "Paris"}});
    ExpectRows(trafo, &CDatumTrafo::GetDatumParameterText, 3, {{1, 42181, Text(42236)}, {2, 42185, Text(42806)}});
    ExpectNoRows(trafo, &CDatumTrafo::GetDatumParameterText, 0, {-1, 8});
    ExpectNoRows(trafo, &CDatumTrafo::GetDatumParameterText, 5, {0, 1});
    ExpectNoRows(trafo, &CDatumTrafo::GetDatumParameterText, -1, {1});

    EXPECT_EQ(CDatumTrafo().GetDatumParameterCount(), 0);
}

TEST(GeodeticSetupTexts, NumbersKeepTheirPointInACommaLocale) {
    FakeGeo2 geo2;
    const GeodeticSetup setup = Fixture();
    const CDatumTrafo trafo(&setup, 0, 1);
    OrvTest::CommaLocale comma;
    // If the locale cannot be entered the test ends here without comparing anything.
    if (!comma.Enter()) return;
    // Formatting that followed the locale would write "6378388,000"; the tables must keep the
    // point.
    ExpectRows(trafo, &CDatumTrafo::GetDatumParameterText, 0,
               {{3, 42183, "6378388.000"}, {5, 42180, "297.0000000"}, {6, 42178, "1.00000000000000"}});
    ExpectRows(trafo, &CDatumTrafo::GetShiftParameterText, 1,
               {{5, 42226, "+0.10000000 \""}, {8, 42224, "+1.5000000000 ppm"}, {12, 42227, "+3900000.500000"}});
    ExpectRows(trafo, &CDatumTrafo::GetShiftRateParameterText, 1, {{13, 42851, "2020.5000"}});
}

TEST(GeodeticSetupTexts, ShiftParameterRows) {
    FakeGeo2 geo2;
    const GeodeticSetup setup = Fixture();
    const CDatumTrafo trafo(&setup, 0, 1);
    ASSERT_EQ(trafo.GetSideState(), 2);
    ASSERT_NE(trafo.Shift(), nullptr);
    EXPECT_EQ(trafo.GetShiftParameterCount(), 9);  // a cartesian Helmert shift
    const std::string helmert = "Helmert 7-Parameter Transformation";
    // Argument 1 reads shifts[0]. Numbers carry a sign even when positive, rotations are in
    // arc-seconds and the scale in ppm. Row 9 shows the frame flag, 1 here, and rows 12 to 14 the
    // rotation origin.
    ExpectRows(trafo, &CDatumTrafo::GetShiftParameterText, 1,
               {{0, 42218, Text(42218)},
                {1, 42216, "WGS84 to ED50"},
                {2, 42228, "-87.000000"},
                {3, 42231, "-98.000000"},
                {4, 42234, "-121.000000"},
                {5, 42226, "+0.10000000 \""},
                {6, 42229, "-0.20000000 \""},
                {7, 42232, "+0.30000000 \""},
                {8, 42224, "+1.5000000000 ppm"},
                {9, 42223, Text(42215)},
                {10, 42220, helmert},
                {11, 42222, Text(42623)},
                {12, 42227, "+3900000.500000"},
                {13, 42230, "+300000.250000"},
                {14, 42233, "+5000000.125000"}});
    // Same layout with the yearly changes from the epochs slot: a zero reads "+0.000000", and rows
    // 12 to 14 hold the three epochs instead of an origin. Epoch mode 2 makes row 11 show the
    // label text of the third one.
    ExpectRows(trafo, &CDatumTrafo::GetShiftRateParameterText, 1,
               {{0, 42218, Text(42218)},
                {1, 42216, "WGS84 to ED50"},
                {2, 42228, "+0.001000"},
                {3, 42231, "-0.002500"},
                {4, 42234, "+0.000000"},
                {5, 42226, "+0.00001000 \""},
                {6, 42229, "+0.00000000 \""},
                {7, 42232, "-0.00002000 \""},
                {8, 42224, "-0.1200000000 ppm"},
                {9, 42223, Text(42221)},
                {10, 42220, helmert},
                {11, 42850, Text(42852)},
                {12, 42850, "1989.0000"},
                {13, 42851, "2020.5000"},
                {14, 42852, "2010.2500"}});
    // Slot 2 is empty: its rows read zeros, and no name.
    ExpectRows(trafo, &CDatumTrafo::GetShiftParameterText, 2,
               {{1, 42216, Text(42806)}, {9, 42223, Text(42221)}, {11, 42222, Text(42719)}});
    ExpectRows(trafo, &CDatumTrafo::GetShiftRateParameterText, 2, {{11, 42850, Text(42719)}});
    for (RowReader read : {&CDatumTrafo::GetShiftParameterText, &CDatumTrafo::GetShiftRateParameterText}) {
        // Rows run from 0 to 14, so -1 and 15 are the first ones outside.
        ExpectNoRows(trafo, read, 1, {-1, 15});
        ExpectNoRows(trafo, read, 4, {0, 1, 2, 10, 14});
        ExpectNoRows(trafo, read, 0, {1});
    }

    // One datum: no shift and no rows.
    const CDatumTrafo one(&setup, 0, 0);
    // Both sides use datum 0, so the object has nothing to transform, and even the filled slot 0
    // must not show through.
    ASSERT_EQ(one.GetSideState(), 1);
    EXPECT_EQ(one.GetShiftParameterCount(), 0);
    for (RowReader read : {&CDatumTrafo::GetShiftParameterText, &CDatumTrafo::GetShiftRateParameterText})
        for (int slot = 1; slot <= 3; ++slot)
            ExpectNoRows(one, read, slot, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
}

TEST(GeodeticSetupTexts, DatumModelNames) {
    FakeGeo2 geo2;
    GeodeticSetup setup = Fixture();
    WriteField<std::int32_t>(setup.shifts[0], DatumShiftRecord::kShiftCode, 53);
    WriteField<std::int32_t>(setup.shifts[0], DatumShiftRecord::kShiftType, 6);
    const CDatumTrafo two(&setup, 0, 1);
    ASSERT_EQ(two.GetSideState(), 2);
    // The second argument is the shift slot, and -1 asks for the datum's own model: slot 0 gives
    // the grid of the shift, while datum 2 with -1 gives its meridian.
    EXPECT_EQ(two.GetDatumModelName(0, 0), "ETRS89 to OSGB36 Grid (OSTN02)");
    EXPECT_EQ(two.GetDatumModelKindName(0, 0), "OSTN02");
    EXPECT_EQ(two.GetDatumModelName(2, -1), "Paris");
    EXPECT_EQ(two.GetDatumModelKindName(2, -1), "Meridian");
    EXPECT_EQ(two.GetDatumModelName(0, -1), Text(42710)) << "ED50 carries no model";
    EXPECT_EQ(two.GetDatumModelKindName(0, -1), Text(42710));
    // A slot or a datum index outside the tables reads like "no model" and does not fail.
    EXPECT_EQ(two.GetDatumModelName(0, 4), Text(42710));
    EXPECT_EQ(two.GetDatumModelName(7, 0), Text(42710));
    // A slot without a known shift kind.
    WriteField<std::int32_t>(setup.shifts[1], DatumShiftRecord::kShiftType, 17);
    // A new object is built after the change, so the check does not depend on whether an existing
    // one would notice it.
    CDatumTrafo withSlot(&setup, 0, 1);
    EXPECT_EQ(withSlot.GetDatumModelKindName(0, 1), Text(42721));

    // One datum: the entry's model whatever the slot.
    const CDatumTrafo one(&setup, 2, 2);
    ASSERT_EQ(one.GetSideState(), 1);
    EXPECT_EQ(one.GetDatumModelName(2, 0), "Paris");
}

TEST(GeodeticSetupTexts, ProjectionParameterCounts) {
    // Type 10 is missing from this table because its count depends on a parameter value; it is
    // checked separately below.
    const std::pair<int, int> counts[] = {
        {1, 6},  {2, 6},  {3, 6},  {4, 6},  {5, 7},  {6, 8},  {7, 6},  {8, 6},  {9, 8},    {11, 6},  {12, 8},
        {13, 8}, {14, 6}, {15, 8}, {16, 8}, {17, 6}, {18, 6}, {19, 8}, {20, 7}, {21, 8},   {22, 8},  {23, 0},
        {0, 0},  {24, 0}, {999, 0}, {1000, 0}, {-1, 0},
    };
    GeodeticSetup setup;
    ZeroGeodeticSetup(setup);
    CDatumTrafo trafo;
    for (const auto& [type, count] : counts) {
        // The setup is handed over again after each change, so the count is always taken from the
        // current type.
        setup.projectionType = type;
        trafo.SetCurrentSetup(&setup);
        EXPECT_EQ(trafo.GetProjectionParameterCount(), count) << type;
    }
    setup.projectionType = 10;
    trafo.SetCurrentSetup(&setup);
    EXPECT_EQ(trafo.GetProjectionParameterCount(), 6) << "oblique: no standard parallel";
    // Type 10 gains a row as soon as parameter 5 is not zero: 6 becomes 7.
    setup.projection[5] = 1.5;
    trafo.SetCurrentSetup(&setup);
    EXPECT_EQ(trafo.GetProjectionParameterCount(), 7);
}

TEST(GeodeticSetupTexts, CountingHelpers) {
    GeodeticSetup setup = Fixture();
    EXPECT_EQ(CountDatumEntries(&setup), 4);
    setup.datums[4].datumNumber = 5;
    setup.datums[5].datumNumber = 6;
    // Six entries are numbered now, but counting stops at five.
    EXPECT_EQ(CountDatumEntries(&setup), 5) << "at most five";
    // Counting also ends at the first entry with number 0, so a gap at index 1 hides the entries
    // behind it and leaves 1.
    setup.datums[1].datumNumber = 0;
    EXPECT_EQ(CountDatumEntries(&setup), 1);
    EXPECT_EQ(CountDatumEntries(nullptr), 0);

    // The helper gets a bare pointer and looks at five values at most: six fours give 5. It stops
    // at the first zero, so {1, 2, 3, 0, 5, 6} gives 3, and a negative value counts like any
    // other.
    const std::int32_t values[][6] = {{1, 2, 3, 0, 5, 6}, {4, 4, 4, 4, 4, 4}, {0, 1, 1, 1, 1, 1}, {-1, 0, 0, 0, 0, 0}};
    const int leading[] = {3, 5, 0, 1};
    for (std::size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(CountLeadingValues(values[i]), leading[i]) << i;
    EXPECT_EQ(CountLeadingValues(nullptr), 0);

    EXPECT_EQ(CountShiftSlots(&setup), 1);
    for (int slot = 1; slot < 4; ++slot) SetShift(setup.shifts[slot], slot + 2, 1, 0, {0, 0, 0}, {0, 0, 0}, 0);
    EXPECT_EQ(CountShiftSlots(&setup), 4);
    // Slot 3 is still complete, but the gap in slot 2 ends the count at 2.
    WriteField<std::int32_t>(setup.shifts[2], DatumShiftRecord::kDatumB, 0);
    EXPECT_EQ(CountShiftSlots(&setup), 2) << "both datum numbers must be set";
    EXPECT_EQ(CountShiftRecords(setup.shifts), 2);
    EXPECT_EQ(CountShiftSlots(nullptr), 0);
    EXPECT_EQ(CountShiftRecords(nullptr), 0);
}

// The defaults are shared by every datum transformation object: released
// only when none lives.
TEST(GeodeticSetupTexts, ReleaseDefaultsWaitsForTheLastObject) {
    FakeGeo2 geo2;
    {
        const CDatumTrafo live;
        // The defaults take the new object over; the test does not delete it.
        SetDefaultEllipsoid(new CEllipsoid("default", 6378137.0, 6356752.314245, 1.0));
        EXPECT_FALSE(ReleaseDefaults());
        EXPECT_NE(GetDefaultEllipsoid(), nullptr);
        GeodeticSetup setup = Fixture();
        // With an object alive the setup is still zeroed and the call succeeds, but the shared
        // ellipsoid stays, as the check after it shows.
        EXPECT_TRUE(ClearSetup(&setup));
        GeodeticSetup zero;
        ZeroGeodeticSetup(zero);
        EXPECT_TRUE(SameGeodeticSetup(setup, zero));
        EXPECT_NE(GetDefaultEllipsoid(), nullptr);
    }
    // The object above is gone at the end of its scope, so from here on a release really drops the
    // default.
    SetDefaultEllipsoid(new CEllipsoid("default", 6378137.0, 6356752.314245, 1.0));
    EXPECT_TRUE(ReleaseDefaults());
    EXPECT_EQ(GetDefaultEllipsoid(), nullptr);
    SetDefaultEllipsoid(new CEllipsoid("default", 6378137.0, 6356752.314245, 1.0));
    GeodeticSetup setup = Fixture();
    // Now that no object lives, clearing a setup releases the defaults as well, without a call to
    // ReleaseDefaults.
    EXPECT_TRUE(ClearSetup(&setup));
    EXPECT_EQ(GetDefaultEllipsoid(), nullptr);
    EXPECT_FALSE(ClearSetup(nullptr));
}
