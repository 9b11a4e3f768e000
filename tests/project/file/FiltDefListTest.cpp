/*
 * Checks how position filter records are defaulted, normalised, converted from older layouts,
 * looked up, compared and moved through files and command buffers, along with the smaller
 * observation filter records. The file tests lay out a payload by byte offset, wrap it in a block,
 * read it into a list and compare the result with tables of expected fields. Expected lengths are
 * tabled in metres and converted on use, because the project unit is shared state that the
 * defaults, the normalising and the precision classes depend on. A unit therefore has to be chosen
 * before a record is made, and the fixture resets it around each test.
 */
#include "project/file/FiltDefList.h"

#include "platform/resources/ProductResources.h"
#include "platform/units/UnitLibrary.h"
#include "project/definitions/NodeDef.h"
#include "project/file/BinaryFile.h"
#include "project/file/BlockFile.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using Orv::Project::MemoryFile;
namespace Units = Orv::Platform::Units;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every test starts and ends in a metre project.
class FiltDefTest : public ::testing::Test {
protected:
    // The unit is state outside the fixture, so a test that selects feet would otherwise change
    // the lengths seen by the test that runs after it.
    void SetUp() override { Units::ResetUnitLibrary(); }
    void TearDown() override { Units::ResetUnitLibrary(); }
};

// Zeroes the whole record before Init, so that padding and reserved bytes have known values too;
// Image and the byte-wise Compare look at them. The lengths follow the unit in force at the call,
// so a test for feet has to select feet first.
sPosFiltDef Defaults() {
    sPosFiltDef r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    sPosFiltDef::Init(&r);
    return r;
}

// Both keys should be non-zero for a record that is to be found or matched: Find gives null for a
// key of 0, and Compare then reports no partner.
sPosFiltDef Filter(std::int32_t key, std::int32_t object) {
    sPosFiltDef r = Defaults();
    r.filterKey = key;
    r.objectId = object;
    return r;
}

// Copies the record byte for byte, padding included, so two images are equal only if the complete
// records are. It also serves as the payload of a 3.1 block, whose stored form is the record in
// memory.
Bytes Image(const sPosFiltDef& r) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    return {p, p + sizeof r};
}

// Reads block 32 of a file made of one block with that payload (declared
// size `declared`, or the payload's size).
bool ReadPayload(CFiltDefList& list, const Bytes& payload, bool hasVersion, std::int32_t declared = -1) {
    // A declared size of 0 or more is written as given, even if it disagrees with the payload; the
    // default of -1 asks for the true size.
    BlockFileBuilder b;
    b.BlockWithSize(32, declared < 0 ? static_cast<std::int32_t>(payload.size()) : declared, payload);
    MemoryFile file(b.Bytes());
    // FindBlock has to come first, as it leaves the file where ReadFromFile starts. EXPECT is used
    // because the ASSERT macros return without a value and do not compile in a function returning
    // bool.
    EXPECT_TRUE(BlockFile::FindBlock(file, 32));
    return list.ReadFromFile(file, hasVersion);
}

// A field of a record, by name, for the tables below.
struct Field {
    const char* name;
    // Reads the field as a double so that integers, flags and lengths fit in one table. A 32-bit
    // integer converts to double exactly, so no flag bit is lost.
    std::function<double(const sPosFiltDef&)> get;
};
// The field name is used twice, as text for the failure message and as the member that the lambda
// reads, so the two cannot drift apart.
#define FIELD(f) Field{#f, [](const sPosFiltDef& r) { return static_cast<double>(r.f); }}

// EXPECT_DOUBLE_EQ allows a few units in the last place, which absorbs the rounding of lengths
// divided by 0.3048 while whole numbers still have to match.
void ExpectFields(const sPosFiltDef& r, const std::vector<std::pair<Field, double>>& table, const char* what) {
    for (const auto& [field, expected] : table) EXPECT_DOUBLE_EQ(field.get(r), expected) << what << ": " << field.name;
}

// The lengths of the record and their defaults in metres, the other values
// as they are.
const std::vector<std::pair<Field, double>>& DefaultTable(bool lengthsInFeet) {
    // The parameter is the number of metres in one project unit. Lengths are divided by it: limit0
    // is 0.2 in metres and 0.2 / 0.3048 = 0.656 in feet. Entries without the division, such as
    // limit1, limit2 and spanMin, must be the same in both units.
    static const auto make = [](double ft) {
        return std::vector<std::pair<Field, double>>{
            {FIELD(recordSize), 264},    {FIELD(formatMajor), 3},        {FIELD(formatMinor), 1},
            {FIELD(filterKey), 0},       {FIELD(objectId), 0},           {FIELD(qualityType), 0},
            {FIELD(testFlags), 0x1100},  {FIELD(limit0), 0.2 / ft},      {FIELD(presetValue), -1.0},
            {FIELD(option), 0},          {FIELD(count), 3},              {FIELD(limit1), 0.5},
            {FIELD(limit2), 0.05},       {FIELD(limit3), 0.05 / ft},     {FIELD(limit4), 0.05 / ft},
            {FIELD(limit5), 0.5 / ft},   {FIELD(factorA), 1.0},          {FIELD(minimumA), 1.0 / ft},
            {FIELD(factorB), 1.0},       {FIELD(minimumB), 1.0 / ft},    {FIELD(refIdA), -2},
            {FIELD(refIdB), -2},         {FIELD(refIdC), -2},            {FIELD(secondQualityType), 0},
            {FIELD(limit6), 0.1 / ft},   {FIELD(distanceA), 5.0 / ft},   {FIELD(distanceB), 5.0 / ft},
            {FIELD(refValueA), 0},       {FIELD(refValueB), 0},          {FIELD(refValueC), 0},
            {FIELD(linkIdA), 0},         {FIELD(linkIdB), 0},            {FIELD(linkIdC), 0},
            {FIELD(sampleCount), 10},    {FIELD(limit7), 0.05 / ft},     {FIELD(limit8), 0.1},
            {FIELD(minimumSamples), 5},  {FIELD(modeFlags), 0x2200},     {FIELD(spanMin), 5.0},
            {FIELD(spanMax), 30.0},      {FIELD(limit9), 1.0},           {FIELD(extra0), 0},
            {FIELD(extra1), 0},          {FIELD(extra2), 0},             {FIELD(unitsRevision), 10},
        };
    };
    // Both tables are built once and kept for the whole run, so returning a reference to one is
    // valid.
    static const auto metres = make(1.0);
    static const auto feet = make(0.3048);
    return lengthsInFeet ? feet : metres;
}

TEST_F(FiltDefTest, InitGivesTheDefaultsInTheProjectUnit) {
    // Defaults is called again after the unit changes, because Init writes converted numbers into
    // the record; a record made earlier would still hold metres.
    ExpectFields(Defaults(), DefaultTable(false), "metre");
    Units::SetUnit(Units::kFoot);
    ExpectFields(Defaults(), DefaultTable(true), "foot");
    // Init must accept null and return, and IsValid must answer false for it.
    sPosFiltDef::Init(nullptr);  // nothing
    EXPECT_FALSE(sPosFiltDef::IsValid(nullptr));
}

// Normalise on a default record with one field changed.
struct NormaliseCase {
    const char* what;
    std::function<void(sPosFiltDef&)> change;
    // The field read back need not be the one changed: setting extra2 to 4 is checked through
    // extra1, and bit 4 of testFlags through secondQualityType.
    std::function<double(const sPosFiltDef&)> get;
    double expectedMetres;  // lengths in metres, other values as they are
    // True makes the test convert expectedMetres to the project unit; false compares the number as
    // it stands, for angles, counts, flags and ratios.
    bool length;
};

