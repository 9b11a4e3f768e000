/*
 * Encodes strings and counts for any IArchive with a prefix that widens as the value grows, and
 * supplies bounds-checked helpers for byte vectors. Each reader mirrors its writer: an all-ones
 * field means that a wider field follows, so both sides must change together. Lengths too large to
 * write throw std::length_error before a byte goes out, while bad lengths met in reading go
 * through the archive's own Error. The vector helpers answer an unusable range by changing
 * nothing.
 */
#include "foundation/archive/Archive.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace Orv {

// The full text is built here so that what() can be noexcept and just return a pointer into it.
// Code 7 with text "x" gives: Orv archive exception: x - code: "7".
IArchiveException::IArchiveException(int code, const std::string& text)
    : code_(code),
      message_("Orv archive exception: " + text + " - code: \"" + std::to_string(code) + "\"") {}

// 0xFF and 0xFFFF are reserved as escapes. In a little-endian archive 200 is stored as C8, 300 as
// FF 2C 01, and 70000 as FF FF FF 70 11 01 00.
void WriteArchiveStringLength(IArchive& archive, std::uint32_t length) {
    if (length < 0xFFu) {
        archive.WriteUInt8(static_cast<std::uint8_t>(length));
        return;
    }
    archive.WriteUInt8(0xFF);
    if (length < 0xFFFEu) {
        archive.WriteUInt16(static_cast<std::uint16_t>(length));
        return;
    }
    archive.WriteUInt16(0xFFFF);
    archive.WriteUInt32(length);
}

std::uint32_t ReadArchiveStringLength(IArchive& archive) {
    std::uint8_t small = 0;
    archive.ReadUInt8(small);
    if (small < 0xFFu) return small;
    std::uint16_t medium = 0;
    archive.ReadUInt16(medium);
    // Accepts 65534 in the 16-bit form too, although the writer uses the 32-bit form for it.
    if (medium < 0xFFFFu) return medium;
    std::uint32_t large = 0;
    archive.ReadUInt32(large);
    return large;
}

namespace {

// WriteBytes and ReadBytes take a signed 32-bit count; this limit keeps the casts below from
// turning negative.
constexpr std::size_t kMaxArchiveBytes = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
// Upper bound of one raw read while a string's content is taken; an archive
// that cannot tell its remaining size then fails on the first short chunk
// instead of after a huge allocation.
constexpr std::uint32_t kReadChunk = 64u * 1024u;

void CheckLength(std::size_t length) {
    if (length > kMaxArchiveBytes) throw std::length_error("archive string longer than 2^31-1 bytes");
}

}  // namespace

void WriteArchiveString(IArchive& archive, const std::string& text) {
    // Must precede the narrowing to 32 bits, which would silently drop the high part of a larger
    // size.
    CheckLength(text.size());
    const auto length = static_cast<std::uint32_t>(text.size());
    WriteArchiveStringLength(archive, length);
    if (length != 0) archive.WriteBytes(text.data(), static_cast<std::int32_t>(length));
}

void ReadArchiveString(IArchive& archive, std::string& text) {
    const std::uint32_t length = ReadArchiveStringLength(archive);
    text.clear();
    if (length == 0) return;
    // An archive of unknown size reports the largest 64-bit value, which no 32-bit length exceeds,
    // so for it only the first test can fail. Error does not return.
    if (length > kMaxArchiveBytes || length > archive.BytesRemaining()) {
        archive.Error(kArchiveErrorCode, kArchiveOutsideBlockText);
    }
    std::string content;
    std::uint32_t done = 0;
    // A length of 150000 is read as 65536, 65536 and 18928 bytes. The buffer grows only after the
    // previous chunk has arrived.
    while (done < length) {
        const std::uint32_t chunk = std::min(kReadChunk, length - done);
        content.resize(static_cast<std::size_t>(done) + chunk);
        archive.ReadBytes(content.data() + done, static_cast<std::int32_t>(chunk));
        done += chunk;
    }
    // Drops the padding of WriteArchiveStringPadded: "ab" at width 5 is stored as 05 61 62 00 00
    // 00 and comes back as "ab". All stated bytes are already consumed, so the next field lines
    // up.
    const std::size_t zero = content.find('\0');
    if (zero != std::string::npos) content.resize(zero);
    text = std::move(content);
}

void WriteArchiveStringPadded(IArchive& archive, const std::string& text, std::uint32_t width) {
    if (width == 0) return;
    CheckLength(width);
    // The prefix states the width, not the text length, so the field's size does not depend on the
    // text. "abcdef" at width 4 becomes 04 and "abcd".
    WriteArchiveStringLength(archive, width);
    if (text.size() >= width) {
        archive.WriteBytes(text.data(), static_cast<std::int32_t>(width));
        return;
    }
    if (!text.empty()) archive.WriteBytes(text.data(), static_cast<std::int32_t>(text.size()));
    const std::vector<char> zeros(width - text.size(), '\0');
    archive.WriteBytes(zeros.data(), static_cast<std::int32_t>(zeros.size()));
}

