/*
 * Checks the list of sEsDtmDef records and the smaller list of sHeightDef records: look-up,
 * copying, repair of bad values, and the trip through block files and command buffers. Helpers
 * build a filled record, take typed values out of raw bytes and place a file at a block header.
 * The layout tests write a list, inspect the bytes by offset and read them back, with 768-byte
 * records for project version 15 and 568-byte records for version 14. Broken input is judged both
 * by the return value and by the records left in the list.
 */
#include "project/definitions/EsDtmDefList.h"

#include "project/header/HdrList.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using Orv::Project::MemoryFile;

namespace {

// Values are spread over the whole record, so a field lost or moved by a layout conversion makes
// Compare fail. Bit 15 of the flags is the one Validate may clear.
sEsDtmDef Sounder(std::int32_t id) {
    sEsDtmDef r;
    r.id = id;
    r.int12 = 100 + id;
    std::strcpy(r.text, "sounder");
    std::strcpy(r.label, "label");
    std::strcpy(r.code, "C1");
    r.doubles264[6] = 2.5;
    r.component1 = 1;
    r.component2 = 2;
    r.component3 = 3;
    r.range1 = 200.0;
    r.range2 = 0.25;
    r.ints440[5] = 77;
    r.bytes464[1] = 9;
    r.flags = (1U << 0) | (1U << 7) | (1U << 15) | (1U << 18);
    return r;
}

template <typename T>
std::vector<std::uint8_t> Bytes(const T& r) {
    std::vector<std::uint8_t> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

// The file with its block at offset 4, positioned at the block's header.
MemoryFile AtBlock(const std::vector<std::uint8_t>& bytes) {
    MemoryFile f(bytes);
    // ReadFromFile takes the block at the current position and does not search for it, so the file
    // must stand exactly on the header.
    f.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    return f;
}

// Copying the bytes avoids a misaligned read, since the offset need not suit T. The caller must
// keep offset + sizeof(T) within the vector, as nothing checks it here.
template <typename T>
T At(const std::vector<std::uint8_t>& b, std::size_t offset) {
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

}  // namespace

TEST(EsDtmDefList, DefaultsAndLookUps) {
    const sEsDtmDef fresh;
    EXPECT_EQ(fresh.recordSize, 768);
    EXPECT_EQ(fresh.version, 1);
    CEsDtmDefList list;
    list.AddTail(Sounder(3));
    list.AddTail(Sounder(5));
    // The pointers are compared, not the contents: a look-up returns the record held by the list.
    EXPECT_EQ(list.FindById(5), list.GetAt(1));
    EXPECT_EQ(list.FindEsDtmDef(3), list.GetHead());
    // Id 0 finds nothing, just like an id that is not in the list.
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.FindById(4), nullptr);
    CEsDtmDefList copy(&list);
    EXPECT_EQ(copy.Compare(list), 0);
    // The copy has records of its own, so this change does not reach the source list and the two
    // now differ.
    copy.GetAt(1)->range1 = 7.0;
    EXPECT_NE(copy.Compare(list), 0);
    list.Assign(&copy);
    EXPECT_EQ(list.Compare(copy), 0);
}

TEST(EsDtmDefList, ValidateRepairsComponentsRangesAndTheSetupFlag) {
    struct Case {
        const char* name;
        std::int32_t c1, c2, c3;
        double range1, range2;
        std::int32_t w1, w2, w3;
        double want1, want2;
    };
    // One component above 255 sets all three to 0, so 5, 5, 256 becomes 0, 0, 0 while 255, 0, 7
    // stays. For range1, 10000 is still accepted, but 0, a negative value or 10000.5 becomes 1.
    // For range2, 1000 is accepted, and 1000.5 or a negative value becomes 0.5.
    const Case cases[] = {
        {"component past 255", 300, 5, 5, 250.0, 1000.0, 0, 0, 0, 250.0, 1000.0},
        {"last component 256", 5, 5, 256, 1.0, 0.5, 0, 0, 0, 1.0, 0.5},
        {"components kept", 255, 0, 7, 10000.0, 1.0, 255, 0, 7, 10000.0, 1.0},
        {"range1 0", 1, 2, 3, 0.0, 1.0, 1, 2, 3, 1.0, 1.0},
        {"ranges past their bounds", 1, 2, 3, 10000.5, 1000.5, 1, 2, 3, 1.0, 0.5},
        {"negative ranges", 1, 2, 3, -1.0, -2.0, 1, 2, 3, 1.0, 0.5},
    };
    // Without header records bit 15 has nothing to support it, which is why each case below
    // expects it cleared.
    CHdrList none;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEsDtmDefList list;
        sEsDtmDef* r = list.AddTail(Sounder(1));
        r->component1 = c.c1;
        r->component2 = c.c2;
        r->component3 = c.c3;
        r->range1 = c.range1;
        r->range2 = c.range2;
        list.Validate(none);
        EXPECT_EQ(r->component1, c.w1);
        EXPECT_EQ(r->component2, c.w2);
        EXPECT_EQ(r->component3, c.w3);
        EXPECT_EQ(r->range1, c.want1);
        EXPECT_EQ(r->range2, c.want2);
        EXPECT_EQ(r->flags, (1U << 0) | (1U << 7) | (1U << 18));  // only bit 15 cleared
    }
    CHdrList headers;
    std::uint8_t payload[8] = {};
    // A header record of type 193 is what lets bit 15 stay, here even with a payload of zeros.
    headers.AddRecord(193, sizeof payload, payload, -1);
    CEsDtmDefList list;
    sEsDtmDef* r = list.AddTail(Sounder(1));
    list.Validate(headers);
    EXPECT_NE(r->flags & (1U << 15), 0U);
}

