/*
 * Exercises the header list, its sub-lists and their two transfer routes: blocks of a command
 * buffer and blocks 33 and 1 of a project file. The helpers build the binary images byte by byte,
 * so the reader is checked against a layout that the writer did not produce. The list also caches
 * two values, the metres per unit from type 153 and the UTC to GPS seconds from type 139, and many
 * tests check when these follow the records and when they stay. Damaged input must fail the read
 * yet keep the entries read before it.
 */
#include "project/header/HdrList.h"

#include "foundation/logging/KLog.h"
#include "project/definitions/ObsDefList.h"
#include "project/file/BlockFile.h"
#include "project/header/RecordDictionary.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/LogCapture.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using Orv::Project::BinaryFile;
using Orv::Project::MemoryFile;

namespace {

// Gives each record recognisable bytes: seed 1 starts 1, 8, 15. The cast wraps at 256, and a
// different seed changes every byte, so mixed-up payloads are noticed.
std::vector<std::uint8_t> Payload(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> p(size);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(seed + i * 7);
    return p;
}

// A full type 153 payload is 48 bytes, with the name at +0 and the factor as a double at +40.
// Copying five bytes includes the terminating zero of the name.
std::vector<std::uint8_t> SurveyUnit(double metresPerUnit) {
    std::vector<std::uint8_t> p(48, 0);
    std::memcpy(p.data(), "Feet", 5);
    PutLE<double>(p, 40, metresPerUnit);
    return p;
}

// The value is stored as a four-byte float but read back as a double. The tests use whole seconds,
// which convert exactly.
std::vector<std::uint8_t> UtcToGps(float seconds) {
    std::vector<std::uint8_t> p;
    AppendLE<float>(p, seconds);
    return p;
}

struct Image {
    // A pointer value left over from the sending side. The reader gives it no meaning, and the
    // writer is expected to put 0 in its place.
    std::uint32_t address = 0xDEADBEEF;
    std::int32_t type = 0;
    std::int32_t eventOffset = -1;
    std::int32_t oldLink = -1;
    std::uint32_t filePosition = 0xFFFFFFFF;
    std::uint8_t flag = 0;
    // Three different bytes, so a round trip shows that the padding is carried along in order.
    std::uint8_t padding[3] = {0x11, 0x22, 0x33};
};

// Appends a 28-byte entry image declaring `declared` bytes and then `payload`.
void AppendImage(std::vector<std::uint8_t>& block, const Image& image, const std::vector<std::uint8_t>& payload,
                 std::int32_t declared) {
    AppendLE<std::uint32_t>(block, image.address);
    AppendLE<std::int32_t>(block, image.type);
    // The size word at +8 is given separately from the payload, so that a test can declare a size
    // that the block does not hold.
    AppendLE<std::int32_t>(block, declared);
    AppendLE<std::int32_t>(block, image.eventOffset);
    AppendLE<std::int32_t>(block, image.oldLink);
    AppendLE<std::uint32_t>(block, image.filePosition);
    block.push_back(image.flag);
    block.insert(block.end(), image.padding, image.padding + 3);
    block.insert(block.end(), payload.begin(), payload.end());
}

// The consistent form, in which the declared size is the real payload size.
void AppendImage(std::vector<std::uint8_t>& block, const Image& image, const std::vector<std::uint8_t>& payload) {
    AppendImage(block, image, payload, static_cast<std::int32_t>(payload.size()));
}

// A command buffer shaped as at the initialise command: blocks 1 to 23, the
// observation definitions in block 4, the header definitions in block 23.
struct InitBuffer {
    MemoryCommandBuffer buffer;
    std::vector<std::uint8_t> headers;
    int headerCount = 0;