TEST_F(FiltDefTest, NormaliseForcesTheRangesInTheProjectUnit) {
    // Two outcomes recur for limits. A positive value that is too small rises to the lower bound
    // (limit3 from 0.001 to 0.005 m), while zero, a negative value or NaN brings back the default
    // (limit4 from -1 to 0.05 m). limit7 differs: -1 becomes 0, and 11 m drops to the upper bound
    // of 10 m. A refValue outside the range from 0 up to but not including 360 becomes 0. A
    // spanMax below spanMin becomes 60.
    const NormaliseCase cases[] = {
        {"limit3 0.001 m", [](sPosFiltDef& r) { r.limit3 = Units::MetersToUnits(0.001); },
         [](const sPosFiltDef& r) { return r.limit3; }, 0.005, true},
        {"limit4 -1", [](sPosFiltDef& r) { r.limit4 = -1; }, [](const sPosFiltDef& r) { return r.limit4; }, 0.05, true},
        {"limit0 0", [](sPosFiltDef& r) { r.limit0 = 0; }, [](const sPosFiltDef& r) { return r.limit0; }, 0.2, true},
        {"limit5 0.01 m", [](sPosFiltDef& r) { r.limit5 = Units::MetersToUnits(0.01); },
         [](const sPosFiltDef& r) { return r.limit5; }, 0.05, true},
        {"minimumA 0.05 m", [](sPosFiltDef& r) { r.minimumA = Units::MetersToUnits(0.05); },
         [](const sPosFiltDef& r) { return r.minimumA; }, 0.1, true},
        {"minimumB 0.01 m", [](sPosFiltDef& r) { r.minimumB = Units::MetersToUnits(0.01); },
         [](const sPosFiltDef& r) { return r.minimumB; }, 0.05, true},
        {"distanceB 0.4 m", [](sPosFiltDef& r) { r.distanceB = Units::MetersToUnits(0.4); },
         [](const sPosFiltDef& r) { return r.distanceB; }, 0.5, true},
        {"limit7 11 m", [](sPosFiltDef& r) { r.limit7 = Units::MetersToUnits(11); },
         [](const sPosFiltDef& r) { return r.limit7; }, 10.0, true},
        {"limit7 -1", [](sPosFiltDef& r) { r.limit7 = -1; }, [](const sPosFiltDef& r) { return r.limit7; }, 0.0, true},
        {"limit6 NaN", [](sPosFiltDef& r) { r.limit6 = std::nan(""); },
         [](const sPosFiltDef& r) { return r.limit6; }, 0.1, true},
        {"limit1 0.01", [](sPosFiltDef& r) { r.limit1 = 0.01; }, [](const sPosFiltDef& r) { return r.limit1; }, 0.05,
         false},
        {"limit1 0", [](sPosFiltDef& r) { r.limit1 = 0; }, [](const sPosFiltDef& r) { return r.limit1; }, 0.5, false},
        {"refValueA 360", [](sPosFiltDef& r) { r.refValueA = 360; }, [](const sPosFiltDef& r) { return r.refValueA; },
         0, false},
        {"refValueA 359.5", [](sPosFiltDef& r) { r.refValueA = 359.5; },
         [](const sPosFiltDef& r) { return r.refValueA; }, 359.5, false},
        {"refValueC -1", [](sPosFiltDef& r) { r.refValueC = -1; }, [](const sPosFiltDef& r) { return r.refValueC; },
         0, false},
        {"sampleCount 5000", [](sPosFiltDef& r) { r.sampleCount = 5000; },
         [](const sPosFiltDef& r) { return r.sampleCount; }, 3600, false},
        {"sampleCount 1", [](sPosFiltDef& r) { r.sampleCount = 1; },
         [](const sPosFiltDef& r) { return r.sampleCount; }, 2, false},
        {"count 0", [](sPosFiltDef& r) { r.count = 0; }, [](const sPosFiltDef& r) { return r.count; }, 3, false},
        {"minimumSamples 1", [](sPosFiltDef& r) { r.minimumSamples = 1; },
         [](const sPosFiltDef& r) { return r.minimumSamples; }, 2, false},
        {"minimumSamples 0", [](sPosFiltDef& r) { r.minimumSamples = 0; },
         [](const sPosFiltDef& r) { return r.minimumSamples; }, 5, false},
        {"spanMax below spanMin", [](sPosFiltDef& r) { r.spanMin = 10, r.spanMax = 8; },
         [](const sPosFiltDef& r) { return r.spanMax; }, 60, false},
        {"spanMin 0.5", [](sPosFiltDef& r) { r.spanMin = 0.5, r.spanMax = 0.5; },
         [](const sPosFiltDef& r) { return r.spanMax; }, 1.0, false},
        {"extra2 4", [](sPosFiltDef& r) { r.extra2 = 4; }, [](const sPosFiltDef& r) { return r.extra1; }, 4, false},
        {"bit 4, quality 2", [](sPosFiltDef& r) { r.testFlags |= 0x10, r.qualityType = 2, r.limit6 = 0; },
         [](const sPosFiltDef& r) { return r.secondQualityType; }, 11, false},
        {"bit 1 clears bit 0 from quality 2", [](sPosFiltDef& r) { r.testFlags |= 0x3, r.qualityType = 2; },
         [](const sPosFiltDef& r) { return r.testFlags; }, 0x1102, false},
        {"bit 1 keeps bit 0 below quality 2", [](sPosFiltDef& r) { r.testFlags |= 0x3, r.qualityType = 1; },
         [](const sPosFiltDef& r) { return r.testFlags; }, 0x1103, false},
        {"format nibbles of testFlags", [](sPosFiltDef& r) { r.testFlags = 0xABCD0001; },
         [](const sPosFiltDef& r) { return r.testFlags; }, 0xABCD1101, false},
        {"quality 0 resets link -1", [](sPosFiltDef& r) { r.linkIdA = -1; },
         [](const sPosFiltDef& r) { return r.linkIdA; }, 0, false},
        {"quality 5 keeps link -1", [](sPosFiltDef& r) { r.linkIdA = -1, r.qualityType = 5; },
         [](const sPosFiltDef& r) { return r.linkIdA; }, -1, false},
        {"quality 5: nibbles", [](sPosFiltDef& r) { r.modeFlags = 0x1107, r.qualityType = 5; },
         [](const sPosFiltDef& r) { return r.modeFlags; }, 0x2107, false},
        {"quality 14: nibbles", [](sPosFiltDef& r) { r.modeFlags = 0x1107, r.qualityType = 14; },
         [](const sPosFiltDef& r) { return r.modeFlags; }, 0x1107, false},
        {"quality -3: no level", [](sPosFiltDef& r) { r.modeFlags = 0x1107, r.qualityType = -3; },
         [](const sPosFiltDef& r) { return r.modeFlags; }, 0x2207, false},
    };
    // Running the rows in both units shows that the bounds are held in metres. In feet, limit3
    // starts at 0.0033 and has to end at 0.0164, which is 0.005 m; comparing the raw number with
    // 0.005 would give another result.
    for (const bool feet : {false, true}) {
        Units::ResetUnitLibrary();
        if (feet) Units::SetUnit(Units::kFoot);
        // The flag rows depend on the level of the quality type. In modeFlags 0x1107 the low byte
        // stays, while the two nibbles above it become 0x21 for type 5, stay 0x11 for type 14 and
        // become 0x22 for -3, which has no level. In testFlags those nibbles go from 0 to 1 and
        // the upper half is left alone: 0xABCD0001 becomes 0xABCD1101.
        for (const NormaliseCase& c : cases) {
            // A fresh record for each row, made after the unit is set, keeps one change from
            // showing up in the next row.
            sPosFiltDef r = Defaults();
            c.change(r);
            sPosFiltDef::Normalise(&r);
            // The changes call MetersToUnits inside their lambdas for the same reason as here: the
            // unit is not yet known when the table is built.
            const double expected = c.length ? Units::MetersToUnits(c.expectedMetres) : c.expectedMetres;
            EXPECT_NEAR(c.get(r), expected, 1e-12) << c.what << (feet ? " (foot)" : "");
        }
    }
}

