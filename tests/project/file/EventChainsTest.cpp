/*
 * Tests how chains of event records inside a block are followed and extended. A header record
 * names the chain's kind and the offset of its first event; each event holds the offset of the
 * next, and -1 ends the chain. All offsets count from the start of the block's payload, not of the
 * file. The tests build headers and chains, damage some links or sizes, and check which first and
 * last event come out. Older files, which keep the offsets in separate blocks, and a duration
 * taken from header records come last.
 */
#include "foundation/time/OrvTimeConversions.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"
#include "tests/project/header/EventChainBuilder.h"
#include "tests/project/header/HdrRecordBuilder.h"
#include "tests/project/support/BlockFileBuilder.h"

#include <gtest/gtest.h>

using Orv::Project::MemoryFile;

namespace {

const CORVTime kT1(2024, 5, 1, 10, 0, 0.0);
const CORVTime kT2(2024, 5, 1, 11, 0, 0.0);
const CORVTime kT3(2024, 5, 1, 12, 0, 0.0);

// Compares all 16 bytes, so weekday and milliseconds have to match as well.
bool Same(const SYSTEMTIME& st, const CORVTime& t) {
    const SYSTEMTIME want = CORVTimeToSystemTime(t);
    return std::memcmp(&st, &want, sizeof st) == 0;
}
bool Zero(const SYSTEMTIME& st) { return std::memcmp(&st, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16) == 0; }

struct FixResult {
    bool ok;
    // The value -9 marks an output that was never written, as opposed to one that was set to 0.
    std::int32_t firstNumber = -9, lastNumber = -9;
    SYSTEMTIME firstTime, lastTime;
};

FixResult FixRange(const EventChainBuilder& chain, const CHdrList& headers) {
    BlockFileBuilder file;
    // A block in front of the chain and one behind it expose any offset taken from the start of
    // the file or read beyond the block.
    file.Block(33, 4);
    chain.WriteTo(file).Block(40, 16);
    MemoryFile f(file.Bytes());
    FixResult r{};
    r.ok = BlockFile::GetFixEventRange(f, headers, r.firstNumber, r.firstTime, r.lastNumber, r.lastTime);
    return r;
}

CHdrList HeadersWith(std::int32_t type, std::int32_t head) {
    // One record is enough: its type selects the kind of chain and its offset the first event.
    CHdrList headers;
    HdrRecord(type).EventOffset(head).AddTo(headers);
    return headers;
}

TEST(FixEventChain, OneRecord) {
    EventChainBuilder chain(216);
    chain.Add(-1, 7, kT1);
    const FixResult r = FixRange(chain, HeadersWith(215, 0));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.firstNumber, 7);
    EXPECT_TRUE(Same(r.firstTime, kT1));
    // With a single record there is no separate last event, so the last outputs are cleared, yet
    // the call succeeds.
    EXPECT_EQ(r.lastNumber, 0);
    EXPECT_TRUE(Zero(r.lastTime));
}

TEST(FixEventChain, ThreeRecords) {
    EventChainBuilder chain(83);
    const auto a = chain.Add(0, 1, kT1);
    const auto b = chain.Add(0, 2, kT2);
    const auto c = chain.Add(-1, 3, kT3);
    // Links can be set only now, as an event's offset is known once it has been added.
    chain.SetLink(a, b);
    chain.SetLink(b, c);
    const FixResult r = FixRange(chain, HeadersWith(125, a));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.firstNumber, 1);
    EXPECT_EQ(r.lastNumber, 3);
    EXPECT_TRUE(Same(r.lastTime, kT3));
}

