/*
 * Turns a tree of cad primitives into chunk bytes and, on a separate path, into text that tests
 * can compare. Bytes are built bottom up as strings: element() puts an element's attributes first,
 * then its geometry or its children's chunks, and wraps them in one node, so a size is written
 * only once the content is complete. stream() puts the signature in front, and container() can
 * wrap the result in two nested records with big-endian headers. The text path walks the same tree
 * through dump_into() and dump_part() without using the byte functions. Nothing is kept between
 * calls.
 */
#include "tests/cad/support/KgfWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace OrvKgfTest {

namespace cad = Orv::cad;

namespace {

// Shifts instead of copying memory, so the result does not depend on the host's byte order: 32
// becomes 00 00 00 20.
std::string be32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Scales channels from 0..1 to 0..255, rounded to nearest, with alpha in the top byte: alpha 1,
// red 1, green 0.5, blue 0 gives 0xFFFF8000, as 127.5 rounds to 128. The mask keeps a channel
// outside the range from spilling into its neighbours.
std::uint32_t argb(const Orv::color& c) {
    const auto channel = [](float f) { return std::uint32_t(std::lround(f * 255.0f)) & 0xFFu; };
    return channel(c.alpha) << 24 | channel(c.red) << 16 | channel(c.green) << 8 | channel(c.blue);
}

std::string attributes(const cad::primitive& p) {
    std::string out;
    // Id 0 counts as no id and writes nothing. The tag has a fixed size, so it takes 8 bytes: four
    // of tag, four of value.
    if (p.id != 0) out += fixed("Idnr", u32(p.id));
    for (const auto& [key, value] : p.int_attributes) out += chunk(key, i32(value));
    for (const auto& [key, value] : p.double_attributes) out += chunk(key, le(value));
    for (const auto& [key, value] : p.color_attributes) out += chunk(key, u32(argb(value)));
    for (const auto& [key, value] : p.text_attributes) out += chunk(key, value);
    // All custom pairs share one chunk: a count, then for each pair the name and the value, both
    // with a byte length in front. The single pair a=bc takes 4 + 4 + 1 + 4 + 2 = 15 bytes.
    if (!p.custom_attributes.empty()) {
        std::string pairs = u32(std::uint32_t(p.custom_attributes.size()));
        for (const auto& [name, value] : p.custom_attributes) {
            pairs += u32(std::uint32_t(name.size())) + name + u32(std::uint32_t(value.size())) + value;
        }
        out += chunk("cstm", pairs);
    }
    return out;
}

// The part common to flat and 3D arcs: five doubles and a direction byte, 41 bytes.
std::string arc_payload(double start, double end, double cx, double cy, double r, bool ccw) {
    return f64s({start, end, cx, cy, r}) + u8(ccw ? 1 : 0);
}

// The first cast that matches decides the chunk, so a type derived from another one tested here
// has to come before its base.
std::string part(const cad::geom::primitive& g) {
    if (const auto* l = dynamic_cast<const cad::geom::line*>(&g)) {
        // No point count is stored; it follows from the chunk size, 16 bytes a point here and 24
        // in the 3D form.
        std::string data;
        for (const auto& v : l->points) data += f64s({v.x, v.y});
        return chunk("glin", data);
    }
    if (const auto* l = dynamic_cast<const cad::geom::line_3d*>(&g)) {
        std::string data;
        for (const auto& v : l->points) data += f64s({v.x, v.y, v.z});
        return chunk("gl3d", data);
    }
    if (const auto* a = dynamic_cast<const cad::geom::arc*>(&g)) {
        return chunk("garc", arc_payload(a->start_angle, a->end_angle, a->centre.x, a->centre.y, a->radius,
                                         a->counter_clockwise));
    }
    // Uses the same tag as the flat arc. The two end heights after the common payload make it 57
    // bytes instead of 41, and that size is what tells the two forms apart.
    if (const auto* a = dynamic_cast<const cad::geom::arc_3d*>(&g)) {
        return chunk("garc", arc_payload(a->start_angle, a->end_angle, a->centre.x, a->centre.y, a->radius,
                                         a->counter_clockwise) +
                                 f64s({a->start_point.z, a->end_point.z}));
    }
    if (const auto* a = dynamic_cast<const cad::geom::elliptical_arc*>(&g)) {
        std::string data;
        for (double v : a->values) data += le(v);
        return chunk("gela", data + u8(a->counter_clockwise ? 1 : 0));
    }
    if (const auto* s = dynamic_cast<const cad::geom::spline*>(&g)) {
        // Two lists share this chunk, so each needs its own count, unlike the point lists above.
        // Four control points and eight knots give 4 + 96 + 4 + 64 = 168 bytes.
        std::string data = u32(std::uint32_t(s->control_points.size()));
        for (const auto& v : s->control_points) data += f64s({v.x, v.y, v.z});
        data += u32(std::uint32_t(s->knots.size()));
        for (double k : s->knots) data += le(k);
        return chunk("gnur", data);
    }
    // Throws rather than skipping, so that a test cannot go on with a stream that silently lacks a
    // part.
    throw std::logic_error("kgf test writer: unknown geometry part");
}

// Joins the chunks in order with no count or wrapper; an empty vector gives no bytes.
std::string parts(const cad::geom::primitive_vector& v) {
    std::string out;
    for (const auto& g : v) out += part(g);
    return out;
}

}  // namespace