    // Blocks are added in order from 1, so block number n has index n - 1: the definitions are at
    // index 3 and the headers at index 22.
    InitBuffer() {
        for (int number = 1; number <= 23; ++number) {
            const std::uint32_t recordSize = number == 4 ? 240 : 40;
            buffer.AddBlock(number, number == 4 ? 3 * 240 : 40, recordSize);
        }
        for (int i = 0; i < 3; ++i) {
            sObsDef d{};
            d.id = i + 1;
            d.systemId = 7;
            d.type = 54 + i;
            d.storeFlag = static_cast<std::uint8_t>(i);  // in-memory byte the writer clears
            d.stdDev = 0.1f * static_cast<float>(i);
            // Copies 240 bytes per definition, which relies on sObsDef having exactly the record
            // size of the block.
            std::memcpy(buffer.GetBlockData(3) + i * 240, &d, 240);
        }
        buffer.SetRecordCount(3, 3);
        AddHeader({.type = 153, .eventOffset = 10, .flag = 1}, SurveyUnit(0.3048));
        AddHeader({.type = 139, .filePosition = 77}, UtcToGps(17.0f));
        AddHeader({.type = 256, .oldLink = 3}, Payload(152, 5));
        AddHeader({.type = 98}, Payload(33, 9));  // no dictionary size: any length
        AddHeader({.type = 204}, Payload(100, 1));  // shorter than its 688 bytes
        AddHeader({.type = 4}, {});
        Publish();
    }
    // Only collects the image. Nothing reaches the buffer until Publish, which must follow the
    // last call.
    void AddHeader(const Image& image, const std::vector<std::uint8_t>& payload) {
        AppendImage(headers, image, payload);
        ++headerCount;
    }
    void Publish() {
        buffer.SetBlockBytes(22, headers);
        buffer.SetRecordCount(22, headerCount);
    }
};

TEST(HdrListIpc, InitBufferReadsWritesAndReadsAgain) {
    InitBuffer init;
    CObsDefList observations;
    CHdrList headers;
    ASSERT_TRUE(observations.ReadFromIpc(init.buffer, 4));
    // The read and write calls take the position of a block counted from 1, while the buffer's own
    // accessors count from 0. Here the positions equal the block numbers; later tests read block
    // 23 at position 1.
    ASSERT_EQ(headers.ReadFromIpc(init.buffer, 23), 1);
    ASSERT_EQ(headers.GetCount(), 6u);
    EXPECT_EQ(headers.GetUnitToMetres(), 0.3048);
    EXPECT_EQ(headers.GetUtcToGpsSeconds(), 17.0);
    const sHdrEntry* unit = headers.FindEntry(153, 1);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->eventOffset, 10);
    EXPECT_EQ(unit->flag, 1);
    EXPECT_EQ(headers.FindEntry(139, 1)->filePosition, 77u);
    EXPECT_EQ(headers.FindEntry(256, 1)->oldLink, 3);
    // The payload keeps its 100 bytes and is not extended to the dictionary size.
    EXPECT_EQ(headers.FindEntry(204, 1)->size, 100);
    EXPECT_EQ(headers.FindEntry(4, 1)->size, 0);
    EXPECT_NE(headers.FindRecord(4, 1), nullptr);  // an empty payload is still a record

    // Write both into a second buffer of the same shape.
    InitBuffer out;
    // Empties both blocks first, because the constructor has filled them with the very data that
    // the write is supposed to produce.
    out.buffer.SetRecordCount(3, 0);
    std::memset(out.buffer.GetBlockData(3), 0, 3 * 240);
    out.buffer.SetBlockBytes(22, {});
    out.buffer.SetRecordCount(22, 0);
    ASSERT_TRUE(observations.WriteToIpc(out.buffer, 4));
    ASSERT_EQ(headers.WriteToIpc(out.buffer, 23), 1);

    // Byte-identical apart from the address words and storeFlag.
    std::vector<std::uint8_t> expectedObs = init.buffer.BlockBytes(3);
    // storeFlag is byte 73 of each 240-byte definition; the writer sends it as 0.
    for (int i = 0; i < 3; ++i) expectedObs[i * 240 + 73] = 0;
    EXPECT_EQ(out.buffer.BlockBytes(3), expectedObs);
    std::vector<std::uint8_t> expectedHdr = init.headers;
    for (std::size_t at = 0; at < expectedHdr.size();) {
        PutLE<std::uint32_t>(expectedHdr, at, 0);
        // Steps over the entry header and the payload, whose size is read at +8. Clearing the
        // address word before this does not touch that size.
        at += kHdrEntryImageSize + GetLE<std::uint32_t>(expectedHdr, at + 8);
    }
    EXPECT_EQ(out.buffer.BlockBytes(22), expectedHdr);
    EXPECT_EQ(out.buffer.GetRecordCount(22), 6);
    EXPECT_EQ(out.buffer.GetRecordCount(3), 3);

