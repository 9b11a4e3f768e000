/*
 * Tests the list of system records: its look-ups by id, type, name and device keys, the comparison
 * and copying of records, and the transfer through a command buffer and a block file. The look-up
 * tests share a fixture list whose keys overlap on purpose. The file tests build old and new
 * record forms byte by byte, read them into a list and compare the result with an expected record.
 * The two transfers differ: reading a file upgrades driver codes, while the command buffer passes
 * records through unchanged.
 */
#include "project/definitions/SysDefList.h"

#include "project/common/FixedText.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using Orv::Project::FieldText;
using Orv::Project::MemoryFile;
using Orv::Project::SetFieldText;

namespace {

// Version 2 keeps the record out of the code upgrade unless a test resets it. The name follows
// from the id, and the look-up by name and the list comparison rely on that.
sSysDef Sys(std::int32_t id, std::int32_t type, std::int32_t code = 0, std::int32_t key1 = 0,
            std::int32_t key2 = 0, std::int32_t key3 = 0) {
    sSysDef s{};
    s.recordSize = 776;
    s.version = 2;
    s.systemId = id;
    s.systemType = type;
    s.driverCode = code;
    s.deviceKey1 = key1;
    s.deviceKey2 = key2;
    s.deviceKey3 = key3;
    SetFieldText(s.name, "System " + std::to_string(id));
    return s;
}

std::vector<std::int32_t> Ids(const CSysDefList& list) {
    std::vector<std::int32_t> ids;
    for (const sSysDef& s : list) ids.push_back(s.systemId);
    return ids;
}

// Turns a failed look-up into 0, an id the fixture does not use, so that the check fails instead
// of reading through a null pointer.
std::int32_t IdOf(const sSysDef* s) { return s ? s->systemId : 0; }

// Holds twelve systems with overlapping keys. Systems 4 and 12 differ only in their third key and
// code, 8 and 11 share both keys but not the type, and 5, 6 and 7 carry the first key of system 4.
// A look-up that ignores the type or the third key therefore returns a wrong id.
class SysDefListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.AddTail(Sys(1, 1, 10001, 11, 12));        // singlebeam
        list.AddTail(Sys(2, 2, 20001, 21, 22));        // USBL
        list.AddTail(Sys(3, 3, 30001, 31, 32));        // motion sensor
        list.AddTail(Sys(4, 12, 120001, 41, 42, 43));  // position navigation
        list.AddTail(Sys(5, 16, 160001, 41));          // offset system of key 41
        list.AddTail(Sys(6, 41, 410001, 41));
        list.AddTail(Sys(7, 46, 460001, 41));
        list.AddTail(Sys(8, 35, 350001, 81, 82));      // magnetometer
        list.AddTail(Sys(9, 45, 450001));
        list.AddTail(Sys(10, 47, 470001));
        list.AddTail(Sys(11, 1, 10002, 81, 82));       // a second singlebeam with the magnetometer's keys
        list.AddTail(Sys(12, 12, 120002, 41, 42, 44));
    }
    CSysDefList list;
};