// A record with unitsRevision 0 holds limit5 on an older scale. The stored 0.2 m moves to limit6
// and limit5 becomes 2.0 m, ten times as much. Normalise then stamps revision 10, and a record
// with that stamp is not scaled again: the limit5 row of the range table only goes up from 0.01 to
// 0.05 m.
TEST_F(FiltDefTest, OldLimit5MovesToLimit6AndTakesTheNewScale) {
    for (const bool feet : {false, true}) {
        Units::ResetUnitLibrary();
        if (feet) Units::SetUnit(Units::kFoot);
        sPosFiltDef r = Defaults();
        r.unitsRevision = 0;
        r.limit5 = Units::MetersToUnits(0.2);
        sPosFiltDef::Normalise(&r);
        EXPECT_NEAR(r.limit6, Units::MetersToUnits(0.2), 1e-12);
        EXPECT_NEAR(r.limit5, Units::MetersToUnits(2.0), 1e-12);
        EXPECT_EQ(r.unitsRevision, 10);

        // The first Normalise set the revision to 10, so it has to go back to 0 for the old-scale
        // rule to apply a second time.
        r.unitsRevision = 0;
        r.limit5 = Units::MetersToUnits(0.3);  // above half of 0.5 m: kept
        sPosFiltDef::Normalise(&r);
        EXPECT_NEAR(r.limit5, Units::MetersToUnits(0.3), 1e-12);
    }
}

// The mask picks a group: 2 for A, 4 for B, 8 for C and 14 for the three together. Another
// combination such as 6 changes nothing, so it is matched as a whole value and not bit by bit.
TEST_F(FiltDefTest, GroupResets) {
    sPosFiltDef base = Defaults();
    // The low five bits are set so that a cleared one shows. Masks 2 and 4 both clear bits 1 and 2
    // (0x1F to 0x19), mask 8 clears bit 3 (0x1F to 0x17), and 14 clears the three (0x1F to 0x11).
    base.testFlags = 0x111F;
    base.refIdA = 1, base.refIdB = 2, base.refIdC = 3;
    base.refValueA = 10, base.refValueB = 20, base.refValueC = 30;
    base.linkIdA = 4, base.linkIdB = 5, base.linkIdC = 6;
    struct Case {
        std::uint32_t mask;
        std::uint32_t testFlags;
        // A reset reference id is -2 rather than 0, and its value goes back to 0 with it. A reset
        // link is 0.
        std::int32_t refA, refB, refC;
        double valueA, valueB, valueC;
        std::int32_t linkA, linkB, linkC;
    } cases[] = {
        {2, 0x1119, -2, 2, 3, 0, 20, 30, 0, 5, 6},
        {4, 0x1119, 1, -2, 3, 10, 0, 30, 4, 0, 6},
        {8, 0x1117, 1, 2, -2, 10, 20, 0, 4, 5, 0},
        {14, 0x1111, -2, -2, -2, 0, 0, 0, 0, 0, 0},
        {6, 0x111F, 1, 2, 3, 10, 20, 30, 4, 5, 6},
    };
    for (const Case& c : cases) {
        // Each function gets its own copy of the base record, so the checks at the end can show
        // that ResetTestIds leaves links alone and ResetLinks leaves ids alone.
        sPosFiltDef ids = base;
        sPosFiltDef::ResetTestIds(&ids, c.mask);
        EXPECT_EQ(ids.testFlags, c.testFlags) << c.mask;
        EXPECT_EQ(ids.refIdA, c.refA) << c.mask;
        EXPECT_EQ(ids.refIdB, c.refB) << c.mask;
        EXPECT_EQ(ids.refIdC, c.refC) << c.mask;
        EXPECT_EQ(ids.refValueA, c.valueA) << c.mask;
        EXPECT_EQ(ids.refValueB, c.valueB) << c.mask;
        EXPECT_EQ(ids.refValueC, c.valueC) << c.mask;
        EXPECT_EQ(ids.linkIdA, 4) << "links stay";
        sPosFiltDef links = base;
        sPosFiltDef::ResetLinks(&links, c.mask);
        EXPECT_EQ(links.linkIdA, c.linkA) << c.mask;
        EXPECT_EQ(links.linkIdB, c.linkB) << c.mask;
        EXPECT_EQ(links.linkIdC, c.linkC) << c.mask;
        EXPECT_EQ(links.refIdA, 1) << "ids stay";
    }
    // Both functions must accept a null record; the calls pass by returning.
    sPosFiltDef::ResetTestIds(nullptr, 14);
    sPosFiltDef::ResetLinks(nullptr, 14);
}

