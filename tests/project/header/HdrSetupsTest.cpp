/*
 * Checks how a header list finds, reads and updates its set-up records for a given system, object
 * or observation. The tests build records with HdrRecord, add them to a CHdrList and often keep
 * the payload pointer that AddTo returns, so a hit is proved by address and an in-place change can
 * be read back through the same pointer. Outputs are often preset to odd values such as -9, which
 * shows whether a call wrote them. The observation tests go through FindHeaderEntryOfObservation,
 * which also takes the system and node lists of Fixture. The order of adding matters, because some
 * look-ups take the first match and others the last.
 */
#include "project/header/HdrSetups.h"

#include "foundation/records/ObjDef.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/SysDef.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"
#include "tests/project/header/HdrRecordBuilder.h"
#include "tests/project/support/BlockFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Copies with memcpy because a byte pointer into a payload promises no int32 alignment. There is
// no bounds check, so offset + 4 must lie within the payload.
std::int32_t IntOf(const std::uint8_t* p, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

// ---- the system look-ups ----

using Lookup = std::function<std::uint8_t*(CHdrList&, const sSysDef*, std::int32_t*, std::int32_t*)>;

// One look-up and the record it has to find. Records 220, 221 and 173 are matched by the system id
// 5; 202, 195, 226 and 219 by the first two keys, and 258 by all three.
struct LookupRow {
    const char* name;
    // A system type the look-up accepts. The 219 look-up has two rows because it takes both type 1
    // and type 35.
    std::int32_t systemType;
    HdrRecord record;          // matches a system of id 5 with keys 1, 2, 3
    // Depends on the record's content as well as its type: word 0 of a 258 record gives 165 for 0,
    // 259 for 2 and 98 for -1, and word 0 of a 226 record gives 87 for 0 and 227 for 1.
    std::int32_t eventType;
    // Each lambda wraps one member function of the list, so that one loop can drive them all
    // through the same signature.
    Lookup lookup;
};

// Asks each look-up with a matching system, one of another type, a null system and one with a
// foreign id and keys. Only the first may hit.
TEST(SystemSetups, AcceptedTypeOtherTypeAndNoMatch) {
    const LookupRow rows[] = {
        {"gnss 258 v0", 12, HdrRecord(258).Int(0, 0).Int(8, 1).Int(12, 2).Int(16, 3), 165,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindGnssRecord258ForSystem(s, o, t); }},
        {"gnss 258 v2", 12, HdrRecord(258).Int(0, 2).Int(8, 1).Int(12, 2).Int(16, 3), 259,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindGnssRecord258ForSystem(s, o, t); }},
        {"gnss 258 v-1", 12, HdrRecord(258).Int(0, -1).Int(8, 1).Int(12, 2).Int(16, 3), 98,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindGnssRecord258ForSystem(s, o, t); }},
        {"usbl 202", 2, HdrRecord(202).Int(0, 1).Int(4, 2), 86,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindUsblSystemRecord202(s, o, t); }},
        {"usbl 195", 2, HdrRecord(195).Int(0, 1).Int(4, 2), 86,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindUsblSystemRecord195(s, o, t); }},
        {"prh v1", 3, HdrRecord(226).Int(0, 1).Int(4, 1).Int(8, 2), 227,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindPrhRecordForSystem(s, o, t); }},
        {"prh v0", 3, HdrRecord(226).Int(0, 0).Int(4, 1).Int(8, 2), 87,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindPrhRecordForSystem(s, o, t); }},
        {"singlebeam", 1, HdrRecord(219).Int(0, 1).Int(4, 1).Int(8, 2), 222,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindSinglebeamRecordForSystem(s, o, t); }},
        {"magnetometer", 35, HdrRecord(219).Int(0, 0).Int(4, 1).Int(8, 2), 85,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindSinglebeamRecordForSystem(s, o, t); }},
        {"multibeam", 20, HdrRecord(220).Int(0, 1).Int(4, 5), 223,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindMultibeamRecordForSystem(s, o, t); }},
        {"multitransducer", 26, HdrRecord(221).Int(0, 2).Int(4, 5), 275,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindMultitransducerRecordForSystem(s, o, t); }},
        {"side scan", 27, HdrRecord(173).Int(0, 5), 175,
         [](CHdrList& l, const sSysDef* s, std::int32_t* o, std::int32_t* t) { return l.FindSideScanRecordForSystem(s, o, t); }},
    };
    for (const LookupRow& row : rows) {
        SCOPED_TRACE(row.name);
        CHdrList list;
        HdrRecord(65).AddTo(list);   // a record of another type in front
        // The row is const and its record carries no event offset, so a copy receives 480, the
        // value the look-up must hand back.
        std::uint8_t* own = HdrRecord(row.record).EventOffset(480).AddTo(list);

        const sSysDef accepted = SystemDefinition(row.systemType, 5, 1, 2, 3);
        // No row expects -9, so finding it again after a miss means the output was left alone.
        std::int32_t offset = -9, type = -9;
        EXPECT_EQ(row.lookup(list, &accepted, &offset, &type), own);
        EXPECT_EQ(offset, 480);
        EXPECT_EQ(type, row.eventType);
        EXPECT_EQ(row.lookup(list, &accepted, nullptr, nullptr), own);   // outputs are optional

        // Rows of type 12 are asked with 11 and the rest with 12. Id and keys stay the same, so
        // the type alone must cause the miss.
        const sSysDef other = SystemDefinition(row.systemType == 12 ? 11 : 12, 5, 1, 2, 3);
        offset = type = -9;
        EXPECT_EQ(row.lookup(list, &other, &offset, &type), nullptr);
        EXPECT_EQ(offset, -9);
        EXPECT_EQ(type, -9);
        EXPECT_EQ(row.lookup(list, nullptr, &offset, &type), nullptr);

        // Id and keys both change, so this misses for records matched by the id as well as for
        // those matched by the keys.
        const sSysDef stranger = SystemDefinition(row.systemType, 6, 7, 8, 9);
        EXPECT_EQ(row.lookup(list, &stranger, &offset, &type), nullptr);
        EXPECT_EQ(offset, -9);
    }
}

