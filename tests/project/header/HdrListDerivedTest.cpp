/*
 * Checks the values that CHdrList works out from its own records: the summary record, the counters
 * of objects and gun arrays, the Corrections links, the object definitions, the line name and the
 * meta data flag. A test fills a list through HdrRecord, calls the method under test and reads
 * payloads back by byte offset with IntOf and Ints. Pointers returned by AddTo are read again
 * after later additions and after the call, so a payload must stay at its address while the list
 * changes. Decoy records, too short or linked elsewhere, show what a method has to pass over.
 */
#include "foundation/records/ObjDef.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "platform/units/UnitLibrary.h"
#include "project/definitions/ObjDefList.h"
#include "project/header/HdrList.h"
#include "tests/project/header/HdrRecordBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Units = Orv::Platform::Units;

// Copies the bytes instead of casting the pointer, because a payload offset need not be aligned
// for an int. Nothing checks the bounds: the payload must reach offset + 4.
std::int32_t IntOf(const std::uint8_t* p, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

// Reads consecutive words: first 44 and count 8 cover the bytes +44 to +75.
std::vector<std::int32_t> Ints(const std::uint8_t* p, std::size_t first, int count) {
    std::vector<std::int32_t> v;
    for (int i = 0; i < count; ++i) v.push_back(IntOf(p, first + 4 * static_cast<std::size_t>(i)));
    return v;
}

// The unit library is shared by the whole process, so it is reset on both sides of a test; a unit
// selected in one test cannot leak into the next.
class HdrDerived : public ::testing::Test {
protected:
    void SetUp() override { Units::ResetUnitLibrary(); }
    void TearDown() override { Units::ResetUnitLibrary(); }
};

}  // namespace

TEST_F(HdrDerived, SummaryRecordIsAddedAndCounted) {
    CHdrList list;
    HdrRecord(166).Int(40, 5).AddTo(list);
    HdrRecord(267).Int(40, 12).AddTo(list);
    HdrRecord(166, 20).AddTo(list);  // too short for its id: not an object
    // The values at +28 lie on both sides of 10 and of 100. No expected word reaches 4, so these
    // four records are not simply counted together.
    HdrRecord(201).Int(28, 10).AddTo(list);
    HdrRecord(201).Int(28, 99).AddTo(list);
    HdrRecord(201).Int(28, 100).AddTo(list);
    HdrRecord(201).Int(28, 9).AddTo(list);
    HdrRecord(204).AddTo(list);
    HdrRecord(13).AddTo(list);
    HdrRecord(13).AddTo(list);
    HdrRecord(13).AddTo(list);
    list.RefreshSummaryRecord();
    ASSERT_EQ(list.CountRecords(24), 1);
    EXPECT_EQ(list.GetAt(list.GetCount() - 1)->type, 24);  // at the end of the list
    // The first word is 1 and not 2 because the short 166 does not count.
    EXPECT_EQ(Ints(list.FindRecord(24, 1), 0, 7), (std::vector<std::int32_t>{1, 1, 3, 3, 1, 0, 0}));

    // An existing record keeps its other words; a second one stays as it was.
    CHdrList kept;
    HdrRecord(24).Int(16, 7).Int(24, 9).EventOffset(40).AddTo(kept);
    const std::uint8_t* second = HdrRecord(24).Int(0, 55).AddTo(kept);
    HdrRecord(166).Int(40, 1).AddTo(kept);
    kept.RefreshSummaryRecord();
    ASSERT_EQ(kept.CountRecords(24), 2);
    EXPECT_EQ(kept.GetAt(0)->eventOffset, 40);
    // Only the first summary record is refreshed. Its counts are rewritten, while the 7 at +16 and
    // the 9 at +24 survive; a newly added record has 1 and 0 there.
    EXPECT_EQ(Ints(kept.FindRecord(24, 1), 0, 7), (std::vector<std::int32_t>{1, 0, 0, 0, 7, 0, 9}));
    EXPECT_EQ(IntOf(second, 0), 55);
}

