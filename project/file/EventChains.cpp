/*
 * Finds the first and last times and fix numbers recorded in event blocks, and appends new records
 * to their chains. A reader takes the offset of the first record from a header record or an old
 * definition block, opens the event block and reads records by offset, with ReadRecord bounding
 * each access. Offsets count from the payload start, so the block must be opened before a link can
 * be followed. The readers move the file position and do not restore it. The meta data duration
 * comes from a header record alone.
 */
#include "foundation/time/OrvTimeConversions.h"
#include "project/common/LittleEndian.h"
#include "project/file/BlockFile.h"
#include "project/header/EventRecords.h"
#include "project/header/HdrList.h"

#include <cstring>

using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace BlockFile {

namespace {

constexpr std::int32_t kEndOfChain = -1;
constexpr std::size_t kFixDefinitionSize = 12;
// A link of 4 bytes, a SYSTEMTIME of 16 at offset 4 and the fix number at offset 20 make 24 bytes.
constexpr std::size_t kFixEventSize = 24;
constexpr std::size_t kNodeDefinitionsHeadSize = 20;
constexpr std::size_t kNodeEventSize = 152;

// An event block: its payload start (the chain base) and payload size.
struct Chain {
    std::uint64_t base = 0;
    // Wider than the int32 in the file, so offset plus record size cannot overflow in ReadRecord.
    // A negative size makes every read there fail.
    std::int64_t size = 0;
};

bool ReadHeaderHere(File& file, sBlockHeader& header) {
    std::uint8_t raw[sizeof(sBlockHeader)];
    if (file.Read(raw, sizeof raw) != sizeof raw) return false;
    header.id = LoadLE<std::int32_t>(raw);
    header.size = LoadLE<std::int32_t>(raw + 4);
    return true;
}

bool OpenBlock(File& file, std::int32_t id, Chain& chain) {
    sBlockHeader header;
    // FindBlock stops at the header, so it is read here for the size; that also brings the file to
    // the payload start, the base of all offsets.
    if (!FindBlock(file, id) || !ReadHeaderHere(file, header)) return false;
    chain.base = file.GetPosition();
    chain.size = header.size;
    return true;
}

// Reads `size` bytes at `offset` of the chain, only when they lie wholly
// inside the block and the file holds them.
bool ReadRecord(File& file, const Chain& chain, std::int64_t offset, void* out, std::size_t size) {
    // For 24-byte records in a block of 100 bytes, 76 is the last offset accepted. A link of -1 is
    // refused here too.
    if (offset < 0 || offset + static_cast<std::int64_t>(size) > chain.size) return false;
    file.Seek(static_cast<std::int64_t>(chain.base) + offset, File::SeekFrom::Begin);
    return file.Read(out, size) == size;
}

bool HasTime(const SYSTEMTIME& t) { return t.wYear != 0 || t.wMonth != 0 || t.wDay != 0; }

SYSTEMTIME SystemTimeAt(const std::uint8_t* p) { return LoadLE<SYSTEMTIME>(p); }

SYSTEMTIME EventTime(std::int32_t eventType, const void* record) {
    return CORVTimeToSystemTime(GetEventTime(eventType, record));
}

// Block 7 walk from the head offset. `fix` walks fix events (with a number
// at +4), otherwise heartbeats.
bool WalkBlock7(File& file, std::int32_t head, std::int32_t eventType, bool fix, std::int32_t* firstNumber,
                SYSTEMTIME& firstTime, std::int32_t* lastNumber, SYSTEMTIME& lastTime) {
    // The outputs are cleared before anything can fail, so a caller that promises untouched
    // outputs must rule out an empty chain first.
    if (firstNumber) *firstNumber = 0;
    if (lastNumber) *lastNumber = 0;
    firstTime = SYSTEMTIME{};
    lastTime = SYSTEMTIME{};
    Chain chain;
    if (!OpenBlock(file, kObservationEvents, chain)) return false;
    const auto size = static_cast<std::size_t>(GetEventRecordFixedSize(eventType));
    std::uint8_t record[64];
    if (size > sizeof record || !ReadRecord(file, chain, head, record, size)) return false;
    if (firstNumber) *firstNumber = LoadLE<std::int32_t>(record + 4);
    firstTime = EventTime(eventType, record);

    std::int64_t previous = head;
    std::int64_t next = LoadLE<std::int32_t>(record);
    while (next != kEndOfChain) {
        // Offsets must grow at each step, which together with the bounds check ends a looping
        // chain.
        if (next <= previous) return false;
        if (!ReadRecord(file, chain, next, record, size)) return false;
        const std::int64_t after = LoadLE<std::int32_t>(record);
        if (fix) {
            // A zero link rejects the record before its values are stored; a link beyond the block
            // rejects it only afterwards, so the last outputs then hold this record.
            if (after == 0) return false;
            *lastNumber = LoadLE<std::int32_t>(record + 4);
            lastTime = EventTime(eventType, record);
            if (after > chain.size) return false;
        } else {
            if (after > chain.size) return false;
            // A link of 0 or below -1 leaves lastTime as it was, and the next pass fails the
            // forward check.
            if (after > 0 || after == kEndOfChain) lastTime = EventTime(eventType, record);
        }
        previous = next;
        next = after;
    }
    return true;
}

}  // namespace

int AppendChainedRecord(File& file, const void* data, std::uint32_t size, std::int32_t& first, std::int32_t& last,
                        std::uint64_t base) {
    const std::uint64_t position = file.GetPosition();
    // The link is a distance from the base: a record at 1208 with base 1008 gets offset 200.
    const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(position - base));
    file.Write(data, size);
    // The new record is written before the old last one is linked to it, so a write that throws
    // leaves no link to a missing record. The link is a record's first field, hence the seek to
    // base + last.
    if (first != kEndOfChain) {
        std::uint8_t link[4];
        StoreLE<std::int32_t>(link, offset);
        file.Seek(static_cast<std::int64_t>(base) + last, File::SeekFrom::Begin);
        file.Write(link, sizeof link);
        file.Seek(static_cast<std::int64_t>(position + size), File::SeekFrom::Begin);
    }
    last = offset;
    if (first == kEndOfChain) first = offset;
    return 1;
}