// Follows the word at +4 of the 258 record: it stays 77 while the 205 record answers and becomes
// 5, the system's id, once the 258 record is the answer. The look-up can therefore modify the list
// and is not a plain read.
TEST(SystemSetups, GnssPositionWritesTheSystemIdInto258) {
    CHdrList list;
    std::uint8_t* old = HdrRecord(205).Int(0, 1).Int(4, 2).Int(8, 3).EventOffset(8).AddTo(list);
    // The same keys 1, 2, 3 sit at +8, +12 and +16 here but at +0, +4 and +8 in the 205 record.
    std::uint8_t* current = HdrRecord(258).Int(0, 0).Int(4, 77).Int(8, 1).Int(12, 2).Int(16, 3).EventOffset(16).AddTo(list);
    const sSysDef gnss = SystemDefinition(12, 5, 1, 2, 3);
    std::uint8_t* r258 = nullptr;
    std::uint8_t* r205 = nullptr;
    std::int32_t offset = -9, type = -9;
    // The 205 record comes first.
    EXPECT_EQ(list.FindGnssPositionForSystem(&gnss, &r258, &r205, &offset, &type), 205);
    EXPECT_EQ(r205, old);
    EXPECT_EQ(r258, nullptr);
    EXPECT_EQ(offset, 8);
    EXPECT_EQ(type, 165);
    EXPECT_EQ(IntOf(current, 4), 77);

    // The 258 payload must stay where it is when another record is removed, since the checks below
    // still read it through current.
    list.RemoveRecord(205, 1);
    EXPECT_EQ(list.FindGnssPositionForSystem(&gnss, &r258, &r205, &offset, &type), 258);
    EXPECT_EQ(r258, current);
    EXPECT_EQ(type, 165);
    EXPECT_EQ(IntOf(current, 4), 5);

    // A type-11 system gives 0 and writes nothing.
    std::memcpy(current + 4, "\x4d\0\0\0", 4);
    // The word at +4 is 77 again (0x4d in the lowest byte of a little-endian int32), so a write by
    // the next call would show up as 5.
    const sSysDef satellite = SystemDefinition(11, 5, 1, 2, 3);
    EXPECT_EQ(list.FindGnssPositionForSystem(&satellite, &r258, &r205, &offset, &type), 0);
    EXPECT_EQ(IntOf(current, 4), 77);
    // A 258 record shorter than its size does not take part.
    CHdrList shortList;
    // Twelve bytes hold the key at +8 but end before those at +12 and +16.
    HdrRecord(258, 12).Int(8, 1).AddTo(shortList);
    EXPECT_EQ(shortList.FindGnssRecord258ForSystem(&gnss, &offset, &type), nullptr);
}

