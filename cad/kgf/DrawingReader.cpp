/*
 * Turns the chunk stream of a drawing into a tree of cad elements. read_group_file finds the chunk
 * range, in a tagged container or a bare file, and presents it from memory or from disk;
 * read_group_contents then walks it. For each element chunk an object is made, hung into its group
 * and filled by the reader for its type, which recurses for groups. Chunks that a reader does not
 * take itself go to read_attribute, which ignores unknown tags. Structural faults and short data
 * are thrown as exceptions.
 */
#include "cad/kgf/DrawingReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>
#include <istream>
#include <streambuf>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "cad/files/TdrStream.h"
#include "cad/kgf/CurveRecords.h"
#include "cad/model/FileHead.h"
#include "cad/model/Visitors.h"
#include "foundation/bytes/CheckedBuffer.h"
#include "foundation/files/FileErrors.h"

namespace Orv::kgf {

static_assert(std::endian::native == std::endian::little, "chunk data are read as they are stored");
// read_value and read_array copy stored bytes directly onto these types, so their size must equal
// the stored element size, without padding.
static_assert(sizeof(vertex2d<double>) == 16 && std::is_trivially_copyable_v<vertex2d<double>>);
static_assert(sizeof(vertex3d<double, double>) == 24 && std::is_trivially_copyable_v<vertex3d<double, double>>);
static_assert(sizeof(cg::triangle) == 12);

namespace {

// Element chunks.
constexpr tag kGrup = make_tag("grup");
constexpr tag kLine = make_tag("line");
constexpr tag kArea = make_tag("area");
constexpr tag kIcon = make_tag("icon");
constexpr tag kLabl = make_tag("labl");
constexpr tag kPcld = make_tag("pcld");
constexpr tag kTmsh = make_tag("tmsh");
// Geometry chunks of lines and areas.
constexpr tag kEdge = make_tag("edge");
constexpr tag kGl3d = make_tag("gl3d");
constexpr tag kGlin = make_tag("glin");
constexpr tag kGarc = make_tag("garc");
constexpr tag kGela = make_tag("gela");
constexpr tag kGnur = make_tag("gnur");
constexpr tag kGlat = make_tag("glat");
constexpr tag kGlvi = make_tag("glvi");
constexpr tag kGlvd = make_tag("glvd");
// Chunks the element readers take themselves.
constexpr tag kColr = make_tag("Colr");
constexpr tag kSize = make_tag("Size");
constexpr tag kLwid = make_tag("lwid");
constexpr tag kWkte = make_tag("wkte");
constexpr tag kWktp = make_tag("wktp");
constexpr tag kLayr = make_tag("layr");
constexpr tag kPos3 = make_tag("pos3");
constexpr tag kPos2 = make_tag("pos2");
constexpr tag kRad1 = make_tag("rad1");
constexpr tag kRad2 = make_tag("rad2");
constexpr tag kDecm = make_tag("decm");
constexpr tag kData = make_tag("data");
constexpr tag kVtcs = make_tag("vtcs");
constexpr tag kTrgs = make_tag("trgs");
// Attribute keys the readers set.
constexpr tag kLcol = make_tag("lcol");
constexpr tag kFncl = make_tag("fncl");
constexpr tag kFsiz = make_tag("fsiz");
// This key and the next are plain numbers, not four-letter tags. read_point_cloud sets them: 1021
// from a flag bit of the chunk header, 1024 from the decm chunk.
constexpr tag kCloudFlagKey = 1021;
constexpr tag kDecimationKey = 1024;

// Selects both the stored type and the destination in read_attribute: a 32-bit integer, a double,
// a packed 32-bit colour, raw text, a list of name and value pairs, or the element's own id.
enum class kind : std::uint8_t { integer, real, colour, text, custom, id };

struct attribute_entry {
    tag id;
    kind what;
    // The key under which the value is kept. It differs from the chunk's tag for ipre, kept as
    // icid, and clsc, kept as cscl.
    tag stored_as;
};

// The array type admits four letters and the ending zero, so a tag of another length does not
// compile.
constexpr attribute_entry same(const char (&t)[5], kind k) { return {make_tag(t), k, make_tag(t)}; }
constexpr attribute_entry key(tag t, kind k) { return {t, k, t}; }

// The order here is free because the table is sorted below. Case matters: idnr is an integer
// attribute, while Idnr sets the element's id.
constexpr attribute_entry kAttributeList[] = {
    same("fsla", kind::integer), same("ffam", kind::integer), same("icpl", kind::integer),
    same("idnr", kind::integer), same("hide", kind::integer), same("fwgt", kind::integer),
    same("gtyp", kind::integer), same("lecp", kind::integer), same("lbal", kind::integer),
    same("klsi", kind::integer), same("ital", kind::integer), same("lbpl", kind::integer),
    same("lbhd", kind::integer), same("lstx", kind::integer), same("lscp", kind::integer),
    same("styl", kind::integer), key(1400, kind::integer),    key(1401, kind::integer),
    key(1402, kind::integer),    {make_tag("ipre"), kind::integer, make_tag("icid")},
    same("ipox", kind::real),    same("ipoy", kind::real),    same("cmsc", kind::real),
    same("blka", kind::real),    same("blks", kind::real),    same("comd", kind::real),
    same("fsiz", kind::real),    same("icag", kind::real),    same("icar", kind::real),
    same("gbrn", kind::real),    same("htsd", kind::real),    same("lbag", kind::real),
    same("lbar", kind::real),    same("lbas", kind::real),    same("lpox", kind::real),
    same("lpoy", kind::real),    same("kga1", kind::real),    same("kga2", kind::real),
    same("tbrn", kind::real),    same("scam", kind::real),    same("time", kind::real),
    same("fcol", kind::colour),  same("fncl", kind::colour),  same("lcol", kind::colour),
    same("blkn", kind::text),    same("icnn", kind::text),    same("info", kind::text),
    same("hlnk", kind::text),    same("klst", kind::text),    same("name", kind::text),
    same("text", kind::text),    {make_tag("clsc"), kind::text, make_tag("cscl")},
    same("cstm", kind::custom),  same("Idnr", kind::id),
};

// Sorted by the unsigned tag, searched by lower bound.
constexpr auto kAttributes = [] {
    std::array<attribute_entry, std::size(kAttributeList)> a{};
    std::copy(std::begin(kAttributeList), std::end(kAttributeList), a.begin());
    std::sort(a.begin(), a.end(), [](const attribute_entry& x, const attribute_entry& y) { return x.id < y.id; });
    return a;
}();
// With two equal ids the search would find just the first. Comparing neighbours is enough because
// the table is sorted.
static_assert(std::adjacent_find(kAttributes.begin(), kAttributes.end(), [](const attribute_entry& x,
                                                                              const attribute_entry& y) {
                  return x.id == y.id;
              }) == kAttributes.end());

// Returns null for a tag without an entry.
const attribute_entry* find_attribute(tag id) {
    const auto it = std::lower_bound(kAttributes.begin(), kAttributes.end(), id,
                                     [](const attribute_entry& e, tag v) { return e.id < v; });
    return it != kAttributes.end() && it->id == id ? &*it : nullptr;
}

// The stream stands at the chunk's data after header().
void read_exact(file_iterator& chunk, void* into, std::uint64_t n) {
    if (n == 0) return;
    std::istream& in = chunk.stream();
    if (!in.read(static_cast<char*>(into), static_cast<std::streamsize>(n))) throw unexpected_eof_error();
}

// A fixed-size value at the chunk's start; a chunk too small for it would
// be read past its own end.
template <class T>
T read_value(file_iterator& chunk) {
    // The bytes are written over the object, which is allowed only for trivially copyable types.
    static_assert(std::is_trivially_copyable_v<T>);
    // A chunk larger than the value is accepted, and its remaining bytes are not read.
    if (chunk.size() < sizeof(T)) throw structure_error();
    T v{};
    read_exact(chunk, &v, sizeof v);
    return v;
}

// The chunk's data as whole elements, replacing `out`; size 0 leaves it.
// The size was checked against the range, so nothing larger than the
// stream is allocated.
template <class T>
void read_array(file_iterator& chunk, std::vector<T>& out) {
    const std::uint64_t size = chunk.size();
    if (size == 0) return;
    // Fifty bytes of 24-byte points leave a remainder of 2 and are refused.
    if (size % sizeof(T) != 0) throw structure_error();
    // Read into a separate vector, so that a short stream leaves the old contents of out in place.
    std::vector<T> values(static_cast<std::size_t>(size / sizeof(T)));
    read_exact(chunk, values.data(), size);
    out = std::move(values);
}

// The data are a 32-bit pair count, then for each pair a 32-bit length and the name's bytes, and a
// 32-bit length and the value's bytes.
void read_custom(file_iterator& chunk, cad::primitive& p) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(chunk.size()));
    read_exact(chunk, bytes.data(), bytes.size());
    boost::container::flat_map<std::string, std::string> pairs;
    if (!bytes.empty()) {
        // Every count and length is checked against the bytes left before
        // anything is taken, so a corrupt chunk allocates nothing beyond it.
        try {
            read_checked_buffer in(bytes.data(), bytes.size());
            const std::uint32_t count = in.read_u32();
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto name = in.read_bytes(in.read_u32());
                const auto value = in.read_bytes(in.read_u32());
                // When a name occurs twice the later value wins.
                pairs.insert_or_assign(std::string(name.begin(), name.end()), std::string(value.begin(), value.end()));
            }
        } catch (const end_of_buffer_read_error&) {
            // Translated so that callers see a short chunk as the same error whether the stream or
            // the chunk's own contents ran out.
            throw unexpected_eof_error();
        }
    }
    // Replaces the old pairs only once the whole chunk has been parsed. Unlike in read_array, an
    // empty chunk clears them.
    p.custom_attributes = std::move(pairs);
}