    CHdrList again;
    ASSERT_EQ(again.ReadFromIpc(out.buffer, 23), 1);
    ASSERT_EQ(again.GetCount(), headers.GetCount());
    for (std::size_t i = 0; i < again.GetCount(); ++i) {
        const sHdrEntry& a = *again.GetAt(i);
        const sHdrEntry& b = *headers.GetAt(i);
        EXPECT_EQ(a.type, b.type);
        // The sizes must agree before the payloads are compared, or memcmp could read past the
        // shorter one.
        ASSERT_EQ(a.size, b.size);
        EXPECT_EQ(std::memcmp(a.data.get(), b.data.get(), static_cast<std::size_t>(a.size)), 0);
        EXPECT_EQ(a.eventOffset, b.eventOffset);
        EXPECT_EQ(a.oldLink, b.oldLink);
        EXPECT_EQ(a.filePosition, b.filePosition);
        EXPECT_EQ(a.flag, b.flag);
        EXPECT_EQ(std::memcmp(a.padding, b.padding, 3), 0);
    }
}

TEST(HdrListIpc, RefusesImagesThatDoNotFitTheBlock) {
    struct Case {
        const char* name;
        std::int32_t declared;   // payload size in the second image
        std::size_t present;     // payload bytes actually in the block
        std::int32_t count;
    };
    // Except for the two count cases, the first image is good and the second is bad. Its declared
    // size is tested just past the end, 21 for 20 bytes present, as well as far past it.
    const Case cases[] = {
        {"negative size", -1, 0, 2},
        {"size past the block", 1000, 20, 2},
        {"size one past the block", 21, 20, 2},
        {"count past the entries", 20, 20, 3},
        {"image cut short", 0, 0, 2},  // the second image is truncated below
        {"negative count", 20, 20, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> block;
        AppendImage(block, {.type = 98}, Payload(8, 1));
        AppendImage(block, {.type = 98}, Payload(c.present, 2), c.declared);
        // Keeps the first image, 28 + 8 bytes, and only 20 of the 28 header bytes of the second.
        if (std::string(c.name) == "image cut short") block.resize(28 + 8 + 20);
        MemoryCommandBuffer buffer;
        buffer.AddBlock(23, 0, 1);
        buffer.SetBlockBytes(0, block);
        buffer.SetRecordCount(0, c.count);
        CHdrList list;
        EXPECT_EQ(list.ReadFromIpc(buffer, 1), 0);
        // What was good before the bad image stays.
        const std::size_t expected = c.count < 0 ? 0 : (c.declared >= 0 && c.declared <= 20 && c.count == 3) ? 2 : 1;
        // A negative count reads nothing and a count of 3 keeps the two real images. In the other
        // cases only the first image remains.
        EXPECT_EQ(list.GetCount(), expected);
    }
}

TEST(HdrListIpc, ShortPayloadsAreKeptAndReadWithinTheirLength) {
    std::vector<std::uint8_t> block;
    AppendImage(block, {.type = 153}, SurveyUnit(0.5));
    // Comes after the valid unit record, so a reader that took a factor from it would replace the
    // 0.5.
    AppendImage(block, {.type = 153}, std::vector<std::uint8_t>(10, 'X'));  // shorter than 48
    AppendImage(block, {.type = 139}, {1, 2});                              // shorter than 4
    MemoryCommandBuffer buffer;
    buffer.AddBlock(23, 0, 1);
    buffer.SetBlockBytes(0, block);
    buffer.SetRecordCount(0, 3);
    CHdrList list;
    ASSERT_EQ(list.ReadFromIpc(buffer, 1), 1);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetUnitToMetres(), 0.5);       // the short record leaves the cache alone
    // 18 is the value a new list starts with; two bytes cannot hold the float that would replace
    // it.
    EXPECT_EQ(list.GetUtcToGpsSeconds(), 18.0);
    const sHdrEntry* shortUnit = list.FindEntry(153, 2);
    // Asks for bytes 40 to 47 of a ten-byte payload and gets null instead of an address beyond its
    // end.
    EXPECT_EQ(shortUnit->PayloadAt(40, 8), nullptr);
    // The payload has no terminating zero, so its length is what ends the text.
    EXPECT_EQ(shortUnit->TextAt(0), "XXXXXXXXXX");
    EXPECT_EQ(GetRecordTypeName(153, false, shortUnit->data.get(), static_cast<std::size_t>(shortUnit->size)),
              "XXXXXXXXXX");
    // A sub-list element of the dictionary size: the rest stays zero.
    CHdrSubList units(153, list, 48);
    ASSERT_EQ(units.GetCount(), 2u);
    // Byte 9 is the last one copied from the short payload; from byte 10 on the 48-byte element is
    // zero.
    EXPECT_EQ(units.GetAt(1)[9], 'X');
    EXPECT_EQ(units.GetAt(1)[10], 0);
    EXPECT_EQ(units.GetAt(1).size(), 48u);
}

