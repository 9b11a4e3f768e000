#pragma once
// The kgf chunk stream: an 8-byte signature, then chunks that nest. A chunk
// is a four-character tag (a little-endian uint32, first character in the
// most significant byte), a little-endian uint16 of flags and a uint32 data
// size, then its data; the fixed-size tags (Colr, Data, Fill, Font, Idnr,
// Scmn, Size, Styl) have neither flags nor size. Flag bit 0 marks a chunk
// whose data are child chunks. file_iterator is the cursor over one level of
// chunks, reading each header lazily; every structural fault raises one of
// the read_error family below.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "cad/model/Tags.h"

namespace Orv::kgf {

using cad::make_tag;
using cad::tag;

inline constexpr std::size_t record_header_size = 10;
// A chunk header with flags and size as stored: tag, flags, size.
using record_header = std::array<std::uint8_t, record_header_size>;

// The hierarchy flag: bit 0 of the flags word.
constexpr bool kgf_record_has_children(std::uint16_t flags) { return (flags & 0x01u) != 0; }
constexpr bool kgf_record_has_children(const record_header& header) {
    return kgf_record_has_children(static_cast<std::uint16_t>(header[4] | header[5] << 8));
}

// The base of every structural fault of a drawing.
class read_error : public std::runtime_error {
public:
    read_error() : std::runtime_error("") {}

protected:
    explicit read_error(const std::string& message) : std::runtime_error(message) {}
};

class structure_error : public read_error {
public:
    structure_error() : read_error("file has an inconsistent internal structure") {}
};

class not_kgf_error : public read_error {
public:
    not_kgf_error() : read_error("file stream does not start with a kgf header") {}
};

class unexpected_eof_error : public read_error {
public:
    unexpected_eof_error() : read_error("file stream ends unexpectedly") {}
};

class descend_error : public read_error {
public:
    descend_error() : read_error("cannot descend into non-hierarchical block") {}
};

inline constexpr std::size_t signature_size = 8;

struct chunk_header {
    tag id = 0;
    std::uint16_t flags = 0;  // 0 for a fixed-size tag
    // 64 bits so that a Data chunk, which takes the rest of its range, keeps
    // its exact size; the stored size is a uint32.
    std::uint64_t size = 0;
};

// Selects the constructor that opens a range without a signature.
struct no_signature_t {};
inline constexpr no_signature_t no_signature{};

class file_iterator {
public:
    // Reads the signature at start: not_kgf_error when it is missing. The
    // range runs to start + length (length > 0) or to the stream's end, and
    // never beyond the stream's end.
    file_iterator(std::istream& stream, std::int64_t start, std::int64_t length);
    // A range of chunks at start, without a signature; version 1.
    file_iterator(std::istream& stream, std::int64_t start, std::int64_t length, no_signature_t);
    file_iterator(const file_iterator&) = default;
    // std::runtime_error "cross-file iterator assign" for an iterator of
    // another stream; the start stays.
    file_iterator& operator=(const file_iterator& other);
    virtual ~file_iterator() = default;

    // Loads the current chunk; the stream then stands at its data.
    const chunk_header& header();
    std::uint64_t size();
    // To the chunk after this one, skipping its data.
    void next();
    // The range of this chunk's children: descend_error without the
    // hierarchy flag.
    file_iterator descend();
    // An iterator at this range's end.
    file_iterator end() const;
    // Moves the stream by offset when offset + count stay within the range
    // (unexpected_eof_error otherwise); returns count.
    std::int64_t seek_within(std::int64_t offset, std::int64_t count);

    // Where the current chunk's tag begins, or its data once it is loaded.
    std::int64_t position() const { return position_; }
    // 0: the range has no end.
    std::int64_t range_end() const { return end_; }
    std::uint8_t version() const { return version_; }
    std::int64_t start() const { return start_; }
    bool loaded() const { return loaded_; }
    std::istream& stream() const { return *stream_; }

    // Two iterators stand at the same place when their positions are equal.
    friend bool operator==(const file_iterator& a, const file_iterator& b) { return a.position_ == b.position_; }

private:
    file_iterator(std::istream& stream, std::int64_t start, std::int64_t length, bool signature);
    void load();
    [[noreturn]] void cut_short(std::int64_t tag_position);

    std::istream* stream_;
    std::int64_t position_ = 0;
    std::int64_t end_ = 0;
    bool loaded_ = false;
    chunk_header header_;
    std::uint8_t version_ = 1;
    std::int64_t start_ = 0;
};

}  // namespace Orv::kgf