// Walks a range: `on_chunk` sees each chunk (and may step over further
// ones with next(), never past `end`).
template <class OnChunk>
void walk(file_iterator it, OnChunk&& on_chunk) {
    // on_chunk gets the loop's own iterator and must leave it on a chunk, not at the end, because
    // next() follows at once.
    const file_iterator end = it.end();
    while (!(it == end)) {
        on_chunk(it, end);
        it.next();
    }
}

// For Colr chunks, which use the rgba packing. Colour attributes go through color_from_argb in
// read_attribute, so the two are not interchangeable.
color read_rgba(file_iterator& chunk) { return color_from_rgba(read_value<std::uint32_t>(chunk)); }
double read_float(file_iterator& chunk) { return static_cast<double>(read_value<float>(chunk)); }

void read_position(file_iterator& chunk, cad::point_3d& p, bool three_d) {
    if (three_d) {
        p.position = read_value<vertex3d<double, double>>(chunk);
    } else {
        const auto v = read_value<vertex2d<double>>(chunk);
        // A pos2 chunk has no height, so z is set to 0.
        p.position = {v.x, v.y, 0.0};
    }
}

// A curve part from its chunk: the stream must deliver the whole payload.
template <class Part, class Reader>
void append_curve(file_iterator& chunk, cad::geom::primitive_vector& parts, Reader reader) {
    // Held by a unique_ptr so that the part is freed if the reader or the stream test throws.
    auto part = std::make_unique<Part>();
    reader(chunk.stream(), *part);
    // The curve readers return normally on a short stream and just leave it failed, so this test
    // must come before the part is added.
    if (!chunk.stream()) throw unexpected_eof_error();
    parts.push_back(part.release());
}

