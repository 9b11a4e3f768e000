/*
 * Stores archive values as raw memory images in a byte vector and reads them back. Writes funnel
 * through Append, which adds at the end; reads go through Take, which checks the bounds and
 * advances the read position, with ReadString copying its characters itself. The two ends move
 * independently, so a writable archive can be read from the start after it was filled. No types
 * are recorded, so reads must repeat the order and widths of the writes. The two closing functions
 * run a whole ISerializable through such an archive.
 */
#include "foundation/archive/ByteVectorArchive.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Orv {

// The sizes of these types are the stored format, so a platform where they differ must fail to
// build.
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE-754 single and double");

void ByteVectorArchive::Append(const void* data, std::size_t count) {
    // Error throws, so the null pointer is not dereferenced below. The test comes before the count
    // is looked at.
    if (writable_ == nullptr) Error(kArchiveErrorCode, "Tried to write into a read-only block");
    append_bytes(*writable_, data, count);   // copes with data inside the vector
}

void ByteVectorArchive::Take(void* data, std::size_t count) {
    // 64-bit sum: a position near 2^32 must not wrap past the check.
    if (static_cast<std::uint64_t>(readPosition_) + count > buffer_->size()) {
        Error(kArchiveErrorCode, kArchiveOutsideBlockText);
    }
    // memcpy requires valid pointers even for zero bytes, and an empty vector's data() may be
    // null.
    if (count != 0) std::memcpy(data, buffer_->data() + readPosition_, count);
    readPosition_ += static_cast<std::uint32_t>(count);
}

void ByteVectorArchive::WriteString(const std::string& text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("archive text too long");
    // The length is a plain 32-bit field: "abc" is stored as 03 00 00 00 61 62 63, and an empty
    // text as four zero bytes.
    const auto count = static_cast<std::uint32_t>(text.size());
    Append(&count, sizeof count);
    if (count != 0) Append(text.data(), count);
}

void ByteVectorArchive::WriteBool(bool value) {
    // Goes through a byte so that the stored width is one whatever sizeof(bool) is.
    const std::uint8_t byte = value ? 1 : 0;
    Append(&byte, 1);
}

void ByteVectorArchive::WriteDouble(double value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteFloat(float value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteInt64(std::int64_t value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteUInt64(std::uint64_t value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteInt32(std::int32_t value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteUInt32(std::uint32_t value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteInt16(std::int16_t value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteUInt16(std::uint16_t value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteInt8(std::int8_t value) { Append(&value, sizeof value); }
void ByteVectorArchive::WriteUInt8(std::uint8_t value) { Append(&value, sizeof value); }

void ByteVectorArchive::WriteBytes(const void* data, std::int32_t count) {
    // Returns before Append, so an empty write raises no error even on a read-only archive.
    if (data == nullptr || count <= 0) return;
    Append(data, static_cast<std::size_t>(count));
}

void ByteVectorArchive::ReadString(std::string& text) {
    text.clear();
    std::uint32_t count = 0;
    Take(&count, sizeof count);
    if (count == 0) return;
    // Tested before assign allocates, so a huge stated length in a short buffer fails without
    // claiming memory for it.
    if (static_cast<std::uint64_t>(readPosition_) + count > buffer_->size()) {
        Error(kArchiveErrorCode, kArchiveOutsideBlockText);
    }
    // Takes all count characters, including zero bytes; ReadArchiveString, by contrast, cuts at
    // the first one.
    text.assign(reinterpret_cast<const char*>(buffer_->data() + readPosition_), count);
    readPosition_ += count;
}

void ByteVectorArchive::ReadBool(bool& value) {
    // Copying an arbitrary byte straight into a bool would be undefined for values other than 0
    // and 1, so it is converted.
    std::uint8_t byte = 0;
    Take(&byte, 1);
    value = byte != 0;
}

void ByteVectorArchive::ReadDouble(double& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadFloat(float& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadInt64(std::int64_t& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadUInt64(std::uint64_t& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadInt32(std::int32_t& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadUInt32(std::uint32_t& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadInt16(std::int16_t& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadUInt16(std::uint16_t& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadInt8(std::int8_t& value) { Take(&value, sizeof value); }
void ByteVectorArchive::ReadUInt8(std::uint8_t& value) { Take(&value, sizeof value); }

void ByteVectorArchive::ReadBytes(void* data, std::int32_t count) {
    // The order matters: a negative count fails even with a null buffer, and a zero count is
    // accepted with one; null is refused only when bytes are wanted.
    if (count < 0) Error(kArchiveErrorCode, kArchiveOutsideBlockText);
    if (count == 0) return;
    if (data == nullptr) throw std::invalid_argument("ByteVectorArchive::ReadBytes into a null buffer");
    Take(data, static_cast<std::size_t>(count));
}

void ByteVectorArchive::Error(int code, const std::string& text) { throw IArchiveException(code, text); }

std::uint64_t ByteVectorArchive::BytesRemaining() const {
    // The caller may shrink the vector after reads. With position 12 and size 10 the unsigned
    // difference would wrap to a huge number, so the answer is 0.
    return readPosition_ >= buffer_->size() ? 0 : buffer_->size() - readPosition_;
}

bool save_to_bytes(std::vector<std::uint8_t>& bytes, const ISerializable& object, std::size_t expected) {
    // Emptied before the size test, so the old content is gone even when that throws. If
    // serialize_to throws, the bytes written so far remain.
    bytes.clear();
    if (expected > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("save_to_bytes: expected size above 2^31-1");
    }
    // Only saves reallocations; an object larger than expected still fits, because the vector
    // grows as it is written.
    bytes.reserve(expected);
    ByteVectorArchive archive(bytes);
    object.serialize_to(archive, 0);
    return true;
}

bool load_from_bytes(ISerializable& object, const std::vector<std::uint8_t>& bytes) {
    // Without this, reading the version from no bytes would raise the overrun error.
    if (bytes.empty()) return true;
    // The const vector selects the read-only constructor, so a serialize_from that tried to write
    // would raise the archive error.
    ByteVectorArchive archive(bytes);
    object.serialize_from(archive);
    return true;
}

}  // namespace Orv
