/*
 * Implements ICommandBuffer over a vector of blocks. Calls that take an index count from 0 and go
 * through At, which throws on a bad one; ReadRecord and WriteRecord count blocks and records from
 * 1 and go through RecordBlock, whose null they report as false. byteSize follows the allocation,
 * while recordCount is a stored number that limits no access. A pointer from GetBlockData is valid
 * until that block is resized or its bytes are replaced.
 */
#pragma once
// An in-memory command buffer for the definition-list tests. Every block's
// data is its own heap allocation of exactly its byte size, so that the
// address sanitizer reports any read or write outside a block.

#include "project/definitions/ICommandBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

class MemoryCommandBuffer : public ICommandBuffer {
public:
    struct Block {
        std::int32_t type = 0;
        std::int32_t recordCount = 0;
        std::uint32_t recordSize = 0;
        std::uint64_t byteSize = 0;
        std::unique_ptr<std::uint8_t[]> data;
    };

    int GetBlockCount() const override { return static_cast<int>(blocks_.size()); }
    std::int32_t GetRecordCount(int index) const override { return At(index).recordCount; }
    void SetRecordCount(int index, std::int32_t count) override { At(index).recordCount = count; }
    std::uint32_t GetRecordSize(int index) const override { return At(index).recordSize; }
    std::uint8_t* GetBlockData(int index) override { return At(index).data.get(); }
    const std::uint8_t* GetBlockData(int index) const override { return At(index).data.get(); }
    std::uint64_t GetBlockByteSize(int index) const override { return At(index).byteSize; }

    void ResizeBlock(int index, std::uint64_t byteSize, bool keepRecordSize) override {
        Block& b = At(index);
        auto data = Allocate(byteSize);
        // Runs before the old array is released below. Growing from 8 to 12 bytes keeps 8 and
        // leaves 4 zeros; shrinking to 4 keeps the first 4.
        std::memcpy(data.get(), b.data.get(), static_cast<std::size_t>(std::min(byteSize, b.byteSize)));
        b.data = std::move(data);
        b.byteSize = byteSize;
        // Without keepRecordSize the whole block becomes one record. A kept size is still cut to
        // the block: 16 becomes 8 when the block shrinks to 8 bytes.
        if (!keepRecordSize || b.recordSize > byteSize) b.recordSize = static_cast<std::uint32_t>(byteSize);
        ++resizes;
    }

    // Returns the index from 0, so the record calls need the result plus 1. The record count
    // starts at 0 until SetRecordCount is called.
    int AddBlock(std::int32_t type, std::uint64_t byteSize, std::uint32_t recordSize) override {
        Block b;
        b.type = type;
        b.recordSize = recordSize;
        b.byteSize = byteSize;
        b.data = Allocate(byteSize);
        blocks_.push_back(std::move(b));
        return static_cast<int>(blocks_.size()) - 1;
    }

    bool ReadRecord(int number, int record, void* destination, std::size_t capacity) const override {
        const Block* b = RecordBlock(number, record);
        if (!b) return false;
        const std::size_t n = std::min<std::size_t>(b->recordSize, capacity);
        std::memcpy(destination, b->data.get() + Offset(*b, record), n);
        // The destination is always filled: an 8-byte record read into 12 bytes ends in 4 zeros,
        // and one read into 4 bytes is cut.
        std::memset(static_cast<std::uint8_t*>(destination) + n, 0, capacity - n);
        return true;
    }

    bool WriteRecord(int number, int record, const void* source, std::size_t size) override {
        Block* b = const_cast<Block*>(RecordBlock(number, record));
        if (!b) return false;
        std::uint8_t* at = b->data.get() + Offset(*b, record);
        const std::size_t n = std::min<std::size_t>(b->recordSize, size);
        std::memcpy(at, source, n);
        // A short source clears the rest of its record, so no older bytes stay behind; a long one
        // was cut above and can't reach the next record.
        std::memset(at + n, 0, b->recordSize - n);
        return true;
    }

    // Test helpers.
    Block& BlockAt(int index) { return At(index); }
    // Replaces a block's data by these bytes (its byte size follows them).
    void SetBlockBytes(int index, const std::vector<std::uint8_t>& bytes) {
        Block& b = At(index);
        b.data = Allocate(bytes.size());
        if (!bytes.empty()) std::memcpy(b.data.get(), bytes.data(), bytes.size());
        // The record size stays as it was, so records that no longer fit the new bytes are refused
        // by RecordBlock.
        b.byteSize = bytes.size();
    }
    std::vector<std::uint8_t> BlockBytes(int index) const {
        const Block& b = At(index);
        return {b.data.get(), b.data.get() + b.byteSize};
    }

    // Counts ResizeBlock calls, including those that keep the size; AddBlock and SetBlockBytes
    // leave it alone.
    int resizes = 0;

private:
    static std::unique_ptr<std::uint8_t[]> Allocate(std::uint64_t n) {
        // The trailing () zeroes the array, which ResizeBlock relies on for a grown tail.
        return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[static_cast<std::size_t>(n)]());
    }
    Block& At(int index) {
        if (index < 0 || index >= static_cast<int>(blocks_.size()))
            throw std::out_of_range("IPCBuffer: Invalid block index");
        return blocks_[static_cast<std::size_t>(index)];
    }
    const Block& At(int index) const { return const_cast<MemoryCommandBuffer*>(this)->At(index); }
    static std::uint64_t Offset(const Block& b, int record) {
        // Widened before multiplying, so the product is formed in 64 bits. Record 3 of size 16
        // starts at 32.
        return static_cast<std::uint64_t>(record - 1) * b.recordSize;
    }
    // The block of a record that lies inside it, else null.
    const Block* RecordBlock(int number, int record) const {
        if (number < 1 || number > static_cast<int>(blocks_.size()) || record < 1) return nullptr;
        const Block& b = blocks_[static_cast<std::size_t>(number - 1)];
        // The whole record must fit: in 40 bytes with size 16, record 2 ends at 32 and is found,
        // while record 3 would end at 48 and is refused.
        if (Offset(b, record) + b.recordSize > b.byteSize) return nullptr;
        return &b;
    }

    std::vector<Block> blocks_;
};
