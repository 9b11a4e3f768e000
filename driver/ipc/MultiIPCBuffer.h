#pragma once
// A resizable shared-memory buffer holding a numbered list of typed blocks,
// each with a descriptor, a record size, a block time and an optional ring of
// records. Blocks are indexed from 0 here (CIpcBuffer numbers them from 1).
//
// Data segment layout (little-endian, int32 and IEEE 754 doubles):
//   0                 BufferHeader (24 bytes)
//   24 + 56 x i       BlockDescriptor of block i
//   24 + 56 x count   data area; block i's data at data area + dataOffset
// Reserved bytes are zero in a new segment and never written.
//
// Every operation that takes a block index throws std::out_of_range
// ("IPCBuffer: Invalid block index") for an index not below the block count;
// record indices out of range throw "IPCBuffer: Invalid record index". The
// segment may have been written by another process: a descriptor whose data
// would lie outside the segment throws std::out_of_range ("IPCBuffer: Block
// data outside the buffer") instead of being followed.
//
// Changes made while holding the exclusive lock are counted: each operation
// that changes a descriptor or hands out the address of block data increments
// that descriptor's changeCount, and the exclusive Unlock then increments the
// header's changeCount once. Callers hold the lock around every use (the
// exclusive one for changes) and keep no pointer into the buffer past Unlock.
// Adding, removing or resizing a block copies the whole buffer into a new
// generation: writers add their blocks once and then only write records.

#include "driver/ipc/ResizableIPCBuffer.h"
#include "foundation/time/OrvTime.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orv {

struct BufferHeader {
    std::int32_t blockCount;
    std::int32_t changeCount;
    std::int32_t bufferMjd;      // 0 = none
    std::int32_t reserved;
    double bufferSeconds;        // -1.0 until a time is set
};
static_assert(sizeof(BufferHeader) == 24, "the buffer header is 24 bytes");
static_assert(offsetof(BufferHeader, bufferSeconds) == 16, "BufferHeader layout");

struct BlockDescriptor {
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t changeCount;
    std::int32_t reserved0;
    std::int32_t blockMjd;       // 0 = none
    std::int32_t reserved1;
    double blockSeconds;         // -1.0 until a time is set
    std::int32_t recordCount;
    std::int32_t writeIndex;     // ring blocks: the slot of the next record
    std::int32_t recordSize;     // the slot size of a ring block
    std::int32_t flags;          // bit 0: ring block
    std::int32_t dataOffset;     // from the start of the data area
    std::int32_t reserved2;
};
static_assert(sizeof(BlockDescriptor) == 56, "a block descriptor is 56 bytes");
static_assert(offsetof(BlockDescriptor, blockMjd) == 16 && offsetof(BlockDescriptor, blockSeconds) == 24 &&
                  offsetof(BlockDescriptor, recordCount) == 32 && offsetof(BlockDescriptor, writeIndex) == 36 &&
                  offsetof(BlockDescriptor, recordSize) == 40 && offsetof(BlockDescriptor, flags) == 44 &&
                  offsetof(BlockDescriptor, dataOffset) == 48,
              "BlockDescriptor layout");

class MultiIPCBuffer : public ResizableIPCBuffer {
public:
    static constexpr std::uint64_t kHeaderSize = sizeof(BufferHeader);
    static constexpr std::uint64_t kDescriptorSize = sizeof(BlockDescriptor);
    static constexpr std::int32_t kRingFlag = 1;

    // Opens the buffer, creating an empty one (generation 1, 24 bytes, no
    // block) when none exists. Takes the exclusive lock for this, without
    // time-out.
    explicit MultiIPCBuffer(const std::string& name);
    ~MultiIPCBuffer() override = default;

    // True when a buffer of that name exists and, within the time-out of its
    // shared lock, holds at least one block. Creates no buffer and waits no
    // longer than the time-out.
    static bool ExistsWithBlocks(const std::string& name, std::uint32_t timeoutMs);