// The return value of FindUsblSetupForSystem tells the caller what was found: 0 for nothing, 128
// for a pair of records 202 and 195, delivered in that order, and 260 for a 260 record, which wins
// even over a complete pair.
TEST(SystemSetups, UsblRecordsAndSetup) {
    const sSysDef usbl = SystemDefinition(2, 5, 1, 2);
    CHdrList list;
    std::uint8_t* r195 = HdrRecord(195).Int(0, 1).Int(4, 2).EventOffset(30).AddTo(list);
    std::uint8_t* a = nullptr;
    std::uint8_t* b = nullptr;
    std::int32_t offset = -9, type = -9;
    // A 195 record without a 202 record: no set-up.
    EXPECT_EQ(list.FindUsblSetupForSystem(&usbl, &a, &b, &offset, &type), 0);
    // Half a pair must not leave an event type behind, so the preset is still there.
    EXPECT_EQ(type, -9);

    std::uint8_t* r202 = HdrRecord(202).Int(0, 1).Int(4, 2).EventOffset(60).AddTo(list);
    EXPECT_EQ(list.FindUsblSetupForSystem(&usbl, &a, &b, &offset, &type), 128);
    EXPECT_EQ(a, r202);
    EXPECT_EQ(b, r195);
    EXPECT_EQ(offset, 60);   // the entry that completed the pair
    EXPECT_EQ(type, 86);

    // The 99 at +12 equals nothing in the system definition and the record is still found, because
    // only the words at +4 and +8 are compared for a system.
    HdrRecord(260).Int(0, 1).Int(4, 1).Int(8, 2).Int(12, 99).EventOffset(90).AddTo(list);
    EXPECT_EQ(list.FindUsblSetupForSystem(&usbl, &a, &b, &offset, &type), 260);
    EXPECT_EQ(type, 261);
    // The same look-up reported 86 in the table test. With a 260 record in the list the event type
    // becomes 261, while the offset remains the 195 record's own 30.
    EXPECT_EQ(list.FindUsblSystemRecord195(&usbl, &offset, &type), r195);
    EXPECT_EQ(type, 261);
    EXPECT_EQ(offset, 30);

    std::uint8_t* r260 = nullptr;
    std::uint8_t* r128 = nullptr;
    EXPECT_EQ(list.FindUsblRecordForSystem(&usbl, &r260, &r128, &offset, &type), 260);
    EXPECT_EQ(offset, 90);
    EXPECT_EQ(type, 261);
}