TEST(HdrListIpc, WriteRefusedWhenTheBlockCannotGrow) {
    class FixedBuffer : public MemoryCommandBuffer {
    public:
        // Ignores the request to grow, so the block stays at 10 bytes while one entry needs 28 +
        // 20 = 48.
        void ResizeBlock(int, std::uint64_t, bool) override {}
    };
    FixedBuffer buffer;
    buffer.AddBlock(23, 10, 1);
    CHdrList list;
    list.AddRecord(98, 20, nullptr, -1);
    EXPECT_EQ(list.WriteToIpc(buffer, 1), 0);
    // The refused write must not leave a count that promises records.
    EXPECT_EQ(buffer.GetRecordCount(0), 0);
}

// ---- editing ----

TEST(HdrList, FindAddRemove) {
    CHdrList list;
    const std::vector<std::uint8_t> a = Payload(12, 1), b = Payload(12, 2);
    list.AddRecord(67, 12, a.data(), 5);
    list.AddRecord(68, 64, nullptr, -1);
    // The returned pointer is the stored payload itself, so a caller can fill the record through
    // it.
    std::uint8_t* second = list.AddRecord(67, 12, b.data(), 6);
    EXPECT_EQ(list.FindRecord(67, 2), second);
    // Records of a type are numbered from 1; both 0 and a number past the last give null.
    EXPECT_EQ(list.FindRecord(67, 0), nullptr);
    EXPECT_EQ(list.FindRecord(67, 3), nullptr);
    std::int32_t offset = 0;
    EXPECT_EQ(std::memcmp(list.FindRecordEx(67, 1, &offset), a.data(), 12), 0);
    EXPECT_EQ(offset, 5);
    const sHdrEntry* added = list.FindEntry(68, 1);
    EXPECT_EQ(added->oldLink, -1);
    EXPECT_EQ(added->filePosition, 0xFFFFFFFFu);
    EXPECT_EQ(added->flag, 0);
    // A record added without data is filled with zeros up to its last byte.
    EXPECT_EQ(added->data[63], 0);
    int n67 = 0, n68 = 0, n69 = 0;
    EXPECT_EQ(list.CountRecordsOfThreeTypes(67, 68, 69, &n67, &n68, &n69), 3);
    EXPECT_EQ(n67, 2);
    EXPECT_EQ(n68, 1);
    EXPECT_EQ(n69, 0);
    // The separate counts are optional: null pointers are accepted and the total is still
    // returned.
    EXPECT_EQ(list.CountRecordsOfTwoTypes(67, 68, nullptr, nullptr), 3);
    EXPECT_EQ(list.RemoveRecord(67, 3), 0);
    EXPECT_EQ(list.RemoveRecord(67, 0), 0);
    EXPECT_EQ(list.RemoveRecord(67, 1), 1);
    // Removing an earlier record renumbers the later one but does not move its payload, so the
    // pointer from AddRecord still holds.
    EXPECT_EQ(list.FindRecord(67, 1), second);
    EXPECT_EQ(list.AddRecord(1, -1, nullptr, -1), nullptr);
    // A payload to be filled later leaves the cached factor alone.
    list.AddRecord(153, 48, nullptr, -1);
    EXPECT_EQ(list.GetUnitToMetres(), 1.0);
    list.AddRecord(153, 48, SurveyUnit(0.3048).data(), -1);
    EXPECT_EQ(list.GetUnitToMetres(), 0.3048);
}

