#pragma once
// What the definition lists need of the host's command buffer: a shared
// memory of numbered blocks, each with a record count, a record size and a
// byte size. The host link's buffer implements it; tests use an in-memory one.
//
// Two numberings, as the host link has them: the block-descriptor operations
// take a block INDEX from 0 and throw std::out_of_range("IPCBuffer: Invalid
// block index") for an index that names no block; ReadRecord and WriteRecord
// take a block NUMBER and a record number, both from 1, and answer false for
// a block number that names no block.
//
// Everything here comes from another process and is not trusted: the readers
// check the counts and sizes against GetBlockByteSize before they touch
// GetBlockData. The caller holds the buffer's lock around all these calls.

#include <cstddef>
#include <cstdint>

class ICommandBuffer {
public:
    virtual ~ICommandBuffer() = default;

    virtual int GetBlockCount() const = 0;
    virtual std::int32_t GetRecordCount(int blockIndex) const = 0;
    virtual void SetRecordCount(int blockIndex, std::int32_t count) = 0;
    virtual std::uint32_t GetRecordSize(int blockIndex) const = 0;
    // The block's data and its size in bytes.
    virtual std::uint8_t* GetBlockData(int blockIndex) = 0;
    virtual const std::uint8_t* GetBlockData(int blockIndex) const = 0;
    virtual std::uint64_t GetBlockByteSize(int blockIndex) const = 0;
    // Changes the block's byte size (moving the blocks behind it). With
    // keepRecordSize the record size stays unless it exceeds the new byte
    // size, in which case it becomes the new byte size. The caller then
    // writes the whole new data.
    virtual void ResizeBlock(int blockIndex, std::uint64_t byteSize, bool keepRecordSize) = 0;
    // Appends a block; returns its index.
    virtual int AddBlock(std::int32_t blockType, std::uint64_t byteSize, std::uint32_t recordSize) = 0;

    // Copies record `recordNumber` of the block into `destination`: the
    // smaller of the record size and `capacity`, the rest of the destination
    // zeroed. False, with the destination untouched, when the block number
    // names no block or the record does not lie inside the block.
    virtual bool ReadRecord(int blockNumber, int recordNumber, void* destination, std::size_t capacity) const = 0;
    // Copies `size` bytes from `source` into the record (at most the record
    // size; a shorter source leaves the rest of the record zeroed). Same
    // false results as ReadRecord.
    virtual bool WriteRecord(int blockNumber, int recordNumber, const void* source, std::size_t size) = 0;
};