// An update looks for the stored record with the same keys and overwrites its payload in place, so
// the pointers taken from AddTo stay valid and show the new content.
TEST(SystemSetups, UsblUpdates) {
    CHdrList list;
    std::uint8_t* r128 = HdrRecord(128).Int(0, 1).Int(4, 2).Int(8, 3).AddTo(list);
    std::uint8_t* r260 = HdrRecord(260).Int(4, 1).Int(8, 2).Int(12, 3).AddTo(list);
    const auto update128 = HdrRecord(128).Int(0, 1).Int(4, 2).Int(8, 3).Int(32, 44);
    EXPECT_TRUE(list.UpdateUsblRecord128(update128.Bytes().data()));
    EXPECT_EQ(IntOf(r128, 32), 44);
    // The third key is 4 where the stored record has 3, so there is nothing to update and the call
    // returns false.
    const auto miss = HdrRecord(128).Int(0, 1).Int(4, 2).Int(8, 4);
    EXPECT_FALSE(list.UpdateUsblRecord128(miss.Bytes().data()));
    // Word 0 is no key of a 260 record: 7 does not prevent the match and is copied like other
    // data. The word at +68 is the last one of the 72 bytes the dictionary gives this type, so the
    // copy has to reach the end.
    const auto update260 = HdrRecord(260).Int(0, 7).Int(4, 1).Int(8, 2).Int(12, 3).Int(68, 55);
    EXPECT_TRUE(list.UpdateUsblRecord260(update260.Bytes().data()));
    EXPECT_EQ(IntOf(r260, 0), 7);
    EXPECT_EQ(IntOf(r260, 68), 55);
}

// A record's override value counts only while its flag is set; otherwise, and for a system id
// without a record, the caller's default of -1.0 comes back.
TEST(SystemSetups, SonarOverride) {
    struct Row {
        std::int32_t type;
        // Byte offsets within the payload. A 220 record, for example, has its key at +4, the flag
        // at +76 and the value at +80.
        std::size_t keyAt, flagAt, valueAt;
        bool isDouble;
    };
    for (const Row& row : {Row{220, 4, 76, 80, false}, Row{221, 4, 68, 72, true}, Row{173, 0, 8, 12, false}}) {
        for (int flag : {0, 1}) {
            SCOPED_TRACE(testing::Message() << row.type << " flag " << flag);
            CHdrList list;
            HdrRecord r(row.type);
            r.Int(row.keyAt, 5).Int(row.flagAt, flag);
            // Only the 221 record stores a double. 2.5 is exact in float and double alike, so the
            // results can be compared with EXPECT_EQ.
            if (row.isDouble) r.Double(row.valueAt, 2.5);
            else r.Float(row.valueAt, 2.5F);
            r.AddTo(list);
            EXPECT_EQ(list.GetSonarOverrideValue(5, -1.0), flag ? 2.5 : -1.0);
            EXPECT_EQ(list.GetSonarOverrideValue(6, -1.0), -1.0);
        }
    }
    // The 220 record is asked first, whatever the list order.
    CHdrList list;
    // The 173 record stands first in the list and offers 9.0, yet the result has to be the 3.0 of
    // the 220 record.
    HdrRecord(173).Int(0, 5).Int(8, 1).Float(12, 9.0F).AddTo(list);
    HdrRecord(220).Int(4, 5).Int(76, 1).Float(80, 3.0F).AddTo(list);
    EXPECT_EQ(list.GetSonarOverrideValue(5, 0.0), 3.0);
}

// The two ways of reading treat duplicates differently: GetPpsRecords copies the last 241 record
// with the key, FindPpsRecord returns the first. A change that unifies them breaks one of the
// checks below.
TEST(SystemSetups, PpsRecords) {
    CHdrList list;
    HdrRecord(241).Int(4, 3).Int(8, 1).AddTo(list);
    HdrRecord(249).Int(4, 3).Int(8, 10).AddTo(list);
    HdrRecord(241).Int(4, 3).Int(8, 2).AddTo(list);
    // This record is not given key 3 at +4, so the call for key 3 must report no pulse record.
    HdrRecord(251).Int(8, 4).AddTo(list);
    // The buffers have the sizes the dictionary gives for types 241, 249 and 251: 72, 80 and 80
    // bytes. They must grow along with those records.
    std::uint8_t pps[72], timetag[80], pulse[80];
    std::memset(pulse, 0xFF, sizeof pulse);
    // The third flag starts as true and the pulse buffer as 0xFF, so both reveal whether the call
    // resets them when no record is found.
    bool f1 = false, f2 = false, f3 = true;
    list.GetPpsRecords(3, pps, timetag, pulse, &f1, &f2, &f3);
    EXPECT_TRUE(f1);
    EXPECT_TRUE(f2);
    EXPECT_FALSE(f3);
    EXPECT_EQ(IntOf(pps, 8), 2);   // the later of two with the key
    EXPECT_EQ(IntOf(timetag, 8), 10);
    EXPECT_EQ(IntOf(pulse, 0), 0);   // zeroed
    EXPECT_EQ(IntOf(list.FindPpsRecord(3), 8), 1);   // the first
    EXPECT_EQ(IntOf(list.FindPpsTimetagRecord(3), 8), 10);
    EXPECT_EQ(list.FindPpsRecord(4), nullptr);
}

