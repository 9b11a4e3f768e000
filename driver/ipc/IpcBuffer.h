#pragma once
// CIpcBuffer: a named shared-memory buffer (Orv::MultiIPCBuffer) seen through
// block and record numbers from 1 (block b is buffer block b - 1), with its
// cross-process lock taken as a whole: a writer takes it exclusive, a reader
// shared, both without time-out.
//
// The buffer may come from another process, so nothing read from it is
// trusted: every copy out of a block takes the destination's capacity (the
// smaller of the two sizes is copied and the rest of the destination zeroed),
// and a record or range outside its block is refused.
//
// Unless an operation says otherwise it runs on the locked buffer, and the
// exceptions of Orv::MultiIPCBuffer (an invalid block index, a failed resize)
// pass through; ReadRecord and WriteRecord answer 0 instead.

#include "driver/ipc/MultiIPCBuffer.h"
#include "foundation/time/OrvTime.h"
#include "platform/SystemTime.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CIpcBuffer {
public:
    enum Mode : int { kReader = 0, kWriter = 1 };

    // Opens the buffer, creating an empty one when it does not exist; a writer
    // when mode is 1, a reader otherwise.
    CIpcBuffer(const std::string& name, int mode);
    CIpcBuffer(const CIpcBuffer&) = delete;
    CIpcBuffer& operator=(const CIpcBuffer&) = delete;

    bool IsWriter() const noexcept { return writer_; }
    const std::string& GetName() const noexcept { return name_; }
    Orv::MultiIPCBuffer& Buffer() noexcept { return buffer_; }
    const Orv::MultiIPCBuffer& Buffer() const noexcept { return buffer_; }

    // Writer: the exclusive lock. Reader: the shared lock, released again with
    // false when the buffer holds no block.
    bool Lock();
    bool Unlock();
    bool IsLocked() const { return buffer_.IsLocked(); }
    // True when the buffer has a block; takes and releases the lock around the
    // test when it is not held.
    bool HasBlocks();

    // Copies record r of block b into the destination: the smaller of the
    // record size and `capacity`, the rest of the destination zeroed. 1, or 0
    // (destination untouched) when b or r names no record inside the block.
    int ReadRecord(int b, int r, void* destination, std::size_t capacity) const;
    // Copies `length` bytes (at most the record size) into record r; the rest
    // of the record is zeroed. 1, or 0 as ReadRecord.
    int WriteRecord(int b, int r, const void* source, std::size_t length);
    // When length exceeds the record size, first resizes block b to length x
    // its capacity (at least one record) with record size length; then writes
    // the record. 1, or 0 when the record does not lie in the block.
    int WriteRecordGrow(int b, int r, const void* source, std::size_t length);

    // Adds n blocks in order; returns the block count.
    int AddBlocks(int n, const std::int32_t types[], const std::uint32_t byteSizes[],
                  const std::uint32_t recordSizes[]);
    // Removes block b and every later block.
    void RemoveBlocksFrom(int b);
    // Zero-fills the data of every block; returns the block count.
    int ClearAllBlocks();

    // Used bytes of block b: the byte size for type 85, otherwise record count
    // x record size (within the block); 0 when the buffer is not locked.
    std::uint64_t GetBlockDataLength(int b) const;
    // Copies the used bytes into the destination (at most capacity, the rest
    // zeroed); returns the bytes copied.
    std::uint64_t ReadBlockData(int b, void* destination, std::size_t capacity) const;
    // Copies min(length, byte size) bytes to the start of block b; returns them.
    std::uint64_t WriteBlockData(int b, const void* source, std::size_t length);
    // Copies length bytes to the block at offset; false (nothing written) when
    // that passes the block's end.
    bool WriteBlockDataAt(int b, std::uint64_t offset, const void* source, std::size_t length);

    // 0 for a block without a record; the record count of a plain block; the
    // number (from 1) of the newest record of a ring block.
    int GetLastRecordNumber(int b) const;
    // Ring block: the next ring record goes after record r (0: to the first
    // slot); 1. Plain block: 0.
    int SetRingPosition(int b, int r);

    void GetBufferTime(SYSTEMTIME& time) const;
    void GetBufferTime(CORVTime& time) const;
    void GetBlockTime(int b, CORVTime& time) const;
    void GetBlockTime(int b, SYSTEMTIME& time) const;
    // Sets the block time (UTC) and raises the buffer time; a SYSTEMTIME whose
    // year, month and day are all 0 is the invalid time (mjd 0, seconds 0.0).
    void SetBlockTime(int b, const SYSTEMTIME& utc);
    // The same with the time converted once (BlockTime) for several blocks.
    void SetBlockTime(int b, const CORVTime& time);
    static CORVTime BlockTime(const SYSTEMTIME& utc);
    void SetBlockTimeNow(int b);

    // True when a buffer of that name exists and holds a block, found within
    // 1000 ms of waiting for its shared lock. Creates nothing.
    static bool Exists(const std::string& name);
    static constexpr std::uint32_t kExistsTimeoutMs = 1000;

private:
    // Start of record r (from 1) of block b when it lies in the block, else null.
    const std::uint8_t* RecordAddress(int b, int r) const;

    bool writer_;
    std::string name_;
    Orv::MultiIPCBuffer buffer_;
};
