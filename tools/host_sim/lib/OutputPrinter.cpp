/*
 * Turns the blocks of a buffer into text lines. DescribeBuffer walks the blocks in order and
 * writes a headline for each, then the contents, asking the function registered for the block's
 * type for each record's text and falling back to hexadecimal bytes. The registrations sit in one
 * process-wide map behind a mutex, so a formatter has to be registered before the call that should
 * use it.
 */
#include "tools/host_sim/lib/OutputPrinter.h"

#include "driver/ipc/IpcBuffer.h"
#include "foundation/time/OrvTimeConversions.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace Orv::HostSim {
namespace {

std::string TimeText(const CORVTime& t) { return t.IsValid() ? FormatDateTime(t, 3) : "none"; }

// The time block's record: SYSTEMTIME (UTC) and an int32.
std::string FormatTimeRecord(const std::uint8_t* record, std::size_t size) {
    // The two fields take 16 + 4 bytes; a shorter record is shown as bytes, so that the copies
    // below never read past its end.
    if (size < 20) return HexBytes(record, size);
    SYSTEMTIME st;
    std::int32_t value = 0;
    std::memcpy(&st, record, sizeof st);
    std::memcpy(&value, record + 16, sizeof value);
    // A year of 0 marks a time that was never set, so an all-zero record reads "time none, value
    // 0".
    return "time " + (st.wYear == 0 ? std::string("none") : FormatDateTime(st, 3)) + ", value " +
           std::to_string(value);
}

struct Formatters {
    std::mutex mutex;
    std::map<std::int32_t, RecordFormatter> byType{{26, &FormatTimeRecord}};
};

Formatters& TheFormatters() {
    static Formatters f;
    return f;
}

// Hands out a copy, so the lock is released before the formatter runs and a formatter may itself
// register another. An empty function means that none is registered.
RecordFormatter FormatterOf(std::int32_t type) {
    Formatters& f = TheFormatters();
    std::lock_guard<std::mutex> guard(f.mutex);
    const auto it = f.byType.find(type);
    return it == f.byType.end() ? RecordFormatter() : it->second;
}

std::string Plural(std::int64_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

// A later registration replaces the earlier one, the built-in one for type 26 included; an empty
// formatter brings back the hexadecimal bytes.
void RegisterRecordFormatter(std::int32_t blockType, RecordFormatter formatter) {
    Formatters& f = TheFormatters();
    std::lock_guard<std::mutex> guard(f.mutex);
    f.byType[blockType] = std::move(formatter);
}

std::string HexBytes(const std::uint8_t* data, std::size_t size, std::size_t limit) {
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char hex[4];
    for (std::size_t i = 0; i < size && i < limit; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02x" : "%02x", data[i]);
        text += hex;
    }
    if (size > limit) text += " ... (" + std::to_string(size) + " bytes)";
    if (size == 0) text = "(no bytes)";
    return text;
}

std::vector<std::string> DescribeBuffer(const CIpcBuffer& buffer) {
    std::vector<std::string> lines;
    const MultiIPCBuffer& b = buffer.Buffer();
    const int count = b.GetBlockCount();
    lines.push_back("buffer " + buffer.GetName() + ": generation " + std::to_string(b.GetGeneration()) + ", " +
                    Plural(count, "block") + ", change count " + std::to_string(b.GetChangeCount()) + ", time " +
                    TimeText(b.GetBufferTime()));
    for (int i = 0; i < count; ++i) {
        const std::string block = "block " + std::to_string(i + 1) + " type " + std::to_string(b.GetBlockType(i));
        const std::uint32_t size = b.GetBlockSize(i), recordSize = b.GetRecordSize(i);
        const bool ring = b.IsRingBlock(i);
        const std::uint32_t capacity = b.GetRingCapacity(i);
        std::int32_t records = b.GetRecordCount(i);
        // The count is held between 0 and the capacity, so that the loop below stays within the
        // block: 9 records in a ring of 3 are listed as 3, and -1 as none.
        if (records < 0) records = 0;
        if (static_cast<std::uint32_t>(records) > capacity) records = static_cast<std::int32_t>(capacity);
        std::string head = block + (ring ? " ring of " + std::to_string(capacity) : "") + ": ";
        if (b.GetBlockType(i) == 85) {
            lines.push_back(head + Plural(size, "byte") + ", time " + TimeText(b.GetBlockTime(i)));
            lines.push_back(block + " data: " + HexBytes(b.GetBlockData(i), size));
            continue;
        }
        head += Plural(records, "record") + " of " + Plural(recordSize, "byte");
        // Indexes count from 0 and the text from 1. The records below follow in storage order, so
        // this number is what tells which of a ring's records is the latest.
        if (ring && records > 0) head += ", newest " + std::to_string(b.GetNewestRecordIndex(i) + 1);
        lines.push_back(head + ", time " + TimeText(b.GetBlockTime(i)));
        const RecordFormatter format = FormatterOf(b.GetBlockType(i));
        for (std::int32_t r = 0; r < records; ++r) {
            const std::uint8_t* rec = b.GetRecordPointer(i, r);
            lines.push_back(block + " record " + std::to_string(r + 1) + ": " +
                            (format ? format(rec, recordSize) : HexBytes(rec, recordSize)));
        }
    }
    return lines;
}

}  // namespace Orv::HostSim