TEST(SystemSetups, GnssSystemIdsAndHeightReferences) {
    CHdrList list;
    HdrRecord(71).Int(0, 1).AddTo(list);
    HdrRecord(258).Int(8, 1).Int(12, 5).Int(16, 2).Int(32, 111).AddTo(list);
    HdrRecord(205).Int(0, 1).Int(4, 5).Int(8, 2).Int(16, 222).AddTo(list);
    // The id 9 differs from the first key 1, so the result 1 below can only be the key and not the
    // system's own id.
    const sSysDef gnss = SystemDefinition(12, 9, 1, 5, 2);
    EXPECT_EQ(list.GetGnssSystemIdOfPositionSystem(&gnss), 1);
    const sSysDef other = SystemDefinition(2, 9, 1, 5, 2);
    EXPECT_EQ(list.GetGnssSystemIdOfPositionSystem(&other), -1);

    sHeightReference ref;
    // 10005 finds the records whose middle key is 5, and -1 leaves the last key open, which is 2
    // in both. The 258 record keeps its height reference at +32, the 205 record at +16.
    EXPECT_TRUE(list.GetGnssHeightReference(&ref, 10005, -1));
    EXPECT_EQ(ref.firstWord, 111);   // only 258 records while one exists
    // No record has the middle key 6. The block is cleared on failure, so the 111 of the previous
    // call does not linger.
    EXPECT_FALSE(list.GetGnssHeightReference(&ref, 6, -1));
    EXPECT_EQ(ref.firstWord, 0);
    EXPECT_TRUE(list.GetGnssHeightReferenceForSystem(&ref, &gnss));
    EXPECT_EQ(ref.firstWord, 111);

    // Renaming the id has to reach every record that stores it, each at its own offset: +0 in
    // types 71 and 205, +8 in type 258.
    list.ChangeGnssSystemId(1, 4);
    EXPECT_EQ(IntOf(list.FindRecord(71, 1), 0), 4);
    EXPECT_EQ(IntOf(list.FindRecord(258, 1), 8), 4);
    EXPECT_EQ(IntOf(list.FindRecord(205, 1), 0), 4);

    // Without a 258 record the 205 record is consulted, which gives 222.
    list.RemoveRecord(258, 1);
    EXPECT_TRUE(list.GetGnssHeightReference(&ref, 5, 2));
    EXPECT_EQ(ref.firstWord, 222);
}

// Both record types hold the object's id in word 0. The reference point can be asked for by object
// or directly by id.
TEST(SystemSetups, SquatAndReferencePoint) {
    CHdrList list;
    std::uint8_t* squat = HdrRecord(213).Int(0, 3).AddTo(list);
    std::uint8_t* point = HdrRecord(197).Int(0, 3).AddTo(list);
    sObjDef object;
    std::memset(&object, 0, sizeof object);
    object.id = 3;
    EXPECT_EQ(list.FindSquatModelRecord(&object), squat);
    EXPECT_EQ(list.FindReferencePointRecord(&object), point);
    EXPECT_EQ(list.FindReferencePointRecord(3), point);
    EXPECT_EQ(list.FindSquatModelRecord(nullptr), nullptr);
    EXPECT_EQ(list.FindReferencePointRecord(4), nullptr);
}

// ---- observations ----

struct Fixture {
    // The three lists an observation is resolved against. Each test, or each row of a table,
    // builds a new Fixture so that records of one case cannot answer for another.
    CHdrList headers;
    CSysDefList systems;
    CNodeDefList nodes;