TEST(EsDtmDefList, ClearOptionsAndResetLinks) {
    struct Options { bool keep7, keep0, keep1; std::uint32_t flags, flagsB; };
    // keep7 guards bit 7 of flags, keep0 and keep1 guard bits 0 and 1 of flagsB. With none set,
    // 0x81 becomes 0x1 and 0x7 becomes 0x4; the remaining bits are not touched.
    const Options options[] = {
        {false, false, false, 0x1U, 0x4U},
        {true, false, false, 0x81U, 0x4U},
        {false, true, false, 0x1U, 0x5U},
        {false, false, true, 0x1U, 0x6U},
    };
    for (const Options& o : options) {
        sEsDtmDef r;
        r.flags = 0x81U;
        r.flagsB = 0x7U;
        CEsDtmDefList::ClearOptions(r, o.keep7, o.keep0, o.keep1);
        EXPECT_EQ(r.flags, o.flags);
        EXPECT_EQ(r.flagsB, o.flagsB);
    }

    sEsDtmDef some;
    some.linkMode = 3;
    // One link other than 0 is enough to count as set, so the call without force leaves the whole
    // array alone, zeros included.
    some.links[3] = 7;
    CEsDtmDefList::ResetLinks(some, false);
    EXPECT_EQ(some.links[0], 0);
    EXPECT_EQ(some.links[3], 7);
    EXPECT_EQ(some.linkMode, 3);
    sEsDtmDef unset;
    unset.linkMode = 3;
    // With all links at 0 the array is filled with -1, but linkMode is kept. Passing true, as
    // below, resets both whatever the links hold.
    CEsDtmDefList::ResetLinks(unset, false);
    for (std::int32_t l : unset.links) EXPECT_EQ(l, -1);
    EXPECT_EQ(unset.linkMode, 3);
    CEsDtmDefList::ResetLinks(some, true);
    for (std::int32_t l : some.links) EXPECT_EQ(l, -1);
    EXPECT_EQ(some.linkMode, 0);
}