TEST_F(SysDefListTest, LookUps) {
    EXPECT_EQ(IdOf(list.FindById(3)), 3);
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.FindById(-3), nullptr);
    EXPECT_EQ(list.TypeOf(4), 12);
    // Each kind of look-up has its own sign for not found: a null pointer for records, 0 for a
    // type, -1 for an id.
    EXPECT_EQ(list.TypeOf(0), 0);
    EXPECT_EQ(list.TypeOf(99), 0);
    // Systems 1 and 11 are both of type 1; the first in list order wins.
    EXPECT_EQ(IdOf(list.FindByType(1)), 1);
    EXPECT_EQ(list.FindByType(0), nullptr);
    EXPECT_TRUE(list.HasType(45));
    EXPECT_FALSE(list.HasType(11));
    // Type 12 is in the list but does not count as satellite navigation.
    EXPECT_FALSE(list.HasSatelliteNavigation());
    EXPECT_EQ(list.IdOfType(12), 4);
    EXPECT_EQ(list.IdOfType(11), -1);
    EXPECT_EQ(list.IdOfName("System 8"), 8);
    // A name has to match in full and in case.
    EXPECT_EQ(list.IdOfName("system 8"), -1);
    EXPECT_EQ(list.IdOfName("System"), -1);
    EXPECT_EQ(IdOf(list.FindOffsetSystemOf(41)), 5);
    EXPECT_EQ(IdOf(list.FindComputedAttitudeOf(41)), 6);
    EXPECT_EQ(IdOf(list.FindComputedHeightOf(41)), 7);
    EXPECT_EQ(list.FindOffsetSystemOf(0), nullptr);
    EXPECT_EQ(list.FindOffsetSystemOf(42), nullptr);

    // Hands the id back only if that system exists and has one of the given types: system 9 is of
    // type 45, system 10 of type 47. ExistingId below asks for existence alone.
    EXPECT_EQ(list.ExistingIdOfTypes({45}, 9), 9);
    EXPECT_EQ(list.ExistingIdOfTypes({45}, 10), -1);
    EXPECT_EQ(list.ExistingIdOfTypes({32, 33}, 9), -1);
    EXPECT_EQ(list.ExistingId(10), 10);
    EXPECT_EQ(list.ExistingId(0), -1);
    EXPECT_EQ(list.ExistingId(99), -1);

    EXPECT_EQ(list.IdByKeys({2}, 21, 22), 2);
    EXPECT_EQ(list.IdByKeys({2}, 21, 23), -1);
    // List order decides, not the order of the types: system 8 comes before 11 although type 1 is
    // named first.
    EXPECT_EQ(list.IdByKeys({1, 35}, 81, 82), 8);
    EXPECT_EQ(list.IdByKeys({1}, 81, 82), 11);
    // Systems 4 and 12 agree in the keys 41 and 42, so the third key has to separate them.
    EXPECT_EQ(list.IdByKeys({12}, 41, 42, 44), 12);
    EXPECT_EQ(list.IdByKeys({12}, 41, 42, 45), -1);

    // Comes last because it changes the list: the look-ups by keys 41 and 42 above would no longer
    // find systems 4 and 12.
    list.RenumberDeviceKey(41, 51);
    EXPECT_EQ(list.FindById(4)->deviceKey1, 51);
    EXPECT_EQ(list.FindById(12)->deviceKey1, 51);
    EXPECT_EQ(list.FindById(5)->deviceKey1, 41);  // not a position system
}

TEST_F(SysDefListTest, SystemOfAHeaderRecord) {
    struct Case {
        std::int32_t type;
        std::vector<std::pair<std::size_t, std::int32_t>> payload;  // int32 at offset
        std::int32_t expected;
    };
    // Some record types carry the system id itself, others the device keys from which it is looked
    // up. An id may be returned without a check against the list, as 77 shows, which no system
    // has. Types 219 and 234 carry the same keys 81 and 82 but stand for different system types,
    // hence 8 and 11.
    const Case cases[] = {
        {65, {{44, 77}}, 77},
        {69, {{0, 5}}, 5},
        {256, {{0, 6}}, 6},
        {70, {{8, 3}}, 3},
        {245, {{8, 4}}, 4},
        {78, {{12, 9}}, 9},
        {174, {{4, 2}}, 2},
        {266, {{4, 8}}, 8},
        {73, {{0, 41}, {4, 42}, {8, 43}}, 4},
        {205, {{0, 41}, {4, 42}, {8, 44}}, 12},
        {258, {{8, 41}, {12, 42}, {16, 43}}, 4},
        {128, {{0, 21}, {4, 22}}, 2},
        {260, {{4, 21}, {8, 22}}, 2},
        {226, {{4, 31}, {8, 32}}, 3},
        {219, {{4, 81}, {8, 82}}, 8},
        {234, {{4, 81}, {8, 82}}, 11},
        {262, {{4, 9}}, 9},
        {262, {{4, 10}}, -1},   // system 10 is not of type 45
        {273, {{4, 10}}, 10},
        {226, {{4, 99}, {8, 32}}, -1},
        {1, {{0, 1}}, -1},      // a type without a system
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // 64 bytes hold each field used above; the furthest one ends at 44 + 4 = 48.
        sHdrEntry e(c.type, 64);
        for (auto [offset, value] : c.payload) std::memcpy(e.data.get() + offset, &value, 4);
        EXPECT_EQ(list.SystemIdOfRecord(&e), c.expected);
    }
    EXPECT_EQ(list.SystemIdOfRecord(nullptr), -1);
    // A payload too short for the field names no system.
    sHdrEntry shortRecord(65, 44);
    // The id of type 65 takes bytes 44 to 47, so a payload of 44 bytes ends just before it.
    EXPECT_EQ(list.SystemIdOfRecord(&shortRecord), -1);
    // 16 bytes hold the first two keys, at 8 and 12, but not the third at 16.
    sHdrEntry shortKeys(258, 16);
    EXPECT_EQ(list.SystemIdOfRecord(&shortKeys), -1);
}