TEST(HdrList, RemoveRecordsByKey) {
    CHdrList list;
    // Each round adds one record of three types. The key lies at +4 in type 210 and at +0 in type
    // 269, and key 1 occurs twice.
    for (std::int32_t key : {1, 2, 1}) {
        std::vector<std::uint8_t> dredging(64, 0), blob(12, 0);
        PutLE<std::int32_t>(dredging, 4, key);
        PutLE<std::int32_t>(blob, 0, key);
        list.AddRecord(210, 64, dredging.data(), -1);
        list.AddRecord(269, 12, blob.data(), -1);
        list.AddRecord(67, 12, blob.data(), -1);
    }
    list.AddRecord(269, 2, nullptr, -1);  // too short to hold a key: never matches
    EXPECT_EQ(list.RemoveRecordsByKey(210, 1), 2);
    EXPECT_EQ(list.RemoveRecordsByKey(269, 1), 2);
    EXPECT_EQ(list.RemoveRecordsByKey(67, 99), 3);  // other types: every record
    EXPECT_EQ(list.CountRecords(210), 1);
    // Four were added and two removed, leaving the record with key 2 and the two-byte one.
    EXPECT_EQ(list.CountRecords(269), 2);
}

TEST(HdrList, ReplaceRecordsMatchesBySubListPosition) {
    CHdrList list;
    // The seed doubles as event offset, so the offset later tells which of the three records
    // survived.
    for (std::uint8_t seed : {1, 2, 3}) list.AddRecord(173, 40, Payload(40, seed).data(), seed);
    list.AddRecord(67, 12, nullptr, -1);
    CHdrSubList sub;
    sub.AddTail(Payload(40, 20));
    sub.AddTail(Payload(40, 30));
    // Three records face two elements, so the surplus one is taken from the front. The other two
    // receive the new payloads in order and keep their event offsets.
    ASSERT_EQ(list.ReplaceRecords(sub, 173, 40), 1);
    ASSERT_EQ(list.CountRecords(173), 2);
    EXPECT_EQ(list.FindEntry(173, 1)->eventOffset, 2);  // the first record went, the others stay
    EXPECT_EQ(list.FindEntry(173, 2)->eventOffset, 3);
    EXPECT_EQ(std::memcmp(list.FindRecord(173, 1), Payload(40, 20).data(), 40), 0);
    EXPECT_EQ(std::memcmp(list.FindRecord(173, 2), Payload(40, 30).data(), 40), 0);

    sub.AddTail(SurveyUnit(0.25));
    // The list has no record of type 153 or 999, so all three elements are appended as 153 with
    // event offset -1. The last one carries the factor 0.25, which becomes the cached value.
    ASSERT_EQ(list.ReplaceRecordsOfEitherType(sub, 153, 999, 48), 1);
    EXPECT_EQ(list.CountRecords(153), 3);
    EXPECT_EQ(list.GetUnitToMetres(), 0.25);
    EXPECT_EQ(list.FindEntry(153, 3)->eventOffset, -1);
}

TEST(HdrList, CopiesAreDeepAndCachesFollowTheRecords) {
    CHdrList a;
    a.AddRecord(139, 4, UtcToGps(16.0f).data(), -1);
    CHdrList b(a);
    EXPECT_EQ(b.GetUtcToGpsSeconds(), 16.0);
    // Changes the top byte of the float in the copy only; the first list must still hold 16.
    b.FindRecord(139, 1)[3] = 0;
    EXPECT_EQ(std::memcmp(a.FindRecord(139, 1), UtcToGps(16.0f).data(), 4), 0);
    CHdrList c;
    c.AddRecord(153, 48, SurveyUnit(2.0).data(), -1);
    // Assignment replaces all records of the target, but a cached value changes only if the source
    // has a record for it.
    c = a;
    EXPECT_EQ(c.GetCount(), 1u);
    EXPECT_EQ(c.GetUnitToMetres(), 2.0);  // no survey unit copied: the last value stays
    EXPECT_EQ(c.GetUtcToGpsSeconds(), 16.0);
}

