/*
 * Builds observation definitions and times for channel tests and reads back what a channel wrote
 * to a real IPC buffer. Each accessor of OutputBuffer takes the lock for a single read and returns
 * a copy, so no result points into the buffer after the unlock. Callers count blocks from 1, and
 * the accessors turn that number into the buffer's index from 0. BlocksDiffer instead holds two
 * buffers locked at once and reports the first mismatch as text for an assertion message.
 */
#pragma once
// Shared pieces of the fixed-record channel tests: a real output buffer,
// definitions and the current UTC time as a decoder would send it.

#include "driver/ipc/IpcBuffer.h"
#include "foundation/time/OrvTime.h"
#include "foundation/time/OrvTimeConversions.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDef.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ChannelTest {

inline sObsDef Def(std::int32_t id, std::int32_t type, const std::string& slot1, const std::string& slot2 = {},
                   std::int32_t system = 3) {
    // Value-initialised, so every field without an argument here stays zero until the test sets it
    // on the returned copy.
    sObsDef d{};
    d.id = id;
    d.type = type;
    d.systemId = system;
    Orv::Project::SetFieldText(d.slotId1, slot1);
    Orv::Project::SetFieldText(d.slotId2, slot2);
    return d;
}

// Now, to the millisecond, as a SYSTEMTIME.
inline SYSTEMTIME NowSystemTime() {
    CORVTime now = GetUtcNow();
    now.TruncateSeconds(0.001);
    return CORVTimeToSystemTime(now);
}

// Signed: positive when a is the later time, negative when b is.
inline double SecondsBetween(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return CORVTime(SystemTimeToMjdTime(a)) - CORVTime(SystemTimeToMjdTime(b));
}

class OutputBuffer {
public:
    OutputBuffer() : buffer(OrvTest::UniqueName("out"), CIpcBuffer::kWriter) {}

    int Blocks() {
        // An EXPECT does not stop the function: a failed lock marks the test as failed, yet the
        // read and the unlock still run.
        EXPECT_TRUE(buffer.Lock());
        const int n = buffer.Buffer().GetBlockCount();
        buffer.Unlock();
        return n;
    }
    int RecordCount(int number) {
        EXPECT_TRUE(buffer.Lock());
        const int n = buffer.Buffer().GetRecordCount(number - 1);
        buffer.Unlock();
        return n;
    }
    std::uint32_t RecordSize(int number) {
        EXPECT_TRUE(buffer.Lock());
        const std::uint32_t n = buffer.Buffer().GetRecordSize(number - 1);
        buffer.Unlock();
        return n;
    }
    template <class Record>
    Record Read(int number, int record) {
        // Stays zeroed when the buffer has no such record, so a test sees zeros rather than a
        // crash.
        Record r{};
        EXPECT_TRUE(buffer.Lock());
        const std::uint8_t* p = buffer.Buffer().GetRecordPointer(number - 1, record);
        if (p) std::memcpy(static_cast<void*>(&r), p, sizeof r);
        buffer.Unlock();
        return r;
    }
    std::vector<std::uint8_t> Bytes(int number, int record, std::size_t length) {
        EXPECT_TRUE(buffer.Lock());
        const std::uint8_t* p = buffer.Buffer().GetRecordPointer(number - 1, record);
        std::vector<std::uint8_t> out;
        if (p) out.assign(p, p + length);
        buffer.Unlock();
        return out;
    }

    CIpcBuffer buffer;
    SYSTEMTIME blockTime{2024, 3, 0, 14, 10, 20, 31, 0};
};

// The first difference a reader would find between the blocks of two
// buffers (their types, record counts, block times and the records counted),
// or "" when there is none.
inline std::string BlocksDiffer(CIpcBuffer& a, CIpcBuffer& b) {
    if (!a.Lock()) return "no lock";
    // The first lock must be given back on this path, or buffer a would stay locked for the rest
    // of the test.
    if (!b.Lock()) {
        a.Unlock();
        return "no lock";
    }
    std::string difference;
    const auto& x = a.Buffer();
    const auto& y = b.Buffer();
    if (x.GetBlockCount() != y.GetBlockCount()) difference = "block count";
    for (int i = 0; difference.empty() && i < x.GetBlockCount(); ++i) {
        const std::string block = "block " + std::to_string(i + 1) + ": ";
        SYSTEMTIME tx{}, ty{};
        // Block times are asked for by number from 1, while the other getters take the index from
        // 0.
        a.GetBlockTime(i + 1, tx);
        b.GetBlockTime(i + 1, ty);
        // Only counted records are compared, not the unused rest of a block: 3 records of 120
        // bytes give 360. A negative count becomes 0, and the block size caps the product so the
        // comparison cannot run past the block.
        const auto bytes = std::min<std::uint64_t>(
            static_cast<std::uint64_t>(std::max(x.GetRecordCount(i), 0)) * x.GetRecordSize(i), x.GetBlockSize(i));
        if (x.GetBlockType(i) != y.GetBlockType(i) || x.GetRecordSize(i) != y.GetRecordSize(i))
            difference = block + "type or record size";
        else if (x.GetRecordCount(i) != y.GetRecordCount(i))
            difference = block + "record count " + std::to_string(x.GetRecordCount(i)) + " against " +
                         std::to_string(y.GetRecordCount(i));
        else if (std::memcmp(&tx, &ty, sizeof tx) != 0)
            difference = block + "block time";
        else if (bytes != 0 && std::memcmp(x.GetBlockData(i), y.GetBlockData(i), bytes) != 0)
            difference = block + "records";
    }
    b.Unlock();
    a.Unlock();
    return difference;
}

}  // namespace ChannelTest
