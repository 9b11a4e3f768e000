// Datum shift defaults and companions, the Lambert record conversion, GNSS
// systems against ellipsoids and the reference repairs.
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"
#include "tests/project/header/HdrRecordBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Builds a type 13 record: id at +0, datum name from +4, descriptive text from +23 and a double at
// +48. The sync tests match GNSS systems to ellipsoids through the id and the datum name.
HdrRecord Ellipsoid(std::int32_t id, std::string_view datum) {
    return std::move(HdrRecord(13).Int(0, id).FieldText(4, 19, datum).FieldText(23, 25, "Ellipsoid").Double(48, 6378137.0));
}

// Type 71 keeps its number at +0, its name from +4 and the id of its ellipsoid at +16. The name
// field is shorter than the datum field of an ellipsoid, which matters when a name is copied from
// one to the other.
HdrRecord GnssSystem(std::int32_t number, std::string_view name, std::int32_t ellipsoid) {
    return std::move(HdrRecord(71).Int(0, number).FieldText(4, 12, name).Int(16, ellipsoid));
}

// Writes two integers at +0 and +4, where the types 206, 188, 246 and 247 name their two
// ellipsoids. Callers chain further fields onto the result.
HdrRecord Pair(std::int32_t type, std::int32_t a, std::int32_t b) { return std::move(HdrRecord(type).Int(0, a).Int(4, b)); }

// n counts from 1 within the type. The result of FindRecord is used unchecked, so the record must
// exist, or the offset is added to a null pointer.
std::int32_t IntOf(const CHdrList& list, std::int32_t type, int n, std::size_t offset) {
    return Int32At(list.FindRecord(type, n) + offset);
}

// ---- datum shift defaults ----

struct EpochCase {
    // The kind goes to +8 of the 247 record and the three epochs to +16, +24 and +32.
    const char* what;
    bool with246;
    std::int32_t kind;
    double first, second, third;
    bool applies;
};
// The defaults apply for kind 1 or 2 when the first epoch and at least one of the other two are
// set. The cases place the limit between 1899.9, which counts as unset, and 1900, which counts as
// set. So {2000, 1899, 0} fails because neither later epoch reaches it.
constexpr EpochCase kEpochs[] = {
    {"kind 1", true, 1, 2000, 2010, 0, true},
    {"kind 2, third epoch", true, 2, 1900, 0, 1950, true},
    {"kind 3", true, 3, 2000, 2010, 2010, false},
    {"first epoch unset", true, 1, 1899.9, 2010, 2010, false},
    {"second and third unset", true, 2, 2000, 1899, 0, false},
    {"no 246 companion", false, 1, 2000, 2010, 0, false},
};

TEST(HdrDatumShiftDefaults, OneShiftTakesEpochMethods) {
    for (const EpochCase& c : kEpochs) {
        SCOPED_TRACE(c.what);
        CHdrList list;
        // The 7 at +16 does not hold the change back and is overwritten with 60. The integer at
        // +20 stays 0 here, because a value there makes the list count as already having its
        // methods.
        Pair(206, 3, 4).Int(16, 7).AddTo(list);
        if (c.with246) Pair(246, 4, 3).Int(16, 1).Int(20, 2).AddTo(list);  // either order names the pair
        Pair(247, 3, 4).Int(8, c.kind).Double(16, c.first).Double(24, c.second).Double(32, c.third).AddTo(list);
        // Copying a list copies its payloads too, so this snapshot stays as it was while the call
        // edits the records in place.
        const CHdrList before = list;
        EXPECT_EQ(list.SetDatumShiftDefaults(), c.applies);
        if (!c.applies) {
            EXPECT_TRUE(SameList(list, before));
            continue;
        }
        EXPECT_EQ(IntOf(list, 206, 1, 16), 60);
        EXPECT_EQ(IntOf(list, 206, 1, 20), 20);
        EXPECT_EQ(IntOf(list, 246, 1, 16), 60);
        EXPECT_EQ(IntOf(list, 246, 1, 20), 20);
        // The values are written into the existing records, so the count must not grow.
        EXPECT_EQ(list.GetCount(), before.GetCount());
    }
}