TEST_F(HdrDerived, SummaryUnitCode) {
    struct Case {
        const char* what;
        bool record;
        double factor;
        std::int32_t code;
    };
    // The code at +20 follows the factor. 1200/3937 is about 0.30480061, less than a millionth
    // away from 0.3048, yet it must give 25 and not 1. A zero factor also gives 25, unlike a
    // missing record, which counts as metre.
    const Case cases[] = {
        {"no Survey Unit record", false, 0.0, 0},
        {"metre", true, 1.0, 0},
        {"foot", true, 0.3048, 1},
        {"US survey foot", true, 1200.0 / 3937.0, 25},
        {"zero factor", true, 0.0, 25},
    };
    for (const Case& c : cases) {
        CHdrList list;
        // The name is the same in each case, so it cannot influence the code.
        if (c.record) HdrRecord(153).FieldText(0, 40, "unit").Double(40, c.factor).AddTo(list);
        list.RefreshSummaryRecord();
        EXPECT_EQ(IntOf(list.FindRecord(24, 1), 20), c.code) << c.what;
    }
}

TEST_F(HdrDerived, ObjectAndGunArrayCounters) {
    constexpr std::int32_t X = 3;  // the object
    constexpr std::int32_t G = 40;  // its gun array
    CHdrList list;
    // The fill covers the eight counters at +44 to +75. One that the recount failed to write would
    // show up as 0x7F7F7F7F, even where zero is expected.
    std::uint8_t* object = HdrRecord(166).Int(40, X).Fill(44, 32, 0x7F).AddTo(list);  // stale counters
    std::uint8_t* objectBase = HdrRecord(267).Int(40, 8).AddTo(list);
    std::uint8_t* gunArray = HdrRecord(168).Int(40, G).Int(44, X).Fill(48, 16, 0x7F).AddTo(list);
    HdrRecord(167).Int(44, X).AddTo(list);
    HdrRecord(167).Int(44, 8).AddTo(list);
    HdrRecord(169).Int(44, X).AddTo(list);
    HdrRecord(169).Int(44, G).AddTo(list);
    HdrRecord(169).Int(44, G).AddTo(list);
    // A 201 record ties the node at +4 to the owner at +28: node 11 to X, 12 to G, 13 to object 8.
    HdrRecord(201).Int(4, 11).Int(28, X).AddTo(list);
    HdrRecord(201).Int(4, 12).Int(28, G).AddTo(list);
    HdrRecord(201).Int(4, 13).Int(28, 8).AddTo(list);
    HdrRecord(201).Int(4, 11).Int(28, 8).AddTo(list);  // a later node 11: the first decides
    HdrRecord(219).Int(4, X).AddTo(list);
    // A 220 names a node, not an object, so its owner is found through the 201 records: 11 leads
    // to X and 13 to object 8. If the later node 11 decided, object 8 would get two sounders
    // instead of one.
    HdrRecord(220).Int(32, 11).AddTo(list);  // node of X
    HdrRecord(220).Int(32, 13).AddTo(list);  // node of another object
    HdrRecord(220).Int(32, 0).AddTo(list);   // no node
    HdrRecord(221).Int(8, X).AddTo(list);
    HdrRecord(226).Int(4, X).AddTo(list);
    HdrRecord(202).Int(0, X).AddTo(list);
    HdrRecord(73).Int(12, X).AddTo(list);
    HdrRecord(205).Int(12, G).AddTo(list);
    HdrRecord(258).Int(20, X).AddTo(list);
    HdrRecord(258).Int(12, X).AddTo(list);  // +12 of a 258 is not its object
    HdrRecord(65).Int(0, 20).Int(28, 11).AddTo(list);
    HdrRecord(65).Int(0, 20).Int(28, 12).AddTo(list);
    HdrRecord(65).Int(0, 21).Int(28, 11).AddTo(list);  // another observation type
    HdrRecord(65).Int(0, 20).Int(28, 0).AddTo(list);
    HdrRecord(57).Int(4, G).AddTo(list);
    HdrRecord(57).Int(4, X).AddTo(list);
    // Eight bytes still hold the object at +4, so only the length check keeps this record out of
    // the counts.
    HdrRecord(219, 8).Int(4, X).AddTo(list);  // too short for its layout

    list.RecountObjectStatistics();
    //                          streamer gun buoy sounders prh usbl gnss nodes
    EXPECT_EQ(Ints(object, 44, 8), (std::vector<std::int32_t>{1, 1, 1, 3, 1, 1, 3, 1}));
    // Both 201 records of object 8 count as nodes, including the repeated node 11; first-match
    // applies only when a node is looked up.
    EXPECT_EQ(Ints(objectBase, 44, 8), (std::vector<std::int32_t>{1, 0, 0, 1, 0, 0, 0, 2}));
    list.RecountGunArrayStatistics();
    //                           buoys gnss nodes depths
    EXPECT_EQ(Ints(gunArray, 48, 4), (std::vector<std::int32_t>{2, 2, 1, 1}));
}

