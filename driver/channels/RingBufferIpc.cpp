// Refilling the rings from the output buffer.

#include "driver/channels/RingBuffer.h"

#include "driver/ipc/MultiIPCBuffer.h"
#include "platform/KernelObjects.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr std::int32_t kNavBlock = 11;
constexpr std::int32_t kNavRingBlock = 86;
constexpr std::int32_t kVruBlock = 40;
constexpr std::int32_t kVruRingBlock = 49;
// Records begin with a SYSTEMTIME, eight 16-bit fields or 16 bytes, so the observation id comes
// right after it.
constexpr std::size_t kIdOffset = 16;

// Holds the shared lock for a scope unless the caller holds one already.
class SharedUnlessLocked {
public:
    SharedUnlessLocked(Orv::MultiIPCBuffer& buffer, bool locked) : buffer_(buffer)
    {
        // With `locked` set the call to LockShared is skipped and taken_ stays false, so the
        // destructor leaves the caller's lock alone. If the lock can't be had, ok_ stays false and
        // the user of the guard must not touch the buffer.
        ok_ = locked || (taken_ = buffer_.LockShared(Orv::Platform::INFINITE));
    }
    ~SharedUnlessLocked()
    {
        if (taken_) buffer_.Unlock();
    }
    SharedUnlessLocked(const SharedUnlessLocked&) = delete;
    SharedUnlessLocked& operator=(const SharedUnlessLocked&) = delete;
    bool ok() const { return ok_; }

private:
    Orv::MultiIPCBuffer& buffer_;
    bool taken_ = false;
    bool ok_ = false;
};

std::int32_t IdAt(const std::uint8_t* record)
{
    std::int32_t id;
    // Copied bytewise because a record inside the buffer need not be aligned for a 32-bit read.
    std::memcpy(&id, record + kIdOffset, sizeof id);
    return id;
}

// The records a block really holds: its count, bounded by its bytes.
int RecordsIn(const Orv::MultiIPCBuffer& buffer, int block, std::size_t recordSize)
{
    const std::int32_t count = buffer.GetRecordCount(block);
    const std::uint64_t fit = buffer.GetBlockSize(block) / recordSize;
    if (count <= 0) return 0;
    // A count of 10 in a 100-byte block of 40-byte records gives 2: the division drops the partial
    // third record, so a reader stays inside the block.
    return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), fit));
}

}  // namespace

// Several blocks can share the ring type, one for each observation, so the search goes on until
// the id in the first stored record matches. The records are handed over in storage order, which
// for a ring that has gone round is not time order.
bool CRingBuffer::LoadFromRingBlock(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked,
                                    std::int32_t blockType)
{
    const SharedUnlessLocked lock(buffer, locked);
    if (!lock.ok()) return false;
    try {
        for (int b = 0; b < buffer.GetBlockCount(); ++b) {
            if (buffer.GetBlockType(b) != blockType || buffer.GetRecordSize(b) != recordSize_) continue;
            const int n = RecordsIn(buffer, b, recordSize_);
            const std::uint8_t* data = buffer.GetBlockData(b);
            // The empty test must come first, since IdAt would otherwise read an id from a block
            // without records.
            if (n == 0 || IdAt(data) != obsId) continue;
            LoadRecords(data, n);
            return true;
        }
    } catch (const std::out_of_range&) {
        // A descriptor that does not fit the buffer: nothing to load from it.
    }
    return false;
}

// `record` must have room for recordSize_ bytes. It is filled under the lock, so the caller can go
// on with its own copy after the lock is released. With duplicate ids the first record wins.
bool CRingBuffer::ReadBlockRecord(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked,
                                  std::int32_t blockType, void* record) const
{
    const SharedUnlessLocked lock(buffer, locked);
    if (!lock.ok()) return false;
    try {
        const int b = buffer.FindBlock(blockType);
        if (b < 0 || buffer.GetRecordSize(b) != recordSize_) return false;
        const int n = RecordsIn(buffer, b, recordSize_);
        const std::uint8_t* data = buffer.GetBlockData(b);
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* r = data + static_cast<std::size_t>(i) * recordSize_;
            if (IdAt(r) != obsId) continue;
            std::memcpy(record, r, recordSize_);
            return true;
        }
    } catch (const std::out_of_range&) {
    }
    return false;
}

bool CNavRingBuffer::LoadFromIpc(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked)
{
    return LoadFromRingBlock(obsId, buffer, locked, kNavRingBlock);
}

bool CNavRingBuffer::AddFromIpc(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked)
{
    NavObsRecord record;
    if (!ReadBlockRecord(obsId, buffer, locked, kNavBlock, &record)) return false;
    // Under this flag a negative deviation rejects the record before it reaches the ring; zero
    // passes.
    if ((Flags() & kFlagCheckDeviations) && record.stdDev < 0.0F) return false;
    return Add(record);
}

bool CVRURingBuffer::LoadFromIpc(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked)
{
    return LoadFromRingBlock(obsId, buffer, locked, kVruRingBlock);
}

bool CVRURingBuffer::AddFromIpc(std::int32_t obsId, Orv::MultiIPCBuffer& buffer, bool locked)
{
    VruObsRecord record;
    if (!ReadBlockRecord(obsId, buffer, locked, kVruBlock, &record)) return false;
    return Add(record);
}