TEST(EsDtmDefList, BlockOfTheCurrentAndTheOldLayout) {
    CEsDtmDefList list;
    list.AddTail(Sounder(1));
    list.AddTail(Sounder(2))->recordSize = 12;  // the writer sets its own size

    for (int projectVersion : {15, 14}) {
        SCOPED_TRACE(projectVersion);
        const std::size_t recordSize = projectVersion > 14 ? 768 : 568;
        MemoryFile out;
        ASSERT_TRUE(list.WriteToFile(out, projectVersion));
        const auto& bytes = out.Bytes();
        // Eight bytes of header, the block id and the payload length, come before the records. Two
        // records make 8 + 1536 = 1544 bytes in the current layout and 8 + 1136 = 1144 in the old
        // one.
        ASSERT_EQ(bytes.size(), 8 + 2 * recordSize);
        EXPECT_EQ(At<std::int32_t>(bytes, 0), 23);
        // The stored length covers the records alone, without the header.
        EXPECT_EQ(At<std::int32_t>(bytes, 4), static_cast<std::int32_t>(2 * recordSize));
        EXPECT_EQ(At<std::int32_t>(bytes, 8), static_cast<std::int32_t>(recordSize));
        EXPECT_EQ(At<std::int32_t>(bytes, 8 + recordSize), static_cast<std::int32_t>(recordSize));

        MemoryFile in(bytes);
        CEsDtmDefList read;
        ASSERT_TRUE(read.ReadFromFile(in, projectVersion));
        ASSERT_EQ(read.GetCount(), 2U);
        // The old layout's records keep their own size until written again.
        for (sEsDtmDef& r : read) EXPECT_EQ(r.recordSize, static_cast<std::int32_t>(recordSize));
        // The size is evened out first, because Compare would otherwise report the 568 left from
        // the old layout.
        for (sEsDtmDef& r : read) r.recordSize = 768;
        EXPECT_EQ(read.Compare(list), 0);
    }
}

TEST(EsDtmDefList, OldLayoutHasOnlyVersionOne) {
    CEsDtmDefList list;
    // The old layout cannot hold a version 2 record. The writer puts a blank one in its place, so
    // the block keeps two records and the second stays at its usual offset.
    list.AddTail(Sounder(1))->version = 2;
    list.AddTail(Sounder(2));
    MemoryFile out;
    ASSERT_TRUE(list.WriteToFile(out, 14));
    const auto& bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 8U + 2 * 568U);
    EXPECT_EQ(At<std::int32_t>(bytes, 8), 568);
    // Of the blank record only the size word at offset 8 is filled; bytes 12 to 575 are zero.
    for (std::size_t i = 12; i < 8 + 568; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(At<std::int32_t>(bytes, 8 + 568 + 4), 2);  // the next record's id
}

TEST(EsDtmDefList, OldRecordsArePreparedBeforeConversion) {
    std::uint8_t old[568] = {};
    const std::int32_t size = 568, kind = -3, large = 2000001;  // bits 0 and 17 of 2000001 set
    std::memcpy(old, &size, 4);
    std::memcpy(old + 8, &kind, 4);
    std::memcpy(old + 12, &large, 4);
    old[60] = 'x';
    old[426] = 'y';
    // Preparation works on a copy, so that the unprepared bytes can be given to the reader further
    // down, which has to prepare them itself.
    std::uint8_t prepared[568];
    std::memcpy(prepared, old, sizeof old);
    CEsDtmDefList::PrepareOldRecord(prepared);
    // The word at offset 8 may be 0 or 1; the -3 stored there becomes 1. The oversized flag word
    // at offset 12 is dropped as a whole, not masked.
    EXPECT_EQ(At<std::int32_t>(std::vector<std::uint8_t>(prepared, prepared + 568), 8), 1);
    EXPECT_EQ(At<std::int32_t>(std::vector<std::uint8_t>(prepared, prepared + 568), 12), 0);
    EXPECT_EQ(prepared[60], 0);
    EXPECT_EQ(prepared[426], 0);
    for (std::int32_t keep : {0, 1}) {
        std::memcpy(prepared + 8, &keep, 4);
        CEsDtmDefList::PrepareOldRecord(prepared);
        EXPECT_EQ(At<std::int32_t>(std::vector<std::uint8_t>(prepared, prepared + 568), 8), keep);
    }

    MemoryFile f = AtBlock(BlockFileBuilder().Block(23, std::vector<std::uint8_t>(old, old + 568)).Bytes());
    CEsDtmDefList list;
    ASSERT_TRUE(list.ReadFromFile(f, 14));
    ASSERT_EQ(list.GetCount(), 1U);
    // Had the reader skipped the preparation, bits of 2000001 could turn up here beside bit 12.
    EXPECT_EQ(list.GetHead()->flags, 1U << 12);  // the id word made 1, the flag word made 0
}