TEST(HdrSubList, TransferThroughACommandBufferBlock) {
    CHdrList list;
    list.AddRecord(174, 52, Payload(52, 1).data(), -1);
    list.AddRecord(173, 40, Payload(40, 2).data(), -1);
    list.AddRecord(174, 52, Payload(52, 3).data(), -1);
    // Collects both types in list order, 174, 173, 174, as elements of 52 bytes each.
    CHdrSubList both(173, 174, list, 52);
    ASSERT_EQ(both.GetCount(), 3u);
    EXPECT_EQ(both.GetAt(1)[45], 0);  // the 40-byte payload padded
    MemoryCommandBuffer buffer;
    buffer.AddBlock(30, 3 * 52, 52);
    EXPECT_EQ(both.WriteToIpc(buffer, 1), 1);
    EXPECT_EQ(buffer.GetRecordCount(0), 3);
    CHdrSubList back;
    EXPECT_EQ(back.ReadFromIpc(buffer, 1), 1);
    ASSERT_EQ(back.GetCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(back.GetAt(i), both.GetAt(i));
    // A smaller element size cuts the elements just as a larger one pads them.
    CHdrSubList cut(back, 10);
    EXPECT_EQ(cut.GetAt(2).size(), 10u);

    // A block with room for two: the third is not written.
    MemoryCommandBuffer small;
    small.AddBlock(30, 2 * 52, 52);
    EXPECT_EQ(both.WriteToIpc(small, 1), 0);
    // The call reports failure, yet the two elements that fit are written and counted.
    EXPECT_EQ(small.GetRecordCount(0), 2);
    // The count now claims five elements in a block with room for two; the read fails but keeps
    // those two.
    small.SetRecordCount(0, 5);
    CHdrSubList partial;
    EXPECT_EQ(partial.ReadFromIpc(small, 1), 0);
    EXPECT_EQ(partial.GetCount(), 2u);
}

// ---- project file ----

std::vector<std::uint8_t> Block33(const std::vector<std::tuple<std::int32_t, std::vector<std::uint8_t>, std::int32_t>>& records) {
    std::vector<std::uint8_t> payload;
    for (const auto& [type, data, eventOffset] : records) {
        // A record is size, flag byte, type, payload and event offset, so it takes 9 bytes before
        // the payload and 4 after it.
        AppendLE<std::int32_t>(payload, static_cast<std::int32_t>(data.size()));
        // A value that a new entry would not have, so a later test can see that the flag is taken
        // from the file.
        payload.push_back(0x5A);
        AppendLE<std::int32_t>(payload, type);
        payload.insert(payload.end(), data.begin(), data.end());
        AppendLE<std::int32_t>(payload, eventOffset);
    }
    return payload;
}

TEST(HdrListFile, WritesAndReadsBlock33) {
    CHdrList list;
    list.AddRecord(153, 48, SurveyUnit(0.3048).data(), 40);
    list.AddRecord(98, 7, Payload(7, 1).data(), 50);
    list.AddRecord(139, 4, UtcToGps(17.0f).data(), 60);
    MemoryFile f;
    const std::int32_t two = 2;
    f.Write(&two, 4);
    // Writes an empty event block. Without one in the file, the reader would set every event
    // offset to -1 and the 50 checked below would be lost.
    BlockFile::EndBlock(f, BlockFile::BeginBlock(f), 0, BlockFile::kObservationEvents);
    ASSERT_EQ(list.WriteToFile(f, 0), 1);
    // The position is that of the event offset word behind the payload: 4 leading bytes, 8 for the
    // empty block, 8 for the header of block 33, 61 for the first record, then 9 + 7, which makes
    // 97.
    EXPECT_EQ(list.FindEntry(98, 1)->filePosition, 4u + 8 + 8 + (9 + 48 + 4) + 9 + 7);

    CHdrList read;
    // The second argument asks for failures to be logged, and the last one, when 1, selects the
    // old header block.
    ASSERT_EQ(read.ReadFromFile(f, 1, 0), 1);
    ASSERT_EQ(read.GetCount(), 3u);
    EXPECT_EQ(read.GetUtcToGpsSeconds(), 17.0);
    EXPECT_EQ(read.GetUnitToMetres(), 0.3048);
    EXPECT_EQ(read.FindEntry(98, 1)->eventOffset, 50);
    EXPECT_EQ(read.FindEntry(98, 1)->filePosition, list.FindEntry(98, 1)->filePosition);
    // Block 33 has no field for the old link, so the reader gives the entry the default.
    EXPECT_EQ(read.FindEntry(98, 1)->oldLink, -1);

    // Mode 1 writes -1 after every payload and keeps it.
    MemoryFile g;
    g.Write(&two, 4);
    ASSERT_EQ(list.WriteToFile(g, 1), 1);
    // Writing in mode 1 also changes the entries in memory, so the check of the offset 50 has to
    // come before it.
    EXPECT_EQ(list.FindEntry(153, 1)->eventOffset, -1);
    CHdrList again;
    ASSERT_EQ(again.ReadFromFile(g, 0, 0), 1);
    EXPECT_EQ(again.FindEntry(139, 1)->eventOffset, -1);
}

TEST(HdrListFile, WithoutEventBlockEveryEventOffsetIsMinusOne) {
    MemoryFile f(BlockFileBuilder().Block(33, Block33({{67, Payload(12, 1), 44}, {98, Payload(3, 1), 45}})).Bytes());
    CHdrList list;
    list.AddRecord(1, 56, nullptr, 12);  // entries already present are included
    ASSERT_EQ(list.ReadFromFile(f, 0, 0), 1);
    ASSERT_EQ(list.GetCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list.GetAt(i)->eventOffset, -1);
    EXPECT_EQ(list.GetAt(1)->flag, 0x5A);
}

TEST(HdrListFile, BadRecordsFailTheReadAndKeepWhatCameBefore) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        std::size_t kept;
    };
    std::vector<std::uint8_t> hugeUnknown = Block33({{67, Payload(12, 1), 1}});
    AppendLE<std::int32_t>(hugeUnknown, 0x7FFFFFFF);  // an undictionary type claiming 2 GB
    hugeUnknown.push_back(0);
    AppendLE<std::int32_t>(hugeUnknown, 98);
    // Only ten bytes follow, so the declared size must be checked against the rest of the block
    // before it is used.
    hugeUnknown.resize(hugeUnknown.size() + 10);
    std::vector<std::uint8_t> negative = Block33({{67, Payload(12, 1), 1}});
    AppendLE<std::int32_t>(negative, -5);
    negative.push_back(0);
    AppendLE<std::int32_t>(negative, 98);
    std::vector<std::uint8_t> truncated = Block33({{67, Payload(12, 1), 1}, {98, Payload(30, 1), 2}});
    // The second record takes 9 + 30 + 4 = 43 bytes. Cutting 20 leaves its 9 leading bytes and 14
    // of the 30 payload bytes.
    truncated.resize(truncated.size() - 20);
    Case cases[] = {
        {"survey unit of 40 bytes", Block33({{67, Payload(12, 1), 1}, {153, Payload(40, 2), 2}}), 1},
        {"size past the end", hugeUnknown, 1},
        {"negative size", negative, 1},
        {"truncated payload", truncated, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile f(BlockFileBuilder().Block(33, c.block).Bytes());
        CHdrList list;
        EXPECT_EQ(list.ReadFromFile(f, 1, 0), 0);
        EXPECT_EQ(list.GetCount(), c.kept);
    }
    // A type outside the dictionary is read with whatever size it declares.
    MemoryFile odd(BlockFileBuilder().Block(33, Block33({{98, Payload(500, 1), 1}})).Bytes());
    CHdrList list;
    EXPECT_EQ(list.ReadFromFile(odd, 0, 0), 1);
    EXPECT_EQ(list.FindEntry(98, 1)->size, 500);
}

