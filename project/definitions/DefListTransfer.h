#pragma once
// The transfer and comparison shared by the fixed-record definition lists
// (nodes, systems, objects): command-buffer blocks of whole records, the
// key-matched comparison, and bounded reads of header-record payloads.
//
// A command-buffer block comes from another process: its record size must
// be the record's own, its count not negative and not past the block's
// bytes; what does not pass is refused (logged) and the records that fit
// before the block's end are kept.

#include "project/common/LittleEndian.h"
#include "project/common/ProjectLog.h"
#include "project/definitions/DefRecordList.h"
#include "project/definitions/ICommandBuffer.h"
#include "project/header/HdrList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace Orv::Project::DefTransfer {

// Appends one record per record of the block (number from 1). An index past
// the buffer's blocks throws std::out_of_range from the buffer.
template <typename Record>
bool ReadRecordsFromIpc(const ICommandBuffer& buffer, int block, CDefRecordList<Record>& list,
                        const char* what) {
    const int index = block - 1;
    const std::int32_t count = buffer.GetRecordCount(index);
    if (count == 0) return true;
    const std::uint32_t recordSize = buffer.GetRecordSize(index);
    const std::string where = std::string(what) + " in command-buffer block " + std::to_string(block);
    if (count < 0) {
        LogWarning(where + ": record count " + std::to_string(count) + " refused");
        return false;
    }
    if (recordSize != sizeof(Record)) {
        LogWarning(where + ": records of " + std::to_string(recordSize) + " bytes instead of " +
                   std::to_string(sizeof(Record)) + " refused");
        return false;
    }
    const std::uint64_t fit = buffer.GetBlockByteSize(index) / recordSize;
    const std::int32_t n = static_cast<std::uint64_t>(count) > fit ? static_cast<std::int32_t>(fit) : count;
    for (std::int32_t i = 1; i <= n; ++i) {
        Record record{};
        if (!buffer.ReadRecord(block, i, &record, sizeof record)) return false;
        list.AddTail(record);
    }
    if (n < count) {
        LogWarning(where + ": " + std::to_string(count) + " records claimed, " + std::to_string(n) +
                   " fit the block");
        return false;
    }
    return true;
}

// Writes the records as records 1, 2, ... (each passed through `prepare`
// first) and sets the block's record count to the number written; false
// when the block has no room for all of them.
template <typename Record, typename Prepare>
bool WriteRecordsToIpc(ICommandBuffer& buffer, int block, CDefRecordList<Record>& list, Prepare&& prepare) {
    std::int32_t written = 0;
    bool complete = true;
    for (Record& r : list) {
        prepare(r);
        if (written == std::numeric_limits<std::int32_t>::max() ||
            !buffer.WriteRecord(block, written + 1, &r, sizeof(Record))) {
            complete = false;
            break;
        }
        ++written;
    }
    buffer.SetRecordCount(block - 1, written);
    return complete;
}

// A key matches only when it is positive; a pair of keys when both are.
inline bool IsUsableKey(std::int32_t key) { return key > 0; }
inline bool IsUsableKey(const std::pair<std::int32_t, std::int32_t>& key) {
    return key.first > 0 && key.second > 0;
}

// 0 for equal lists; the difference of the counts; 999 for a record whose
// key is 0 or less or that has no partner of the same key in `other`; else
// the first differing byte (unsigned) as -1 or 1. The key is an int32 or a
// pair of them.
template <typename Record, typename Key>
int CompareRecords(const CDefRecordList<Record>& a, const CDefRecordList<Record>& b, Key&& key) {
    if (a.GetCount() != b.GetCount()) {
        const auto diff = static_cast<std::ptrdiff_t>(a.GetCount()) - static_cast<std::ptrdiff_t>(b.GetCount());
        if (diff > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (diff < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(diff);
    }
    for (const Record& r : a) {
        const auto k = key(r);
        if (!IsUsableKey(k)) return 999;
        const Record* partner = nullptr;
        for (const Record& o : b) {
            if (key(o) == k) {
                partner = &o;
                break;
            }
        }
        if (!partner) return 999;
        const int diff = std::memcmp(&r, partner, sizeof(Record));
        if (diff != 0) return diff < 0 ? -1 : 1;
    }
    return 0;
}

// The int32 at `offset` of a header record's payload; `missing` when the
// payload is too short to hold it (command-buffer payloads may be).
inline std::int32_t PayloadInt32(const sHdrEntry& entry, std::size_t offset, std::int32_t missing = 0) {
    const std::uint8_t* p = entry.PayloadAt(offset, 4);
    return p ? LoadLE<std::int32_t>(p) : missing;
}

inline float PayloadFloat(const sHdrEntry& entry, std::size_t offset, float missing = 0.0f) {
    const std::uint8_t* p = entry.PayloadAt(offset, 4);
    return p ? LoadLE<float>(p) : missing;
}

}  // namespace Orv::Project::DefTransfer