// Unlike the string prefix, 65534 still fits the short form here; 65535 is the escape itself and
// needs all six bytes.
void WriteArchiveCount(IArchive& archive, std::uint32_t count) {
    if (count < 0xFFFFu) {
        archive.WriteUInt16(static_cast<std::uint16_t>(count));
        return;
    }
    archive.WriteUInt16(0xFFFF);
    archive.WriteUInt32(count);
}

std::uint32_t ReadArchiveCount(IArchive& archive) {
    std::uint16_t small = 0;
    archive.ReadUInt16(small);
    if (small != 0xFFFFu) return small;
    std::uint32_t large = 0;
    archive.ReadUInt32(large);
    return large;
}

ByteVector make_byte_vector(const void* data, std::size_t count) {
    if (data == nullptr || count == 0) return {};
    const auto* p = static_cast<const std::uint8_t*>(data);
    return ByteVector(p, p + count);
}

std::uint8_t* append_bytes(ByteVector& vector, const void* data, std::size_t count) {
    if (data == nullptr || count == 0) return nullptr;
    const auto* p = static_cast<const std::uint8_t*>(data);
    const std::size_t old = vector.size();
    // A source inside the vector itself would dangle after a reallocation.
    const std::less<const std::uint8_t*> before;
    // std::less orders pointers even into unrelated arrays, where the built-in < promises no
    // result.
    const bool inside = !vector.empty() && !before(p, vector.data()) && before(p, vector.data() + vector.size());
    if (inside) {
        const ByteVector copy(p, p + count);
        vector.insert(vector.end(), copy.begin(), copy.end());
    } else {
        vector.insert(vector.end(), p, p + count);
    }
    // Computed after the insert, which may have moved the storage. The address holds only until
    // the vector reallocates again.
    return vector.data() + old;
}

void append_byte_range(ByteVector& dst, const ByteVector& src, std::size_t offset, std::size_t count) {
    if (src.empty() || count == 0) return;
    // Written as a subtraction because offset + count could wrap to a small number; the first test
    // keeps the subtraction itself from wrapping.
    if (offset > src.size() || count > src.size() - offset) return;
    // vector::insert does not allow a source range inside the vector it changes, hence the copy.
    if (&dst == &src) {
        const ByteVector copy(src.begin() + static_cast<std::ptrdiff_t>(offset),
                              src.begin() + static_cast<std::ptrdiff_t>(offset + count));
        dst.insert(dst.end(), copy.begin(), copy.end());
        return;
    }
    dst.insert(dst.end(), src.begin() + static_cast<std::ptrdiff_t>(offset),
               src.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// data() of an empty vector need not be null; this makes null the one sign of emptiness.
const std::uint8_t* byte_vector_data(const ByteVector& vector) { return vector.empty() ? nullptr : vector.data(); }
std::uint8_t* byte_vector_data(ByteVector& vector) { return vector.empty() ? nullptr : vector.data(); }

std::size_t truncate_bytes(ByteVector& vector, std::size_t count) {
    if (count >= vector.size()) return 0;
    const std::size_t removed = vector.size() - count;
    vector.resize(count);
    return removed;
}

std::size_t erase_bytes(ByteVector& vector, std::size_t pos, std::size_t count) {
    if (pos > vector.size() || count > vector.size() - pos) return 0;
    vector.erase(vector.begin() + static_cast<std::ptrdiff_t>(pos),
                 vector.begin() + static_cast<std::ptrdiff_t>(pos + count));
    return count;
}

bool bytes_equal(const ByteVector& a, const ByteVector& b) { return a == b; }

// The result counts from the start of the vector, not from `from`: looking for 5 in {5, 7, 5} from
// 1 gives 2.
int find_byte(const ByteVector& vector, std::uint8_t value, std::size_t from) {
    if (from >= vector.size()) return -1;
    const auto it = std::find(vector.begin() + static_cast<std::ptrdiff_t>(from), vector.end(), value);
    return it == vector.end() ? -1 : static_cast<int>(it - vector.begin());
}

// Finds the earliest byte that equals any member of the set; the set's order is irrelevant. {1, 2,
// 3} with set {3, 2} gives 1.
int find_first_of_bytes(const ByteVector& vector, const ByteVector& set, std::size_t from) {
    if (set.empty() || from >= vector.size()) return -1;
    const auto it = std::find_first_of(vector.begin() + static_cast<std::ptrdiff_t>(from), vector.end(),
                                       set.begin(), set.end());
    return it == vector.end() ? -1 : static_cast<int>(it - vector.begin());
}

}  // namespace Orv
