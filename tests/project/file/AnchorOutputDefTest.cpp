/*
 * Checks how anchor records and output definitions survive files, IPC buffers and copies. Small
 * helpers build byte images in memory, the lists read them back, and the tests compare fields, raw
 * bytes and the file position. Anchors sit in a block found by its id, so a find has to come
 * before the list read. Output definitions are a plain stream that starts at the current position
 * and may begin with a version byte. The expected offsets and byte counts pin down both layouts.
 */
#include "project/file/AnchorDefList.h"
#include "project/file/OutputDefList.h"

#include "project/file/BlockFile.h"
#include "tests/project/support/BlockFileBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>

using Orv::Project::MemoryFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Filling the whole struct before setting name and id gives the bytes behind the name's terminator
// a known value too. Two calls with the same arguments therefore yield equal records.
sAnchorDef Anchor(std::int32_t id, std::uint8_t fill) {
    sAnchorDef a;
    std::memset(&a, fill, sizeof a);
    std::snprintf(a.name, sizeof a.name, "anchor %d", id);
    a.anchorId = id;
    return a;
}

Bytes AnchorBlock(std::int32_t blockId, const Bytes& payload) { return BlockFileBuilder().Block(blockId, payload).Bytes(); }

// Block 39 holds records as the struct lies in memory, so a plain byte copy is a valid payload for
// it.
Bytes RecordBytes(const sAnchorDef& a) {
    Bytes b(sizeof a);
    std::memcpy(b.data(), &a, sizeof a);
    return b;
}

// Reads the anchors of the first block of the id.
CAnchorDefList ReadAnchors(const Bytes& file, std::int32_t blockId) {
    MemoryFile f(file);
    CAnchorDefList list;
    // FindBlock leaves the position at the block's header, which is where ReadFromFile has to
    // start.
    EXPECT_TRUE(BlockFile::FindBlock(f, blockId));
    EXPECT_TRUE(list.ReadFromFile(f));
    return list;
}

TEST(AnchorDefList, Block29RecordsAreConvertedFieldByField) {
    Bytes old(168);
    // The set top bit keeps these bytes nonzero, so zeros found later in the converted record come
    // from the conversion, not from the input.
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(0x80 | i);  // every byte its own
    std::memset(old.data(), 'n', 60);  // a name of 60 characters fills past 49
    // Ends the old name at 60. The converted name is cut to 49 characters, and its bytes from 49
    // up to the id at 76 must be zero.
    old[60] = 0;
    PutLE<std::int32_t>(old, 76, 17);
    const CAnchorDefList list = ReadAnchors(AnchorBlock(29, old), 29);
    ASSERT_EQ(list.GetCount(), 1u);
    const sAnchorDef& a = *list.GetHead();
    EXPECT_EQ(std::string(a.name), std::string(49, 'n'));
    EXPECT_EQ(a.anchorId, 17);
    EXPECT_EQ(a.carried80, 0);  // the old word at 80 is dropped
    EXPECT_EQ(std::memcmp(a.words, old.data() + 84, 32), 0);
    // In the old record the words end at 84 + 32 = 116 and the values begin at 120, so the four
    // bytes between must not be carried over.
    EXPECT_EQ(std::memcmp(a.values, old.data() + 120, 48), 0);  // past the old alignment gap
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&a);
    auto zero = [&](std::size_t from, std::size_t to) {
        return std::all_of(bytes + from, bytes + to, [](std::uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(zero(49, 76));
    EXPECT_TRUE(zero(80, 84));
    // The old record ends at 120 + 48 = 168 and has nothing for the fields from 164 on, so they
    // must be zero.
    EXPECT_TRUE(zero(164, 284));
}

TEST(AnchorDefList, Block39ReadsWholeRecordsAndLooksUpPositiveIds) {
    const Bytes payload = Concat({RecordBytes(Anchor(4, 1)), RecordBytes(Anchor(0, 2)), RecordBytes(Anchor(-3, 3))});
    Bytes withTail = payload;
    withTail.resize(payload.size() + 100, 9);  // part of a fourth record
    // Blocks before and after the wanted one show that the read keeps to its own block: anchor 8
    // in block 29 must not turn up.
    const CAnchorDefList list = ReadAnchors(
        BlockFileBuilder().Block(33, 8).Block(39, withTail).Block(29, RecordBytes(Anchor(8, 4))).Bytes(), 39);
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.FindById(4), list.GetAt(0));
    // Records with id 0 or -3 stay in the list, yet a lookup by such an id gives null.
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.FindById(-3), nullptr);
    EXPECT_EQ(list.FindById(8), nullptr);

    // Not positioned at an anchor block.
    MemoryFile f(BlockFileBuilder().Block(33, 8).Bytes());
    // The position is at a complete header, but one of id 33, so the list has to check the id and
    // refuse.
    ASSERT_TRUE(BlockFile::FindBlock(f, 33));
    CAnchorDefList none;
    EXPECT_FALSE(none.ReadFromFile(f));
}

