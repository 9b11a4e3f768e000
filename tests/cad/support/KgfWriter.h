#pragma once
// Writes kgf chunk streams and the tagged data containers that hold them,
// for tests: chunks by hand (tag, flags, size, data) or a whole CAD tree.
// Every number is little-endian, as the chunk stream stores it; container
// record headers are big-endian (plain layout).

#include <cstdint>
#include <initializer_list>
#include <string>

#include "cad/model/Primitives.h"

namespace OrvKgfTest {

using Orv::cad::tag;

// The raw bytes of a value as the host (little-endian) stores it.
template <class T>
std::string le(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
inline std::string u8(std::uint8_t v) { return le(v); }
inline std::string u32(std::uint32_t v) { return le(v); }
inline std::string i32(std::int32_t v) { return le(v); }
inline std::string f32(float v) { return le(v); }
std::string f64s(std::initializer_list<double> values);

// The four tag bytes as stored: the last character first.
std::string tag_bytes(tag t);
// "\x81KGF\r\n\x1a\n" with the given first byte.
std::string signature(std::uint8_t first = 0x81);

// A chunk with flags and size.
std::string chunk(tag t, const std::string& data, std::uint16_t flags = 0);
inline std::string chunk(const char (&t)[5], const std::string& data, std::uint16_t flags = 0) {
    return chunk(Orv::cad::make_tag(t), data, flags);
}
// A chunk whose data are child chunks (flag bit 0).
inline std::string node(const char (&t)[5], const std::string& children, std::uint16_t flags = 1) {
    return chunk(t, children, flags);
}
// A fixed-size tag: the tag and its data, no flags or size.
std::string fixed(const char (&t)[5], const std::string& data);
// The signature and the chunks.
inline std::string stream(const std::string& chunks) { return signature() + chunks; }

// A 32-byte plain-layout container record header.
std::string record_header(std::int32_t tag_id, std::int32_t size);
// "%% TDR 2.1 Binary", the terminator line, a record of first_tag holding a
// record of second_tag whose data is the stream, then the end record.
std::string container(const std::string& stream, std::int32_t first_tag = 10640, std::int32_t second_tag = 1600);

// The chunk of one element, with its attributes and children.
std::string element(const Orv::cad::primitive& p);
// A chunk stream of one top-level grup holding the root's attributes and
// children; read back it gives the same tree.
std::string write_tree(const Orv::cad::group& root);

void write_file(const std::string& path, const std::string& bytes);

// A text of every field of the tree, for comparing trees.
std::string dump(const Orv::cad::primitive& p);

}  // namespace OrvKgfTest