TEST(SysDefChange, MaskBitsAndCopies) {
    sSysDef a = Sys(1, 2, 20001, 5, 6, 7);
    // -1 stands for unset: a difference in setting4 is ignored while one side has this value.
    a.setting4 = -1;
    EXPECT_EQ(CSysDefList::ChangeMask(a, a), 0);

    struct Case {
        const char* name;
        void (*change)(sSysDef&);
        int mask;
    };
    // A bit covers a group of fields, so type, id and keys share 0x1, while setting5 raises two
    // bits at once. A mask of 0 does not prove equal records, since option1 and text1 have no bit.
    const Case cases[] = {
        {"type", [](sSysDef& s) { s.systemType = 3; }, 0x1},
        {"id", [](sSysDef& s) { s.systemId = 2; }, 0x1},
        {"key 3", [](sSysDef& s) { s.deviceKey3 = 8; }, 0x1},
        {"driver", [](sSysDef& s) { s.driverCode = 1; }, 0x2},
        {"setting 5", [](sSysDef& s) { s.setting5 = 1; }, 0x4 | 0x8},
        {"setting 1", [](sSysDef& s) { s.setting1 = 1; }, 0x8},
        {"setting 4 from unset", [](sSysDef& s) { s.setting4 = 3; }, 0},
        {"option 3", [](sSysDef& s) { s.option3 = 1; }, 0x10},
        {"option 1", [](sSysDef& s) { s.option1 = 1; }, 0},
        {"value 2", [](sSysDef& s) { s.value2 = 1.0f; }, 0x20},
        {"value 1", [](sSysDef& s) { s.value1 = 1.0f; }, 0x40},
        {"name case", [](sSysDef& s) { s.name[0] = 's'; }, 0x80},
        {"enabled", [](sSysDef& s) { s.enabled = 1; }, 0x100},
        {"flag", [](sSysDef& s) { s.flag = 1; }, 0x200},
        {"text 1", [](sSysDef& s) { s.text1[0] = 'x'; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSysDef b = a;
        c.change(b);
        EXPECT_EQ(CSysDefList::ChangeMask(a, b), c.mask);
        // The mask must not depend on which record comes first.
        EXPECT_EQ(CSysDefList::ChangeMask(b, a), c.mask);
        if (c.mask != 0) {
            sSysDef target = a;
            // Copying with the reported mask has to remove each reported difference; a bit that
            // CopyByMask handled differently from ChangeMask would show up here.
            CSysDefList::CopyByMask(target, b, c.mask);
            EXPECT_EQ(CSysDefList::ChangeMask(target, b), 0);
        }
    }
    // setting4 counts once both sides are set.
    sSysDef set3 = a, set4 = a;
    set3.setting4 = 3;
    set4.setting4 = 4;
    EXPECT_EQ(CSysDefList::ChangeMask(set3, set4), 0x8);
    // A value 1 that is not a number always differs, even from itself.
    sSysDef nan = a;
    nan.value1 = std::numeric_limits<float>::quiet_NaN();
    // Comparing a NaN for inequality is true even against itself, so copying cannot bring this bit
    // back to 0.
    EXPECT_EQ(CSysDefList::ChangeMask(nan, nan), 0x40);

    // The name copy takes 75 characters and terminates them, even from a
    // source whose name fills its field.
    sSysDef longName = a;
    // Fills the field to its last byte and leaves no terminator, so a copy that relied on one
    // would run on.
    std::memset(longName.name, 'L', sizeof longName.name);
    sSysDef target = a;
    CSysDefList::CopyByMask(target, longName, 0x80);
    EXPECT_EQ(FieldText(target.name), std::string(75, 'L'));
    EXPECT_EQ(target.name[75], '\0');
    // Only the masked groups move.
    sSysDef other = Sys(9, 9, 9, 9, 9, 9);
    other.enabled = 1;
    sSysDef kept = a;
    // The two records differ in their ids and codes too, but 0x100 moves the enabled field alone.
    CSysDefList::CopyByMask(kept, other, 0x100);
    EXPECT_EQ(kept.enabled, 1);
    EXPECT_EQ(kept.systemId, 1);
    EXPECT_EQ(kept.driverCode, 20001);
}

TEST_F(SysDefListTest, CopyContentsKeepsTheRecordsThatStay) {
    CSysDefList target;
    for (std::int32_t id : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114})
        target.AddTail(Sys(id, 1));
    // The pointer shows whether a record is reused or replaced. The target has 14 records and the
    // source 12, so two are removed and the remaining ones are overwritten in place.
    sSysDef* tail = target.GetTail();
    target.CopyContents(list);
    ASSERT_EQ(target.GetCount(), list.GetCount());
    EXPECT_EQ(target.GetTail(), tail);  // surplus removed from the head
    EXPECT_EQ(target.Compare(list), 0);

    CSysDefList grow;
    grow.AddTail(Sys(50, 1));
    sSysDef* head = grow.GetHead();
    grow.CopyContents(list);
    // Growing keeps the existing record as well and adds the eleven others behind it.
    EXPECT_EQ(grow.GetHead(), head);
    EXPECT_EQ(Ids(grow), Ids(list));

    CSysDefList copy(&list);
    // Changing the copy must not reach the source; the comparison that follows depends on the two
    // being separate.
    copy.FindById(3)->name[0] = 'T';
    EXPECT_EQ(list.Compare(copy), -1);  // 'S' < 'T'
    copy.Assign(&list);
    EXPECT_EQ(list.Compare(copy), 0);
    copy.Assign(nullptr);
    // Assigning null leaves the list as it was and does not empty it.
    EXPECT_EQ(copy.GetCount(), list.GetCount());
    copy.GetHead()->systemId = 0;
    // An id of 0 leads to 999 here, a result distinct from the -1 that a difference in names gave
    // above.
    EXPECT_EQ(copy.Compare(list), 999);
}

// ---- command buffer ----

TEST_F(SysDefListTest, CommandBufferRoundTripAndRefusals) {
    MemoryCommandBuffer buffer;
    // AddBlock returns an index from 0, while the list functions take a block number from 1; hence
    // the + 1 here and the - 1 when the buffer is asked directly.
    const int block = buffer.AddBlock(19, list.GetCount() * 776, 776) + 1;
    list.GetHead()->version = 0;  // taken as it is, no upgrade
    // Read from a file, this code in a version 0 record would become 300003; the buffer has to
    // return 1057.
    list.GetHead()->driverCode = 1057;
    ASSERT_TRUE(list.WriteToIpc(buffer, block));
    EXPECT_EQ(buffer.GetRecordCount(block - 1), static_cast<std::int32_t>(list.GetCount()));
    CSysDefList read;
    ASSERT_TRUE(read.ReadFromIpc(buffer, block));
    EXPECT_EQ(read.Compare(list), 0);
    EXPECT_EQ(read.GetHead()->driverCode, 1057);

    struct Case {
        const char* name;
        std::uint32_t recordSize;
        std::int32_t count;
        std::size_t kept;
    };
    const Case cases[] = {
        {"record size 512", 512, 2, 0},
        {"record size 1000", 1000, 1, 0},
        {"negative count", 776, -2, 0},
        {"count past the block", 776, 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCommandBuffer b;
        // The block has room for three records, so a count of 9 yields these three and still
        // reports failure. A caller must not take false to mean an empty list.
        const int index = b.AddBlock(19, 3 * 776, c.recordSize);
        b.SetRecordCount(index, c.count);
        CSysDefList l;
        EXPECT_FALSE(l.ReadFromIpc(b, index + 1));
        EXPECT_EQ(l.GetCount(), c.kept);
    }
    CSysDefList small;
    small.AddTail(Sys(1, 1));
    small.AddTail(Sys(2, 1));
    const int tiny = buffer.AddBlock(19, 776, 776) + 1;
    // Only one of the two records fits: it is written and counted, and the result is false.
    EXPECT_FALSE(small.WriteToIpc(buffer, tiny));
    EXPECT_EQ(buffer.GetRecordCount(tiny - 1), 1);
}

// ---- block file ----

std::vector<std::uint8_t> Bytes(const sSysDef& s) {
    // The record is stored as its memory image, so 776 has to be the size of the structure.
    std::vector<std::uint8_t> b(776);
    std::memcpy(b.data(), &s, 776);
    return b;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An old record: the 18 int32 at 0..68, a name at 72 that fills its 76
// bytes, and in the 512-byte form a text at 148 that fills its 261 bytes,
// four int32 at 416..428 and a byte at 432.
std::vector<std::uint8_t> OldSys(std::size_t size, std::int32_t id, std::int32_t type, std::int32_t code) {
    std::vector<std::uint8_t> r(size, 0);
    // A different number in each field makes a mix-up of two fields visible. Four of them are then
    // replaced by values that the tests need.
    for (int i = 0; i < 18; ++i) PutLE<std::int32_t>(r, 4 * i, 1000 + i);
    // Each old offset moves up by 8, as the new record has 8 more bytes in front: 20 becomes 28
    // and 56 becomes 64.
    PutLE<std::int32_t>(r, 20, type);   // -> systemType (28)
    PutLE<std::int32_t>(r, 24, code);   // -> driverCode (32)
    PutLE<float>(r, 32, 2.5f);          // -> value1 (40)
    PutLE<std::int32_t>(r, 56, id);     // -> systemId (64)
    std::memset(r.data() + 72, 'N', 76);
    if (size == 512) {
        std::memset(r.data() + 148, 'T', 261);
        PutLE<std::int32_t>(r, 416, 61);
        PutLE<std::int32_t>(r, 420, 62);
        PutLE<std::int32_t>(r, 424, 63);
        PutLE<std::int32_t>(r, 428, 1);
        r[432] = 0x5A;
        std::memset(r.data() + 433, 0xEE, 512 - 433);  // not taken over
    }
    return r;
}

sSysDef ExpectedFromOld(std::size_t size, std::int32_t id, std::int32_t type, std::int32_t code) {
    sSysDef e{};
    e.recordSize = 776;
    e.version = 2;
    std::int32_t ints[18];
    for (int i = 0; i < 18; ++i) ints[i] = 1000 + i;
    // Fills the 18 fields from setting1 onwards in one go, which requires them to lie in the
    // record without gaps and in the old order. The named fields have to be set afterwards or they
    // would be overwritten.
    std::memcpy(&e.setting1, ints, sizeof ints);
    e.systemType = type;
    e.driverCode = code;
    e.value1 = 2.5f;
    e.systemId = id;
    // One byte less than the old name of 76 bytes: the last one stays 0 and ends the text. The
    // same holds for 260 of the 261 bytes of text1.
    std::memset(e.name, 'N', 75);
    if (size == 512) {
        std::memset(e.text1, 'T', 260);
        e.option1 = 61;
        e.option2 = 62;
        e.option3 = 63;
        e.enabled = 1;
        e.flag = 0x5A;
    }
    return e;
}

// Compares the raw bytes because ChangeMask passes over some fields. It stops at the first
// difference, so that one shifted field does not produce hundreds of messages.
void ExpectSameBytes(const sSysDef& actual, const sSysDef& expected) {
    const auto* a = reinterpret_cast<const std::uint8_t*>(&actual);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&expected);
    for (std::size_t i = 0; i < sizeof(sSysDef); ++i) {
        if (a[i] != b[i]) {
            ADD_FAILURE() << "byte " << i << ": " << int(a[i]) << " instead of " << int(b[i]);
            return;
        }
    }
}

TEST(SysDefFile, ReadsBlock43WithTheCodeUpgrades) {
    sSysDef fresh = Sys(1, 10, 1057);
    fresh.version = 0;                      // still needs the upgrade
    sSysDef stored = Sys(2, 10, 1057);      // version 2: left alone
    sSysDef retired = Sys(3, 3, 30181);
    sSysDef four = Sys(4, 12, 1234);
    four.version = 0;
    MemoryFile f(BlockFileBuilder()
                     .Block(26, 4)
                     .Block(43, Concat({Bytes(fresh), Bytes(stored), Bytes(retired), Bytes(four)}))
                     .Bytes());
    CSysDefList list;
    // Reading applies two steps: the code upgrade for records of version 0, and the renumbering of
    // retired codes whatever the version, as the third record shows.
    ASSERT_TRUE(list.ReadFromFile(f));
    ASSERT_EQ(Ids(list), (std::vector<std::int32_t>{1, 2, 3, 4}));

    // The expected record starts as a copy of the stored one, so the comparison also proves that
    // nothing but the code and type changed; the version stays 0.
    sSysDef e1 = fresh;
    e1.driverCode = 300003;
    e1.systemType = 30;
    ExpectSameBytes(*list.FindById(1), e1);
    ExpectSameBytes(*list.FindById(2), stored);
    sSysDef e3 = retired;
    e3.driverCode = 30169;
    ExpectSameBytes(*list.FindById(3), e3);
    sSysDef e4 = four;
    e4.driverCode = 120034;
    ExpectSameBytes(*list.FindById(4), e4);
}

TEST(SysDefFile, ConvertsBlocks27And2) {
    // The record size goes with the block: 512 bytes in block 27, 148 bytes in block 2, where the
    // record ends after the name (72 + 76).
    for (std::size_t size : {std::size_t{512}, std::size_t{148}}) {
        SCOPED_TRACE(size);
        const std::int32_t block = size == 512 ? 27 : 2;
        MemoryFile f(BlockFileBuilder()
                         .Block(block, Concat({OldSys(size, 7, 2, 20001), OldSys(size, 8, 3, 30181)}))
                         .Bytes());
        CSysDefList list;
        list.AddTail(Sys(1, 1));  // the list is not emptied first
        ASSERT_TRUE(list.ReadFromFile(f));
        ASSERT_EQ(Ids(list), (std::vector<std::int32_t>{1, 7, 8}));
        ExpectSameBytes(*list.FindById(7), ExpectedFromOld(size, 7, 2, 20001));
        // Converted records are of version 2; the retired code is renumbered.
        ExpectSameBytes(*list.FindById(8), ExpectedFromOld(size, 8, 3, 30169));
    }
}

TEST(SysDefFile, PrefersBlock43AndToleratesNone) {
    MemoryFile both(BlockFileBuilder()
                        .Block(27, OldSys(512, 7, 2, 20001))
                        .Block(43, Bytes(Sys(1, 1, 10001)))
                        .Block(2, OldSys(148, 8, 2, 20001))
                        .Bytes());
    CSysDefList list;
    // Block 43 is neither first nor last in the file, so the choice cannot come from the position.
    ASSERT_TRUE(list.ReadFromFile(both));
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1}));

    MemoryFile old(BlockFileBuilder().Block(2, OldSys(148, 8, 2, 20001)).Block(27, OldSys(512, 7, 2, 1)).Bytes());
    CSysDefList fromOld;
    // Without block 43, block 27 is taken before block 2, although block 2 comes first in the
    // file.
    ASSERT_TRUE(fromOld.ReadFromFile(old));
    EXPECT_EQ(Ids(fromOld), (std::vector<std::int32_t>{7}));

    // Neither block: success, and the retired codes already in the list
    // are renumbered all the same.
    MemoryFile none(BlockFileBuilder().Block(40, 240).Bytes());
    CSysDefList kept;
    kept.AddTail(Sys(1, 1, 200188));
    EXPECT_TRUE(kept.ReadFromFile(none));
    EXPECT_EQ(kept.GetHead()->driverCode, 200057);
    MemoryFile empty(BlockFileBuilder().Bytes());
    EXPECT_TRUE(kept.ReadFromFile(empty));
}