TEST_F(HdrDerived, CorrectionsRecords) {
    auto build = [](CHdrList& list, bool fixedNodes, bool corrections141) {
        // The words at +16, +32 and +36 start at 99, so a zero in the result proves that a missing
        // source clears them.
        HdrRecord(140).Int(0, 5).Int(16, 99).Int(32, 99).Int(36, 99).AddTo(list);
        HdrRecord(140).Int(0, 6).Int(16, 99).AddTo(list);                    // its observation is not of type 1
        HdrRecord(65).Int(0, 2).Int(44, 6).Int(28, 7).Int(32, 3).AddTo(list);
        // The link that gives a result: Corrections +0 = 5 finds this observation by +44, its node
        // 7 leads to the 204 record whose +672 is 222, and its +32 = 3 selects the active 141 with
        // 33 and 44.
        HdrRecord(65).Int(0, 1).Int(44, 5).Int(28, 7).Int(32, 3).AddTo(list);
        if (fixedNodes) {
            // Node 8 comes first in the list, so taking the first 204 without comparing ids would
            // give 111.
            HdrRecord(204).Int(0, 8).Int(672, 111).AddTo(list);
            HdrRecord(204).Int(0, 7).Int(672, 222).AddTo(list);
        }
        if (corrections141) {
            HdrRecord(141).Int(0, 0).Int(4, 3).Int(8, 1).Int(12, 1).AddTo(list);  // not active
            HdrRecord(141).Int(0, 1).Int(4, 3).Int(8, 33).Int(12, 44).AddTo(list);
        }
    };
    struct Case {
        bool fixedNodes, corrections141;
        std::vector<std::int32_t> first;  // +16, +32, +36 of the first Corrections record
    };
    const Case cases[] = {
        {false, false, {0, 0, 0}},
        {true, false, {222, 0, 0}},
        {false, true, {0, 33, 44}},
        {true, true, {222, 33, 44}},
    };
    for (const Case& c : cases) {
        CHdrList list;
        build(list, c.fixedNodes, c.corrections141);
        list.RefreshCorrectionsRecords();
        const std::uint8_t* first = list.FindRecord(140, 1);
        EXPECT_EQ((std::vector<std::int32_t>{IntOf(first, 16), IntOf(first, 32), IntOf(first, 36)}), c.first)
            << c.fixedNodes << c.corrections141;
        EXPECT_EQ(IntOf(first, 0), 5);
        // Observation 6 also points to node 7, but its type is 2, so the result is 0 even where
        // 222 is available.
        EXPECT_EQ(IntOf(list.FindRecord(140, 2), 16), 0);
    }
}

TEST_F(HdrDerived, ObjectDefinitions) {
    CHdrList list;
    HdrRecord(229).Int(0, 21).FieldText(4, 36, "Bundle").Int(40, 99).AddTo(list);
    HdrRecord(167).Int(40, 201).Fill(4, 36, 'S').AddTo(list);  // a name without a NUL
    HdrRecord(197).Int(0, 201).Int(4, 7).Float(12, 2.5f).AddTo(list);

    CObjDefList defs;
    sObjDef stale;
    std::memset(&stale, 0, sizeof stale);
    // This entry must be gone after the build; otherwise the count would be 3.
    defs.AddTail(stale);
    list.BuildObjectDefinitions(defs);
    ASSERT_EQ(defs.GetCount(), 2u);
    // The streamer comes first although the 229 was added before it, so the definitions do not
    // follow list order.
    const sObjDef& streamer = *defs.GetAt(0);
    const sObjDef& bundle = *defs.GetAt(1);
    EXPECT_EQ(streamer.id, 201);
    // The field holds 36 characters, but the definition keeps 35 to leave room for the terminating
    // NUL.
    EXPECT_EQ(std::string(streamer.name), std::string(35, 'S'));
    EXPECT_EQ(streamer.recordSize, sObjDef::kRecordSize);
    EXPECT_EQ(streamer.kind, 7);  // from its Reference Point record
    EXPECT_EQ(streamer.vesselValue, 2.5);
    EXPECT_EQ(streamer.value2, 0.0);
    EXPECT_EQ(streamer.vesselState, 0);
    EXPECT_EQ(bundle.id, 21);
    EXPECT_STREQ(bundle.name, "Bundle");

    // Initialised exactly as sObjDef::Init leaves a definition without these records.
    sObjDef plain;
    std::memset(&plain, 0, sizeof plain);
    plain.id = 21;
    // Six bytes are copied without a NUL; the zeroed structure supplies it.
    std::memcpy(plain.name, "Bundle", 6);
    sObjDef::Init(plain);
    EXPECT_TRUE(sObjDef::Equals(bundle, plain));

    // With a Chart Datum record every definition takes its model code; the
    // list is rebuilt, not appended to.
    HdrRecord(228).Int(600, 5).Int(872, 1001).AddTo(list);
    list.BuildObjectDefinitions(defs);
    ASSERT_EQ(defs.GetCount(), 2u);
    EXPECT_EQ(defs.GetAt(0)->ref4, CombineModelCodes(5, 1001));
    EXPECT_EQ(defs.GetAt(1)->ref4, CombineModelCodes(5, 1001));
    EXPECT_EQ(defs.GetAt(0)->kind, 7);
}