TEST(HdrDatumShiftDefaults, LeftAloneWithMethodsOrSeveralShifts) {
    for (const int shifts : {1, 2}) {
        CHdrList list;
        // With one shift the value 20 at +20 is what blocks the change. With two shifts +20 is 0,
        // and the second 206 record alone blocks it.
        Pair(206, 1, 2).Int(20, shifts == 1 ? 20 : 0).AddTo(list);
        if (shifts == 2) Pair(206, 1, 3).AddTo(list);
        Pair(246, 1, 2).AddTo(list);
        // Kind 1 with both epochs at 2000 would qualify, so the refusal can come only from the 206
        // records.
        Pair(247, 1, 2).Int(8, 1).Double(16, 2000).Double(24, 2000).AddTo(list);
        const CHdrList before = list;
        EXPECT_FALSE(list.SetDatumShiftDefaults());
        EXPECT_TRUE(SameList(list, before)) << shifts;
    }
}

TEST(HdrDatumShiftDefaults, NoShiftGetsFourRecordsOnTheFirstTwoEllipsoids) {
    CHdrList one;
    Ellipsoid(5, "WGS84").AddTo(one);
    // A shift needs two ellipsoids, so a list with one gets no records.
    EXPECT_FALSE(one.SetDatumShiftDefaults());
    EXPECT_EQ(one.GetCount(), 1u);

    CHdrList list;
    // Three ids show that the first two in list order, 5 and 7, form the pair and that 9 is
    // ignored.
    for (std::int32_t id : {5, 7, 9}) Ellipsoid(id, "WGS84").AddTo(list);
    EXPECT_FALSE(list.SetDatumShiftDefaults());  // the answer stays false
    EXPECT_EQ(TypesOf(list), (std::vector<std::int32_t>{13, 13, 13, 206, 188, 246, 247}));
    // Type and payload size of each appended record, in the order they are appended after the
    // three ellipsoids.
    const std::pair<std::int32_t, std::size_t> kRecords[] = {{206, 88}, {188, 40}, {246, 88}, {247, 40}};
    for (std::size_t k = 0; k < 4; ++k) {
        HdrRecord want(kRecords[k].first, kRecords[k].second);
        // Only the pair is filled in, so a stray value in any other field shows up as a
        // difference.
        want.Int(0, 5).Int(4, 7);
        EXPECT_TRUE(HasImage(list.GetAt(3 + k), want)) << kRecords[k].first;
        EXPECT_EQ(list.GetAt(3 + k)->eventOffset, -1);
    }
}

// ---- datum companions ----

TEST(HdrDatumCompanions, WithoutShiftTheyAreRemoved) {
    CHdrList list;
    Ellipsoid(1, "WGS84").AddTo(list);
    Pair(188, 1, 2).AddTo(list);
    Pair(246, 1, 2).AddTo(list);
    Pair(247, 1, 2).AddTo(list);
    // This pair differs from the others and is removed as well: without a 206 record no companion
    // stays, whatever pair it names.
    Pair(188, 3, 4).AddTo(list);
    list.AddDatumCompanions();
    EXPECT_EQ(TypesOf(list), (std::vector<std::int32_t>{13}));
}

TEST(HdrDatumCompanions, MissingOnesAppendedPerShift) {
    // A FieldMove is source offset, length and destination offset, so this one carries bytes 0 to
    // 31 to the same place.
    constexpr FieldMove kFirst32[] = {{0, 32, 0}};
    // The 99 at +40 lies beyond the first 32 bytes and must not reach the 246 record made from
    // this shift.
    const HdrRecord shiftA = OldRecord(206, 88, kFirst32).Int(0, 1).Int(4, 2).Int(40, 99);
    CHdrList list;
    shiftA.AddTo(list);
    Pair(206, 3, 4).AddTo(list);
    Pair(188, 4, 3).AddTo(list);  // the second shift's, reversed
    Pair(246, 3, 4).AddTo(list);
    list.AddDatumCompanions();

    // The four present records keep their places. The first shift then gets 188, 246 and 247, and
    // the second only 247, since its 188 counts although the pair is reversed.
    EXPECT_EQ(TypesOf(list), (std::vector<std::int32_t>{206, 206, 188, 246, 188, 246, 247, 247}));
    HdrRecord want188 = Pair(188, 1, 2);
    EXPECT_TRUE(HasImage(list.GetAt(4), want188));
    // Of the three companions only 246 inherits the shift's leading 32 bytes; 188 and 247 carry
    // nothing but the pair.
    EXPECT_TRUE(HasImage(list.GetAt(5), ExpectedImage(246, 88, shiftA, kFirst32)));
    EXPECT_TRUE(HasImage(list.GetAt(6), Pair(247, 1, 2)));
    EXPECT_TRUE(HasImage(list.GetAt(7), Pair(247, 3, 4)));

    const CHdrList after = list;
    // A second run finds every companion in place and must change nothing, so the call can be
    // repeated.
    list.AddDatumCompanions();
    EXPECT_TRUE(SameList(list, after));
}

