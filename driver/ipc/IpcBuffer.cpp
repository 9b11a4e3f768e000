/*
 * Puts block and record numbers that start at 1 on top of a shared-memory buffer whose indices
 * start at 0, and copies records and blocks with cutting or zero-filling to fit. The mode given at
 * construction decides which lock Lock takes. HasBlocks locks by itself when needed; the record
 * and block methods leave that to the caller. ReadRecord and WriteRecord turn the buffer's
 * exceptions into 0, while the block methods let them through.
 */
#include "driver/ipc/IpcBuffer.h"

#include "foundation/time/OrvTimeConversions.h"
#include "platform/KernelObjects.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

namespace {

constexpr std::int32_t kByteBlockType = 85;

SYSTEMTIME ToSystemTime(const CORVTime& t) { return CORVTimeToSystemTime(t); }

}  // namespace

CIpcBuffer::CIpcBuffer(const std::string& name, int mode) : writer_(mode == kWriter), name_(name), buffer_(name) {}

// Waits without limit. A writer succeeds on an empty buffer too, since it has to add the first
// blocks; a reader gets false there and is left holding nothing.
bool CIpcBuffer::Lock() {
    if (writer_) return buffer_.LockExclusive(Orv::Platform::INFINITE);
    if (!buffer_.LockShared(Orv::Platform::INFINITE)) return false;
    if (buffer_.GetBlockCount() > 0) return true;
    buffer_.Unlock();
    return false;
}

bool CIpcBuffer::Unlock() { return buffer_.Unlock(); }

bool CIpcBuffer::HasBlocks() {
    // A hold the caller already has is used and left in place; otherwise the lock is taken for
    // this question alone.
    if (buffer_.IsLocked()) return buffer_.GetBlockCount() > 0;
    if (!Lock()) return false;
    const bool has = buffer_.GetBlockCount() > 0;
    Unlock();
    return has;
}

const std::uint8_t* CIpcBuffer::RecordAddress(int b, int r) const {
    if (b < 1 || b > buffer_.GetBlockCount() || r < 1) return nullptr;
    return buffer_.GetRecordPointer(b - 1, r - 1);  // throws for a record outside the block
}