TEST_F(HdrDerived, CompleteObjectDefinition) {
    sObjDef without;
    std::memset(&without, 0, sizeof without);
    without.id = 5;
    sObjDef initialised = without;
    sObjDef::Init(initialised);
    CHdrList empty;
    empty.CompleteObjectDefinition(&without);
    // With no records to draw on, completing a definition amounts to Init. A null pointer is
    // accepted too.
    EXPECT_TRUE(sObjDef::Equals(without, initialised));
    empty.CompleteObjectDefinition(nullptr);

    CHdrList list;
    // Block A at +16 is not read; block B at +592 gives geoid 12 and level 1003.
    HdrRecord(228).Int(16 + 8, 77).Int(600, 12).Int(872, 1003).AddTo(list);
    HdrRecord(197).Int(0, 4).Int(4, 9).Float(12, 1.0f).AddTo(list);  // another object
    HdrRecord(197).Int(0, 5).Int(4, 3).Float(12, -0.75f).AddTo(list);
    HdrRecord(197).Int(0, 5).Int(4, 8).Float(12, 4.0f).AddTo(list);  // the first one decides
    sObjDef d;
    std::memset(&d, 0, sizeof d);
    d.id = 5;
    // Non-zero values that the call has to reset, since no record here supplies them.
    d.vesselState = 4;
    d.value2 = 3.0;
    list.CompleteObjectDefinition(&d);
    EXPECT_EQ(d.ref4, CombineModelCodes(12, 1003));
    EXPECT_EQ(d.kind, 3);
    EXPECT_EQ(d.vesselValue, -0.75);
    EXPECT_EQ(d.value2, 0.0);
    EXPECT_EQ(d.vesselState, 0);
}

TEST_F(HdrDerived, LineNameAndMetaDataFlag) {
    CHdrList list;
    EXPECT_EQ(list.GetLineName(), "");
    EXPECT_EQ(list.GetLineNameWord(), -1);
    EXPECT_EQ(list.IsMetaDataFlagSet(), 0);
    EXPECT_EQ(list.SetMetaDataFlag(), nullptr);

    HdrRecord(176, 50).FieldText(0, 40, "short").AddTo(list);  // too short for its layout
    // The word 17 follows the name directly, without a NUL between them, so a read that ran past
    // the 84 bytes would lengthen the name.
    HdrRecord(176).Fill(0, 84, 'L').Int(84, 17).AddTo(list);     // the name fills its field
    EXPECT_EQ(list.GetLineName(), std::string(84, 'L'));
    EXPECT_EQ(list.GetLineNameWord(), 17);

    const std::uint8_t* meta = HdrRecord(233).AddTo(list);
    EXPECT_EQ(list.IsMetaDataFlagSet(), 0);
    EXPECT_EQ(list.SetMetaDataFlag(), meta);
    // The flag is written into the stored record itself, which is why the earlier pointer sees it.
    EXPECT_EQ(meta[1045], 1);
    EXPECT_EQ(list.IsMetaDataFlagSet(), 1);
}
