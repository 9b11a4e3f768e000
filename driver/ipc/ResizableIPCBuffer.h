#pragma once
// A named shared-memory buffer whose data segment a writer can replace by a
// larger or smaller one while other processes hold it open.
//
// Kernel objects, all named after the buffer's name:
//   name + "_MNGT"   management record (8 bytes): int32 size of the current
//                    data segment, int32 its generation (0: none yet)
//   name + "_" + generation (decimal)   the data segment of that generation
//   name + "_MUX1", "_MEM1"   the reader/writer lock
//                    (driver/ipc/InterProcessRWLock.h)
//   segment name + "CTOR_MUX"   construction mutex of each segment
// A writer makes the next generation, copies into it and publishes it in the
// management record; the other processes re-map to it inside their next lock
// operation (Resync), so nobody reads a stale generation while holding the
// lock, and an old segment lives on while some process still maps it.
//
// Sizes are computed in 64 bits; a size beyond what the management record
// holds (2^31 - 1 bytes) is refused with IpcBuffer::ResizeError.
// An object is used by one thread at a time.

#include "driver/ipc/ILockable.h"
#include "driver/ipc/InterProcessRWLock.h"
#include "driver/ipc/IpcBufferErrors.h"
#include "driver/ipc/SharedSegment.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orv {

struct ManagementRecord {
    std::int32_t size;        // bytes of the current data segment
    std::int32_t generation;  // number of the current data segment; 0 = none
};
static_assert(sizeof(ManagementRecord) == 8, "the management record is 8 bytes");

// Owns the current data segment (may be absent) and the lock on the name.
class BaseIPCBuffer {
public:
    explicit BaseIPCBuffer(const std::string& name) : lock_(name) {}
    virtual ~BaseIPCBuffer() = default;
    BaseIPCBuffer(const BaseIPCBuffer&) = delete;
    BaseIPCBuffer& operator=(const BaseIPCBuffer&) = delete;

protected:
    SharedSegment data_;
    InterProcessRWLock lock_;
};

class ResizableIPCBuffer : public BaseIPCBuffer, public virtual ILockable {
public:
    static constexpr std::uint64_t kMaximumSize = 0x7FFFFFFF;

    // Builds the lock and opens (or creates, zeroed) the management segment;
    // maps no data segment yet.
    explicit ResizableIPCBuffer(const std::string& name);
    ~ResizableIPCBuffer() override = default;

    // Makes a new data segment of `size` bytes holding the old contents up to
    // the smaller size; nothing when the size is the current one.
    void Resize(std::uint64_t size);
    // Maps the data segment named in the management record when its generation
    // is not the one mapped; true when it re-mapped.
    bool Resync();
    // Creates and publishes the next data segment and hands back the previous
    // one, for the caller to copy from (it closes when dropped). ResizeError
    // when the segment cannot be made; nothing is changed then.
    SharedSegment NewGeneration(std::uint64_t size);

    std::int32_t GetSize() const;
    std::int32_t GetGeneration() const;
    // Stores a size without a new generation / increments the generation alone.
    void StoreSize(std::int32_t size);
    void IncrementGeneration();

    // Start of the mapped data segment (null when none) and its mapped size.
    std::uint8_t* GetData() const noexcept { return data_.Data(); }
    std::size_t GetMappedSize() const noexcept { return data_.Size(); }
    std::int32_t GetCachedGeneration() const noexcept { return cachedGeneration_; }
    const std::string& GetName() const noexcept { return name_; }

    // Lock operations: on success the data segment is re-mapped when a writer
    // published a new generation; when that fails the lock is released before
    // the error leaves.
    bool LockExclusive(std::uint32_t timeoutMs) override;
    bool LockShared(std::uint32_t timeoutMs) override;
    bool Unlock() override;
    bool IsLocked() const override { return lock_.IsLocked(); }
    bool IsExclusive() const { return lock_.IsExclusive(); }
    bool IsShared() const { return lock_.IsShared(); }

protected:
    ManagementRecord& Management() const { return *reinterpret_cast<ManagementRecord*>(management_.Data()); }
    std::string SegmentName(std::int32_t generation) const { return name_ + "_" + std::to_string(generation); }

private:
    std::string name_;
    SharedSegment management_;
    std::int32_t cachedGeneration_ = 0;
};

}  // namespace Orv