TEST_F(FiltDefTest, QualityPredicatesAndLevels) {
    // Per type 0..16 and -1: HasQuality, AtLeast1, AtLeast2, Is1.
    struct Case {
        // Types 1 to 15 have a quality; 0, 16 and -1 lie just outside. The level does not rise
        // steadily with the type: 2 and 3 are level 1, 4 and 7 level 2, 8 and 11 level 1 again, 12
        // level 2 and 13 level 3.
        std::int32_t type;
        // Type 1 has a quality yet fails atLeast1, because its level is 0. The last column holds
        // exactly when atLeast1 is true and atLeast2 is false.
        bool has, atLeast1, atLeast2, is1;
    } cases[] = {
        {0, false, false, false, false}, {1, true, false, false, false},  {2, true, true, false, true},
        {3, true, true, false, true},    {4, true, true, true, false},    {7, true, true, true, false},
        {8, true, true, false, true},    {11, true, true, false, true},   {12, true, true, true, false},
        {13, true, true, true, false},   {15, true, true, true, false},   {16, false, false, false, false},
        {-1, false, false, false, false},
    };
    for (const Case& c : cases) {
        sPosFiltDef r = Defaults();
        r.qualityType = c.type;
        EXPECT_EQ(sPosFiltDef::HasQuality(&r), c.has) << c.type;
        EXPECT_EQ(sPosFiltDef::QualityLevelAtLeast1(&r), c.atLeast1) << c.type;
        EXPECT_EQ(sPosFiltDef::QualityLevelAtLeast2(&r), c.atLeast2) << c.type;
        EXPECT_EQ(sPosFiltDef::QualityLevelIs1(&r), c.is1) << c.type;
    }
    // Two types: HasSecond, Level3OrSecond, EitherAtLeast1.
    struct Pair {
        // The second type counts towards level3OrSecond and either from level 1 on. With 0 and 1
        // there is a second quality, but its level is 0 and both stay false; with 1 and 2 both
        // become true. With 13 and 0 the first type alone is enough, at level 3, while 12 at level
        // 2 is not.
        std::int32_t first, second;
        bool hasSecond, level3OrSecond, either;
    } pairs[] = {
        {0, 0, false, false, false}, {13, 0, false, true, true}, {12, 0, false, false, true},
        {0, 1, true, false, false},  {1, 2, true, true, true},   {0, 15, true, true, true},
        {1, 1, true, false, false},  {0, 16, false, false, false},
    };
    for (const Pair& p : pairs) {
        sPosFiltDef r = Defaults();
        r.qualityType = p.first;
        r.secondQualityType = p.second;
        EXPECT_EQ(sPosFiltDef::HasSecondQuality(&r), p.hasSecond) << p.first << "/" << p.second;
        EXPECT_EQ(sPosFiltDef::QualityLevel3OrSecondQuality(&r), p.level3OrSecond) << p.first << "/" << p.second;
        EXPECT_EQ(sPosFiltDef::EitherQualityLevelAtLeast1(&r), p.either) << p.first << "/" << p.second;
    }
    // A null record counts as having no quality, so callers may pass the result of a failed
    // look-up.
    EXPECT_FALSE(sPosFiltDef::HasQuality(nullptr));
    EXPECT_FALSE(sPosFiltDef::EitherQualityLevelAtLeast1(nullptr));

    struct Range {
        std::int32_t type;
        // Both ends belong to the range: type 2, at level 1, lies in 1..1. Types 0 and 16 fail
        // even 0..3, because having no level is not the same as level 0, which type 1 has.
        std::uint32_t low, high;
        bool expected;
    } ranges[] = {
        {1, 0, 0, true}, {1, 1, 3, false}, {12, 1, 2, true}, {13, 1, 2, false},
        {0, 0, 3, false}, {2, 1, 1, true}, {2, 2, 3, false}, {16, 0, 3, false},
    };
    for (const Range& r : ranges)
        EXPECT_EQ(QualityLevelInRange(r.type, r.low, r.high), r.expected) << r.type << " in " << r.low << ".." << r.high;

    // The string id is 20000 plus the type up to type 14. Type 15 breaks the run with 20016, so
    // the id cannot be computed by adding alone. Types outside 0 to 15 give empty text.
    EXPECT_EQ(PositionQualityName(0), KRES_GetString(20000));
    EXPECT_EQ(PositionQualityName(14), KRES_GetString(20014));
    EXPECT_EQ(PositionQualityName(15), KRES_GetString(20016));
    EXPECT_EQ(PositionQualityName(16), "");
    EXPECT_EQ(PositionQualityName(-1), "");
}

// The coarse boundaries lie halfway between neighbouring class values: (0.025 + 0.075) / 2 = 0.05,
// then 0.1375, 0.35 and 1.0. The fine ones follow the same pattern, with (0.005 + 0.02) / 2 =
// 0.0125 and (0.02 + 0.1) / 2 = 0.06. A length on a boundary belongs to the lower class. Zero and
// negative lengths give class 2 on both scales.
TEST_F(FiltDefTest, PrecisionClassesAreDecidedInMetres) {
    struct Case {
        double metres;
        int coarse, fine;
    } cases[] = {
        {0.05, 0, 1},  {0.06, 1, 1},  {0.0125, 0, 0}, {0.1375, 1, 2}, {0.35, 2, 3},
        {1.0, 3, 3},   {1.01, 4, 3},  {1.6, 4, 4},    {0.0, 2, 2},    {-1.0, 2, 2},
    };
    for (const bool feet : {false, true}) {
        Units::ResetUnitLibrary();
        if (feet) Units::SetUnit(Units::kFoot);
        for (const Case& c : cases) {
            // A hair inside the boundary so that the foot conversion cannot cross it.
            const double length = Units::MetersToUnits(c.metres) * (1.0 - 1e-12);
            EXPECT_EQ(PrecisionClassOf(length), c.coarse) << c.metres << (feet ? " ft" : " m");
            EXPECT_EQ(FinePrecisionClassOf(length), c.fine) << c.metres << (feet ? " ft" : " m");
        }
        // One value for each class 0 to 4, in metres; the functions return it in the project unit.
        const double coarse[] = {0.025, 0.075, 0.2, 0.5, 1.5};
        const double fine[] = {0.005, 0.02, 0.1, 0.5, 2.5};
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(PrecisionClassValue(k), Units::MetersToUnits(coarse[k]), 1e-12) << k;
            EXPECT_NEAR(FinePrecisionClassValue(k), Units::MetersToUnits(fine[k]), 1e-12) << k;
        }
        // Only 0 to 4 are classes. An index on either side gives 0.0 instead of reading past the
        // table.
        EXPECT_EQ(PrecisionClassValue(5), 0.0);
        EXPECT_EQ(FinePrecisionClassValue(-1), 0.0);
    }
    // The loop ends in feet. Back in metres no conversion is involved, so 0.05 can be tested on
    // the boundary itself without the small reduction used above.
    Units::ResetUnitLibrary();
    EXPECT_EQ(PrecisionClassOf(0.05), 0) << "exactly 0.05 m";
    // The string ids fall as the class rises: class 0 is 20066, class 2 is 20063 and class 4 is
    // 20060.
    EXPECT_EQ(PrecisionClassName(0.05), KRES_GetString(20066));
    EXPECT_EQ(PrecisionClassName(2.0), KRES_GetString(20060));
    EXPECT_EQ(PrecisionClassName(0.0), KRES_GetString(20063));
    // The length 0.2 is class 2, so the second part is the same string that a length of 0 gives.
    EXPECT_EQ(QualityAndClassText(3, 0.2), KRES_GetString(20003) + " - " + KRES_GetString(20063));
    // 0.06 m in feet is 0.197: class 1, not the class 2 of 0.197 m.
    Units::SetUnit(Units::kFoot);
    EXPECT_EQ(PrecisionClassOf(Units::MetersToUnits(0.06)), 1);
}

// ---- old formats ----

// Format 0 (136 bytes): two records, one with the groups on and one off.
// Offsets and values as the old layout maps them.
Bytes Format0Record(bool groupsOn) {
    Bytes b(CFiltDefList::kFormat0Size, 0x5A);  // unused bytes hold junk
    PutLE<std::int32_t>(b, 0, groupsOn ? 101 : 111);   // filterKey
    PutLE<std::int32_t>(b, 4, 102);                    // objectId
    PutLE<std::int32_t>(b, 8, groupsOn ? 13 : 1);      // qualityType
    PutLE<double>(b, 16, 0.31);                        // limit0
    PutLE<std::int32_t>(b, 24, 1);                     // bit 0
    // With 0 here the reference ids are ignored and stay at -2, even though positive numbers such
    // as 17 and 18 are stored.
    PutLE<std::int32_t>(b, 40, groupsOn ? 1 : 0);      // bits 1-3, reference ids through
    PutLE<double>(b, 48, 0.061);                       // limit3 and limit4
    // One stored number fills two fields of the current record, as the word at 48 does for limit3
    // and limit4.
    PutLE<double>(b, 64, 0.62);                        // limit1 and limit2
    PutLE<std::int32_t>(b, 72, groupsOn ? 7 : 17);     // refIdA / linkIdA
    // This word decides whether the id before it also becomes a link, independently of the word at
    // 40. The stored 7 with a 1 gives refIdA 7 and linkIdA 7, while the 8 with a 0 gives refIdB 8
    // and linkIdB 0. With the groups off, 18 with a 1 gives linkIdB 18 and refIdB -2.
    PutLE<std::int32_t>(b, 76, groupsOn ? 1 : 0);
    PutLE<std::int32_t>(b, 80, groupsOn ? 8 : 18);     // refIdB / linkIdB
    PutLE<std::int32_t>(b, 84, groupsOn ? 0 : 1);
    PutLE<double>(b, 88, 0.071);                       // limit7
    // Odd counts show that the halving drops the remainder: 41 gives 20 and 7 gives 3.
    PutLE<std::int32_t>(b, 96, groupsOn ? 41 : 7);     // sampleCount, minimumSamples = / 2
    PutLE<double>(b, 104, 6.0);                        // spanMin
    PutLE<double>(b, 112, 40.0);                       // spanMax
    PutLE<double>(b, 120, 1.5);                        // limit9
    // Here the sign decides: 9 becomes both refIdC and linkIdC, while -5 leaves them at -2 and 0.
    PutLE<std::int32_t>(b, 132, groupsOn ? 9 : -5);    // refIdC / linkIdC
    return b;
}

