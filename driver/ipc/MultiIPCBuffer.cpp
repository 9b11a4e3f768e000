/*
 * Keeps typed blocks in one shared segment: a header, then a table of descriptors, then the data
 * area that each descriptor's dataOffset counts from. Reading goes through the descriptor to a
 * checked start address. Adding, removing or resizing a block builds a new segment generation and
 * copies the old one across, so pointers and references obtained earlier do not refer to the
 * current data. Write access under the exclusive lock raises the block's change count and sets
 * modified_, which Unlock turns into one step of the buffer's own change count.
 */
#include "driver/ipc/MultiIPCBuffer.h"

#include "platform/KernelObjects.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Orv {
namespace {

// Sizes, offsets and counts are stored as signed 32-bit fields, so this bounds a block, a record
// and the whole segment.
constexpr std::uint64_t kInt32Max = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
constexpr const char* kInvalidBlockIndex = "IPCBuffer: Invalid block index";
constexpr const char* kInvalidRecordIndex = "IPCBuffer: Invalid record index";
constexpr const char* kBlockOutside = "IPCBuffer: Block data outside the buffer";

// Serves two purposes: with the block count it gives the start of the data area, with an index it
// gives the position of that descriptor.
std::uint64_t DescriptorArea(std::uint64_t blockCount) {
    return MultiIPCBuffer::kHeaderSize + MultiIPCBuffer::kDescriptorSize * blockCount;
}

// Stored fields can hold any value another process left there. A negative one becomes 0, where a
// plain cast would turn -1 into 4294967295 and pass as a huge size.
std::uint32_t Unsigned(std::int32_t v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v); }

// Whole records only: 100 bytes with records of 30 give 3, and the last 10 bytes belong to no
// record. A record size of 0 gives 0 instead of a division by zero.
std::uint32_t Capacity(const BlockDescriptor& d) {
    const std::uint32_t rs = Unsigned(d.recordSize);
    return rs == 0 ? 0u : Unsigned(d.byteSize) / rs;
}

void InitialiseDescriptor(BlockDescriptor& d, std::int32_t type, std::int32_t byteSize, std::int32_t recordSize,
                          std::int32_t dataOffset) {
    // Field by field: the reserved bytes stay as the new segment has them.
    d.type = type;
    d.byteSize = byteSize;
    d.changeCount = 0;
    d.blockMjd = 0;
    // Together with day 0 this lies before every time with non-negative seconds, so it marks a
    // block time not yet set.
    d.blockSeconds = -1.0;
    d.recordCount = 0;
    d.writeIndex = 0;
    d.recordSize = recordSize;
    d.flags = 0;
    d.dataOffset = dataOffset;
}

}  // namespace

MultiIPCBuffer::MultiIPCBuffer(const std::string& name) : ResizableIPCBuffer(name) {
    // The base class lock is named explicitly because this class's own LockExclusive demands a
    // mapped header, which a new buffer does not have yet. Holding it exclusively keeps two
    // processes that start together from both initialising the header.
    ResizableIPCBuffer::LockExclusive(Platform::INFINITE);
    try {
        if (GetSize() == 0 || GetGeneration() == 0) {
            Resize(kHeaderSize);
            BufferHeader& h = Header();
            h.blockCount = 0;
            h.changeCount = 0;
            h.bufferMjd = 0;
            // Lower than day 0 with 0.0 seconds, so even that time counts as later in SetBlockTime
            // and replaces it.
            h.bufferSeconds = -1.0;
        } else {
            Header();  // checks that the segment can hold a header
        }
    } catch (...) {
        // The lock must not outlive a failed constructor, since no destructor of this class runs
        // then.
        ResizableIPCBuffer::Unlock();
        throw;
    }
    ResizableIPCBuffer::Unlock();
    modified_ = false;
}