TEST(FixEventChain, BrokenLinks) {
    struct Row {
        const char* name;
        // The outcome depends on this link; the first record always leads to the second at 56.
        std::int32_t secondLink;   // the second record's nextOffset
        bool lastIsSecond;
    };
    // Back to the first record: false after the first record. Beyond the
    // block: the second record is last, false. Zero: false, no last.
    const Row rows[] = {{"back", 0, false}, {"beyond", 10000, true}, {"zero-link", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EventChainBuilder chain(216);
        // A record of this kind takes 56 bytes, so the second one starts at 56.
        chain.Add(56, 1, kT1);
        chain.Add(row.secondLink, 2, kT2);
        const FixResult r = FixRange(chain, HeadersWith(215, 0));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.firstNumber, 1);
        EXPECT_EQ(r.lastNumber, row.lastIsSecond ? 2 : 0);
    }
    // A link that points back to the first record itself.
    EventChainBuilder chain(216);
    // The record at 0 links to 0, that is to itself. The walk must stop there instead of going
    // round forever.
    chain.Add(0, 1, kT1);
    const FixResult r = FixRange(chain, HeadersWith(215, 0));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.lastNumber, 0);
}

TEST(FixEventChain, RecordsOutsideTheBlockAreNotRead) {
    // The second record would straddle the block end; the head lies past it;
    // a negative head.
    EventChainBuilder chain(216);
    // Links to 40, where a record would end at 40 + 56 = 96.
    chain.Add(40, 1, kT1);
    chain.Add(-1, 2, kT2);
    std::vector<std::uint8_t> payload = chain.Payload();
    payload.resize(80);       // the record at 40 ends at 96, past the 80-byte block
    BlockFileBuilder file;
    // The next block supplies readable bytes, so a read past the end would return 0x11 values
    // rather than fail.
    file.Block(7, payload).Block(40, 64, 0x11);
    // From 70 a record would need bytes up to 126, while 1000 and -5 are outside the block
    // altogether.
    for (std::int32_t head : {0, 70, 1000, -5}) {
        MemoryFile f(file.Bytes());
        std::int32_t n1 = -9, n2 = -9;
        SYSTEMTIME t1{}, t2{};
        const CHdrList headers = HeadersWith(215, head);
        EXPECT_FALSE(BlockFile::GetFixEventRange(f, headers, n1, t1, n2, t2)) << head;
        // Once a chain is named, a bad start still clears the outputs; without a chain they are
        // left alone.
        EXPECT_EQ(n1, head == 0 ? 1 : 0) << head;
        EXPECT_EQ(n2, 0) << head;
    }
}

TEST(FixEventChain, Type215IsChosenOverType125) {
    EventChainBuilder chain(216);
    chain.Add(-1, 42, kT2);
    CHdrList headers;
    // Type 125 is added first, so the choice cannot be a matter of order in the list.
    HdrRecord(125).EventOffset(0).AddTo(headers);
    HdrRecord(215).EventOffset(0).AddTo(headers);
    const FixResult r = FixRange(chain, headers);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.firstNumber, 42);
    EXPECT_TRUE(Same(r.firstTime, kT2));   // read at +32, not +48
}

TEST(FixEventChain, WithoutAChainOutputsStay) {
    EventChainBuilder chain(216);
    chain.Add(-1, 1, kT1);
    // No header at all, a head of -1, and a header of another kind each mean that there is no fix
    // chain.
    for (const CHdrList& headers : {CHdrList(), HeadersWith(215, -1), HeadersWith(149, 0)}) {
        const FixResult r = FixRange(chain, headers);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.firstNumber, -9);
    }
}

TEST(HeartbeatChain, FirstAndLastTime) {
    EventChainBuilder chain(150);
    const auto a = chain.Add(0, 0, kT1);
    const auto b = chain.Add(0, 0, kT2);
    const auto c = chain.Add(-1, 0, kT3);
    chain.SetLink(a, b);
    chain.SetLink(b, c);
    BlockFileBuilder file;
    chain.WriteTo(file);
    MemoryFile f(file.Bytes());
    SYSTEMTIME first{}, last{};
    // Heartbeats are found through a header of type 149 and yield times only, no numbers.
    EXPECT_TRUE(BlockFile::GetHeartbeatTimeRange(f, HeadersWith(149, 0), first, last));
    EXPECT_TRUE(Same(first, kT1));
    EXPECT_TRUE(Same(last, kT3));
    EXPECT_FALSE(BlockFile::GetHeartbeatTimeRange(f, HeadersWith(149, -1), first, last));
    EXPECT_FALSE(BlockFile::GetHeartbeatTimeRange(f, CHdrList(), first, last));
}