    // Appends a block (record size 0: the byte size); returns its index.
    int AddBlock(std::int32_t type, std::uint64_t byteSize, std::uint64_t recordSize = 0);
    // The same as a ring block. A ring without room for one record (byte size
    // below the record size, or no size) is refused with IpcBuffer::AddError;
    // a failed resize arrives as AddError too.
    int AddRingBlock(std::int32_t type, std::uint64_t byteSize, std::uint64_t recordSize);
    void RemoveBlock(int index);
    // Changes the block's byte size, moving the blocks behind it. A ring block,
    // or keepRecordSize false, keeps the capacity (record size = new size /
    // old capacity); otherwise the record size stays, cut to the new size.
    // Records up to the smaller capacity keep their bytes up to the smaller
    // record size; the rest of the block is zero.
    void ResizeBlock(int index, std::uint64_t newSize, bool keepRecordSize);
    // Copies data (and extra, when given) into the ring's next slot, growing
    // the slots to 1.1 x the length first when it does not fit. Nothing for
    // no data. AddError when the block has no slot or cannot grow.
    void AddRingRecord(int index, const void* data, std::size_t length, const void* extra = nullptr,
                       std::size_t extraLength = 0);

    int GetBlockCount() const;
    std::int32_t GetChangeCount() const;
    CORVTime GetBufferTime() const;

    std::int32_t GetBlockType(int index) const;
    std::uint32_t GetBlockSize(int index) const;
    std::int32_t GetBlockChangeCount(int index) const;
    std::uint32_t GetRecordSize(int index) const;
    bool IsRingBlock(int index) const;
    std::int32_t GetRecordCount(int index) const;
    std::int32_t GetWriteIndex(int index) const;
    std::int32_t GetDataOffset(int index) const;
    void SetRecordSize(int index, std::uint32_t recordSize);
    void SetRecordCount(int index, std::int32_t count);

    CORVTime GetBlockTime(int index) const;
    // Stores the time (an invalid time as mjd 0, seconds 0.0) and raises the
    // buffer time to it when that is earlier.
    void SetBlockTime(int index, const CORVTime& time);

    std::uint8_t* GetBlockData(int index);
    const std::uint8_t* GetBlockData(int index) const;
    // data + record x recordSize, for a record (from 0) that lies in the block.
    std::uint8_t* GetRecordPointer(int index, int record);
    const std::uint8_t* GetRecordPointer(int index, int record) const;

    // byteSize / recordSize (0 for record size 0).
    std::uint32_t GetRingCapacity(int index) const;
    // The slot of the newest ring record; the capacity when there is none.
    int GetNewestRecordIndex(int index) const;
    // The next ring record goes after slot `record`; record = capacity starts
    // the ring at slot 0. Above the capacity (or negative): out_of_range.
    void SetRingWriteIndex(int index, int record);

    // Index of the first block of that type, or the block count when none.
    int FindBlock(std::int32_t type) const;
    // 24 + 56 x block count.
    std::uint64_t GetDataAreaOffset() const;

    bool LockExclusive(std::uint32_t timeoutMs) override;
    bool LockShared(std::uint32_t timeoutMs) override;
    bool Unlock() override;
    bool IsModified() const noexcept { return modified_; }

private:
    BufferHeader& Header() const;
    const BlockDescriptor& Descriptor(int index) const;
    // The descriptor, counted as reached for writing while the exclusive lock
    // is held.
    BlockDescriptor& DescriptorForWrite(int index);
    BlockDescriptor& RawDescriptor(std::uint8_t* base, int index) const;
    void CheckIndex(int index) const;
    // Offset of the block's data from the start of the segment, checked
    // against the buffer's size.
    std::uint64_t BlockStart(int index) const;
    // The size in the management record, checked against the mapping.
    std::uint64_t LayoutSize() const;
    void MarkReached(BlockDescriptor& d);

    bool modified_ = false;
};

}  // namespace Orv
