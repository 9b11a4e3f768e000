#pragma once
// Orv::ByteVectorArchive: Orv::IArchive over a caller's byte vector. Writes
// append to the vector; reads start at a read position (0 at construction)
// and never change it. Values are stored little-endian with no padding or
// tags. A read that would pass the end throws Orv::IArchiveException with
// code 7 and "Tried to serialize outside block", leaving the read position and
// the caller's variable as they were.
//
// The archive refers to the vector; the caller keeps it alive. Built over a
// const vector it only reads, and a write raises the archive error.
//
// save_to_bytes / load_from_bytes (an object into a byte vector and back)
// live here too: they need this archive.

#include <cstdint>
#include <vector>

#include "foundation/archive/Archive.h"

namespace Orv {

class ByteVectorArchive final : public IArchive {
public:
    explicit ByteVectorArchive(std::vector<std::uint8_t>& buffer) : buffer_(&buffer), writable_(&buffer) {}
    explicit ByteVectorArchive(const std::vector<std::uint8_t>& buffer) : buffer_(&buffer) {}
    // A temporary would be gone before the first read.
    explicit ByteVectorArchive(std::vector<std::uint8_t>&&) = delete;
    explicit ByteVectorArchive(const std::vector<std::uint8_t>&&) = delete;

    void WriteString(const std::string& text) override;
    void WriteBool(bool value) override;
    void WriteDouble(double value) override;
    void WriteFloat(float value) override;
    void WriteInt64(std::int64_t value) override;
    void WriteUInt64(std::uint64_t value) override;
    void WriteInt32(std::int32_t value) override;
    void WriteUInt32(std::uint32_t value) override;
    void WriteInt16(std::int16_t value) override;
    void WriteUInt16(std::uint16_t value) override;
    void WriteInt8(std::int8_t value) override;
    void WriteUInt8(std::uint8_t value) override;
    // Nothing for a count of 0 or less or null data.
    void WriteBytes(const void* data, std::int32_t count) override;

    void ReadString(std::string& text) override;
    // Any non-zero byte reads as true.
    void ReadBool(bool& value) override;
    void ReadDouble(double& value) override;
    void ReadFloat(float& value) override;
    void ReadInt64(std::int64_t& value) override;
    void ReadUInt64(std::uint64_t& value) override;
    void ReadInt32(std::int32_t& value) override;
    void ReadUInt32(std::uint32_t& value) override;
    void ReadInt16(std::int16_t& value) override;
    void ReadUInt16(std::uint16_t& value) override;
    void ReadInt8(std::int8_t& value) override;
    void ReadUInt8(std::uint8_t& value) override;
    // A count of 0 reads nothing; a negative count is an error like an
    // overrun (a length of 2^31 or more must not pass as "nothing to read").
    void ReadBytes(void* data, std::int32_t count) override;

    [[noreturn]] void Error(int code, const std::string& text) override;

    std::uint64_t BytesRemaining() const override;
    std::uint32_t ReadPosition() const { return readPosition_; }

private:
    void Append(const void* data, std::size_t count);
    void Take(void* data, std::size_t count);

    const std::vector<std::uint8_t>* buffer_;
    std::vector<std::uint8_t>* writable_ = nullptr;
    std::uint32_t readPosition_ = 0;
};

// Empties `bytes`, reserves `expected` bytes (above 2^31-1 a std::length_error)
// and writes the object into it. Returns true.
bool save_to_bytes(std::vector<std::uint8_t>& bytes, const ISerializable& object, std::size_t expected);
// Reads the object from the start of `bytes`; an empty vector leaves the
// object alone. Returns true; archive exceptions pass through.
bool load_from_bytes(ISerializable& object, const std::vector<std::uint8_t>& bytes);

}  // namespace Orv