// The geometry chunks of lines and areas; false for any other tag. `parts`
// is null for an area before its first edge: its parts have no edge to go
// to, and the data is inconsistent.
bool read_geometry(file_iterator& chunk, tag id, cad::geom::primitive_vector* parts) {
    // Tested before the null check, so that colours, widths and attributes may stand before an
    // area's first edge.
    if (id != kGl3d && id != kGlin && id != kGarc && id != kGela && id != kGnur) return false;
    if (parts == nullptr) throw structure_error();
    const std::uint64_t size = chunk.size();
    switch (id) {
        case kGl3d: {
            auto part = std::make_unique<cad::geom::line_3d>();
            // An empty chunk leaves the points empty, but the part is still added.
            read_array(chunk, part->points);
            parts->push_back(part.release());
            break;
        }
        case kGlin: {
            auto part = std::make_unique<cad::geom::line>();
            read_points_2d(chunk, *part);
            parts->push_back(part.release());
            break;
        }
        case kGarc:
            // Any other size would read the arc past the chunk's end.
            if (size == cad::geom::arc_record_size) {
                append_curve<cad::geom::arc>(chunk, *parts, &cad::geom::read_arc);
            } else if (size == cad::geom::arc_3d_record_size) {
                append_curve<cad::geom::arc_3d>(chunk, *parts, &cad::geom::read_arc_3d);
            } else {
                throw structure_error();
            }
            break;
        case kGela:
            if (size != cad::geom::elliptical_arc_record_size) throw structure_error();
            append_curve<cad::geom::elliptical_arc>(chunk, *parts, &cad::geom::read_elliptical_arc);
            break;
        // Only gnur can arrive here, because the first test let no other tag through. Its size
        // varies, so it is passed on to read_spline, which checks the contents.
        default:
            append_curve<cad::geom::spline>(
                chunk, *parts, [size](std::istream& in, cad::geom::spline& s) { cad::geom::read_spline(in, size, s); });
            break;
    }
    return true;
}

