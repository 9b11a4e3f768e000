#pragma once
// Typed-value archives and the codec that sits on top of any of them.
//
// Orv::IArchive is the abstract archive: values are read back in the order in
// which they were written, integers travel little-endian at their own width.
// Its own WriteString/ReadString (32-bit length + bytes) is a different format
// from the length-prefixed string codec below (1, 3 or 7 prefix bytes); the
// serialisers of the newer libraries use the codec for their string fields.
//
// Beyond the 27 operations every archive has, BytesRemaining() tells a reader
// how many bytes are left, so that a stated length read from a file can be
// checked before anything is allocated for it. Archives that cannot tell
// return kUnknownBytesRemaining; the codec then reads in bounded chunks.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace Orv {

// The text of every overrun error of the in-memory archive (code 7).
inline constexpr const char* kArchiveOutsideBlockText = "Tried to serialize outside block";
inline constexpr int kArchiveErrorCode = 7;

class IArchiveException : public std::exception {
public:
    IArchiveException(int code, const std::string& text);
    IArchiveException(const IArchiveException&) = default;
    IArchiveException& operator=(const IArchiveException&) = default;
    ~IArchiveException() override = default;

    const char* what() const noexcept override { return message_.c_str(); }
    int code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }

private:
    std::int32_t code_;
    std::string message_;
};

class IArchive {
public:
    static constexpr std::uint64_t kUnknownBytesRemaining = std::numeric_limits<std::uint64_t>::max();

    virtual ~IArchive() = default;

    virtual void WriteString(const std::string& text) = 0;
    virtual void WriteBool(bool value) = 0;
    virtual void WriteDouble(double value) = 0;
    virtual void WriteFloat(float value) = 0;
    virtual void WriteInt64(std::int64_t value) = 0;
    virtual void WriteUInt64(std::uint64_t value) = 0;
    virtual void WriteInt32(std::int32_t value) = 0;
    virtual void WriteUInt32(std::uint32_t value) = 0;
    virtual void WriteInt16(std::int16_t value) = 0;
    virtual void WriteUInt16(std::uint16_t value) = 0;
    virtual void WriteInt8(std::int8_t value) = 0;
    virtual void WriteUInt8(std::uint8_t value) = 0;
    virtual void WriteBytes(const void* data, std::int32_t count) = 0;

    virtual void ReadString(std::string& text) = 0;
    virtual void ReadBool(bool& value) = 0;
    virtual void ReadDouble(double& value) = 0;
    virtual void ReadFloat(float& value) = 0;
    virtual void ReadInt64(std::int64_t& value) = 0;
    virtual void ReadUInt64(std::uint64_t& value) = 0;
    virtual void ReadInt32(std::int32_t& value) = 0;
    virtual void ReadUInt32(std::uint32_t& value) = 0;
    virtual void ReadInt16(std::int16_t& value) = 0;
    virtual void ReadUInt16(std::uint16_t& value) = 0;
    virtual void ReadInt8(std::int8_t& value) = 0;
    virtual void ReadUInt8(std::uint8_t& value) = 0;
    virtual void ReadBytes(void* data, std::int32_t count) = 0;

    // Reports a failure; implementations throw and never return.
    [[noreturn]] virtual void Error(int code, const std::string& text) = 0;

    // Bytes a reader can still take, or kUnknownBytesRemaining.
    virtual std::uint64_t BytesRemaining() const { return kUnknownBytesRemaining; }
};

// An object that writes and reads itself through an archive, version first:
// serialize_to writes a signed 32-bit version and then the fields;
// serialize_from reads the version and, for one it does not know, calls
// archive.Error(7, text). The flags argument is passed as 0 and not read.
class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void serialize_to(IArchive& archive, int flags) const = 0;
    virtual void serialize_from(IArchive& archive) = 0;

protected:
    ISerializable() = default;
    ISerializable(const ISerializable&) = default;
    ISerializable& operator=(const ISerializable&) = default;
};

// String length prefix: one byte up to 254; 0xFF and a 16-bit length up to
// 65533; 0xFF, 0xFFFF and a 32-bit length from 65534 on.
void WriteArchiveStringLength(IArchive& archive, std::uint32_t length);
std::uint32_t ReadArchiveStringLength(IArchive& archive);

// Prefix and bytes. A string longer than the largest signed 32-bit size
// raises std::length_error.
void WriteArchiveString(IArchive& archive, const std::string& text);
// Reads prefix and bytes, keeping the characters before the first zero byte.
// A stated length the archive cannot hold fails through archive.Error(7, ...)
// before anything is allocated. On a failure in the prefix `text` is left
// unchanged, on a failure in the content it is left empty.
void ReadArchiveString(IArchive& archive, std::string& text);
// A field of exactly `width` bytes: the prefix of width, then the string cut
// or zero-padded to width. Nothing at all for width 0.
void WriteArchiveStringPadded(IArchive& archive, const std::string& text, std::uint32_t width);

// Element count: 16-bit up to 0xFFFE, else 0xFFFF and a 32-bit count.
void WriteArchiveCount(IArchive& archive, std::uint32_t count);
std::uint32_t ReadArchiveCount(IArchive& archive);

// Small operations on byte vectors shared by the archive and its users.
using ByteVector = std::vector<std::uint8_t>;

ByteVector make_byte_vector(const void* data, std::size_t count);
// Appends and returns the address of the copied bytes; null (and nothing
// done) when data is null or count is 0.
std::uint8_t* append_bytes(ByteVector& vector, const void* data, std::size_t count);
// Appends count bytes of src from offset; nothing when src is empty, count is
// 0 or the range does not lie inside src.
void append_byte_range(ByteVector& dst, const ByteVector& src, std::size_t offset, std::size_t count);
const std::uint8_t* byte_vector_data(const ByteVector& vector);
std::uint8_t* byte_vector_data(ByteVector& vector);
// Keeps the first count bytes; returns how many were removed (0 when count is
// not below the size).
std::size_t truncate_bytes(ByteVector& vector, std::size_t count);
// Removes count bytes at pos; returns count, or 0 (nothing changed) when the
// range passes the end.
std::size_t erase_bytes(ByteVector& vector, std::size_t pos, std::size_t count);
bool bytes_equal(const ByteVector& a, const ByteVector& b);
int find_byte(const ByteVector& vector, std::uint8_t value, std::size_t from);
int find_first_of_bytes(const ByteVector& vector, const ByteVector& set, std::size_t from);

}  // namespace Orv