TEST_F(FiltDefTest, Format0IsConvertedFieldByField) {
    Bytes payload = Format0Record(true);
    const Bytes off = Format0Record(false);
    payload.insert(payload.end(), off.begin(), off.end());
    CFiltDefList list;
    // Format 0 carries no version bytes, so the caller has to say so with false; the reader then
    // steps through the block in records of 136 bytes.
    ASSERT_TRUE(ReadPayload(list, payload, false));
    ASSERT_EQ(list.GetCount(), 2u);
    // These fields do not depend on the groups. limit5, distanceA, option and presetValue have no
    // place in the old layout as built here and must come out as the defaults.
    const std::vector<std::pair<Field, double>> common = {
        {FIELD(objectId), 102}, {FIELD(limit0), 0.31},   {FIELD(limit3), 0.061}, {FIELD(limit4), 0.061},
        {FIELD(limit1), 0.62},  {FIELD(limit2), 0.62},   {FIELD(limit7), 0.071}, {FIELD(spanMin), 6.0},
        {FIELD(spanMax), 40.0}, {FIELD(limit9), 1.5},    {FIELD(recordSize), 264}, {FIELD(formatMinor), 1},
        {FIELD(limit5), 0.5},   {FIELD(distanceA), 5.0}, {FIELD(option), 0},     {FIELD(presetValue), -1.0},
    };
    ExpectFields(*list.GetAt(0), common, "groups on");
    ExpectFields(*list.GetAt(1), common, "groups off");
    // The expected 0x110E is the default 0x1100 plus bits 1, 2 and 3. Type 13 is level 3, which is
    // why modeFlags has the nibbles 0x11, whereas type 1 in the second record gives 0x22.
    ExpectFields(*list.GetAt(0),
                 {{FIELD(filterKey), 101}, {FIELD(qualityType), 13},
                  // bit 0 read, then cleared by Normalise (bit 1 with quality 2 or more)
                  {FIELD(testFlags), 0x110E}, {FIELD(refIdA), 7}, {FIELD(linkIdA), 7}, {FIELD(refIdB), 8},
                  {FIELD(linkIdB), 0}, {FIELD(refIdC), 9}, {FIELD(linkIdC), 9}, {FIELD(sampleCount), 41},
                  {FIELD(minimumSamples), 20}, {FIELD(modeFlags), 0x1101}},
                 "groups on");
    ExpectFields(*list.GetAt(1),
                 {{FIELD(filterKey), 111}, {FIELD(qualityType), 1}, {FIELD(testFlags), 0x1101}, {FIELD(refIdA), -2},
                  {FIELD(linkIdA), 0}, {FIELD(refIdB), -2}, {FIELD(linkIdB), 18}, {FIELD(refIdC), -2},
                  {FIELD(linkIdC), 0}, {FIELD(sampleCount), 7}, {FIELD(minimumSamples), 3},
                  {FIELD(modeFlags), 0x2201}},
                 "groups off");

    // An id that is neither positive nor -2 does not pass even with the groups on.
    Bytes odd = Format0Record(true);
    // The words at 40 and at 84 stay as they were, so the -1 alone is what keeps refIdA from being
    // taken over.
    PutLE<std::int32_t>(odd, 72, -1);
    PutLE<std::int32_t>(odd, 76, 0);
    CFiltDefList oddList;
    ASSERT_TRUE(ReadPayload(oddList, odd, false));
    EXPECT_EQ(oddList.GetAt(0)->refIdA, -2);
    EXPECT_EQ(oddList.GetAt(0)->linkIdA, 0);
}

// Formats 1.0 and 2.0 (152 bytes), the same bytes with either version.
Bytes Format1Record(std::uint8_t major) {
    Bytes b(CFiltDefList::kFormat1Size, 0);
    PutLE<std::int32_t>(b, 0, 152);
    // The version sits in bytes 4 and 5 of every record, not in the block header, so records of
    // different versions can share a block.
    b[4] = major;
    b[5] = 0;
    PutLE<std::int32_t>(b, 8, 201);     // filterKey
    PutLE<std::int32_t>(b, 12, 202);    // objectId
    PutLE<std::int32_t>(b, 16, 2);      // qualityType (1.0: 2 becomes 4)
    PutLE<double>(b, 24, 0.32);         // limit0
    PutLE<std::int32_t>(b, 32, 1);      // bit 0
    PutLE<double>(b, 40, 0.9);          // limit1 (2.0)
    PutLE<std::int32_t>(b, 48, 1);      // bit 2; 1.0 also bit 1
    PutLE<double>(b, 56, 0.063);        // limit3
    PutLE<std::int32_t>(b, 64, 0);      // bit 1 (2.0)
    PutLE<double>(b, 72, 0.64);         // limit2; 1.0 also limit1
    PutLE<std::int32_t>(b, 80, 21);     // refIdA
    PutLE<std::int32_t>(b, 84, 22);     // refIdB
    PutLE<double>(b, 88, 6.5);          // distanceA and distanceB
    PutLE<std::int32_t>(b, 96, 23);     // linkIdA
    PutLE<std::int32_t>(b, 100, 24);    // linkIdB
    PutLE<double>(b, 104, 0.073);       // limit7
    PutLE<std::int32_t>(b, 112, 51);    // sampleCount
    PutLE<std::int32_t>(b, 116, 1);     // modeFlags 1
    PutLE<double>(b, 120, 7.0);         // spanMin
    PutLE<double>(b, 128, 45.0);        // spanMax
    PutLE<double>(b, 136, 1.7);         // limit9
    // A conspicuous number in the unused place would show up in a field if the reader took a wrong
    // offset.
    PutLE<double>(b, 144, 99.0);        // not used
    return b;
}