// ---- Lambert record ----

struct Angle {
    // An angle as the Lambert record splits it, with the signed decimal degrees expected from it.
    std::int32_t degrees, minutes;
    float seconds;
    char hemisphere;
    double value;
};
// The sign comes from the hemisphere letter, in either case: 0 degrees 30 minutes S is -0.5, which
// the degrees field could not express. Seconds may exceed 59, as 1 degree and 1800 seconds make
// 1.5. All values are exact in binary, so they can be compared without a tolerance.
constexpr Angle kAngles[] = {{0, 30, 0, 'S', -0.5}, {10, 45, 0, 'N', 10.75}, {1, 0, 1800, 's', -1.5},
                             {45, 15, 0, 'E', 45.25}};

HdrRecord Lambert(const Angle& a, const Angle& b) {
    // Bytes 32 to 87 are moved unchanged by the conversion. Their destinations depend on the
    // target record and are listed in the test below.
    constexpr FieldMove kCarried[] = {{32, 16, 0}, {48, 16, 0}, {64, 16, 0}, {80, 8, 0}};
    HdrRecord r = OldRecord(19, 88, kCarried);
    // Each angle takes 16 bytes: degrees, minutes, float seconds and a single hemisphere character
    // at +12. The second repeats this layout from +16.
    r.Int(0, a.degrees).Int(4, a.minutes).Float(8, a.seconds).Raw(12, &a.hemisphere, 1);
    r.Int(16, b.degrees).Int(20, b.minutes).Float(24, b.seconds).Raw(28, &b.hemisphere, 1);
    return r;
}

TEST(HdrLambertRecord, ObliqueMercatorAndTangentPlaneFieldByField) {
    for (std::size_t i = 0; i < std::size(kAngles); ++i) {
        const Angle& a = kAngles[i];
        // Wrapping round to the first angle lets every angle appear once in each of the two
        // positions.
        const Angle& b = kAngles[(i + 1) % std::size(kAngles)];
        const HdrRecord lambert = Lambert(a, b);
        for (const std::int32_t kind : {13, 12}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", angle " << a.value);
            CHdrList list;
            // The integer at +0 of the type 16 record selects the target: 13 gives a type 20
            // record and 12 a type 21 record.
            HdrRecord(16).Int(0, kind).AddTo(list);
            // The event offset 5 must not pass to the new record, which is expected to have -1.
            lambert.AddTo(list, 5);
            Pair(19, 8, 8).AddTo(list);  // only the first Lambert record is converted
            list.ConvertLambertRecord();
            ASSERT_EQ(TypesOf(list), (std::vector<std::int32_t>{16, 19, kind == 13 ? 20 : 21}));
            // The remaining type 19 record is the one holding 8, so the converted one was removed
            // and its replacement went to the end of the list.
            EXPECT_EQ(IntOf(list, 19, 1, 0), 8);
            if (kind == 13) {
                // Bytes 64 to 87 move up to +80 to make room for the two angles at +64 and +72.
                // The last move ends at 96 + 8 = 104, the record size.
                constexpr FieldMove kMoves[] = {{32, 16, 0}, {48, 16, 16}, {64, 16, 80}, {80, 8, 96}};
                HdrRecord want = ExpectedImage(20, 104, lambert, kMoves);
                want.Double(64, a.value).Double(72, b.value);
                EXPECT_TRUE(HasImage(list.GetAt(2), want));
            } else {
                // Here the angles sit at +32 and +40, so the later ranges close up behind them: 64
                // goes to 48 and 80 to 64, ending at 72.
                constexpr FieldMove kMoves[] = {{32, 16, 0}, {48, 16, 16}, {64, 16, 48}, {80, 8, 64}};
                HdrRecord want = ExpectedImage(21, 72, lambert, kMoves);
                // Only the first angle is scaled by 1000 in this record; the second stays in plain
                // degrees.
                want.Double(32, a.value * 1000).Double(40, b.value);
                EXPECT_TRUE(HasImage(list.GetAt(2), want));
            }
            EXPECT_EQ(list.GetAt(2)->eventOffset, -1);
        }
    }
}