// Looks at the segments directly instead of constructing a buffer, because the constructor would
// create what is being asked about. A time-out or an exception gives the same answer as a missing
// buffer.
bool MultiIPCBuffer::ExistsWithBlocks(const std::string& name, std::uint32_t timeoutMs) {
    try {
        const SharedSegment management = SharedSegment::OpenExisting(name + "_MNGT", sizeof(ManagementRecord));
        if (!management.IsOpen()) return false;
        InterProcessRWLock lock(name);
        if (!lock.LockShared(timeoutMs)) return false;
        // Copied under the lock, so that generation and size belong together. The generation then
        // selects the data segment: 3 leads to the name with "_3" appended.
        ManagementRecord record;
        std::memcpy(&record, management.Data(), sizeof record);
        bool found = false;
        // The recorded size must cover a header before the segment is opened with it, as the
        // header is copied out in full below.
        if (record.generation > 0 && static_cast<std::uint64_t>(std::max(record.size, 0)) >= kHeaderSize) {
            const SharedSegment data = SharedSegment::OpenExisting(name + "_" + std::to_string(record.generation),
                                                                   static_cast<std::size_t>(record.size));
            if (data.IsOpen()) {
                BufferHeader header;
                std::memcpy(&header, data.Data(), sizeof header);
                found = header.blockCount > 0;
            }
        }
        lock.Unlock();
        return found;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- access ----

BufferHeader& MultiIPCBuffer::Header() const {
    // Every descriptor access passes through here by way of the index check, so an unmapped or too
    // short segment ends in an exception, not in a stray read.
    if (!GetData() || GetMappedSize() < kHeaderSize)
        throw std::runtime_error("IPCBuffer: no data segment is mapped for " + GetName());
    return *reinterpret_cast<BufferHeader*>(GetData());
}

BlockDescriptor& MultiIPCBuffer::RawDescriptor(std::uint8_t* base, int index) const {
    return *reinterpret_cast<BlockDescriptor*>(base + DescriptorArea(static_cast<std::uint64_t>(index)));
}

int MultiIPCBuffer::GetBlockCount() const {
    // The stored count is only a claim. Negative values read as 0 and large ones are cut to the
    // descriptors that fit, so an index below the result has its descriptor inside the mapping.
    const std::int32_t raw = Header().blockCount;
    if (raw <= 0) return 0;
    // Never more descriptors than the segment holds.
    const std::uint64_t fit = (GetMappedSize() - kHeaderSize) / kDescriptorSize;
    return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(raw), fit));
}

void MultiIPCBuffer::CheckIndex(int index) const {
    if (index < 0 || index >= GetBlockCount()) throw std::out_of_range(kInvalidBlockIndex);
}

const BlockDescriptor& MultiIPCBuffer::Descriptor(int index) const {
    CheckIndex(index);
    return RawDescriptor(GetData(), index);
}

// Reaching for writable data counts as a change, whether or not the caller then writes. Without
// the exclusive lock nothing is counted, so read-only code should use the const overloads to keep
// the counts meaningful under a writer's lock.
void MultiIPCBuffer::MarkReached(BlockDescriptor& d) {
    if (IsExclusive()) {
        ++d.changeCount;
        modified_ = true;
    }
}

BlockDescriptor& MultiIPCBuffer::DescriptorForWrite(int index) {
    CheckIndex(index);
    BlockDescriptor& d = RawDescriptor(GetData(), index);
    MarkReached(d);
    return d;
}

// Gives the total that the layout changes base their copy lengths on. A negative stored size
// becomes 0 and fails the test, because the descriptor area includes at least the header. Passing
// also ensures that total minus the descriptor area cannot wrap below zero.
std::uint64_t MultiIPCBuffer::LayoutSize() const {
    const std::int32_t size = GetSize();
    const std::uint64_t total = size < 0 ? 0 : static_cast<std::uint64_t>(size);
    if (total < DescriptorArea(static_cast<std::uint64_t>(GetBlockCount())) || total > GetMappedSize())
        throw std::runtime_error("IPCBuffer: the size of " + GetName() + " does not match its blocks");
    return total;
}