TEST_F(FiltDefTest, Formats1And2AreConvertedFieldByField) {
    const std::vector<std::pair<Field, double>> common = {
        {FIELD(filterKey), 201}, {FIELD(objectId), 202},   {FIELD(limit0), 0.32},     {FIELD(limit3), 0.063},
        {FIELD(limit2), 0.64},   {FIELD(refIdA), 21},      {FIELD(refIdB), 22},       {FIELD(distanceA), 6.5},
        {FIELD(distanceB), 6.5}, {FIELD(linkIdA), 23},     {FIELD(linkIdB), 24},      {FIELD(limit7), 0.073},
        {FIELD(sampleCount), 51}, {FIELD(minimumSamples), 25}, {FIELD(spanMin), 7.0}, {FIELD(spanMax), 45.0},
        {FIELD(limit9), 1.7},    {FIELD(limit4), 0.05},    {FIELD(refIdC), -2},       {FIELD(formatMajor), 3},
    };
    // Two records that differ only in the version byte are read from one block, so a difference in
    // the results comes from the version rules alone.
    Bytes payload = Format1Record(1);
    const Bytes two = Format1Record(2);
    payload.insert(payload.end(), two.begin(), two.end());
    CFiltDefList list;
    ASSERT_TRUE(ReadPayload(list, payload, true));
    ASSERT_EQ(list.GetCount(), 2u);
    ExpectFields(*list.GetAt(0), common, "1.0");
    ExpectFields(*list.GetAt(1), common, "2.0");
    // 1.0: +48 also sets bit 1 (which clears bit 0), +72 is also limit1; type 2 is read as 4.
    ExpectFields(*list.GetAt(0),
                 {{FIELD(qualityType), 4}, {FIELD(testFlags), 0x1106}, {FIELD(limit1), 0.64}, {FIELD(modeFlags), 0x2101}},
                 "1.0");
    // The word at 64 is 0, so bit 1 stays clear and bit 0 survives: 0x1100 plus bits 0 and 2 is
    // 0x1105. The 1.0 record sets bit 1 and loses bit 0, giving 0x1106.
    ExpectFields(*list.GetAt(1),
                 {{FIELD(qualityType), 2}, {FIELD(testFlags), 0x1105}, {FIELD(limit1), 0.9}, {FIELD(modeFlags), 0x2101}},
                 "2.0");

    // 2.0: bit 1 comes from +64; a word at +116 other than 1 makes modeFlags 0.
    Bytes variant = Format1Record(2);
    PutLE<std::int32_t>(variant, 64, 1);
    PutLE<std::int32_t>(variant, 116, 2);
    CFiltDefList other;
    ASSERT_TRUE(ReadPayload(other, variant, true));
    // Bit 1 now comes from 64 and bit 2 from 48. Type 2 together with bit 1 clears bit 0, so the
    // result equals that of the 1.0 record.
    EXPECT_EQ(other.GetAt(0)->testFlags, 0x1106u);
    // The low part is 0, but Normalise still fills in the two nibbles for type 2, hence 0x2100 and
    // not 0.
    EXPECT_EQ(other.GetAt(0)->modeFlags, 0x2100u);
}

// Format 3.0: a 264-byte record whose bytes 44..119 hold enable words
// beside their limits.
Bytes Format30Record(std::uint8_t minor) {
    // Starts from a current record, because 3.0 has the same size and agrees with it in the fields
    // checked outside bytes 44 to 119; that range is then overwritten with the older arrangement.
    sPosFiltDef stored = Filter(301, 302);
    stored.qualityType = 3;
    stored.limit0 = 0.33;
    stored.option = 77;
    // The upper half must not survive. The reader builds the flags anew from the enable words:
    // bits 0, 2, 3 and 4 are on and bit 1 is off, so the result is 0x1100 + 0x1D = 0x111D.
    stored.testFlags = 0xABCD001F;  // replaced
    stored.distanceA = 8.5;
    stored.linkIdC = 31;
    Bytes b = Image(stored);
    b[4] = 3;
    b[5] = minor;
    PutLE<std::int32_t>(b, 44, 1);     // bit 0
    PutLE<double>(b, 48, 0.66);        // limit1
    // The enable words do not follow the bit order: bit 2 with limit3 comes before bit 1 with
    // limit2. Reading them in numerical order would swap the two limits.
    PutLE<std::int32_t>(b, 56, 1);     // bit 2
    PutLE<double>(b, 64, 0.067);       // limit3
    PutLE<std::int32_t>(b, 72, 0);     // bit 1
    PutLE<double>(b, 80, 0.68);        // limit2
    PutLE<std::int32_t>(b, 88, 1);     // bit 3
    PutLE<double>(b, 96, 0.069);       // limit4
    PutLE<std::int32_t>(b, 104, 1);    // bit 4
    PutLE<double>(b, 112, 0.7);        // limit5
    return b;
}

TEST_F(FiltDefTest, Format30IsRebuiltFromItsEnableWords) {
    const std::vector<std::pair<Field, double>> expected = {
        {FIELD(filterKey), 301}, {FIELD(objectId), 302}, {FIELD(qualityType), 3}, {FIELD(limit0), 0.33},
        {FIELD(option), 77},     {FIELD(testFlags), 0x111D}, {FIELD(limit1), 0.66}, {FIELD(limit2), 0.68},
        {FIELD(limit3), 0.067},  {FIELD(limit4), 0.069}, {FIELD(limit5), 0.7},    {FIELD(factorA), 1.0},
        {FIELD(factorB), 1.0},   {FIELD(minimumA), 1.0}, {FIELD(minimumB), 1.0},  {FIELD(distanceA), 8.5},
        {FIELD(linkIdC), 31},    {FIELD(formatMinor), 1},
        {FIELD(count), 1},  // the enable word at 44 is also the stored count
    };
    // Minor 2 and above are read as 3.0.
    for (const std::uint8_t minor : {0, 2, 9}) {
        CFiltDefList list;
        ASSERT_TRUE(ReadPayload(list, Format30Record(minor), true));
        ASSERT_EQ(list.GetCount(), 1u);
        ExpectFields(*list.GetAt(0), expected, minor == 0 ? "3.0" : "3.2+");
    }
}

// The complete record has to come back byte for byte, including reserved bytes and the upper half
// of testFlags, so images are compared and not a list of fields. Type 14 matters for the choice of
// values: it allows link -1 and the nibbles 0x11 in modeFlags, which lower types would have
// changed.
TEST_F(FiltDefTest, Format31IsTakenAsStored) {
    sPosFiltDef stored = Filter(401, 402);
    stored.qualityType = 14;
    stored.testFlags = 0x7711121A;
    stored.limit5 = 0.9;
    stored.linkIdC = -1;  // kept: quality 14
    stored.refValueA = 123.0;
    stored.extra0 = 55;
    stored.reserved6[0] = 0xEE;
    stored.modeFlags = 0x1105;
    CFiltDefList list;
    ASSERT_TRUE(ReadPayload(list, Image(stored), true));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(Image(*list.GetAt(0)), Image(stored));
}