    Fixture() {
        // All four systems share the id 5 and differ in type, so the id alone does not identify
        // one. The second key of the type 12 system is 4, equal to the number of the node below,
        // so the 258 and 205 rows agree with both.
        for (const sSysDef& s : {SystemDefinition(12, 5, 1, 4, 3), SystemDefinition(2, 5, 1, 2),
                                 SystemDefinition(3, 5, 1, 2), SystemDefinition(1, 5, 1, 2)})
            systems.AddTail(s);
        sNodeDef node;
        std::memset(&node, 0, sizeof node);
        // The three node numbers differ on purpose: observations name the id 10, some records
        // store the number 4, and records 129 and 134 store the vehicle number 21.
        node.id = 10;
        node.number = 4;
        node.type = kNodeTypeSatelliteVehicle;
        node.vehicleNumber = 21;
        nodes.AddTail(node);
    }
};

// Fields without a parameter are zeroed, so no leftover stack content can influence a look-up.
sObsDef Observation(std::int32_t type, std::int32_t pairKey, std::int32_t systemId, std::int32_t nodeId,
                    std::int32_t toNodeId) {
    sObsDef o;
    std::memset(&o, 0, sizeof o);
    o.type = type;
    o.pairKey = pairKey;
    o.systemId = systemId;
    o.nodeId = nodeId;
    o.toNodeId = toNodeId;
    return o;
}