// Colr and Size of lines and areas.
bool read_line_style(file_iterator& chunk, tag id, cad::primitive& p) {
    // True tells the caller that the chunk has been used and must not go on to read_attribute.
    if (id == kColr) {
        p.color_attributes[kLcol] = read_rgba(chunk);
        return true;
    }
    if (id == kSize) {
        // The stored number is divided by 1000: 250 becomes a width of 0.25.
        p.double_attributes[kLwid] = read_float(chunk) / 1000.0;
        return true;
    }
    return false;
}

// Throws a plain std::runtime_error, which a handler for read_error does not catch.
[[noreturn]] void missing_vertex_attributes() {
    throw std::runtime_error("kgf::read_line: missing vertex attributes");
}

// glat: the key, then the glvi or glvd chunk that follows with the values
// of the line's last part.
void read_vertex_values(file_iterator& it, const file_iterator& end, cad::line& l) {
    // The key has to be read before next(), which moves on to the chunk with the values.
    const tag key = read_value<tag>(it);
    it.next();
    // The end is tested first because there is no header to look at there. A line without parts
    // has nothing to attach the values to.
    if (it == end || l.parts.empty()) missing_vertex_attributes();
    cad::geom::vertex_attributes* values = cad::geom::as_vertex_attributes(&l.parts.back());
    if (values == nullptr) missing_vertex_attributes();
    const tag id = it.header().id;
    if (id == kGlvi) {
        // Both branches read the iterator's new chunk and leave it there; the walk in read_line
        // then steps past it.
        read_array(it, values->int_values[key]);
    } else if (id == kGlvd) {
        read_array(it, values->double_values[key]);
    } else {
        missing_vertex_attributes();
    }
}

// Null means that the tag is not an element, and the callers use this as their test. Icons and
// labels share one type and differ in how they are read.
std::unique_ptr<cad::primitive> make_element(tag id) {
    switch (id) {
        case kGrup: return std::make_unique<cad::group>();
        case kLine: return std::make_unique<cad::line>();
        case kArea: return std::make_unique<cad::area>();
        case kIcon:
        case kLabl: return std::make_unique<cad::point_3d>();
        case kPcld: return std::make_unique<cad::point_cloud>();
        case kTmsh: return std::make_unique<cad::triangle_mesh>();
        default: return nullptr;
    }
}

// Declared ahead because groups recurse: fill_element calls it for a nested group, and it calls
// fill_element for each child element.
void read_group_at(file_iterator children, cad::group& g, int depth);

// Fills an element made by make_element for the chunk from its children.
// `depth` is the nesting of the group that holds it.
void fill_element(file_iterator& chunk, cad::primitive& e, int depth) {
    const chunk_header h = chunk.header();
    // The casts rely on make_element having chosen the type for the same tag, so a new element
    // must be added to both switches; here the default case takes tmsh.
    switch (h.id) {
        case kGrup:
            // Bounds the recursion, so that a deeply nested file ends in an error instead of using
            // up the stack.
            if (depth >= max_group_depth) throw structure_error();
            read_group_at(chunk.descend(), static_cast<cad::group&>(e), depth + 1);
            break;
        case kLine: read_line(chunk.descend(), static_cast<cad::line&>(e)); break;
        case kArea: read_area(chunk.descend(), static_cast<cad::area&>(e)); break;
        case kIcon: read_icon(chunk.descend(), static_cast<cad::point_3d&>(e)); break;
        case kLabl: read_label(chunk.descend(), static_cast<cad::point_3d&>(e)); break;
        case kPcld: read_point_cloud(chunk.descend(), static_cast<cad::point_cloud&>(e), h.flags); break;
        default: read_triangle_mesh(chunk.descend(), static_cast<cad::triangle_mesh&>(e)); break;
    }
}