// Turns the relative dataOffset into an offset from the segment start. The sum is done in 64 bits,
// so two large 32-bit fields cannot wrap past the test, and the end must lie within both the
// mapping and the recorded size.
std::uint64_t MultiIPCBuffer::BlockStart(int index) const {
    const BlockDescriptor& d = Descriptor(index);
    if (d.dataOffset < 0 || d.byteSize < 0) throw std::out_of_range(kBlockOutside);
    const std::uint64_t start = GetDataAreaOffset() + static_cast<std::uint64_t>(d.dataOffset);
    if (start + static_cast<std::uint64_t>(d.byteSize) > std::min<std::uint64_t>(GetMappedSize(), Unsigned(GetSize())))
        throw std::out_of_range(kBlockOutside);
    return start;
}

std::int32_t MultiIPCBuffer::GetChangeCount() const { return Header().changeCount; }

CORVTime MultiIPCBuffer::GetBufferTime() const {
    const BufferHeader& h = Header();
    MjdTime t;
    t.day = h.bufferMjd;
    t.seconds = h.bufferSeconds;
    return CORVTime(t);
}

std::int32_t MultiIPCBuffer::GetBlockType(int index) const { return Descriptor(index).type; }
std::uint32_t MultiIPCBuffer::GetBlockSize(int index) const { return Unsigned(Descriptor(index).byteSize); }
std::int32_t MultiIPCBuffer::GetBlockChangeCount(int index) const { return Descriptor(index).changeCount; }
std::uint32_t MultiIPCBuffer::GetRecordSize(int index) const { return Unsigned(Descriptor(index).recordSize); }
bool MultiIPCBuffer::IsRingBlock(int index) const { return (Descriptor(index).flags & kRingFlag) != 0; }
// Returned as stored, unlike the sizes above, so it can be negative or exceed the capacity;
// callers that loop over records need their own bound.
std::int32_t MultiIPCBuffer::GetRecordCount(int index) const { return Descriptor(index).recordCount; }
std::int32_t MultiIPCBuffer::GetWriteIndex(int index) const { return Descriptor(index).writeIndex; }
std::int32_t MultiIPCBuffer::GetDataOffset(int index) const { return Descriptor(index).dataOffset; }
std::uint32_t MultiIPCBuffer::GetRingCapacity(int index) const { return Capacity(Descriptor(index)); }

void MultiIPCBuffer::SetRecordSize(int index, std::uint32_t recordSize) {
    if (recordSize > kInt32Max) throw std::out_of_range(kInvalidRecordIndex);
    DescriptorForWrite(index).recordSize = static_cast<std::int32_t>(recordSize);
}

// Stores the count without comparing it with the capacity and leaves the write index alone.
void MultiIPCBuffer::SetRecordCount(int index, std::int32_t count) { DescriptorForWrite(index).recordCount = count; }

CORVTime MultiIPCBuffer::GetBlockTime(int index) const {
    const BlockDescriptor& d = Descriptor(index);
    MjdTime t;
    t.day = d.blockMjd;
    t.seconds = d.blockSeconds;
    return CORVTime(t);
}

void MultiIPCBuffer::SetBlockTime(int index, const CORVTime& time) {
    BlockDescriptor& d = DescriptorForWrite(index);
    MjdTime stored;
    time.GetMjdTime(stored);
    d.blockMjd = stored.day;
    d.blockSeconds = stored.seconds;
    // The index check has seen the header mapped.
    BufferHeader& h = *reinterpret_cast<BufferHeader*>(GetData());
    // Difference in seconds across the day boundary: buffer day 60000 at 86399.0 against block day
    // 60001 at 1.0 gives -86400 + 86398 = -2, so the buffer time moves forward. The days become
    // doubles first, so their subtraction cannot overflow an integer.
    const double earlier = (static_cast<double>(h.bufferMjd) - static_cast<double>(stored.day)) * 86400.0 +
                           (h.bufferSeconds - stored.seconds);
    if (earlier < 0.0) {
        h.bufferMjd = stored.day;
        h.bufferSeconds = stored.seconds;
    }
}