void GetFixRange(File& file, std::int32_t& firstNumber, SYSTEMTIME& firstTime, std::int32_t& lastNumber,
                 SYSTEMTIME& lastTime) {
    firstNumber = 0;
    lastNumber = 0;
    firstTime = SYSTEMTIME{};
    lastTime = SYSTEMTIME{};
    Chain definition;
    std::uint8_t head[kFixDefinitionSize];
    if (!OpenBlock(file, kFixDefinitionOld, definition) || !ReadRecord(file, definition, 0, head, sizeof head))
        return;
    const std::int32_t firstOffset = LoadLE<std::int32_t>(head);
    const std::int32_t lastOffset = LoadLE<std::int32_t>(head + 4);
    if (firstOffset == kEndOfChain) return;
    Chain events;
    if (!OpenBlock(file, kFixEventsOld, events)) return;

    std::uint8_t record[kFixEventSize];
    bool haveFirst = ReadRecord(file, events, firstOffset, record, sizeof record);
    // A first fix without a time: its successor (one step only).
    if (haveFirst && !HasTime(SystemTimeAt(record + 4)))
        haveFirst = ReadRecord(file, events, LoadLE<std::int32_t>(record), record, sizeof record);
    // A successor without a time is still used. If the untimed first record was the only one, its
    // link of -1 fails the read and the first outputs stay 0.
    if (haveFirst) {
        firstTime = SystemTimeAt(record + 4);
        firstNumber = LoadLE<std::int32_t>(record + 20);
    }
    if (ReadRecord(file, events, lastOffset, record, sizeof record)) {
        lastTime = SystemTimeAt(record + 4);
        lastNumber = LoadLE<std::int32_t>(record + 20);
    }
}

void GetNodeEventTimeRange(File& file, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime) {
    Chain definitions;
    std::uint8_t head[kNodeDefinitionsHeadSize];
    if (!OpenBlock(file, kNodeDefinitionsOld, definitions) ||
        !ReadRecord(file, definitions, 0, head, sizeof head))
        return;
    const std::int32_t headOffset = LoadLE<std::int32_t>(head + 8);
    if (headOffset == kEndOfChain) return;
    if (!FindBlock(file, kNodeEventsOld)) return;
    firstTime = SYSTEMTIME{};
    lastTime = SYSTEMTIME{};
    // The node events lie in the block behind block 16.
    sBlockHeader header;
    // ReadNextHeader skips the payload of the header it is given, so block 16's own header is read
    // first.
    if (!ReadHeaderHere(file, header) || !ReadNextHeader(file, header)) return;
    const Chain events{file.GetPosition(), header.size};

    std::uint8_t record[kNodeEventSize];
    std::int64_t offset = headOffset;
    bool haveFirst = false;
    SYSTEMTIME first{};
    while (ReadRecord(file, events, offset, record, sizeof record)) {
        const SYSTEMTIME time = SystemTimeAt(record + 4);
        // Leading records without a date are passed over for the first time, while lastTime
        // follows every record read, dated or not.
        if (!haveFirst && HasTime(time)) {
            first = time;
            haveFirst = true;
        }
        lastTime = time;
        const std::int64_t next = LoadLE<std::int32_t>(record);
        if (next == kEndOfChain || next <= offset) break;
        offset = next;
    }
    if (haveFirst) firstTime = first;
}

bool GetFixEventRange(File& file, const CHdrList& headers, std::int32_t& firstNumber, SYSTEMTIME& firstTime,
                      std::int32_t& lastNumber, SYSTEMTIME& lastTime) {
    std::int32_t head = kEndOfChain;
    std::int32_t eventType = 216;
    // Type 215 leads to events of type 216, type 125 to type 83. A 215 record with an empty chain
    // does not fall back to 125.
    if (!headers.FindRecordEx(215, 1, &head)) {
        eventType = 83;
        if (!headers.FindRecordEx(125, 1, &head)) return false;
    }
    if (head == kEndOfChain) return false;
    return WalkBlock7(file, head, eventType, true, &firstNumber, firstTime, &lastNumber, lastTime);
}

bool GetHeartbeatTimeRange(File& file, const CHdrList& headers, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime) {
    std::int32_t head = kEndOfChain;
    if (!headers.FindRecordEx(149, 1, &head) || head == kEndOfChain) return false;
    // With fix false, WalkBlock7 never writes through the null number pointers.
    return WalkBlock7(file, head, 150, false, nullptr, firstTime, nullptr, lastTime);
}

}  // namespace BlockFile

double GetMetaDataDuration(const CHdrList& headers) {
    const sHdrEntry* e = headers.FindEntry(233, 1);
    if (!e) return 0.0;
    const std::uint8_t* start = e->PayloadAt(16, sizeof(MjdTime));
    const std::uint8_t* end = e->PayloadAt(56, sizeof(MjdTime));
    if (!start || !end) return 0.0;
    auto timeAt = [](const std::uint8_t* p) {
        MjdTime t;
        t.day = LoadLE<std::int32_t>(p);
        t.seconds = LoadLE<double>(p + 8);
        return t;
    };
    const MjdTime from = timeAt(start);
    const MjdTime to = timeAt(end);
    if (from.day == 0 || to.day == 0) return 0.0;
    return CORVTime(to) - CORVTime(from);
}