TEST(AppendChainedRecord, FirstAndSecondRecord) {
    MemoryFile f;
    // The length is given because the text contains zero bytes. The base of 12 is the payload
    // start behind the count and the block header.
    f.Write("\0\0\0\0\x07\0\0\0\0\0\0\0", 12);   // a block header, base 12
    const std::uint64_t base = 12;
    std::vector<std::uint8_t> record(24, 0xCC);
    PutLE<std::int32_t>(record, 0, -1);
    // A first offset of -1 means that the chain is still empty.
    std::int32_t first = -1, last = -1;
    EXPECT_EQ(BlockFile::AppendChainedRecord(f, record.data(), 24, first, last, base), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(f.GetPosition(), base + 24);
    EXPECT_EQ(GetLE<std::int32_t>(f.Bytes(), base), -1);   // nothing patched
    // The new record goes to offset 24, and the record at the old last offset gets its link set to
    // 24. The call then has to return to the end, or the next record would overwrite this one.
    EXPECT_EQ(BlockFile::AppendChainedRecord(f, record.data(), 24, first, last, base), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 24);
    EXPECT_EQ(f.GetPosition(), base + 48);
    EXPECT_EQ(GetLE<std::int32_t>(f.Bytes(), base), 24);    // the first record's link
    EXPECT_EQ(GetLE<std::int32_t>(f.Bytes(), base + 24), -1);
}

// ---- old files ----

std::vector<std::uint8_t> OldFix(std::int32_t next, const SYSTEMTIME& time, std::int32_t number) {
    // An old fix has its link at 0, the time at 4 and the number at 20, which makes 24 bytes.
    std::vector<std::uint8_t> r(24, 0);
    PutLE<std::int32_t>(r, 0, next);
    PutLE<SYSTEMTIME>(r, 4, time);
    PutLE<std::int32_t>(r, 20, number);
    return r;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(OldFixChain, FirstRecordWithoutTime) {
    const SYSTEMTIME t2 = CORVTimeToSystemTime(kT2);
    const SYSTEMTIME t3 = CORVTimeToSystemTime(kT3);
    struct Row {
        const char* name;
        std::int32_t firstLink;
        std::int32_t firstNumber;
    };
    // The successor of a first fix without time gives the first fix; a link
    // of -1 leads nowhere.
    for (const Row& row : {Row{"valid", 24, 2}, Row{"end", -1, 0}}) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint8_t> def(12, 0);
        PutLE<std::int32_t>(def, 0, 0);
        // The definition holds the first offset at 0 and the last at 4. Records of 24 bytes lie at
        // 0, 24 and 48, so this is the third.
        PutLE<std::int32_t>(def, 4, 48);
        const auto events = Concat({OldFix(row.firstLink, SYSTEMTIME{}, 1), OldFix(48, t2, 2), OldFix(-1, t3, 3)});
        BlockFileBuilder file;
        file.Block(9, def).Block(13, events);
        MemoryFile f(file.Bytes());
        std::int32_t n1 = -9, n2 = -9;
        SYSTEMTIME s1{}, s2{};
        BlockFile::GetFixRange(f, n1, s1, n2, s2);
        EXPECT_EQ(n1, row.firstNumber);
        // The last fix comes from its own offset, so it is found even when the first link leads
        // nowhere.
        EXPECT_EQ(n2, 3);
        EXPECT_TRUE(Same(s2, kT3));
    }
    // Without block 13 (or 9) everything is 0.
    BlockFileBuilder file;
    file.Block(9, 12);
    MemoryFile f(file.Bytes());
    std::int32_t n1 = -9, n2 = -9;
    SYSTEMTIME s1{}, s2{};
    BlockFile::GetFixRange(f, n1, s1, n2, s2);
    // The outputs started at -9, so the zeros were written by the call.
    EXPECT_EQ(n1, 0);
    EXPECT_EQ(n2, 0);
}

TEST(OldNodeChain, EventsInTheBlockAfterBlock16) {
    std::vector<std::uint8_t> head(20, 0);
    // The offset of the first event is stored at 8.
    PutLE<std::int32_t>(head, 8, 0);
    auto node = [](std::int32_t next, const SYSTEMTIME& t) {
        std::vector<std::uint8_t> r(152, 0);
        PutLE<std::int32_t>(r, 0, next);
        PutLE<SYSTEMTIME>(r, 4, t);
        return r;
    };
    // The first node has no time, so the range starts with its successor at 152. The walk goes on
    // to 304, where -1 ends it.
    const auto events = Concat({node(152, SYSTEMTIME{}), node(304, CORVTimeToSystemTime(kT1)),
                                node(-1, CORVTimeToSystemTime(kT2))});
    BlockFileBuilder file;
    // The events are recognised by their place behind block 16, since their own block has the id
    // 0. The fill 0xEE would show if block 16 itself were read.
    file.Block(12, head).Block(16, 40, 0xEE).Block(0, events);
    MemoryFile f(file.Bytes());
    SYSTEMTIME first{}, last{};
    BlockFile::GetNodeEventTimeRange(f, first, last);
    EXPECT_TRUE(Same(first, kT1));
    EXPECT_TRUE(Same(last, kT2));

    // A head of -1 leaves the outputs as they were.
    PutLE<std::int32_t>(head, 8, -1);
    BlockFileBuilder none;
    none.Block(12, head).Block(16, 40).Block(0, events);
    MemoryFile g(none.Bytes());
    SYSTEMTIME keep = CORVTimeToSystemTime(kT3);
    SYSTEMTIME keep2 = keep;
    BlockFile::GetNodeEventTimeRange(g, keep, keep2);
    EXPECT_TRUE(Same(keep, kT3));
}

TEST(MetaDataDuration, FromStartToEnd) {
    auto headers = [](std::int32_t startDay, std::int32_t endDay) {
        CHdrList list;
        // Start day and seconds are at 16 and 24, end day and seconds at 56 and 64.
        HdrRecord(233).Int(16, startDay).Double(24, 0.0).Int(56, endDay).Double(64, 3600.0).AddTo(list);
        return list;
    };
    // One day of 86400 seconds plus the 3600 seconds of the end day.
    EXPECT_DOUBLE_EQ(GetMetaDataDuration(headers(60000, 60001)), 90000.0);
    // A day of 0 means not set, and without both ends the duration is 0.
    EXPECT_DOUBLE_EQ(GetMetaDataDuration(headers(0, 60001)), 0.0);
    EXPECT_DOUBLE_EQ(GetMetaDataDuration(headers(60000, 0)), 0.0);
    EXPECT_DOUBLE_EQ(GetMetaDataDuration(CHdrList()), 0.0);
}

}  // namespace