std::uint8_t* MultiIPCBuffer::GetBlockData(int index) {
    // Comes before the change is counted, so a refused call leaves the counters as they were.
    const std::uint64_t start = BlockStart(index);  // checks the index
    MarkReached(RawDescriptor(GetData(), index));
    return GetData() + start;
}

const std::uint8_t* MultiIPCBuffer::GetBlockData(int index) const { return GetData() + BlockStart(index); }

// One check of the index per call: records are written many times a second.
std::uint8_t* MultiIPCBuffer::GetRecordPointer(int index, int record) {
    // The const overload does the range checks without counting; the cast below only restores the
    // write access this non-const call is entitled to.
    const std::uint8_t* p = static_cast<const MultiIPCBuffer&>(*this).GetRecordPointer(index, record);
    MarkReached(RawDescriptor(GetData(), index));
    return const_cast<std::uint8_t*>(p);
}

const std::uint8_t* MultiIPCBuffer::GetRecordPointer(int index, int record) const {
    const std::uint64_t start = BlockStart(index);  // checks the index
    const BlockDescriptor& d = RawDescriptor(GetData(), index);
    const std::uint64_t rs = Unsigned(d.recordSize);
    // The end of the record is tested, not its start: in 100 bytes with records of 30, record 2
    // ends at 90 and passes, record 3 would end at 120 and is refused. The stored record count
    // plays no part, so unused slots can be addressed too.
    if (record < 0 || (static_cast<std::uint64_t>(record) + 1) * rs > Unsigned(d.byteSize))
        throw std::out_of_range(kInvalidRecordIndex);
    return GetData() + start + static_cast<std::uint64_t>(record) * rs;
}

// Gives an index from 0. An empty block answers with its capacity, one past the last slot. A write
// index of 0 means the ring has just wrapped: with 4 slots filled, the newest is 4 - 1 = 3.
int MultiIPCBuffer::GetNewestRecordIndex(int index) const {
    const BlockDescriptor& d = Descriptor(index);
    if (d.recordCount <= 0) return static_cast<int>(Capacity(d));
    if (d.writeIndex == 0) return d.recordCount - 1;
    return d.writeIndex - 1;
}

// Takes the newest record, not the next slot. With 4 slots, record 1 sets the index to 2 and
// record 3 wraps it to 0. The capacity itself is accepted as "no record" and also gives 0,
// matching what GetNewestRecordIndex answers for an empty block.
void MultiIPCBuffer::SetRingWriteIndex(int index, int record) {
    const std::uint32_t capacity = GetRingCapacity(index);
    if (record < 0 || static_cast<std::uint32_t>(record) > capacity) throw std::out_of_range(kInvalidRecordIndex);
    BlockDescriptor& d = DescriptorForWrite(index);
    if (static_cast<std::uint32_t>(record) == capacity) {
        d.writeIndex = 0;
    } else {
        const std::uint32_t next = static_cast<std::uint32_t>(record) + 1;
        d.writeIndex = next == capacity ? 0 : static_cast<std::int32_t>(next);
    }
}

// The first match wins when several blocks share a type; without a match the block count comes
// back, so callers compare with that and not with -1.
int MultiIPCBuffer::FindBlock(std::int32_t type) const {
    const int n = GetBlockCount();
    for (int i = 0; i < n; ++i)
        if (RawDescriptor(GetData(), i).type == type) return i;
    return n;
}

std::uint64_t MultiIPCBuffer::GetDataAreaOffset() const {
    return DescriptorArea(static_cast<std::uint64_t>(GetBlockCount()));
}

// ---- changes of layout: each makes a new generation ----