TEST_F(FiltDefTest, UnknownFormatsAndCutRecordsKeepTheRecordsBefore) {
    const Bytes good = Image(Filter(1, 1));
    {
        // Version bytes 4 and 0 stop the read.
        Bytes payload = good;
        Bytes bad = Image(Filter(2, 2));
        // Major version 4 is unknown, so the reader cannot tell how long the record is and must
        // not step over it; the good record behind it is not picked up.
        bad[4] = 4;
        bad[5] = 0;
        payload.insert(payload.end(), bad.begin(), bad.end());
        payload.insert(payload.end(), good.begin(), good.end());
        CFiltDefList list;
        // A false result does not mean an empty list: the records read before the stop remain,
        // here one.
        EXPECT_FALSE(ReadPayload(list, payload, true));
        EXPECT_EQ(list.GetCount(), 1u);
    }
    struct Cut {
        const char* what;
        bool hasVersion;
        std::size_t recordSize;
        // The small cuts aim at the version check. With 8 bytes the version can be read but the
        // rest of the record is absent; with 5 bytes even the minor version at offset 5 is cut
        // off.
        std::size_t cut;  // bytes of the third record present
        // Chooses who is short. False makes the declared block size end inside the third record;
        // true declares three whole records but ends the file early.
        bool truncateFile;
    } cuts[] = {
        {"3.1, block size inside a record", true, 264, 100, false},
        {"3.1, file ends inside a record", true, 264, 100, true},
        {"3.1, only the version fields", true, 264, 8, false},
        {"3.1, less than the version fields", true, 264, 5, false},
        {"format 0, block size inside a record", false, 136, 40, false},
        {"format 0, file ends inside a record", false, 136, 40, true},
    };
    for (const Cut& c : cuts) {
        Bytes record = c.recordSize == 264 ? good : Format0Record(true);
        Bytes payload;
        for (int k = 0; k < 3; ++k) payload.insert(payload.end(), record.begin(), record.end());
        CFiltDefList list;
        BlockFileBuilder b;
        // Two whole records and the part of the third, for example 2 * 264 + 100 = 628 bytes.
        const auto declared = static_cast<std::int32_t>(2 * c.recordSize + c.cut);
        if (c.truncateFile) {
            // Takes recordSize - cut bytes off the end, 164 for a cut of 100, so the header
            // promises more than the file holds.
            b.BlockWithSize(32, static_cast<std::int32_t>(payload.size()), payload).Truncate(c.recordSize - c.cut);
        } else {
            b.BlockWithSize(32, declared, Bytes(payload.begin(), payload.begin() + declared));
            b.Block(33, Bytes(16, 0x77));  // what follows must not be read as a record
        }
        MemoryFile file(b.Bytes());
        ASSERT_TRUE(BlockFile::FindBlock(file, 32));
        EXPECT_FALSE(list.ReadFromFile(file, c.hasVersion)) << c.what;
        EXPECT_EQ(list.GetCount(), 2u) << c.what;
    }
    {
        CFiltDefList list;
        // A block without records is a valid, empty list and has to be told apart from a failed
        // read.
        EXPECT_TRUE(ReadPayload(list, {}, true)) << "an empty block";
        EXPECT_EQ(list.GetCount(), 0u);
        // Three bytes are too few for a block header, so the read fails before it reaches a
        // record.
        MemoryFile empty(Bytes{1, 2, 3});
        EXPECT_FALSE(list.ReadFromFile(empty, true)) << "no whole header";
    }
}

TEST_F(FiltDefTest, WrittenBlockReadsBackStampedAndNormalised) {
    CFiltDefList list;
    sPosFiltDef a = Filter(1, 10);
    a.recordSize = 0;  // stamped by the writer
    a.formatMinor = 0;
    list.AddTail(a);
    list.AddTail(Filter(2, 20));
    MemoryFile file;
    // FindBlock expects the number of blocks in the first four bytes. WriteToFile adds just its
    // own block, so the count has to be written beforehand.
    const std::int32_t count = 1;
    file.Write(&count, 4);
    EXPECT_TRUE(list.WriteToFile(file));
    // The writer stamps the records of the list itself as well as the bytes in the file. Without
    // that, the byte-wise Compare below would find a difference in recordSize.
    EXPECT_EQ(list.GetAt(0)->recordSize, 264);
    EXPECT_EQ(list.GetAt(0)->formatMinor, 1);
    ASSERT_TRUE(BlockFile::FindBlock(file, 32));
    CFiltDefList back;
    EXPECT_TRUE(back.ReadFromFile(file, true));
    EXPECT_EQ(back.Compare(list), 0);
    // The reader has to stop exactly at the end of its block, which is the end of the file here.
    EXPECT_EQ(file.GetPosition(), file.GetLength());

    CObsFiltDefList observations;
    sObsFiltDef o{};
    o.firstKey = 3;
    o.secondKey = 4;
    // Fills the carried bytes with a pattern other than zero, so that losing them on the way would
    // show in Compare.
    std::memset(o.carried, 0x42, sizeof o.carried);
    observations.AddTail(o);
    MemoryFile obsFile;
    obsFile.Write(&count, 4);
    observations.WriteToFile(obsFile);
    ASSERT_TRUE(BlockFile::FindBlock(obsFile, 19));
    CObsFiltDefList obsBack;
    EXPECT_TRUE(obsBack.ReadFromFile(obsFile));
    EXPECT_EQ(obsBack.Compare(observations), 0);

    // A block cut inside the second observation filter keeps the first.
    observations.AddTail(o)->secondKey = 5;
    MemoryFile cutFile;
    cutFile.Write(&count, 4);
    observations.WriteToFile(cutFile);
    std::vector<std::uint8_t> bytes = cutFile.Bytes();
    // Ten bytes are less than one observation record, so the cut falls inside the second one and
    // the first stays whole.
    bytes.resize(bytes.size() - 10);
    MemoryFile truncated(bytes);
    ASSERT_TRUE(BlockFile::FindBlock(truncated, 19));
    CObsFiltDefList partial;
    EXPECT_FALSE(partial.ReadFromFile(truncated));
    EXPECT_EQ(partial.GetCount(), 1u);
}

TEST_F(FiltDefTest, LookUpsAndRemove) {
    CFiltDefList list;
    // The pointer from AddTail stays good while more records are added, as the comparison with
    // Find below relies on it.
    const sPosFiltDef* first = list.AddTail(Filter(1, 10));
    // Equal keys may occur twice. Find returns the earlier record, and the later one becomes
    // visible once the first has been removed.
    list.AddTail(Filter(1, 10));
    const sPosFiltDef* other = list.AddTail(Filter(2, 20));
    EXPECT_EQ(list.Find(1, 10), first);
    EXPECT_EQ(list.Find(0, 10), nullptr);
    EXPECT_EQ(list.Find(1, -1), nullptr);
    CNodeDefList nodes;
    sNodeDef node{};
    node.id = 5;
    node.objectId = 20;
    nodes.AddTail(node);
    // The look-up goes through the node: id 5 leads to object 20, and the filter is then sought
    // with the keys 2 and 20. An unknown node or a filter key of 0 gives null.
    EXPECT_EQ(list.FindForNode(2, 5, nodes), other);
    EXPECT_EQ(list.FindForNode(2, 6, nodes), nullptr);
    EXPECT_EQ(list.FindForNode(0, 5, nodes), nullptr);

    // Has the same content as a stored record but is not in the list. Remove goes by address, so
    // nothing may be removed here; matching by content would take out the first record.
    const sPosFiltDef outsider = Filter(1, 10);
    list.Remove(&outsider);
    list.Remove(nullptr);
    EXPECT_EQ(list.GetCount(), 3u);
    // The pointer must not be followed after this call, since its record is gone from the list.
    list.Remove(first);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_NE(list.Find(1, 10), nullptr) << "the second record of the keys stays";

    CFiltDefList copy(list);
    // The copy owns records of its own: the addresses differ while the contents compare equal.
    EXPECT_NE(copy.GetAt(0), list.GetAt(0));
    EXPECT_EQ(copy.Compare(list), 0);
}