// Reads one group's children in file order. The element test comes first; what is left is taken as
// a property of the group itself.
void read_group_at(file_iterator children, cad::group& g, int depth) {
    walk(children, [&](file_iterator& it, const file_iterator&) {
        const tag id = it.header().id;
        if (std::unique_ptr<cad::primitive> e = make_element(id)) {
            // Into the tree before it is read, so that the tree keeps what
            // was read when a fault ends the read.
            cad::primitive& element = *e;
            g.children.push_back(e.release());
            fill_element(it, element, depth);
        } else if (id == kLwid) {
            // A group's width is a double taken as stored, without the division by 1000 that
            // read_line_style applies to Size.
            g.double_attributes[kLwid] = read_value<double>(it);
        } else if (id == kWkte || id == kWktp) {
            read_text(it, g.text_attributes[id]);
        } else if (id == kLayr) {
            // The layer text becomes the group's name.
            read_text(it, g.text_attributes[cad::name_tag]);
        } else {
            read_attribute(it, g);
        }
    });
}

// A read-only view of bytes as a seekable input stream, without a copy.
class memory_buffer : public std::streambuf {
public:
    // Keeps pointers into the string, which must outlive the buffer and not change in the
    // meantime. The parameter is not const because setg takes char pointers.
    explicit memory_buffer(std::string& bytes) {
        char* begin = bytes.data();
        setg(begin, begin, begin + bytes.size());
    }

protected:
    // The base class refuses every seek, so without this override seekg and tellg on the stream
    // would fail. Positions from 0 up to and including the size are valid.
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override {
        if (!(which & std::ios::in)) return pos_type(off_type(-1));
        const off_type size = egptr() - eback();
        const off_type base = dir == std::ios::beg ? 0 : dir == std::ios::cur ? gptr() - eback() : size;
        // Checked before base and off are added, so a huge offset cannot overflow. With 100 bytes
        // and the position at 40, a relative offset may run from -40 to 60.
        if (off < -base || off > size - base) return pos_type(off_type(-1));
        setg(eback(), eback() + base + off, egptr());
        return pos_type(base + off);
    }
    pos_type seekpos(pos_type pos, std::ios::openmode which) override {
        return seekoff(off_type(pos), std::ios::beg, which);
    }
};

}  // namespace

// Takes the bytes as they are, with no conversion and no search for an ending zero. An empty chunk
// leaves the text unchanged, though callers that pass a map element have by then created its
// entry.
void read_text(file_iterator& chunk, std::string& text) {
    const std::uint64_t size = chunk.size();
    if (size == 0) return;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    read_exact(chunk, bytes.data(), size);
    text = std::move(bytes);
}

void read_points_2d(file_iterator& chunk, cad::geom::line& part) { read_array(chunk, part.points); }

void read_attribute(file_iterator& chunk, cad::primitive& p) {
    const attribute_entry* entry = find_attribute(chunk.header().id);
    // Unknown tags are passed over silently, so a drawing with other chunks can still be read.
    if (entry == nullptr) return;
    switch (entry->what) {
        // The right side is evaluated before the map is indexed, so a chunk that is too small
        // throws without leaving an empty entry. A repeated tag overwrites the earlier value.
        case kind::integer: p.int_attributes[entry->stored_as] = read_value<std::int32_t>(chunk); break;
        case kind::real: p.double_attributes[entry->stored_as] = read_value<double>(chunk); break;
        case kind::colour: p.color_attributes[entry->stored_as] = color_from_argb(read_value<std::uint32_t>(chunk)); break;
        case kind::text: read_text(chunk, p.text_attributes[entry->stored_as]); break;
        case kind::custom: read_custom(chunk, p); break;
        case kind::id: p.id = read_value<std::uint32_t>(chunk); break;
    }
}