std::string f64s(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) out += le(v);
    return out;
}

std::string tag_bytes(tag t) { return u32(t); }

std::string signature(std::uint8_t first) { return std::string(1, char(first)) + "KGF\r\n\x1a\n"; }

// The header is 10 bytes: tag 4, flags 2, size 4. The size counts the data alone, and le() takes
// its width from the argument's type, so flags must stay a 16-bit type.
std::string chunk(tag t, const std::string& data, std::uint16_t flags) {
    return tag_bytes(t) + le(flags) + u32(std::uint32_t(data.size())) + data;
}

// With no size stored, a reader has to know the data length from the tag itself.
std::string fixed(const char (&t)[5], const std::string& data) { return tag_bytes(cad::make_tag(t)) + data; }

std::string record_header(std::int32_t tag_id, std::int32_t size) {
    return be32(std::uint32_t(tag_id)) + be32(std::uint32_t(size)) + std::string(24, '\0');
}

// The sizes nest: the outer record counts the inner header as well as the stream. A 100-byte
// stream gives 132 in the first header and 100 in the second. Sizes are signed 32-bit, so the
// stream has to stay below 2 GiB by at least those 32 bytes.
std::string container(const std::string& stream, std::int32_t first_tag, std::int32_t second_tag) {
    const auto n = std::int32_t(stream.size());
    return "%% TDR 2.1 Binary\n%%\x0c\n" + record_header(first_tag, 32 + n) + record_header(second_tag, n) + stream +
           record_header(999999999, 0);
}

// Recurses depth first through groups. The static casts rely on type_id() naming the real type of
// the object.
std::string element(const cad::primitive& p) {
    std::string children = attributes(p);
    switch (p.type_id()) {
        case 1: {
            for (const auto& child : static_cast<const cad::group&>(p).children) children += element(child);
            return node("grup", children);
        }
        case 2: {
            const auto& v = static_cast<const cad::point_3d&>(p).position;
            return node("icon", children + chunk("pos3", f64s({v.x, v.y, v.z})));
        }
        case 3: return node("line", children + parts(static_cast<const cad::line&>(p).parts));
        case 4: {
            for (const auto& edge : static_cast<const cad::area&>(p).edges) {
                // The parts follow their edge chunk as siblings, not as its children, so only the
                // order ties them to that edge. Writing all edges first would lose which parts
                // belong to which.
                children += chunk("edge", u8(edge.hole ? 1 : 0)) + parts(edge.parts);
            }
            return node("area", children);
        }
        case 5: {
            std::string data;
            for (const auto& v : static_cast<const cad::point_cloud&>(p).points) data += f64s({v.x, v.y, v.z});
            return node("pcld", children + chunk("data", data));
        }
        case 6: {
            const auto& m = static_cast<const cad::triangle_mesh&>(p);
            std::string vertices, triangles;
            for (const auto& v : m.vertices) vertices += f64s({v.x, v.y, v.z});
            // Each triangle is three 32-bit indices, 12 bytes, and its count again follows from
            // the chunk size.
            for (const auto& t : m.triangles) triangles += u32(t[0]) + u32(t[1]) + u32(t[2]);
            return node("tmsh", children + chunk("vtcs", vertices) + chunk("trgs", triangles));
        }
        default: throw std::logic_error("kgf test writer: unknown primitive");
    }
}

std::string write_tree(const cad::group& root) { return stream(element(root)); }

// Replaces an existing file. A failed open leaves the stream in a failed state, so the one check
// after the write reports that too.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

// Gives the four characters from the top byte down, or the whole tag as a decimal number if one
// byte is not printable ASCII: tag 7 gives "7". Bytes from 0x80 up fail one of the two comparisons
// whether char is signed or not.
std::string tag_text(tag t) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(t >> shift);
        if (c < 0x20 || c > 0x7e) return std::to_string(t);
        s += c;
    }
    return s;
}