// Compare first returns the difference of the counts, then seeks a partner by keys for each record
// and returns 999 if there is none. Partners are compared byte by byte, and the first difference
// gives -1 or 1. The order within the lists does not matter.
TEST_F(FiltDefTest, CompareCountsPartnersAndTheFirstDifferingByte) {
    const auto list = [](std::initializer_list<sPosFiltDef> records) {
        CFiltDefList l;
        for (const auto& r : records) l.AddTail(r);
        return l;
    };
    sPosFiltDef a = Filter(1, 10);
    sPosFiltDef b = Filter(2, 20);
    sPosFiltDef smallFirstByte = a;
    // In little-endian order 0x0100 is stored as 00 01 and 0x00FF as FF 00. The first differing
    // byte is 00 against FF, so the result is -1 although 256 is greater than 255.
    smallFirstByte.option = 0x0100;  // larger value, smaller first byte
    sPosFiltDef largeFirstByte = a;
    largeFirstByte.option = 0x00FF;
    sPosFiltDef high = a;
    high.option = 0x80;  // an unsigned byte: 0x80 is above 0x7F
    sPosFiltDef low = a;
    low.option = 0x7F;
    sPosFiltDef noKey = a;
    // A record with filter key 0 cannot be found, so a list holding one gives 999 even against an
    // identical list.
    noKey.filterKey = 0;
    struct Case {
        const char* what;
        CFiltDefList left, right;
        int expected;
    } cases[] = {
        {"equal, other order", list({a, b}), list({b, a}), 0},
        {"more records", list({a, b}), list({a}), 1},
        {"fewer records", list({a}), list({a, b}), -1},
        {"no partner", list({a}), list({b}), 999},
        {"no key", list({noKey}), list({noKey}), 999},
        {"first differing byte smaller", list({smallFirstByte}), list({largeFirstByte}), -1},
        {"first differing byte larger", list({largeFirstByte}), list({smallFirstByte}), 1},
        {"unsigned bytes", list({high}), list({low}), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.left.Compare(c.right), c.expected) << c.what;

    const auto obs = [](std::int32_t first, std::int32_t second, std::uint8_t tail) {
        sObsFiltDef o{};
        o.firstKey = first;
        o.secondKey = second;
        // Puts the difference near the end of the record, so a comparison that stops too early
        // would report equality.
        o.carried[55] = tail;
        return o;
    };
    const auto obsList = [](std::initializer_list<sObsFiltDef> records) {
        CObsFiltDefList l;
        for (const auto& r : records) l.AddTail(r);
        return l;
    };
    // The count case expects 1 - 3 = -2, so the result is the difference itself and not just its
    // sign. Callers should test against 0, not against -1 and 1.
    struct ObsCase {
        const char* what;
        CObsFiltDefList left, right;
        int expected;
    } obsCases[] = {
        {"equal", obsList({obs(1, 2, 0), obs(3, 4, 0)}), obsList({obs(3, 4, 0), obs(1, 2, 0)}), 0},
        {"count", obsList({obs(1, 2, 0)}), obsList({obs(1, 2, 0), obs(3, 4, 0), obs(5, 6, 0)}), -2},
        {"second key 0", obsList({obs(1, 0, 0)}), obsList({obs(1, 0, 0)}), 999},
        {"no partner", obsList({obs(1, 2, 0)}), obsList({obs(1, 3, 0)}), 999},
        {"last byte", obsList({obs(1, 2, 0xF0)}), obsList({obs(1, 2, 0x0F)}), 1},
    };
    for (const ObsCase& c : obsCases) EXPECT_EQ(c.left.Compare(c.right), c.expected) << c.what;
}

TEST_F(FiltDefTest, ObservationFiltersFindAndEnable) {
    CObsFiltDefList list;
    for (const auto& [first, second, flags] : {std::tuple{1, 7, 0x10u}, std::tuple{2, 7, 0x01u}, std::tuple{3, 8, 0x10u}}) {
        sObsFiltDef o{};
        o.firstKey = first;
        o.secondKey = second;
        o.obsFlags = flags;
        list.AddTail(o);
    }
    // Sets bit 0 in each record with second key 7 and leaves other bits alone: 0x10 becomes 0x11,
    // 0x01 is on already, and the record with key 8 is not touched.
    list.SetEnabled(7, true);
    EXPECT_EQ(list.GetAt(0)->obsFlags, 0x11u);
    EXPECT_EQ(list.GetAt(1)->obsFlags, 0x01u);
    EXPECT_EQ(list.GetAt(2)->obsFlags, 0x10u);
    // Switching off clears bit 0 whatever it was before, so the second record ends at 0 and not at
    // its starting value.
    list.SetEnabled(7, false);
    EXPECT_EQ(list.GetAt(0)->obsFlags, 0x10u);
    EXPECT_EQ(list.GetAt(1)->obsFlags, 0x00u);
    EXPECT_EQ(list.GetAt(2)->obsFlags, 0x10u);

    EXPECT_EQ(list.Find(2, 7), list.GetAt(1));
    EXPECT_EQ(list.Find(2, 8), nullptr);
    EXPECT_EQ(list.Find(0, 7), nullptr);
    // Two records have second key 7; the first in list order is returned. A key of 0 finds
    // nothing.
    EXPECT_EQ(list.FindBySecondKey(7), list.GetAt(0));
    EXPECT_EQ(list.FindBySecondKey(0), nullptr);
}

TEST_F(FiltDefTest, CommandBufferTransfer) {
    CFiltDefList list;
    sPosFiltDef raw = Filter(1, 10);
    // Far below the 0.005 m that Normalise would raise it to, so the exact value at the other end
    // shows that the transfer copies records unchanged.
    raw.limit3 = 0.0001;  // not normalised on the way
    list.AddTail(raw);
    list.AddTail(Filter(2, 20));
    MemoryCommandBuffer buffer;
    // Room for three records while two are sent, so the record count has to be taken from the
    // buffer's count and not from the block size.
    buffer.AddBlock(0, 3 * sizeof(sPosFiltDef), sizeof(sPosFiltDef));
    // The transfer calls number blocks from 1, whereas the buffer's own access counts from 0;
    // block 1 here is BlockAt(0).
    EXPECT_TRUE(list.WriteToIpc(buffer, 1));
    EXPECT_EQ(buffer.GetRecordCount(0), 2);
    CFiltDefList back;
    EXPECT_TRUE(back.ReadFromIpc(buffer, 1));
    EXPECT_EQ(back.Compare(list), 0);
    EXPECT_EQ(back.GetAt(0)->limit3, 0.0001);

    // A host's count beyond the block keeps what fits; another record size is refused.
    buffer.SetRecordCount(0, 1000);
    CFiltDefList bounded;
    // The count of 1000 is limited to the three records that fit in the block. The call returns
    // false but keeps those three, including the slot that was not written.
    EXPECT_FALSE(bounded.ReadFromIpc(buffer, 1));
    EXPECT_EQ(bounded.GetCount(), 3u);
    // A record size other than 264 gives no basis for splitting the block, so nothing is read,
    // unlike the case of a count that is too large.
    buffer.BlockAt(0).recordSize = 300;
    CFiltDefList refused;
    EXPECT_FALSE(refused.ReadFromIpc(buffer, 1));
    EXPECT_EQ(refused.GetCount(), 0u);

    CObsFiltDefList observations;
    sObsFiltDef o{};
    o.firstKey = 1;
    o.secondKey = 2;
    observations.AddTail(o);
    // The second block holds exactly one observation record of 72 bytes and is addressed as 2. The
    // altered size and count of the first block must not affect it.
    buffer.AddBlock(0, 72, 72);
    EXPECT_TRUE(observations.WriteToIpc(buffer, 2));
    CObsFiltDefList obsBack;
    EXPECT_TRUE(obsBack.ReadFromIpc(buffer, 2));
    EXPECT_EQ(obsBack.Compare(observations), 0);
}

}  // namespace
