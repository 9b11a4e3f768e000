#pragma once
// The errors of the kgf chunk stream and the hierarchy test of a chunk
// header. A chunk header is the four tag bytes, a little-endian uint16 of
// flags and a little-endian uint32 data size; flag bit 0 marks a chunk
// whose data are child chunks.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Orv::kgf {

inline constexpr std::size_t record_header_size = 10;
using record_header = std::array<std::uint8_t, record_header_size>;

// Bit 0 of byte 4: the low byte of the flags word.
constexpr bool kgf_record_has_children(const record_header& header) { return (header[4] & 0x01u) != 0; }

// The base of every structural fault of a drawing.
class read_error : public std::runtime_error {
public:
    read_error() : std::runtime_error("") {}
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

}  // namespace Orv::kgf