// Starts at depth 1, the same level that read_group_contents gives a top-level group.
void read_group(file_iterator children, cad::group& g) { read_group_at(std::move(children), g, 1); }

void read_line(file_iterator children, cad::line& l) {
    walk(std::move(children), [&](file_iterator& it, const file_iterator& end) {
        const tag id = it.header().id;
        // The first reader that recognises the tag takes the chunk, and the others are not called.
        if (read_geometry(it, id, &l.parts) || read_line_style(it, id, l)) return;
        if (id == kGlat) {
            read_vertex_values(it, end, l);
        } else {
            read_attribute(it, l);
        }
    });
}

void read_area(file_iterator children, cad::area& a) {
    walk(std::move(children), [&](file_iterator& it, const file_iterator&) {
        const tag id = it.header().id;
        // An edge chunk only opens a new edge, and its first byte tells whether it is a hole. The
        // geometry chunks after it are its siblings, not its children, and belong to it until the
        // next edge chunk: edge 0, glin, edge 1, garc gives an outline with a line and a hole with
        // an arc.
        if (id == kEdge) {
            cad::area_edge edge;
            edge.hole = read_value<std::uint8_t>(it) != 0;
            a.edges.push_back(std::move(edge));
            return;
        }
        // The pointer is taken afresh for each chunk because adding an edge may move the earlier
        // ones in memory.
        if (read_geometry(it, id, a.edges.empty() ? nullptr : &a.edges.back().parts) || read_line_style(it, id, a)) return;
        read_attribute(it, a);
    });
}

namespace {

// Icons and labels: a position, a colour under `colour_key`, and for icons
// two radii.
void read_point(file_iterator children, cad::point_3d& p, tag colour_key, bool radii) {
    walk(std::move(children), [&](file_iterator& it, const file_iterator&) {
        const tag id = it.header().id;
        if (id == kPos3 || id == kPos2) {
            read_position(it, p, id == kPos3);
        } else if (id == kColr) {
            // Icons and labels differ here: read_icon passes lcol as the key and read_label passes
            // fncl.
            p.color_attributes[colour_key] = read_rgba(it);
        } else if (radii && (id == kRad1 || id == kRad2)) {
            p.double_attributes[id] = read_value<double>(it);
        } else {
            read_attribute(it, p);
        }
    });
}

}  // namespace

void read_icon(file_iterator children, cad::point_3d& p) { read_point(std::move(children), p, kLcol, true); }

void read_label(file_iterator children, cad::point_3d& p) { read_point(std::move(children), p, kFncl, false); }

void read_point_cloud(file_iterator children, cad::point_cloud& c, std::uint16_t flags) {
    // Bit 0 of the flags marks child chunks; this tests bit 1. The key is set only when the bit
    // is, so its absence means that the bit was clear.
    if ((flags & 0x02u) != 0) c.int_attributes[kCloudFlagKey] = 1;
    walk(std::move(children), [&](file_iterator& it, const file_iterator&) {
        const tag id = it.header().id;
        if (id == kDecm) {
            c.int_attributes[kDecimationKey] = read_value<std::int32_t>(it);
        } else if (id == kData) {
            read_array(it, c.points);
        } else if (id == kColr) {
            c.color_attributes[kFncl] = read_rgba(it);
        } else if (id == kSize) {
            // Kept under fsiz and not scaled, unlike the Size chunk of lines and areas.
            c.double_attributes[kFsiz] = read_float(it);
        } else {
            read_attribute(it, c);
        }
    });
}

void read_triangle_mesh(file_iterator children, cad::triangle_mesh& m) {
    walk(std::move(children), [&](file_iterator& it, const file_iterator&) {
        const tag id = it.header().id;
        if (id == kVtcs) {
            read_array(it, m.vertices);
        } else if (id == kTrgs) {
            read_array(it, m.triangles);
        } else if (id == kColr) {
            m.color_attributes[kLcol] = read_rgba(it);
        } else {
            read_attribute(it, m);
        }
    });
    // The height models index the vertices with these.
    const std::size_t count = m.vertices.size();
    // Checked after the walk because the triangles may come before the vertices in the file. With
    // 4 vertices the valid indices are 0 to 3; a mesh that has triangles but no vertices is
    // refused.
    for (const cg::triangle& t : m.triangles) {
        if (t[0] >= count || t[1] >= count || t[2] >= count) throw structure_error();
    }
}