TEST(HdrListFile, OldHeaderBlockAndMissingBlocks) {
    std::vector<std::uint8_t> old;
    // A record of block 1 is type, payload, event offset and old link. It stores no size, so the
    // length has to come from the dictionary by type.
    AppendLE<std::int32_t>(old, 139);
    const std::vector<std::uint8_t> utc = UtcToGps(15.0f);
    old.insert(old.end(), utc.begin(), utc.end());
    AppendLE<std::int32_t>(old, 8);   // event offset
    AppendLE<std::int32_t>(old, 21);  // old link
    AppendLE<std::int32_t>(old, 67);
    // Twelve payload bytes of type 67 and eight for its two link words, all zero.
    old.resize(old.size() + 12 + 8);
    MemoryFile f(BlockFileBuilder().Block(7, 0).Block(1, old).Bytes());
    CHdrList list;
    ASSERT_EQ(list.ReadFromFile(f, 0, 1), 1);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetUtcToGpsSeconds(), 15.0);
    EXPECT_EQ(list.FindEntry(139, 1)->eventOffset, 8);
    EXPECT_EQ(list.FindEntry(139, 1)->oldLink, 21);
    EXPECT_EQ(list.FindEntry(67, 1)->size, 12);

    std::vector<std::uint8_t> unknown;
    // Without a known length the reader cannot tell where the payload ends, so the whole read
    // fails.
    AppendLE<std::int32_t>(unknown, 98);  // no dictionary size: cannot be read from block 1
    unknown.resize(40);
    MemoryFile g(BlockFileBuilder().Block(1, unknown).Bytes());
    CHdrList none;
    EXPECT_EQ(none.ReadFromFile(g, 1, 0), 0);

    // A file with neither block 33 nor block 1 is a failure, not an empty list.
    MemoryFile empty(BlockFileBuilder().Block(40, 240).Bytes());
    EXPECT_EQ(none.ReadFromFile(empty, 1, 0), 0);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(HdrListFile, FailuresAreLoggedWithThePathWhenAsked) {
    LogCapture capture;

    // The path holds a percent sign followed by d, so it would come out changed if it were used as
    // part of a format string.
    MemoryFile missing(BlockFileBuilder().Block(40, 240).Bytes(), "/data/100%d/project.orv");
    CHdrList list;
    EXPECT_EQ(list.ReadFromFile(missing, 1, 0), 0);
    MemoryFile bad(BlockFileBuilder().Block(33, Block33({{153, Payload(40, 2), 2}})).Bytes(), "/data/bad.orv");
    EXPECT_EQ(list.ReadFromFile(bad, 1, 0), 0);
    EXPECT_EQ(list.ReadFromFile(bad, 0, 0), 0);  // silent without the report flag
    // Three reads failed, but the one without the report flag adds no line.
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0].first, KLog::Warning);
    EXPECT_NE(capture.lines[0].second.find("'/data/100%d/project.orv'"), std::string::npos);
    EXPECT_NE(capture.lines[0].second.find("missing"), std::string::npos);
    EXPECT_NE(capture.lines[1].second.find("'/data/bad.orv'"), std::string::npos);
    EXPECT_NE(capture.lines[1].second.find("unexpected size"), std::string::npos);
}

TEST(HdrListFile, CachesSurviveARereadWithoutTheirRecords) {
    MemoryFile f(BlockFileBuilder().Block(33, Block33({{139, UtcToGps(17.0f), -1}})).Bytes());
    CHdrList list;
    ASSERT_EQ(list.ReadFromFile(f, 0, 0), 1);
    EXPECT_EQ(list.GetUtcToGpsSeconds(), 17.0);
    // Empties the records but leaves the cached seconds, so the 17 seen below comes from the
    // earlier file and is not the initial 18.
    list.RemoveAll();
    std::vector<std::uint8_t> block;
    AppendImage(block, {.type = 67}, Payload(12, 1));
    MemoryCommandBuffer buffer;
    buffer.AddBlock(23, 0, 1);
    buffer.SetBlockBytes(0, block);
    buffer.SetRecordCount(0, 1);
    ASSERT_EQ(list.ReadFromIpc(buffer, 1), 1);
    EXPECT_EQ(list.GetUtcToGpsSeconds(), 17.0);
    // The buffer has one block, so position 2 is an exception and not a failed read with return
    // value 0.
    EXPECT_THROW(list.ReadFromIpc(buffer, 2), std::out_of_range);
}

}  // namespace
