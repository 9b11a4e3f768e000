#pragma once
// The host link's command buffer seen through the project's ICommandBuffer,
// so that the definition lists read (and the host writes) their blocks in it:
//   CIpcCommandBuffer blocks(link.GetCommandBuffer());
//   observations.ReadFromIpc(blocks, 4);
// Header-only on purpose: the buffer library itself does not depend on the
// project library; only code that joins the two includes this.

#include "driver/ipc/IpcBuffer.h"
#include "project/definitions/ICommandBuffer.h"

class CIpcCommandBuffer final : public ICommandBuffer {
public:
    explicit CIpcCommandBuffer(CIpcBuffer& buffer) : buffer_(buffer) {}

    int GetBlockCount() const override { return buffer_.Buffer().GetBlockCount(); }
    std::int32_t GetRecordCount(int index) const override { return buffer_.Buffer().GetRecordCount(index); }
    void SetRecordCount(int index, std::int32_t count) override { buffer_.Buffer().SetRecordCount(index, count); }
    std::uint32_t GetRecordSize(int index) const override { return buffer_.Buffer().GetRecordSize(index); }
    std::uint8_t* GetBlockData(int index) override { return buffer_.Buffer().GetBlockData(index); }
    const std::uint8_t* GetBlockData(int index) const override {
        return static_cast<const Orv::MultiIPCBuffer&>(buffer_.Buffer()).GetBlockData(index);
    }
    std::uint64_t GetBlockByteSize(int index) const override { return buffer_.Buffer().GetBlockSize(index); }
    void ResizeBlock(int index, std::uint64_t byteSize, bool keepRecordSize) override {
        buffer_.Buffer().ResizeBlock(index, byteSize, keepRecordSize);
    }
    int AddBlock(std::int32_t type, std::uint64_t byteSize, std::uint32_t recordSize) override {
        return buffer_.Buffer().AddBlock(type, byteSize, recordSize);
    }
    bool ReadRecord(int number, int record, void* destination, std::size_t capacity) const override {
        return buffer_.ReadRecord(number, record, destination, capacity) == 1;
    }
    bool WriteRecord(int number, int record, const void* source, std::size_t size) override {
        return buffer_.WriteRecord(number, record, source, size) == 1;
    }

private:
    CIpcBuffer& buffer_;
};