void read_group_contents(file_iterator range, cad::group& g) {
    walk(std::move(range), [&](file_iterator& it, const file_iterator&) {
        const chunk_header& h = it.header();
        // The top-level groups do not become nodes: the children of each one are added directly to
        // g. Other top-level chunks, and a grup without the child flag, are stepped over.
        if (h.id == kGrup && kgf_record_has_children(h.flags)) read_group_at(it.descend(), g, 1);
    });
    // Runs once, over the complete tree; it is not reached when a fault ends the read.
    cad::fix_ids(g);
}

// Returns the last element at the top level, or null if there is none. Attribute chunks apply to
// the element before them, and those ahead of the first element are ignored.
std::unique_ptr<cad::primitive> read_primitive(std::istream& in) {
    std::unique_ptr<cad::primitive> result;
    walk(file_iterator(in, 0, 0), [&](file_iterator& it, const file_iterator&) {
        if (std::unique_ptr<cad::primitive> e = make_element(it.header().id)) {
            result = std::move(e);
            fill_element(it, *result, 1);
        } else if (result) {
            read_attribute(it, *result);
        }
    });
    return result;
}

// Tries the file as a tagged container first and falls back to reading it as a bare chunk stream
// from offset 0. The container is closed at the end of its block, before the file is opened again
// for the chunks.
void read_group_file(const std::filesystem::path& path, cad::group& g, group_file_source* taken) {
    if (taken) *taken = group_file_source::none;
    const std::string file = path.string();
    std::int64_t start = 0;
    std::int64_t length = 0;
    {
        cad::tdr_stream container(1);
        if (container.open(file, "rb") == 0) {
            const int status = container.read_header(false, false);
            // A file without the leading "%%" or with another version goes on as a bare stream. A
            // missing end record does not matter here, because the two records needed are checked
            // one by one.
            if (status != cad::tdr_status_no_leading_percent && status != cad::tdr_status_version) {
                std::int64_t size = 0;
                // A container that holds something else is no error: the function returns with g
                // unchanged and taken at none. The second header is read directly after the first,
                // with no skip between them.
                if (container.next_record(&size) != tdr_tag_kgf || !container.good()) return;
                if (container.next_record(&size) != tdr_tag_kgf_data || !container.good()) return;
                start = container.record_data_position;
                length = size;
            }
        }
    }
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened is reported here, since the failed container open above is
    // passed over.
    if (!in) throw file_open_error(file);
    in.seekg(0, std::ios::end);
    const std::int64_t file_size = static_cast<std::int64_t>(in.tellg());
    if (file_size < 0) throw file_read_error(file);
    if (static_cast<std::uint64_t>(file_size) < memory_read_limit) {
        in.close();
        // The string, the buffer and the stream each refer to the one before, so this order of
        // declaration keeps each alive as long as it is needed.
        std::string bytes = read_file_head(file, memory_read_limit);
        memory_buffer buffer(bytes);
        std::istream memory(&buffer);
        // Set before the read, so that the caller knows the source even when the read throws.
        if (taken) *taken = group_file_source::memory;
        read_group_contents(file_iterator(memory, start, length), g);
    } else {
        in.clear();
        if (taken) *taken = group_file_source::file;
        read_group_contents(file_iterator(in, start, length), g);
    }
}

}  // namespace Orv::kgf

namespace Orv::cad {

// A fault thrown here leaves no group at all. To keep what was read before a fault, call
// read_group_file with an existing group.
group::group(const std::filesystem::path& file) : primitive() { kgf::read_group_file(file, *this); }

// Reads a chunk range inside a stream that the caller has opened and keeps.
group::group(std::istream& stream, std::int32_t start, std::int64_t length) : primitive() {
    kgf::read_group_contents(kgf::file_iterator(stream, static_cast<std::int64_t>(start), length), *this);
}

}  // namespace Orv::cad