TEST(SysDefFile, StopsAtARecordThatDoesNotLieInsideTheBlock) {
    // 1.5 records in the block and a block behind it: the half record is
    // not completed from the next block's bytes.
    std::vector<std::uint8_t> payload = Concat({Bytes(Sys(1, 1)), std::vector<std::uint8_t>(388, 0)});
    // The payload is 776 + 388 = 1164 bytes. The filler 0xAB would show up in a second record if
    // reading went on into block 40.
    MemoryFile f(BlockFileBuilder().Block(43, payload).Block(40, 776, 0xAB).Bytes());
    CSysDefList list;
    // Failure keeps the complete records read so far, so the list may hold part of the file.
    EXPECT_FALSE(list.ReadFromFile(f));
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{1}));

    // Here the block itself is large enough for two records, but the file ends 10 bytes too early.
    MemoryFile truncated(BlockFileBuilder().Block(43, Concat({Bytes(Sys(1, 1)), Bytes(Sys(2, 1))})).Truncate(10).Bytes());
    CSysDefList partial;
    EXPECT_FALSE(partial.ReadFromFile(truncated));
    EXPECT_EQ(Ids(partial), (std::vector<std::int32_t>{1}));
}

TEST(SysDefFile, WritesBlock43AndReadsItBack) {
    CSysDefList list;
    list.AddTail(Sys(1, 1, 10001));
    list.AddTail(Sys(2, 2, 20001));
    // Wrong header values, set to show that writing replaces them.
    list.GetHead()->recordSize = 12;
    list.GetHead()->subVersion = 3;
    list.GetTail()->version = 0;
    MemoryFile f;
    const std::int32_t count = 1;
    // The file begins with the number of blocks. The test writes it, because WriteToFile adds only
    // its own block: 8 bytes of header and the records.
    f.Write(&count, 4);
    ASSERT_TRUE(list.WriteToFile(f));
    EXPECT_EQ(f.GetLength(), 4u + 8 + 2 * 776);
    // Writing corrects the records of the list itself and not just the bytes in the file, so the
    // list is changed by saving it.
    for (const sSysDef& s : list) {
        EXPECT_EQ(s.recordSize, 776);
        EXPECT_EQ(s.version, 2);
        EXPECT_EQ(s.subVersion, 0);
    }
    CSysDefList read;
    ASSERT_TRUE(read.ReadFromFile(f));
    EXPECT_EQ(read.Compare(list), 0);
}

}  // namespace