// With records of 40 bytes, a capacity of 64 gets 40 bytes and 24 zeros, and a capacity of 16 gets
// the first 16, still with result 1. On 0 the destination is untouched.
int CIpcBuffer::ReadRecord(int b, int r, void* destination, std::size_t capacity) const {
    try {
        const std::uint8_t* at = RecordAddress(b, r);
        if (!at) return 0;
        const std::size_t n = std::min<std::size_t>(buffer_.GetRecordSize(b - 1), capacity);
        if (n) std::memcpy(destination, at, n);
        if (capacity > n) std::memset(static_cast<std::uint8_t*>(destination) + n, 0, capacity - n);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

// A short source is filled up with zeros so that no bytes of the previous record remain; a long
// one is cut and still gives 1. WriteRecordGrow enlarges the records instead.
int CIpcBuffer::WriteRecord(int b, int r, const void* source, std::size_t length) {
    if (b < 1 || r < 1) return 0;
    try {
        // Throws for a block or a record outside the buffer.
        std::uint8_t* at = buffer_.GetRecordPointer(b - 1, r - 1);
        const std::size_t recordSize = buffer_.GetRecordSize(b - 1);
        const std::size_t n = std::min(recordSize, length);
        if (n) std::memcpy(at, source, n);
        if (recordSize > n) std::memset(at + n, 0, recordSize - n);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CIpcBuffer::WriteRecordGrow(int b, int r, const void* source, std::size_t length) {
    if (b >= 1 && b <= buffer_.GetBlockCount() && length > buffer_.GetRecordSize(b - 1)) {
        const int i = b - 1;
        // A block without room for a record grows to hold one.
        const std::uint64_t capacity = std::max<std::uint64_t>(buffer_.GetRingCapacity(i), 1);
        // Sized to keep the number of records: capacity 8 with a length of 100 asks for 800 bytes.
        // Failures here leave as exceptions, not as result 0.
        buffer_.ResizeBlock(i, static_cast<std::uint64_t>(length) * capacity, false);
        buffer_.SetRecordSize(i, static_cast<std::uint32_t>(length));
    }
    return WriteRecord(b, r, source, length);
}

// Returns the total afterwards, not the number added: 2 blocks added to 3 give 5.
int CIpcBuffer::AddBlocks(int n, const std::int32_t types[], const std::uint32_t byteSizes[],
                          const std::uint32_t recordSizes[]) {
    for (int i = 0; i < n; ++i) buffer_.AddBlock(types[i], byteSizes[i], recordSizes[i]);
    return buffer_.GetBlockCount();
}

// Block b goes too: with 5 blocks, b = 3 leaves 2. After b = 1 the buffer is empty and a reader's
// Lock fails.
void CIpcBuffer::RemoveBlocksFrom(int b) {
    if (b < 1 || b > buffer_.GetBlockCount()) throw std::out_of_range("IPCBuffer: Invalid block index");
    // From the end, so that every removal moves only the header and descriptors.
    for (int i = buffer_.GetBlockCount() - 1; i >= b - 1; --i) buffer_.RemoveBlock(i);
}

// Zeroes only the data bytes; the blocks stay, and their record counts are not reset here.
int CIpcBuffer::ClearAllBlocks() {
    const int n = buffer_.GetBlockCount();
    for (int i = 0; i < n; ++i) {
        const std::uint32_t size = buffer_.GetBlockSize(i);
        std::uint8_t* data = buffer_.GetBlockData(i);
        if (size) std::memset(data, 0, size);
    }
    return n;
}

// Gives 0 without the lock, so ReadBlockData then fills its destination with zeros.
std::uint64_t CIpcBuffer::GetBlockDataLength(int b) const {
    if (!buffer_.IsLocked()) return 0;
    const int i = b - 1;
    const std::uint64_t size = buffer_.GetBlockSize(i);
    if (buffer_.GetBlockType(i) == kByteBlockType) return size;
    const std::int32_t count = buffer_.GetRecordCount(i);
    if (count <= 0) return 0;
    // Never more than the block holds, which bounds the copy in ReadBlockData: 10 records of 40
    // bytes in a block of 300 give 300.
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(count) * buffer_.GetRecordSize(i), size);
}

std::uint64_t CIpcBuffer::ReadBlockData(int b, void* destination, std::size_t capacity) const {
    const std::uint64_t used = GetBlockDataLength(b);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(used, capacity));
    if (n) std::memcpy(destination, buffer_.GetBlockData(b - 1), n);
    if (capacity > n) std::memset(static_cast<std::uint8_t*>(destination) + n, 0, capacity - n);
    return n;
}

// Cuts what does not fit and returns the bytes written; the rest of the block and its record count
// stay as they were.
std::uint64_t CIpcBuffer::WriteBlockData(int b, const void* source, std::size_t length) {
    const std::size_t n = std::min<std::size_t>(length, buffer_.GetBlockSize(b - 1));
    std::uint8_t* data = buffer_.GetBlockData(b - 1);
    if (n) std::memcpy(data, source, n);
    return n;
}

bool CIpcBuffer::WriteBlockDataAt(int b, std::uint64_t offset, const void* source, std::size_t length) {
    const std::uint64_t size = buffer_.GetBlockSize(b - 1);
    // Written as a subtraction because offset + length could wrap round. In a block of 100 bytes,
    // offset 90 accepts 10 bytes and refuses 11, writing nothing.
    if (offset > size || length > size - offset) return false;
    std::uint8_t* data = buffer_.GetBlockData(b - 1);
    if (length) std::memcpy(data + offset, source, length);
    return true;
}

int CIpcBuffer::GetLastRecordNumber(int b) const {
    const int i = b - 1;
    const std::int32_t count = buffer_.GetRecordCount(i);
    if (count <= 0) return 0;
    if (!buffer_.IsRingBlock(i)) return count;
    // After a ring wraps, the newest record can sit anywhere, so its position counts here and not
    // the number of records.
    return buffer_.GetNewestRecordIndex(i) + 1;
}

int CIpcBuffer::SetRingPosition(int b, int r) {
    const int i = b - 1;
    if (!buffer_.IsRingBlock(i)) return 0;
    const std::uint32_t capacity = buffer_.GetRingCapacity(i);
    // Keeps the cast to int below from overflowing.
    if (capacity > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        throw std::out_of_range("IPCBuffer: Invalid record index");
    // With capacity 8, r = 3 passes index 2 and r = 0 passes 8.
    buffer_.SetRingWriteIndex(i, r == 0 ? static_cast<int>(capacity) : r - 1);
    return 1;
}

void CIpcBuffer::GetBufferTime(SYSTEMTIME& time) const { time = ToSystemTime(buffer_.GetBufferTime()); }
void CIpcBuffer::GetBufferTime(CORVTime& time) const { time = buffer_.GetBufferTime(); }
void CIpcBuffer::GetBlockTime(int b, CORVTime& time) const { time = buffer_.GetBlockTime(b - 1); }
void CIpcBuffer::GetBlockTime(int b, SYSTEMTIME& time) const { time = ToSystemTime(buffer_.GetBlockTime(b - 1)); }

CORVTime CIpcBuffer::BlockTime(const SYSTEMTIME& utc) {
    CORVTime time;  // invalid
    // A date of all zeros stands for no time and stays invalid instead of being converted; the
    // time of day is not looked at.
    if (utc.wYear != 0 || utc.wMonth != 0 || utc.wDay != 0) time = CORVTime(SystemTimeToMjdTime(utc));
    return time;
}

void CIpcBuffer::SetBlockTime(int b, const SYSTEMTIME& utc) { buffer_.SetBlockTime(b - 1, BlockTime(utc)); }

void CIpcBuffer::SetBlockTime(int b, const CORVTime& time) { buffer_.SetBlockTime(b - 1, time); }

void CIpcBuffer::SetBlockTimeNow(int b) { SetBlockTime(b, Orv::Platform::GetSystemTime()); }

bool CIpcBuffer::Exists(const std::string& name) {
    return Orv::MultiIPCBuffer::ExistsWithBlocks(name, kExistsTimeoutMs);
}