int MultiIPCBuffer::AddBlock(std::int32_t type, std::uint64_t byteSize, std::uint64_t recordSize) {
    // The new block goes to the end of the data, while its descriptor is inserted between the
    // table and the data. All old data therefore moves up by one descriptor, yet the existing
    // offsets stay valid because they count from the data area.
    const std::uint64_t n = static_cast<std::uint64_t>(GetBlockCount());
    const std::uint64_t oldArea = DescriptorArea(n);
    const std::uint64_t total = LayoutSize();
    const std::uint64_t dataBytes = total - oldArea;
    if (recordSize == 0) recordSize = byteSize;
    const std::uint64_t newTotal = total + byteSize + kDescriptorSize;
    // byteSize is tested by itself as well, since a huge value could wrap newTotal around to a
    // small number.
    if (byteSize > kInt32Max || recordSize > kInt32Max || newTotal > kInt32Max || n >= kInt32Max)
        throw IpcBuffer::ResizeError(newTotal, "the size exceeds the largest buffer (2147483647 bytes)");

    // The old generation is held here as the source of the copies; GetData already points into the
    // new one.
    SharedSegment previous = NewGeneration(newTotal);
    std::uint8_t* dst = GetData();
    const std::uint8_t* src = previous.Data();
    std::memcpy(dst, src, oldArea);
    // The data present so far is the new block's offset: after blocks of 100 and 50 bytes it is
    // 150.
    InitialiseDescriptor(RawDescriptor(dst, static_cast<int>(n)), type, static_cast<std::int32_t>(byteSize),
                         static_cast<std::int32_t>(recordSize), static_cast<std::int32_t>(dataBytes));
    std::memcpy(dst + oldArea + kDescriptorSize, src + oldArea, dataBytes);
    std::memset(dst + oldArea + kDescriptorSize + dataBytes, 0, byteSize);
    BufferHeader& h = Header();
    h.blockCount = static_cast<std::int32_t>(n + 1);
    ++h.changeCount;
    modified_ = true;
    return static_cast<int>(n);
}

int MultiIPCBuffer::AddRingBlock(std::int32_t type, std::uint64_t byteSize, std::uint64_t recordSize) {
    // A record size of 0 means one record filling the block. Requiring at least one slot keeps
    // later ring arithmetic from working with a capacity of 0.
    const std::uint64_t slot = recordSize == 0 ? byteSize : recordSize;
    if (slot == 0 || byteSize < slot)
        throw IpcBuffer::AddError("Failed to add ring block because its byte size (" + std::to_string(byteSize) +
                                  ") holds no record of " + std::to_string(slot) + " bytes");
    int index = 0;
    try {
        index = AddBlock(type, byteSize, recordSize);
    } catch (const IpcBuffer::ResizeError& e) {
        throw IpcBuffer::AddError::RingBlockResize(e);
    }
    DescriptorForWrite(index).flags |= kRingFlag;
    return index;
}

void MultiIPCBuffer::RemoveBlock(int index) {
    // Size and offset are copied to locals first, because the descriptor they come from belongs to
    // the old generation. The start check also ensures that the length of the tail copied below is
    // not negative.
    const std::uint64_t start = BlockStart(index);
    const std::uint64_t n = static_cast<std::uint64_t>(GetBlockCount());
    const std::uint64_t total = LayoutSize();
    const std::uint64_t oldArea = DescriptorArea(n);
    const BlockDescriptor& d = Descriptor(index);
    const std::uint64_t size = static_cast<std::uint64_t>(d.byteSize);
    const std::uint64_t offset = static_cast<std::uint64_t>(d.dataOffset);
    const std::uint64_t i = static_cast<std::uint64_t>(index);

    SharedSegment previous = NewGeneration(total - size - kDescriptorSize);
    std::uint8_t* dst = GetData();
    const std::uint8_t* src = previous.Data();
    const std::uint64_t newArea = oldArea - kDescriptorSize;
    std::memcpy(dst, src, DescriptorArea(i));
    // Closes the gap in the table by moving the later descriptors down one place.
    std::memcpy(dst + DescriptorArea(i), src + DescriptorArea(i + 1), kDescriptorSize * (n - 1 - i));
    // With blocks of 100, 50 and 200 bytes, removing index 1 copies the first 100 bytes, then the
    // 200 after the gap. The last block's offset drops from 150 to 100 in the loop below.
    std::memcpy(dst + newArea, src + oldArea, offset);
    std::memcpy(dst + newArea + offset, src + start + size, total - (start + size));
    Header().blockCount = static_cast<std::int32_t>(n - 1);
    for (std::uint64_t j = i; j + 1 < n; ++j) {
        BlockDescriptor& later = RawDescriptor(dst, static_cast<int>(j));
        later.dataOffset -= static_cast<std::int32_t>(size);
        MarkReached(later);
    }
    if (IsExclusive()) modified_ = true;
}