// Seventeen significant digits tell any two different finite doubles apart, so 0.1 prints as
// 0.10000000000000001.
std::string number(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// Unlike part(), a type not listed here does not throw; it leaves just the word "part" in the
// line.
void dump_part(std::ostringstream& out, const cad::geom::primitive& g) {
    out << "  part";
    if (const auto* l = dynamic_cast<const cad::geom::line*>(&g)) {
        out << " line";
        for (const auto& v : l->points) out << ' ' << number(v.x) << ',' << number(v.y);
    } else if (const auto* l3 = dynamic_cast<const cad::geom::line_3d*>(&g)) {
        out << " line_3d";
        for (const auto& v : l3->points) out << ' ' << number(v.x) << ',' << number(v.y) << ',' << number(v.z);
    } else if (const auto* a = dynamic_cast<const cad::geom::arc*>(&g)) {
        out << " arc " << number(a->start_angle) << ' ' << number(a->end_angle) << ' ' << number(a->radius) << ' '
            << number(a->centre.x) << ',' << number(a->centre.y) << ' ' << a->counter_clockwise;
    } else if (const auto* a3 = dynamic_cast<const cad::geom::arc_3d*>(&g)) {
        out << " arc_3d " << number(a3->start_angle) << ' ' << number(a3->end_angle) << ' ' << number(a3->radius)
            << ' ' << number(a3->centre.z) << ' ' << number(a3->start_point.z) << ' ' << number(a3->end_point.z);
    } else if (const auto* e = dynamic_cast<const cad::geom::elliptical_arc*>(&g)) {
        out << " elliptical_arc";
        for (double v : e->values) out << ' ' << number(v);
    } else if (const auto* s = dynamic_cast<const cad::geom::spline*>(&g)) {
        out << " spline " << s->degree << ' ' << s->control_points.size() << ' ' << s->knots.size();
    }
    // Tested apart from the chain above, because a part can carry vertex attributes whatever its
    // shape.
    if (const auto* va = dynamic_cast<const cad::geom::vertex_attributes*>(&g)) {
        // Hashed maps: sorted here so that the dump does not depend on them.
        std::map<tag, std::string> values;
        // Integers and doubles under the same tag end in one bracket, integers first. A tag with
        // an empty list makes no entry, since the inner loop never runs.
        for (const auto& [k, v] : va->int_values) {
            for (auto x : v) values[k] += " " + std::to_string(x);
        }
        for (const auto& [k, v] : va->double_values) {
            for (auto x : v) values[k] += " " + number(x);
        }
        for (const auto& [k, v] : values) out << " [" << tag_text(k) << v << ']';
    }
    out << '\n';
}

// Each element gets one line with its attributes, then its geometry lines. Depth indents only the
// element line; geometry lines keep two spaces at every level.
void dump_into(std::ostringstream& out, const cad::primitive& p, int depth) {
    out << std::string(std::size_t(depth) * 2, ' ') << "type " << p.type_id() << " id " << p.id;
    for (const auto& [k, v] : p.int_attributes) out << ' ' << tag_text(k) << '=' << v;
    for (const auto& [k, v] : p.double_attributes) out << ' ' << tag_text(k) << '=' << number(v);
    for (const auto& [k, v] : p.color_attributes) {
        // Channels go out with the stream's default six significant digits, not through number().
        out << ' ' << tag_text(k) << "=rgba(" << v.red << ',' << v.green << ',' << v.blue << ',' << v.alpha << ')';
    }
    for (const auto& [k, v] : p.text_attributes) out << ' ' << tag_text(k) << "='" << v << '\'';
    for (const auto& [k, v] : p.custom_attributes) out << " custom " << k << "='" << v << '\'';
    out << '\n';
    switch (p.type_id()) {
        case 1:
            for (const auto& child : static_cast<const cad::group&>(p).children) dump_into(out, child, depth + 1);
            break;
        case 2: {
            const auto& v = static_cast<const cad::point_3d&>(p).position;
            out << "  at " << number(v.x) << ',' << number(v.y) << ',' << number(v.z) << '\n';
            break;
        }
        case 3:
            for (const auto& g : static_cast<const cad::line&>(p).parts) dump_part(out, g);
            break;
        case 4:
            for (const auto& edge : static_cast<const cad::area&>(p).edges) {
                out << "  edge hole=" << edge.hole << '\n';
                for (const auto& g : edge.parts) dump_part(out, g);
            }
            break;
        case 5:
            // Only the count stands for the points here, as for the vertices and triangles below.
            out << "  points " << static_cast<const cad::point_cloud&>(p).points.size() << '\n';
            break;
        case 6: {
            const auto& m = static_cast<const cad::triangle_mesh&>(p);
            out << "  vertices " << m.vertices.size() << " triangles " << m.triangles.size() << '\n';
            break;
        }
        default: break;
    }
}

}  // namespace

std::string dump(const cad::primitive& p) {
    std::ostringstream out;
    dump_into(out, p, 0);
    return out.str();
}

}  // namespace OrvKgfTest
