#pragma once
// The kgf drawing reader: a chunk stream, found inside a tagged data
// container (the SD_KGF_DATA record after an SD_KGF record) or making up a
// file of its own, becomes a tree of the CAD model. Groups, lines, areas,
// icons, labels, point clouds and triangle meshes come from their element
// chunks; every other chunk of an element is an attribute stored by its tag,
// or skipped. Duplicate ids are renumbered once the tree is read. Every
// fault raises and ends the read; the tree keeps what was read before it.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "cad/kgf/KgfStream.h"
#include "cad/model/Primitives.h"

namespace Orv::kgf {

// Files below this size are read into memory whole and parsed there;
// larger ones are parsed from the file.
inline constexpr std::uint64_t memory_read_limit = 0x3200000;

// Groups nest at most this deep (far above real drawings), so that a
// hostile file cannot exhaust the stack of the reader, the visitors or the
// tree's destruction.
inline constexpr int max_group_depth = 256;

// The container records that hold a drawing.
inline constexpr std::int32_t tdr_tag_kgf = 10640;
inline constexpr std::int32_t tdr_tag_kgf_data = 1600;

// Which way read_group_file parsed the file.
enum class group_file_source { none, memory, file };

// A container whose first records are not SD_KGF and SD_KGF_DATA leaves the
// group as it was; a file that is neither a container nor a chunk stream
// raises not_kgf_error; one that cannot be opened Orv::file_open_error.
void read_group_file(const std::filesystem::path& path, cad::group& g, group_file_source* taken = nullptr);
// Every hierarchical top-level grup chunk of the range is read into `g`
// itself (several merge); other chunks are skipped. Then the ids are fixed.
void read_group_contents(file_iterator range, cad::group& g);
// The last top-level element chunk of a stream that starts at its beginning,
// with the attribute chunks that follow it; attribute chunks before the
// first element have nothing to hold them and are skipped. Null without an
// element chunk.
std::unique_ptr<cad::primitive> read_primitive(std::istream& in);

// The element readers, each over the children of its element's chunk.
void read_group(file_iterator children, cad::group& g);
void read_line(file_iterator children, cad::line& l);
void read_area(file_iterator children, cad::area& a);
void read_icon(file_iterator children, cad::point_3d& p);
void read_label(file_iterator children, cad::point_3d& p);
void read_point_cloud(file_iterator children, cad::point_cloud& c, std::uint16_t flags);
// Every triangle index must be below the vertex count once the children are
// read: structure_error otherwise.
void read_triangle_mesh(file_iterator children, cad::triangle_mesh& m);

// Stores the chunk at `chunk` in the primitive's attributes by its tag.
void read_attribute(file_iterator& chunk, cad::primitive& p);
// The chunk's whole data; size 0 leaves the text as it was.
void read_text(file_iterator& chunk, std::string& text);
// Pairs of doubles; size 0 leaves the part empty, a size that is no
// multiple of 16 raises structure_error.
void read_points_2d(file_iterator& chunk, cad::geom::line& part);

}  // namespace Orv::kgf