TEST(EsDtmDefList, TruncatedBlocksKeepTheWholeRecords) {
    for (int projectVersion : {15, 14}) {
        SCOPED_TRACE(projectVersion);
        CEsDtmDefList list;
        list.AddTail(Sounder(1));
        list.AddTail(Sounder(2));
        MemoryFile out;
        list.WriteToFile(out, projectVersion);
        // The second record cut short.
        const std::vector<std::uint8_t> bytes(out.Bytes().begin(), out.Bytes().end() - 10);

        MemoryFile in(bytes);
        CEsDtmDefList read;
        // The header still announces two records, so running out of bytes is a failure, yet the
        // first record, read whole, stays in the list.
        EXPECT_FALSE(read.ReadFromFile(in, projectVersion));
        ASSERT_EQ(read.GetCount(), 1U);
        EXPECT_EQ(read.GetHead()->id, 1);
    }
    // Block 31 belongs to the height list, so its id alone is reason to refuse it, before a record
    // is added.
    MemoryFile other(BlockFileBuilder().Block(31, 16).Bytes());
    other.Seek(4, Orv::Project::BinaryFile::SeekFrom::Begin);
    CEsDtmDefList list;
    EXPECT_FALSE(list.ReadFromFile(other, 15));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(EsDtmDefList, CommandBufferRoundTripAndRefusals) {
    CEsDtmDefList list;
    list.AddTail(Sounder(1));
    list.AddTail(Sounder(2));
    MemoryCommandBuffer buffer;
    // AddBlock returns an index from 0, while the lists take block numbers from 1, hence the + 1.
    const int block = buffer.AddBlock(23, 2 * 768, 768) + 1;
    ASSERT_TRUE(list.WriteToIpc(buffer, block));
    CEsDtmDefList read;
    ASSERT_TRUE(read.ReadFromIpc(buffer, block));
    EXPECT_EQ(read.Compare(list), 0);

    struct Case { const char* name; std::uint32_t recordSize; std::int32_t count; std::size_t kept; };
    // The block has room for three records. A wrong record size or a negative count yields
    // nothing, and a count of 5 fails but keeps the three that fit. Unlike the file reader, this
    // path does not convert 568-byte records.
    const Case cases[] = {
        {"old record size", 568, 2, 0},
        {"negative count", 768, -1, 0},
        {"count past the block", 768, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryCommandBuffer b;
        const int index = b.AddBlock(23, 3 * 768, c.recordSize);
        b.SetRecordCount(index, c.count);
        CEsDtmDefList l;
        EXPECT_FALSE(l.ReadFromIpc(b, index + 1));
        EXPECT_EQ(l.GetCount(), c.kept);
    }
}

TEST(HeightDefList, BlockAndCommandBuffer) {
    CHeightDefList list;
    list.AddTail(sHeightDef{16, 1, {}, 4, 40});
    list.AddTail(sHeightDef{99, 7, {}, 5, 50});  // the writer sets size and version
    MemoryFile out;
    ASSERT_TRUE(list.WriteToFile(out));
    const auto& bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), 8U + 32U);
    EXPECT_EQ(At<std::int32_t>(bytes, 0), 31);
    // The second record starts at 8 + 16 = 24 with its size, followed by the version at 28. The 99
    // and 7 given above must not reach the file.
    EXPECT_EQ(At<std::int32_t>(bytes, 24), 16);
    EXPECT_EQ(bytes[28], 1);

    MemoryFile in(bytes);
    CHeightDefList read;
    ASSERT_TRUE(read.ReadFromFile(in));
    EXPECT_EQ(read.Compare(list), 0);
    EXPECT_EQ(read.FindById(5)->value, 50);
    EXPECT_EQ(read.FindById(0), nullptr);

    // This leaves 12 of the second record's 16 bytes, too few for it to be taken.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 4);
    MemoryFile truncated(cut);
    CHeightDefList partial;
    EXPECT_FALSE(partial.ReadFromFile(truncated));
    EXPECT_EQ(partial.GetCount(), 1U);

    MemoryCommandBuffer buffer;
    const int block = buffer.AddBlock(31, 2 * 16, 16) + 1;
    ASSERT_TRUE(list.WriteToIpc(buffer, block));
    CHeightDefList fromIpc;
    ASSERT_TRUE(fromIpc.ReadFromIpc(buffer, block));
    EXPECT_EQ(fromIpc.Compare(list), 0);
    MemoryCommandBuffer wrong;
    // 64 bytes would hold two records of 32, but the record size must be exactly 16.
    const int index = wrong.AddBlock(31, 64, 32);
    wrong.SetRecordCount(index, 2);
    CHeightDefList refused;
    EXPECT_FALSE(refused.ReadFromIpc(wrong, index + 1));
    EXPECT_TRUE(refused.IsEmpty());
}