// Ties observation types to the record type and the key words that describe them. A new
// observation type needs a row with the words its record is matched by.
TEST(ObservationSetup, OneRowPerObservationGroup) {
    struct Row {
        std::int32_t obsType;
        HdrRecord match;      // for system 5, pair key 7, node 10 (number 4, vehicle 21)
        // Differs from match in exactly one key, so a search that ignored that key would return
        // it.
        HdrRecord wrongKey;
        bool namesNode;       // a missing node matches nothing
    };
    const Row rows[] = {
        {1, HdrRecord(65).Int(4, 7), HdrRecord(65).Int(4, 8), false},
        {21, HdrRecord(129).Int(0, 7).Int(4, 21), HdrRecord(129).Int(0, 7).Int(4, 22), true},
        {30, HdrRecord(258).Int(8, 1).Int(12, 4).Int(16, 3), HdrRecord(258).Int(8, 1).Int(12, 4).Int(16, 9), true},
        {31, HdrRecord(205).Int(0, 1).Int(4, 4).Int(8, 3), HdrRecord(205).Int(0, 9).Int(4, 4).Int(8, 3), true},
        {33, HdrRecord(134).Int(0, 4).Int(8, 21), HdrRecord(134).Int(0, 5).Int(8, 21), true},
        {43, HdrRecord(260).Int(4, 1).Int(8, 2).Int(12, 4), HdrRecord(260).Int(4, 1).Int(8, 2).Int(12, 5), true},
        {44, HdrRecord(128).Int(0, 1).Int(4, 2).Int(8, 4), HdrRecord(128).Int(0, 1).Int(4, 3).Int(8, 4), true},
        {46, HdrRecord(226).Int(4, 1).Int(8, 2), HdrRecord(226).Int(4, 1).Int(8, 9), false},
        {50, HdrRecord(219).Int(4, 1).Int(8, 2), HdrRecord(219).Int(4, 2).Int(8, 2), false},
        {53, HdrRecord(143).Int(0, 5), HdrRecord(143).Int(0, 6), false},
        {54, HdrRecord(220).Int(4, 5), HdrRecord(220).Int(4, 6), false},
        {55, HdrRecord(147).Int(0, 5), HdrRecord(147).Int(0, 6), false},
        {62, HdrRecord(155).Int(0, 5), HdrRecord(155).Int(0, 6), false},
        {63, HdrRecord(238).Int(4, 5), HdrRecord(238).Int(4, 6), false},
        {73, HdrRecord(221).Int(4, 5), HdrRecord(221).Int(4, 6), false},
        {75, HdrRecord(254).Int(4, 5), HdrRecord(254).Int(4, 6), false},
        {76, HdrRecord(207).Int(0, 5), HdrRecord(207).Int(0, 6), false},
        {78, HdrRecord(185).Int(0, 5), HdrRecord(185).Int(0, 6), false},
        {90, HdrRecord(234).Int(4, 1).Int(8, 2), HdrRecord(234).Int(4, 1).Int(8, 3), false},
        {96, HdrRecord(240).Int(4, 5), HdrRecord(240).Int(4, 6), false},
        {98, HdrRecord(243).Int(4, 5), HdrRecord(243).Int(4, 6), false},
        {110, HdrRecord(249).Int(4, 5), HdrRecord(249).Int(4, 6), false},
        {111, HdrRecord(251).Int(4, 5), HdrRecord(251).Int(4, 6), false},
        {112, HdrRecord(257).Int(4, 5), HdrRecord(257).Int(4, 6), false},
        {113, HdrRecord(262).Int(4, 5), HdrRecord(262).Int(4, 6), false},
        {114, HdrRecord(273).Int(4, 5), HdrRecord(273).Int(4, 6), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.obsType);
        Fixture f;
        // Stays in front when the matching record is added later, so the search must pass over it
        // and carry on.
        row.wrongKey.AddTo(f.headers);
        const sObsDef obs = Observation(row.obsType, 7, 5, 10, 10);
        EXPECT_EQ(FindHeaderEntryOfObservation(&obs, f.headers, &f.systems, nullptr, &f.nodes), nullptr);
        std::uint8_t* payload = row.match.AddTo(f.headers);
        const sHdrEntry* e = FindHeaderEntryOfObservation(&obs, f.headers, &f.systems, nullptr, &f.nodes);
        // ASSERT rather than EXPECT, because the next line dereferences the entry.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->data.get(), payload);
        if (row.namesNode) {
            // Node id 11 is not in the node list. The matching record is still present, so only
            // the failed node look-up can cause the miss.
            const sObsDef lost = Observation(row.obsType, 7, 5, 11, 11);
            EXPECT_EQ(FindHeaderEntryOfObservation(&lost, f.headers, &f.systems, nullptr, &f.nodes), nullptr);
        }
        // A system the list does not know.
        if (row.obsType == 46 || row.obsType == 50 || row.obsType == 90) {
            // These types compare the words 1 and 2, which come from the system definition and not
            // from the observation, so an empty system list leaves nothing to compare.
            CSysDefList none;
            EXPECT_EQ(FindHeaderEntryOfObservation(&obs, f.headers, &none, nullptr, &f.nodes), nullptr);
        }
    }
}

TEST(ObservationSetup, SideScanNeedsItsPairKeyAndBadObservationsFindNothing) {
    Fixture f;
    HdrRecord(173).Int(0, 5).AddTo(f.headers);
    HdrRecord(65).Int(4, 7).AddTo(f.headers);
    // For observation type 74 the pair key has to be 173, the record type itself, and the record
    // is then found by the system id 5.
    const sObsDef sideScan = Observation(74, 173, 5, 0, 0);
    EXPECT_NE(FindHeaderEntryOfObservation(&sideScan, f.headers, &f.systems, nullptr, &f.nodes), nullptr);
    // Each fails in its own way: type 74 with a pair key other than 173, type 0, a negative pair
    // key although a 65 record with key 7 exists, and type 13, which finds nothing.
    for (const sObsDef& obs : {Observation(74, 7, 5, 0, 0), Observation(0, 7, 5, 0, 0), Observation(1, -7, 5, 0, 0),
                               Observation(13, 7, 5, 0, 0)}) {
        EXPECT_EQ(FindHeaderEntryOfObservation(&obs, f.headers, &f.systems, nullptr, &f.nodes), nullptr) << obs.type;
    }
    EXPECT_EQ(FindHeaderEntryOfObservation(nullptr, f.headers, &f.systems, nullptr, &f.nodes), nullptr);
}

}  // namespace