void MultiIPCBuffer::ResizeBlock(int index, std::uint64_t newSize, bool keepRecordSize) {
    const std::uint64_t start = BlockStart(index);
    const std::uint64_t n = static_cast<std::uint64_t>(GetBlockCount());
    const std::uint64_t total = LayoutSize();
    const BlockDescriptor& old = Descriptor(index);
    const std::uint64_t oldSize = static_cast<std::uint64_t>(old.byteSize);
    // An equal size makes no new generation and touches neither the record size nor the change
    // counts.
    if (newSize == oldSize) return;
    const std::uint64_t newTotal = total - oldSize + newSize;
    if (newSize > kInt32Max || newTotal > kInt32Max)
        throw IpcBuffer::ResizeError(newTotal, "the size exceeds the largest buffer (2147483647 bytes)");
    // These values describe the old record grid and are read before the switch, as the descriptor
    // is rewritten in the new generation.
    const std::uint64_t oldCapacity = Capacity(old);
    const std::uint64_t oldRecordSize = Unsigned(old.recordSize);
    const bool hadRecords = oldRecordSize != 0 && old.recordCount > 0;
    const bool ring = (old.flags & kRingFlag) != 0;

    SharedSegment previous = NewGeneration(newTotal);
    std::uint8_t* dst = GetData();
    const std::uint8_t* src = previous.Data();
    std::memcpy(dst, src, start);  // header, descriptors and the data before the block
    // The block count is unchanged, so start holds for both generations and only the data behind
    // the block shifts.
    std::memcpy(dst + start + newSize, src + start + oldSize, total - (start + oldSize));

    BlockDescriptor& d = RawDescriptor(dst, index);
    // A ring keeps its number of slots: 10 slots of 100 bytes resized to 1500 become 10 slots of
    // 150. A plain block that keeps its record size of 100 gets 15 slots instead. Without a
    // previous capacity the whole block becomes one record.
    std::uint64_t recordSize = 0;
    if (ring || !keepRecordSize)
        recordSize = oldCapacity == 0 ? newSize : newSize / oldCapacity;
    else
        recordSize = std::min(oldRecordSize, newSize);
    d.recordSize = static_cast<std::int32_t>(recordSize);
    d.byteSize = static_cast<std::int32_t>(newSize);
    // Clears the padding of widened records and any new slots. A block with no counted records
    // stays zeroed, so bytes written without setting a record count do not survive a resize.
    std::memset(dst + start, 0, newSize);
    if (hadRecords) {
        const std::uint64_t newCapacity = recordSize == 0 ? 0 : newSize / recordSize;
        const std::uint64_t records = std::min(oldCapacity, newCapacity);
        const std::uint64_t bytes = std::min(oldRecordSize, recordSize);
        // Records are moved one by one because their spacing may have changed; narrower slots cut
        // off the end of each record.
        for (std::uint64_t r = 0; r < records; ++r)
            std::memcpy(dst + start + r * recordSize, src + start + r * oldRecordSize, bytes);
    }
    MarkReached(d);
    const std::int64_t delta = static_cast<std::int64_t>(newSize) - static_cast<std::int64_t>(oldSize);
    for (std::uint64_t j = static_cast<std::uint64_t>(index) + 1; j < n; ++j) {
        BlockDescriptor& later = RawDescriptor(dst, static_cast<int>(j));
        later.dataOffset = static_cast<std::int32_t>(later.dataOffset + delta);
        MarkReached(later);
    }
}