// Checks the scaling against a literal, -0.5 * 1000 = -500, so it does not depend on the expected
// image built above.
TEST(HdrLambertRecord, TangentPlaneOfHalfADegreeSouth) {
    CHdrList list;
    HdrRecord(16).Int(0, 12).AddTo(list);
    Lambert(kAngles[0], kAngles[1]).AddTo(list);
    list.ConvertLambertRecord();
    double at32 = 0;
    // The payload is a plain byte array, so the double is copied out and not read through a cast
    // pointer.
    std::memcpy(&at32, list.FindRecord(21, 1) + 32, 8);
    EXPECT_EQ(at32, -500.0);
}

TEST(HdrLambertRecord, OtherKindsOrMissingRecordsLeftAlone) {
    const struct {
        const char* what;
        // An empty optional means that the list gets no type 16 record at all.
        std::optional<std::int32_t> kind;
        bool lambert;
    } cases[] = {{"kind 11", 11, true}, {"kind 13 without Lambert", 13, false}, {"no projection", std::nullopt, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHdrList list;
        if (c.kind) HdrRecord(16).Int(0, *c.kind).AddTo(list);
        if (c.lambert) Lambert(kAngles[0], kAngles[1]).AddTo(list);
        const CHdrList before = list;
        list.ConvertLambertRecord();
        EXPECT_TRUE(SameList(list, before));
    }
}

// ---- GNSS systems and ellipsoids ----

TEST(HdrSyncGnssSystems, RenumbersRemovesAndAppends) {
    CHdrList list;
    Ellipsoid(1, "WGS84").AddTo(list);
    Ellipsoid(2, "ED50").AddTo(list);
    Ellipsoid(3, "ED50").AddTo(list);
    // This datum name is longer than a system's name field, so the system made for it is expected
    // with the cut name "ETRS89 E".
    Ellipsoid(4, "ETRS89 Europe").AddTo(list);
    GnssSystem(1, "WGS84", 1).AddTo(list);   // its own ellipsoid
    GnssSystem(2, "ED50", 7).AddTo(list);    // no id 7: the last by name
    GnssSystem(3, "Tokyo", 1).AddTo(list);   // no ellipsoid of its name
    EXPECT_TRUE(list.SyncGnssSystemsWithEllipsoids());

    // Three systems less the removed Tokyo, plus one each for ellipsoids 2 and 4, make four.
    ASSERT_EQ(list.CountRecords(71), 4);
    EXPECT_EQ(IntOf(list, 71, 1, 16), 1);
    EXPECT_EQ(IntOf(list, 71, 2, 0), 2);
    // Ellipsoids 2 and 3 are both named ED50 and the later one wins, which leaves ellipsoid 2
    // without a system.
    EXPECT_EQ(IntOf(list, 71, 2, 16), 3);
    // Ellipsoids 2 and 4 had no system: numbered from the greatest + 1, at least 4.
    const HdrRecord want2 = GnssSystem(4, "ED50", 2);
    const HdrRecord want4 = GnssSystem(5, "ETRS89 E", 4);
    EXPECT_TRUE(HasImage(list.FindEntry(71, 3), want2));
    EXPECT_TRUE(HasImage(list.FindEntry(71, 4), want4));

    // The first call leaves nothing to correct, so a repeated one reports no change.
    EXPECT_FALSE(list.SyncGnssSystemsWithEllipsoids());
}

TEST(HdrSyncGnssSystems, NewNumberIsGreatestPlusOneAtLeastFour) {
    // Ellipsoid 3 is the only one without a system. With 2 as the greatest number, 2 + 1 = 3 is
    // raised to 4; with 6, the next number 7 is already above the minimum.
    for (const auto& [greatest, want] : {std::pair{2, 4}, std::pair{6, 7}}) {
        CHdrList list;
        Ellipsoid(1, "WGS84").AddTo(list);
        Ellipsoid(2, "ED50").AddTo(list);
        Ellipsoid(3, "NAD27").AddTo(list);
        GnssSystem(1, "WGS84", 1).AddTo(list);
        GnssSystem(greatest, "ED50", 2).AddTo(list);
        EXPECT_TRUE(list.SyncGnssSystemsWithEllipsoids());
        ASSERT_EQ(list.CountRecords(71), 3);
        EXPECT_TRUE(HasImage(list.FindEntry(71, 3), GnssSystem(want, "NAD27", 3))) << greatest;
    }
}

TEST(HdrSyncGnssSystems, ShortSystemRecordReadsInsideItself) {
    CHdrList list;
    Ellipsoid(1, "WGS84").AddTo(list);
    // Six bytes hold the number and two bytes of the name field, so reading the name or the
    // ellipsoid id at full width would run past the payload.
    HdrRecord(71, 6).Int(0, 1).AddTo(list);
    const HdrRecord shortOne = HdrRecord(71, 6).Int(0, 1);
    EXPECT_TRUE(list.SyncGnssSystemsWithEllipsoids());
    // An empty name matches loosely, but the short record has no +16 to name the ellipsoid by.
    ASSERT_EQ(list.CountRecords(71), 2);
    EXPECT_TRUE(HasImage(list.FindEntry(71, 1), shortOne));
    EXPECT_TRUE(HasImage(list.FindEntry(71, 2), GnssSystem(4, "WGS84", 1)));
}

// ---- reference repairs ----

// Three ellipsoids (greatest index 2); GNSS systems 1 on ellipsoid 1 and 5
// on ellipsoid 2 unless a case drops the first.
CHdrList GeodeticList(bool systemOnOne) {
    CHdrList list;
    for (std::int32_t id : {1, 2, 3}) Ellipsoid(id, "WGS84").AddTo(list);
    // Added ahead of system 5, so the repairs can find a system on ellipsoid 1 when the stored
    // number is unknown.
    if (systemOnOne) GnssSystem(1, "WGS84", 1).AddTo(list);
    GnssSystem(5, "WGS84", 2).AddTo(list);
    return list;
}

struct GnssRefCase {
    const char* what;
    bool systemOnOne;
    // The indexes count ellipsoids from 0, so 0 to 2 are valid in GeodeticList, while the number
    // refers to a type 71 record.
    std::int32_t number, index0, index1, index2;
    std::int32_t wantNumber, wantIndex0, wantIndex1, wantIndex2;
    bool changed;
};
// An index out of range becomes 0, with 3 as the first such value. A known number is kept. An
// unknown one takes the last system on ellipsoid 1, so 9 becomes 1; if there is none, it takes the
// greatest number plus one, so 9 becomes 5 + 1 = 6.
constexpr GnssRefCase kGnssRefs[] = {
    {"valid", true, 5, 1, 1, 2, 5, 1, 1, 2, false},
    {"index beyond, system found", true, 5, 5, 0, 0, 5, 0, 0, 0, true},
    {"unknown system: last on ellipsoid 1", true, 9, 2, 0, 0, 1, 2, 0, 0, true},
    {"index beyond, no system: next free", false, 9, 5, 0, 0, 6, 0, 0, 0, true},
    {"second and third indexes beyond", true, 5, 0, 3, 7, 5, 0, 0, 0, true},
};

struct GnssRecordKind {
    const char* name;
    std::int32_t type;
    std::size_t number;       // also the first device key
    std::size_t indexes[3];
    // A member pointer lets both repairs run through the same cases, as they differ only in record
    // type and offsets.
    bool (CHdrList::*repair)(const CSysDefList&);
};
const GnssRecordKind kGnssKinds[] = {
    {"258", 258, 8, {32, 36, 308}, &CHdrList::RepairGnssRecordRefs},
    {"205", 205, 0, {16, 20, 292}, &CHdrList::RepairGnssPositionRefs},
};

TEST(HdrReferenceRepairs, GnssRecordsAndTheirDefinitions) {
    for (const GnssRecordKind& kind : kGnssKinds) {
        for (const GnssRefCase& c : kGnssRefs) {
            SCOPED_TRACE(testing::Message() << kind.name << ": " << c.what);
            CHdrList list = GeodeticList(c.systemOnOne);
            HdrRecord r(kind.type);
            // The number and the two integers after it form the three device keys by which the
            // matching system definition is found.
            r.Int(kind.number, c.number).Int(kind.number + 4, 21).Int(kind.number + 8, 22);
            r.Int(kind.indexes[0], c.index0).Int(kind.indexes[1], c.index1).Int(kind.indexes[2], c.index2);
            r.AddTo(list);
            CSysDefList systems;
            systems.AddTail(SystemDefinition(12, 40, c.number, 21, 22));
            // Its keys are all 0 and match no record, so a repair must leave it alone while the
            // first definition follows the new number.
            systems.AddTail(SystemDefinition(12, 41, 0, 0, 0));

            EXPECT_EQ((list.*kind.repair)(systems), c.changed);
            const std::uint8_t* p = list.FindRecord(kind.type, 1);
            EXPECT_EQ(Int32At(p + kind.number), c.wantNumber);
            EXPECT_EQ(Int32At(p + kind.indexes[0]), c.wantIndex0);
            EXPECT_EQ(Int32At(p + kind.indexes[1]), c.wantIndex1);
            EXPECT_EQ(Int32At(p + kind.indexes[2]), c.wantIndex2);
            EXPECT_EQ(systems.GetAt(0)->deviceKey1, c.wantNumber);
            EXPECT_EQ(systems.GetAt(1)->deviceKey1, 0);
        }
    }
}

TEST(HdrReferenceRepairs, NothingWithoutEllipsoids) {
    for (const GnssRecordKind& kind : kGnssKinds) {
        CHdrList list;
        GnssSystem(5, "WGS84", 2).AddTo(list);
        // Number 9 and index 8 would both be repaired if the list had ellipsoids, so the unchanged
        // list shows that the check for ellipsoids comes first.
        HdrRecord(kind.type).Int(kind.number, 9).Int(kind.indexes[0], 8).AddTo(list);
        CSysDefList systems;
        const CHdrList before = list;
        EXPECT_FALSE((list.*kind.repair)(systems)) << kind.name;
        EXPECT_TRUE(SameList(list, before));
    }
    CHdrList list;
    HdrRecord(73).Int(0, 9).AddTo(list);
    HdrRecord(204).Int(32, 7).AddTo(list);
    CSysDefList systems;
    EXPECT_FALSE(list.RepairOldGnssPositionRefs(systems));
    EXPECT_FALSE(list.RepairFixedNodeRefs());
    EXPECT_EQ(IntOf(list, 73, 1, 0), 9);
    EXPECT_EQ(IntOf(list, 204, 1, 32), 7);
}

TEST(HdrReferenceRepairs, OldGnssPositions) {
    const struct {
        const char* what;
        bool systemOnOne;
        std::int32_t number, want;
        bool changed;
    } cases[] = {{"own system", true, 5, 5, false},
                 {"unknown: last on ellipsoid 1", true, 9, 1, true},
                 {"unknown and none on ellipsoid 1", false, 9, 9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHdrList list = GeodeticList(c.systemOnOne);
        HdrRecord(73).Int(0, c.number).Int(4, 21).Int(8, 22).AddTo(list);
        CSysDefList systems;
        systems.AddTail(SystemDefinition(12, 40, c.number, 21, 22));
        EXPECT_EQ(list.RepairOldGnssPositionRefs(systems), c.changed);
        EXPECT_EQ(IntOf(list, 73, 1, 0), c.want);
        EXPECT_EQ(systems.GetAt(0)->deviceKey1, c.want);
    }
}

TEST(HdrReferenceRepairs, FixedNodes) {
    const struct {
        const char* what;
        std::int32_t kind, index0, index1, index2;
        std::int32_t wantKind, wantIndex0, wantIndex1, wantIndex2;
        // The cases show that a kind other than 2 becomes 0, and the 16 bytes at +640 are cleared,
        // only when index 0 is valid and not 0. An index 0 that is 0, or is reset from 5 to 0,
        // leaves both alone.
        bool cleared, changed;
    } cases[] = {
        {"valid, kind 2", 2, 1, 1, 2, 2, 1, 1, 2, false, false},
        {"index 0 reset, kind kept", 1, 5, 0, 0, 1, 0, 0, 0, false, true},
        {"index 0 is 0", 9, 0, 0, 0, 9, 0, 0, 0, false, false},
        {"kind 1 on a valid index", 1, 2, 0, 0, 0, 2, 0, 0, true, true},
        {"kind 9 on a valid index", 9, 1, 0, 0, 0, 1, 0, 0, true, true},
        {"other indexes beyond", 2, 1, 3, 4, 2, 1, 0, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHdrList list = GeodeticList(true);
        HdrRecord node(204);
        node.Int(24, c.kind).Int(32, c.index0).Int(36, c.index1).Int(308, c.index2).Fill(640, 16, 'q');
        // Lies directly behind the 16 filled bytes, so clearing one byte too many would change it.
        node.Int(656, 0x7E7E);
        node.AddTo(list);
        EXPECT_EQ(list.RepairFixedNodeRefs(), c.changed);
        HdrRecord want(204);
        want.Int(24, c.wantKind).Int(32, c.wantIndex0).Int(36, c.wantIndex1).Int(308, c.wantIndex2);
        if (!c.cleared) want.Fill(640, 16, 'q');
        want.Int(656, 0x7E7E);
        EXPECT_TRUE(HasImage(list.FindEntry(204, 1), want));
    }
}

}  // namespace