namespace {

// Declared sizes and offsets from the file are not trusted.
TEST(EventChainsHostile, TruncatedBlockAndOffsetsBeyondIt) {
    EventChainBuilder chain(216);
    chain.Add(56, 1, kT1);
    chain.Add(-1, 2, kT2);
    BlockFileBuilder file;
    // The header promises far more than the file has. Of the 112 payload bytes 92 remain, enough
    // for the record at 0 but not for the one at 56.
    file.BlockWithSize(7, 0x7FFFFFF0, chain.Payload()).Truncate(20);   // the second record is cut off
    MemoryFile f(file.Bytes());
    std::int32_t n1 = -9, n2 = -9;
    SYSTEMTIME t1{}, t2{};
    EXPECT_FALSE(BlockFile::GetFixEventRange(f, HeadersWith(215, 0), n1, t1, n2, t2));
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 0);

    // An old fix definition whose last offset lies beyond block 13.
    std::vector<std::uint8_t> def(12, 0);
    // Block 13 holds a single record of 24 bytes, so an offset of 24 is just behind its end.
    PutLE<std::int32_t>(def, 4, 24);
    BlockFileBuilder old;
    // The following block has exactly the 24 bytes of one fix, so only a check against the size of
    // block 13 can keep it out.
    old.Block(9, def).Block(13, OldFix(-1, CORVTimeToSystemTime(kT1), 5)).Block(40, 24, 0x33);
    MemoryFile g(old.Bytes());
    BlockFile::GetFixRange(g, n1, t1, n2, t2);
    EXPECT_EQ(n1, 5);
    EXPECT_EQ(n2, 0);   // the bytes of the next block are not a fix
}

}  // namespace