void MultiIPCBuffer::AddRingRecord(int index, const void* data, std::size_t length, const void* extra,
                                   std::size_t extraLength) {
    // Returns before the index is looked at, so empty input is ignored even for an invalid block.
    if (!data || length == 0) return;
    const std::uint64_t extraBytes = extra ? extraLength : 0;
    const std::uint64_t n = static_cast<std::uint64_t>(length) + extraBytes;
    // One check of the index and of the block's place per record: a ping
    // or a motion sample is added many times a second.
    std::uint64_t start = BlockStart(index);
    BlockDescriptor* d = &RawDescriptor(GetData(), index);
    if (Capacity(*d) == 0)
        throw IpcBuffer::AddError("Failed to add ring record because the block holds no record slot");
    if (n > Unsigned(d->recordSize)) {
        try {
            // Grows with about a tenth to spare, so slightly longer records do not each cause a
            // new generation. A record of 200 bytes for 10 slots of 100 asks for (200 + 20) x 10 =
            // 2200 bytes, which makes slots of 220.
            ResizeBlock(index, (n + n / 10) * Capacity(*d), true);
        } catch (const IpcBuffer::ResizeError& e) {
            throw IpcBuffer::AddError::RingRecordResize(e);
        }
        start = BlockStart(index);  // a new generation: a new mapping
        d = &RawDescriptor(GetData(), index);
        if (n > Unsigned(d->recordSize))  // only a plain block keeps its record size
            throw IpcBuffer::AddError("Failed to add ring record because it does not fit the slots of a plain block");
    }
    MarkReached(*d);
    const std::uint64_t slots = Capacity(*d);
    std::int64_t w = d->writeIndex;
    // The index comes from shared memory and may lie outside the slots; starting over at slot 0
    // keeps the copy inside the block.
    if (w < 0 || static_cast<std::uint64_t>(w) >= slots) w = 0;
    std::uint8_t* slot = GetData() + start + static_cast<std::uint64_t>(w) * Unsigned(d->recordSize);
    // The two parts are joined without a gap and their length is not stored. Bytes of the slot
    // behind them keep what an earlier record left.
    std::memcpy(slot, data, length);
    if (extraBytes) std::memcpy(slot + length, extra, extraBytes);
    ++w;
    d->writeIndex = static_cast<std::uint64_t>(w) == slots ? 0 : static_cast<std::int32_t>(w);
    if (d->recordCount < 0) d->recordCount = 0;
    // The count stops at the number of slots while the index goes on wrapping: in a ring of 4, the
    // fifth record overwrites slot 0, sets the index to 1 and leaves the count at 4.
    if (static_cast<std::uint64_t>(d->recordCount) < slots) ++d->recordCount;
}

// ---- locking ----

bool MultiIPCBuffer::LockExclusive(std::uint32_t timeoutMs) {
    if (!ResizableIPCBuffer::LockExclusive(timeoutMs)) return false;
    // Starts a new bookkeeping period, so Unlock reports only changes made under this lock.
    modified_ = false;
    try {
        Header();
    } catch (...) {
        // A caller that gets the exception does not hold the lock and must not release it.
        ResizableIPCBuffer::Unlock();
        throw;
    }
    return true;
}

bool MultiIPCBuffer::LockShared(std::uint32_t timeoutMs) {
    if (!ResizableIPCBuffer::LockShared(timeoutMs)) return false;
    try {
        Header();
    } catch (...) {
        ResizableIPCBuffer::Unlock();
        throw;
    }
    return true;
}

bool MultiIPCBuffer::Unlock() {
    // Many changes under one lock raise the buffer's count by one here, and this happens before
    // the release so that the next holder sees it. The mapping is tested first because Header
    // would throw and leave the lock held.
    if (IsExclusive() && modified_ && GetData() && GetMappedSize() >= kHeaderSize) ++Header().changeCount;
    modified_ = false;
    return ResizableIPCBuffer::Unlock();
}

}  // namespace Orv