TEST(AnchorDefList, EqualityCopiesAndTransfer) {
    CAnchorDefList a;
    a.AddTail(Anchor(1, 1));
    a.AddTail(Anchor(2, 2));
    CAnchorDefList reversed;
    reversed.AddTail(Anchor(2, 2));
    reversed.AddTail(Anchor(1, 1));
    // The same records in another order are not equal.
    EXPECT_FALSE(a == reversed);
    const CAnchorDefList copy(&a);
    EXPECT_TRUE(copy == a);
    EXPECT_EQ(CAnchorDefList(nullptr).GetCount(), 0u);
    CAnchorDefList assigned;
    assigned.Assign(&reversed);
    EXPECT_TRUE(assigned == reversed);
    // Null leaves the target as it was, whereas the constructor above turns null into an empty
    // list.
    assigned.Assign(nullptr);
    EXPECT_TRUE(assigned == reversed);
    sAnchorDef changed = Anchor(2, 2);
    // A single flipped bit in the last carried byte has to make the lists differ.
    changed.carried244[39] ^= 1;
    CAnchorDefList last(&a);
    *last.GetTail() = changed;
    EXPECT_FALSE(last == a);

    MemoryFile file;
    std::int32_t one = 1;
    // WriteToFile adds the block alone, so the count must already be there; without it FindBlock
    // would take the block's id for the count.
    file.Write(&one, 4);
    a.WriteToFile(file);
    EXPECT_TRUE(ReadAnchors(file.Bytes(), 39) == a);

    MemoryCommandBuffer buffer;
    buffer.AddBlock(30, 2 * sizeof(sAnchorDef), sizeof(sAnchorDef));
    EXPECT_TRUE(a.WriteToIpc(buffer, 1));
    EXPECT_EQ(buffer.GetRecordCount(0), 2);
    CAnchorDefList fromIpc;
    EXPECT_TRUE(fromIpc.ReadFromIpc(buffer, 1));
    EXPECT_TRUE(fromIpc == a);
}

TEST(AnchorDefList, HasReferences) {
    struct Case {
        const char* what;
        std::size_t offset;  // -1: none set
        std::int32_t value;
        bool expected;
    };
    const Case cases[] = {
        {"zero record", 0, 0, false},         {"only +240", 240, 1, true},  {"only +164", 164, 7, true},
        {"+180", 180, 1, true},               {"+216", 216, 1, true},       {"carried +184", 184, 1, false},
        {"carried +244", 244, 1, false},
    };
    for (const Case& c : cases) {
        sAnchorDef a{};
        // Sets one field by its byte offset, so the table can also reach carried fields; a value
        // of 0 leaves the record all zero.
        if (c.value) std::memcpy(reinterpret_cast<std::uint8_t*>(&a) + c.offset, &c.value, 4);
        EXPECT_EQ(sAnchorDef::HasReferences(&a), c.expected) << c.what;
    }
    sAnchorDef negative{};
    // Negative entries, like zero ones, are no references.
    for (auto& r : negative.references1) r = -1;
    for (auto& r : negative.references2) r = -5;
    EXPECT_FALSE(sAnchorDef::HasReferences(&negative));
    EXPECT_FALSE(sAnchorDef::HasReferences(nullptr));
}

// ---- output definitions ----

Bytes Ints(std::initializer_list<std::int32_t> values) {
    Bytes b;
    for (std::int32_t v : values) AppendLE(b, v);
    return b;
}

TEST(OutputDefList, StreamsOfEveryListAndElementVersion) {
    struct Case {
        const char* what;
        bool hasVersion;
        Bytes stream;
        // Bytes the read must use up, such as 18 = 1 list version + 4 count + 1 element version +
        // 12 for three values.
        std::size_t consumed;
        std::vector<COutputDef> expected;
    };
    const Bytes v0{0}, v1{1}, v2{2};
    const Case cases[] = {
        {"before list versions", false, Concat({Ints({2}), Ints({1, 2, 3}), Ints({4, 5, 6})}), 28,
         {{1, 2, 3, 0}, {4, 5, 6, 0}}},
        // A list version 1 stream with one element: exactly 1 + 4 + 12 bytes.
        {"list version 0", true, Concat({v0, Ints({1}), Ints({7, 8, 9})}), 17, {{7, 8, 9, 0}}},
        {"list version 1", true, Concat({v1, Ints({1}), Ints({7, 8, 9})}), 17, {{7, 8, 9, 0}}},
        {"list version 2, element version 0", true, Concat({v2, Ints({1}), v0, Ints({1, 2, 3})}), 18,
         {{1, 2, 3, 0}}},
        {"list version 2, element version 1", true, Concat({v2, Ints({1}), v1, Ints({1, 2, 3, 4})}), 22,
         {{1, 2, 3, 4}}},
        // An element of a later version is its version byte alone.
        {"list version 2, element version 2", true, Concat({v2, Ints({2}), v2, v1, Ints({5, 6, 7, 8}), Bytes(8, 0)}),
         23, {{0, 0, 0, 0}, {5, 6, 7, 8}}},
    };
    for (const Case& c : cases) {
        // The extra byte lets a read that goes one too far succeed, so that only the position
        // check below reveals it.
        MemoryFile f(Concat({c.stream, Bytes{0xAB}}));  // what follows the stream stays unread
        COutputDefList list;
        EXPECT_TRUE(list.ReadFromFile(f, c.hasVersion)) << c.what;
        EXPECT_EQ(f.GetPosition(), c.consumed) << c.what;
        ASSERT_EQ(list.GetSize(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_TRUE(list[i] == c.expected[i]) << c.what << i;
    }
}

TEST(OutputDefList, RoundTripLookupsAndRefusedCounts) {
    COutputDefList list;
    list.Add({3, 1, 2, 3});
    list.Add({5, -1, -2, -3});
    list.Add({3, 9, 9, 9});
    // Two elements have key 3; comparing addresses shows that the first one is returned.
    EXPECT_EQ(list.FindByKey(3), &list[0]);
    EXPECT_EQ(list.FindByKey(7), nullptr);
    MemoryFile f;
    list.WriteToFile(f);
    // List version, count, then three elements of one version byte and four 4-byte values each: 5
    // + 51 = 56.
    EXPECT_EQ(f.GetLength(), 1u + 4u + 3u * 17u);
    f.SeekToBegin();
    COutputDefList back;
    EXPECT_TRUE(back.ReadFromFile(f, true));
    EXPECT_TRUE(back == list);
    back[2].outputValue3 = 0;
    EXPECT_FALSE(back == list);
    COutputDefList copy;
    copy = list;
    EXPECT_TRUE(copy == list);

    // Counts the bytes left cannot hold are refused before anything is made.
    for (std::int32_t count : {-1, std::numeric_limits<std::int32_t>::max(), 3}) {
        MemoryFile refused(Concat({Bytes{2}, Ints({count}), Ints({1, 2, 3, 4, 5, 6})}));  // room for two
        COutputDefList l;
        // An impossible count throws, while a stream that merely ends too early, as below, returns
        // false.
        EXPECT_THROW(l.ReadFromFile(refused, true), std::invalid_argument) << count;
    }
    // A file that ends inside an element: the elements before it stand.
    MemoryFile cut(Concat({Bytes{2}, Ints({2}), Bytes{1}, Ints({1, 2, 3, 4}), Bytes{1}, Ints({5, 6, 7})}));
    COutputDefList partial;
    EXPECT_FALSE(partial.ReadFromFile(cut, true));
    // The list already has its full size of 2 when the second element fails, so that element is
    // left at its defaults.
    ASSERT_EQ(partial.GetSize(), 2u);
    EXPECT_TRUE(partial[0] == (COutputDef{1, 2, 3, 4}));
    EXPECT_TRUE(partial[1] == COutputDef{});
}

TEST(OutputDef, VersionsOfOneElement) {
    COutputDef d{1, 2, 3, 4};
    MemoryFile later(Bytes{2, 9, 9, 9, 9});
    EXPECT_TRUE(d.ReadFromFile(later, true));
    EXPECT_EQ(later.GetPosition(), 1u);  // only the version byte
    EXPECT_TRUE(d == (COutputDef{1, 2, 3, 4}));

    MemoryFile shortRead(Concat({Bytes{1}, Ints({5, 6, 7})}));
    // Only 12 of the 16 value bytes are there; the element must keep its old values instead of
    // taking over half of the new ones.
    EXPECT_FALSE(d.ReadFromFile(shortRead, true));
    EXPECT_TRUE(d == (COutputDef{1, 2, 3, 4}));

    MemoryFile f;
    d.WriteToFile(f);
    EXPECT_EQ(f.Bytes(), Concat({Bytes{1}, Ints({1, 2, 3, 4})}));
    d.Clear();
    EXPECT_TRUE(d == COutputDef{});
    EXPECT_TRUE(d == d);
}

}  // namespace
