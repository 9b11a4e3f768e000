/*
 * Runs kgf bytes through the reader and compares the resulting tree, often as the text from dump,
 * with what the bytes mean. The bytes come from writer helpers, apart from one group laid out by
 * hand, and reach the reader as a string stream or as a file, bare or inside a container. LineOf
 * and AreaOf wrap chunks in a group that becomes the root, and Only picks the wrapped element
 * again. Other tests cover damaged and oversized input, the nesting limit, the choice between
 * memory and file, and reading a single primitive.
 */
#include "cad/kgf/DrawingReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cad/model/Visitors.h"
#include "foundation/files/FileErrors.h"
#include "tests/cad/support/AllocationProbe.h"
#include "tests/cad/support/KgfWriter.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace OrvKgfTest;
using Orv::cad::make_tag;
namespace cad = Orv::cad;
namespace kgf = Orv::kgf;

// The constructor does the reading, so a fault in the bytes leaves here as an exception and the
// caller gets no partial tree.
cad::group FromStream(const std::string& bytes) {
    std::istringstream in(bytes);
    return cad::group(in, 0, 0);
}

// The first child of the root's first child: the element a test is about.
const cad::primitive& Only(const cad::group& root) {
    // The outermost grup becomes the root itself, so an element wrapped by LineOf is
    // root.children.front(). The result refers into root and is valid only while that group lives.
    EXPECT_EQ(root.children.size(), 1u);
    return root.children.front();
}

// A grup (0x67727570) holding a line whose gl3d holds (1, 2, 3) and
// (4, 5, 6), assembled by hand apart from the writer.
std::string HandMadeGroup() {
    // A chunk header takes 10 bytes: the tag with its bytes reversed, a 16-bit flag word and a
    // 32-bit size, little-endian. The explicit lengths keep the zero bytes, at which a plain
    // literal would end. A size leaves out the chunk's own header: 0x30 is 48 for six doubles,
    // 0x3A is 58 for 10 + 48, and 0x44 is 68 for 10 + 58.
    std::string gl3d = std::string("d3lg\x00\x00\x30\x00\x00\x00", 10);
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) gl3d += std::string(reinterpret_cast<const char*>(&v), 8);
    // Flag 1 marks content that is itself made of chunks; gl3d has 0 because it holds plain
    // doubles.
    const std::string line = std::string("enil\x01\x00\x3A\x00\x00\x00", 10) + gl3d;
    return std::string("purg\x01\x00\x44\x00\x00\x00", 10) + line;
}

TEST(KgfDrawingReader, AHandMadeGroupThroughBothPaths) {
    const OrvTest::TestFolder folder("kgf_hand");
    const std::string bare = folder.File("bare.kgf");
    const std::string held = folder.File("held.kgf");
    const std::string stream = std::string("\x81KGF\r\n\x1a\n", 8) + HandMadeGroup();
    write_file(bare, stream);
    write_file(held, container(stream));
    for (const std::string& path : {bare, held}) {
        SCOPED_TRACE(path);
        // The braces matter: with parentheses this line would declare a function that takes a
        // path.
        const cad::group root{std::filesystem::path(path)};
        ASSERT_EQ(root.children.size(), 1u);
        const auto& l = dynamic_cast<const cad::line&>(root.children.front());
        ASSERT_EQ(l.parts.size(), 1u);
        const auto& part = dynamic_cast<const cad::geom::line_3d&>(l.parts.front());
        EXPECT_EQ(part.points, (std::vector<Orv::vertex3d<double, double>>{{1, 2, 3}, {4, 5, 6}}));
        EXPECT_EQ(root.id, 0u);
        // Neither chunk carries an id, so the root keeps 0, the line moves to 1, and 2 is the next
        // free id.
        EXPECT_EQ(l.id, 1u) << "renumbered";
        EXPECT_EQ(root.int_attributes.at(cad::next_id_key), 2);
    }
}

// The ids collide: the layer and the line both hold 5, and the mesh and the icon keep the default,
// as the root does. BareAndContainedStreamsGiveTheSameTree expects numbers that follow from these
// clashes and from the order of the children, so a change here needs a change there.
cad::group SampleTree() {
    cad::group root;
    root.text_attributes[cad::name_tag] = "ROOT";
    auto layer = std::make_unique<cad::group>();
    layer->text_attributes[cad::name_tag] = "GEOIDPOINTS";
    layer->id = 5;
    auto l = std::make_unique<cad::line>();
    l->id = 5;
    l->int_attributes[make_tag("hide")] = 1;
    l->parts.add_line().points = {{0, 0}, {1, 1}};
    auto& a = *new cad::geom::arc_3d;
    // The centre's height of 0 does not come back. The reader takes the mean of the end heights 1
    // and 3, so the dump shows 2 after the radius.
    a.start_angle = 0.5, a.end_angle = 1.5, a.radius = 2, a.centre = {3, 4, 0}, a.start_point.z = 1,
    a.end_point.z = 3;
    l->parts.push_back(&a);
    auto m = std::make_unique<cad::triangle_mesh>();
    m->vertices = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}};
    m->triangles = {{0, 1, 2}};
    m->custom_attributes["owner"] = "survey";
    // Each element is filled before it is handed over, because release() leaves the unique_ptr
    // null.
    layer->children.push_back(l.release());
    layer->children.push_back(m.release());
    root.children.push_back(layer.release());
    auto icon = std::make_unique<cad::point_3d>();
    icon->position = {7, 8, 9};
    icon->double_attributes[make_tag("icag")] = 0.25;
    root.children.push_back(icon.release());
    return root;
}

TEST(KgfDrawingReader, BareAndContainedStreamsGiveTheSameTree) {
    const OrvTest::TestFolder folder("kgf_same");
    // This local hides the writer's stream() helper for the rest of the test.
    const std::string stream = write_tree(SampleTree());
    write_file(folder.File("bare.kgf"), stream);
    write_file(folder.File("held.kgf"), container(stream));
    // Starts as none, so a value of memory can only have been set by the call.
    kgf::group_file_source taken = kgf::group_file_source::none;
    cad::group bare;
    kgf::read_group_file(folder.File("bare.kgf"), bare, &taken);
    EXPECT_EQ(taken, kgf::group_file_source::memory);
    const cad::group held{std::filesystem::path(folder.File("held.kgf"))};
    EXPECT_EQ(dump(bare), dump(held));
    EXPECT_EQ(dump(bare), dump(FromStream(stream)));
    // The later holders of 5 and of 0 follow the highest id in walk order.
    const auto& layer = dynamic_cast<const cad::group&>(bare.children[0]);
    // The walk meets the root (0), the layer (5), the line (5), the mesh (0) and the icon (0). The
    // first holder of an id keeps it; the others count on from the highest, 5, which gives 6, 7
    // and 8 and leaves 9 as the next free id.
    EXPECT_EQ(bare.id, 0u);
    EXPECT_EQ(layer.id, 5u);
    EXPECT_EQ(layer.children[0].id, 6u);
    EXPECT_EQ(layer.children[1].id, 7u);
    EXPECT_EQ(bare.children[1].id, 8u);
    EXPECT_EQ(bare.int_attributes.at(cad::next_id_key), 9);
    EXPECT_EQ(bare.text_attributes.at(cad::name_tag), "ROOT");
    const std::string text = dump(bare);
    for (const char* part : {"arc_3d 0.5 1.5 2 2 1 3", "vertices 3 triangles 1", "custom owner='survey'",
                             "at 7,8,9", "icag=0.25", "hide=1"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

TEST(KgfDrawingReader, TopLevelChunks) {
    const std::string a = node("grup", chunk("layr", "A") + node("line", ""));
    const std::string b = node("grup", chunk("wkte", "WKT") + node("icon", chunk("pos2", f64s({1, 2}))));
    // The root ends up with the line of a, the icon of b and the attributes of both. The line
    // between them is dropped together with its child, and the third argument 0 writes a grup
    // without the hierarchy flag.
    const cad::group merged = FromStream(stream(a + node("line", node("line", "")) + node("grup", "", 0) + b));
    EXPECT_EQ(merged.children.size(), 2u) << "two grup chunks merge, a line and a flat grup are skipped";
    EXPECT_EQ(merged.text_attributes.at(cad::name_tag), "A");
    EXPECT_EQ(merged.text_attributes.at(make_tag("wkte")), "WKT");
    EXPECT_EQ(dynamic_cast<const cad::point_3d&>(merged.children[1]).position,
              (Orv::vertex3d<double, double>{1, 2, 0}));
    // A nested element without the hierarchy flag cannot be read.
    EXPECT_THROW(FromStream(stream(node("grup", node("line", "", 0)))), kgf::descend_error);
}

std::string LineOf(const std::string& children) { return stream(node("grup", node("line", children))); }
std::string AreaOf(const std::string& children) { return stream(node("grup", node("area", children))); }

TEST(KgfDrawingReader, GeometryChunks) {
    // Five doubles and the direction byte make 41 bytes, and two heights make it 57. The size
    // alone decides between arc and arc_3d. With heights 2 and 4 the centre is put at 3.
    const std::string arc41 = f64s({0, 1, 10, 20, 5}) + u8(0);
    // Some chunks act on their neighbours. An edge collects the parts that follow it until the
    // next edge, its byte being the hole flag. A glat names an attribute, and the chunk after it
    // supplies the values for the part read last.
    const struct {
        const char* name;
        std::string bytes;
        // Searched for in the dump of the whole tree. The newline after line_3d makes sure that no
        // points follow it.
        const char* part;  // in the dump
    } cases[] = {
        {"garc of 41 bytes", LineOf(chunk("garc", arc41)), "part arc 0 1 5 10,20 0"},
        {"garc of 57 bytes", LineOf(chunk("garc", arc41 + f64s({2, 4}))), "part arc_3d 0 1 5 3 2 4"},
        {"gela", LineOf(chunk("gela", f64s({1, 2, 3, 4, 5, 6, 7}) + u8(1))), "part elliptical_arc 1 2 3 4 5 6 7"},
        {"gnur", LineOf(chunk("gnur", u32(2) + f64s({0, 0, 0, 1, 1, 0}) + u32(4) + f64s({0, 0, 1, 1}))),
         "part spline 1 2 4"},
        {"glin", LineOf(chunk("glin", f64s({1, 2, 3, 4}))), "part line 1,2 3,4"},
        {"an empty gl3d", LineOf(chunk("gl3d", "")), "part line_3d\n"},
        {"edges take the parts", AreaOf(chunk("edge", u8(0)) + chunk("glin", f64s({0, 0})) + chunk("edge", u8(1)) +
                                        chunk("glin", f64s({5, 5}))),
         "edge hole=0\n  part line 0,0\n  edge hole=1\n  part line 5,5"},
        {"glat values", LineOf(chunk("glin", f64s({1, 2, 3, 4})) + chunk("glat", u32(make_tag("dpth"))) +
                               chunk("glvd", f64s({-1.5, 2.5})) + chunk("glat", u32(make_tag("flag"))) +
                               chunk("glvi", i32(3) + i32(-4))),
         "part line 1,2 3,4 [dpth -1.5 2.5] [flag 3 -4]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = dump(FromStream(c.bytes));
        EXPECT_NE(text.find(c.part), std::string::npos) << text;
    }
}

// Each raises its error and the read ends.
TEST(KgfDrawingReader, FaultsOfElements) {
    // Most of these cases break a size rule: gl3d comes in steps of 24 bytes, glin of 16, glvi of
    // 4 and trgs of 12, garc has 41 or 57 bytes and gela 57. So 50, 20, 6 and 13 bytes are
    // refused.
    const std::string structure = "file has an inconsistent internal structure";
    // A glat needs a part before it and its value chunk directly after it. The end of the line, a
    // Colr in between or a missing part all give this message.
    const std::string missing = "kgf::read_line: missing vertex attributes";
    // Expected when a count, a length or a chunk runs past the bytes that hold it. The cut line
    // chunk announces 30 bytes, but of its 20 remaining bytes 10 are the header, so only 10 are
    // there.
    const std::string eof = "file stream ends unexpectedly";
    const std::string glin = chunk("glin", f64s({1, 2}));
    // Three vertices allow the indices 0 to 2, so 3 is the first one refused.
    const std::string mesh_of_three = chunk("vtcs", f64s({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    const struct {
        const char* name;
        std::string bytes;
        // As a std::string it makes EXPECT_EQ below compare text; two char pointers would be
        // compared by address.
        std::string message;
    } cases[] = {
        {"gl3d of 50 bytes", LineOf(chunk("gl3d", std::string(50, '\0'))), structure},
        {"glin of 20 bytes", LineOf(chunk("glin", std::string(20, '\0'))), structure},
        {"garc of 49 bytes", LineOf(chunk("garc", std::string(49, '\0'))), structure},
        {"garc of 40 bytes", LineOf(chunk("garc", std::string(40, '\0'))), structure},
        {"gela of 41 bytes", LineOf(chunk("gela", std::string(41, '\0'))), structure},
        {"glat as the last chunk", LineOf(glin + chunk("glat", u32(1))), missing},
        {"glat before a Colr", LineOf(glin + chunk("glat", u32(1)) + fixed("Colr", u32(0))), missing},
        {"glat before any part", LineOf(chunk("glat", u32(1)) + chunk("glvi", i32(1))), missing},
        {"glvi of 6 bytes", LineOf(glin + chunk("glat", u32(1)) + chunk("glvi", std::string(6, '\0'))), structure},
        {"a part before the area's first edge", AreaOf(glin), structure},
        {"an edge without its byte", AreaOf(chunk("edge", "")), structure},
        {"a short lwid", stream(node("grup", chunk("lwid", f64s({1}).substr(0, 4)))), structure},
        {"a short integer attribute", stream(node("grup", chunk("hide", "\x01"))), structure},
        {"trgs of 13 bytes", stream(node("grup", node("tmsh", chunk("trgs", std::string(13, '\0'))))), structure},
        {"a triangle index past the vertices",
         stream(node("grup", node("tmsh", mesh_of_three + chunk("trgs", u32(0) + u32(1) + u32(3))))), structure},
        {"a hostile triangle index",
         stream(node("grup", node("tmsh", chunk("trgs", u32(0xFFFFFFFFu) + u32(0) + u32(0)) + mesh_of_three))),
         structure},
        {"cstm pairs past the chunk", stream(node("grup", chunk("cstm", u32(2) + u32(1) + "a" + u32(1) + "1"))), eof},
        {"a cstm name length of 4 GiB", stream(node("grup", chunk("cstm", u32(1) + u32(0xFFFFFFFFu) + "a"))), eof},
        {"a cstm count of 4 G", stream(node("grup", chunk("cstm", u32(0xFFFFFFFFu)))), eof},
        {"a line chunk past its group", stream(node("grup", node("line", std::string(30, 'x')).substr(0, 20))), eof},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            FromStream(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // The tree keeps what was read before the fault.
    std::istringstream in(stream(node("grup", node("icon", chunk("pos2", f64s({1, 2}))) + node("line", chunk("gl3d", "x")))));
    // A constructor that throws leaves no object to look at, so this group is made first and then
    // filled by read_group_contents.
    cad::group kept;
    EXPECT_THROW(kgf::read_group_contents(kgf::file_iterator(in, 0, 0), kept), kgf::structure_error);
    // The count includes the line whose one-byte gl3d failed, not just the icon read before it.
    EXPECT_EQ(kept.children.size(), 2u);
}

TEST(KgfDrawingReader, AttributesAndTheirTags) {
    // Takes the flag word as a parameter because for pcld it carries data too: 3 yields attribute
    // 1021, 1 does not. Bit 0 stays set in both so that the children can be read.
    const auto cloud = [](std::uint16_t flags, const std::string& children) {
        return stream(node("grup", node("pcld", children, flags)));
    };
    // The stored key and value depend on the tag and on the element. Size 250 becomes lwid 250 /
    // 1000 = 0.25 on a line but fsiz 250 on a cloud. Colr has red in its lowest byte and fcol has
    // blue there, so 0x80FF0000 is blue in one and red in the other, with alpha 128 / 255 =
    // 0.501961.
    const struct {
        const char* name;
        std::string bytes;
        // Repeated chunks follow different rules. A later cstm replaces all earlier pairs, and an
        // empty one clears them. An empty text creates a missing attribute but leaves an existing
        // value alone, so info stays 'x'.
        const char* attributes;  // the element's first dump line after "type n id m"
    } cases[] = {
        {"Size 250 on a line", LineOf(fixed("Size", f32(250))), " lwid=0.25"},
        {"Size 250 on a cloud", cloud(1, fixed("Size", f32(250))), " fsiz=250"},
        {"pcld flags 3", cloud(3, chunk("decm", i32(4))), " 1021=1 1024=4"},
        {"pcld flags 1", cloud(1, chunk("decm", i32(4))), " 1024=4"},
        {"ipre as icid", LineOf(chunk("ipre", i32(7))), " icid=7"},
        {"clsc as cscl", LineOf(chunk("clsc", "class")), " cscl='class'"},
        {"cstm (a, 1), (a, 2)", LineOf(chunk("cstm", u32(2) + u32(1) + "a" + u32(1) + "1" + u32(1) + "a" + u32(1) + "2")),
         " custom a='2'"},
        {"cstm twice", LineOf(chunk("cstm", u32(1) + u32(1) + "a" + u32(1) + "1") +
                              chunk("cstm", u32(1) + u32(1) + "b" + u32(0))),
         " custom b=''"},
        {"cstm of size 0", LineOf(chunk("cstm", u32(1) + u32(1) + "a" + u32(1) + "1") + chunk("cstm", "")), ""},
        {"a text of size 0", LineOf(chunk("name", "") + chunk("info", "x") + chunk("info", "")),
         " info='x' name=''"},
        {"numeric keys", LineOf(chunk(1401, i32(-2)) + chunk(1500, i32(9))), " 1401=-2"},
        {"reals", LineOf(chunk("kga1", f64s({0.5})) + chunk("time", f64s({12.25}))), " kga1=0.5 time=12.25"},
        {"colours", LineOf(fixed("Colr", u32(0x80FF0000u)) + chunk("fcol", u32(0x80FF0000u))),
         " fcol=rgba(1,0,0,0.501961) lcol=rgba(0,0,1,0.501961)"},
        {"the label's colour", stream(node("grup", node("labl", fixed("Colr", u32(0xFF0000FFu))))),
         " fncl=rgba(1,0,0,1)"},
        {"the icon's radii", stream(node("grup", node("icon", chunk("rad1", f64s({2})) + chunk("rad2", f64s({3}))))),
         " rad1=2 rad2=3"},
        {"unknown tags are skipped", LineOf(chunk("zzzz", "anything") + fixed("Fill", u32(1)) +
                                            fixed("Font", "123456") + fixed("Scmn", "12345678") +
                                            fixed("Styl", "s")),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary group lives until the end of this statement, long enough for dump. Keeping
        // the reference from Only in a variable would leave it dangling.
        const std::string text = dump(Only(FromStream(c.bytes)));
        const std::string first = text.substr(0, text.find('\n'));
        // For "type 3 id 1 lwid=0.25" this gives "1 lwid=0.25", and the next step cuts from the
        // first space on. Without attributes there is no space and the result is empty.
        const std::string rest = first.substr(first.find(" id ") + 4);
        EXPECT_EQ(rest.substr(rest.find_first_of(" ") == std::string::npos ? rest.size() : rest.find(' ')),
                  c.attributes);
    }
    // The fixed-size Idnr is the id.
    EXPECT_EQ(Only(FromStream(LineOf(fixed("Idnr", u32(44))))).id, 44u);
}

TEST(KgfDrawingReader, GroupsNestToAFixedDepth) {
    // Each grup holds the next; the sizes are written outside in.
    const auto nested = [](int depth) {
        std::string s;
        // A size counts the headers further in, 10 bytes each: a depth of 3 writes 20, 10 and 0.
        for (int k = 0; k < depth; ++k) s += std::string("purg\x01\x00", 6) + u32(std::uint32_t(10 * (depth - 1 - k)));
        return stream(s);
    };
    // The top-level grup is the root itself: kgf::max_group_depth levels
    // are read, one more is refused.
    const cad::group deep = FromStream(nested(kgf::max_group_depth));
    // Starts at 1 for the root. The static_casts hold because nested writes nothing but grup
    // chunks.
    int levels = 1;
    for (const cad::primitive* p = &deep; !static_cast<const cad::group*>(p)->children.empty();
         p = &static_cast<const cad::group*>(p)->children.front()) {
        ++levels;
    }
    EXPECT_EQ(levels, kgf::max_group_depth);
    EXPECT_THROW(FromStream(nested(kgf::max_group_depth + 1)), kgf::structure_error);
    // A million levels end at the limit, not in the stack.
    EXPECT_THROW(FromStream(nested(100000)), kgf::structure_error);
}

TEST(KgfDrawingReader, Files) {
    const OrvTest::TestFolder folder("kgf_files");
    const std::string stream_bytes = write_tree(SampleTree());
    const struct {
        const char* name;
        std::string bytes;
        const char* error;  // null: read; "" no error, an empty group
    } cases[] = {
        {"records in another order", container(stream_bytes, 1600, 10640), ""},
        {"another record first", container(stream_bytes, 10520, 1600), ""},
        {"neither container nor stream", "plain text\n", "file stream does not start with a kgf header"},
        {"a container of another version", std::string(container(stream_bytes)).replace(7, 3, "4.0"),
         "file stream does not start with a kgf header"},
        {"an empty file", "", "file stream does not start with a kgf header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("case.kgf");
        write_file(path, c.bytes);
        cad::group g;
        // Set beforehand to show that a read which finds no stream, yet reports no error, leaves
        // the group as it was.
        g.text_attributes[cad::name_tag] = "before";
        try {
            kgf::read_group_file(path, g);
            // Reached only when the read returns, so a case that expects an error message fails
            // here.
            EXPECT_STREQ(c.error, "");
            EXPECT_TRUE(g.children.empty());
            EXPECT_EQ(g.text_attributes.at(cad::name_tag), "before");
        } catch (const kgf::read_error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    const std::string absent = folder.File("absent.kgf");
    try {
        const cad::group g{std::filesystem::path(absent)};
        ADD_FAILURE() << "read";
    } catch (const Orv::file_open_error& e) {
        EXPECT_EQ(e.file_name(), absent);
    }
}

// A data record whose length runs beyond the file: the range ends with the
// file, so a chunk of 4 GiB is refused before anything is allocated.
TEST(KgfDrawingReader, HostileSizesAllocateNothingBeyondTheFile) {
    const OrvTest::TestFolder folder("kgf_hostile");
    // The grup announces almost 4 GiB, but only an empty line chunk of 10 bytes follows.
    const std::string huge_chunk = std::string("purg\x01\x00", 6) + u32(0xFFFFFFF0u) + node("line", "");
    std::string held = container(stream(huge_chunk));
    // The SD_KGF_DATA size (big-endian, after the first header).
    const std::size_t size_at = held.find("%%\x0c\n") + 4 + 32 + 4;
    // Four bytes replace four, so nothing after the size field moves.
    held.replace(size_at, 4, std::string("\x7F\xFF\xFF\xFF", 4));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a record length beyond the file", held},
        {"a chunk of 4 GiB", stream(huge_chunk)},
        {"a gl3d of 4 GiB", stream(node("grup", node("line", std::string("d3lg\x00\x00", 6) + u32(0xFFFFFFE8u))))},
        {"a cstm string of 2 GiB", stream(node("grup", chunk("cstm", u32(1) + u32(0x7FFFFFFFu) + std::string(64, 'a'))))},
        {"a spline of 4 G points", stream(node("grup", node("line", chunk("gnur", u32(0xFFFFFFFFu) + f64s({1, 2}))))),},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("hostile.kgf");
        write_file(path, c.bytes);
        const allocation_probe probe;
        cad::group g;
        // The cases fail at different stages and with different errors, so only the common base
        // type is asked for.
        EXPECT_THROW(kgf::read_group_file(path, g), std::runtime_error);
        if (allocation_probe::measured()) {
            // A buffer sized from an announced length would be gigabytes, while these inputs are
            // small. The bound therefore grows with the bytes really present, and is skipped where
            // allocations are not measured.
            EXPECT_LE(probe.largest(), c.bytes.size() + 65536) << "beside the file streams' buffers";
        }
    }
}

TEST(KgfDrawingReader, LargeFilesAreReadFromTheFile) {
    const OrvTest::TestFolder folder("kgf_large");
    const std::string body = write_tree(SampleTree());
    const cad::group want = FromStream(body);
    // Tests both sides of the limit: a file of exactly memory_read_limit bytes is read from the
    // file, one byte less from memory.
    for (const std::uint64_t size : {kgf::memory_read_limit, kgf::memory_read_limit - 1}) {
        SCOPED_TRACE(size);
        // A skipped chunk pads the stream to the size.
        const std::string path = folder.File("large.kgf");
        {
            // The 10 subtracted is the pad chunk's own header, so body, header and zeros add up to
            // size. The enclosing block frees this large string before the file is read.
            std::string bytes = body + chunk("pad ", std::string(size - body.size() - 10, '\0'));
            ASSERT_EQ(bytes.size(), size);
            write_file(path, bytes);
        }
        kgf::group_file_source taken = kgf::group_file_source::none;
        cad::group g;
        kgf::read_group_file(path, g, &taken);
        EXPECT_EQ(taken, size == kgf::memory_read_limit ? kgf::group_file_source::file : kgf::group_file_source::memory);
        EXPECT_EQ(dump(g), dump(want));
    }
}

TEST(KgfDrawingReader, ReadPrimitive) {
    // Attributes at the top level go to the element read before them, and a later element replaces
    // an earlier one: the name 'P' lands on the icon, and "lost" has no element to go to. Ids are
    // not renumbered here, so the group and its label both show 0.
    const struct {
        const char* name;
        std::string bytes;
        std::string want;  // the dump; empty: no primitive
    } cases[] = {
        {"the last element wins",
         stream(node("line", chunk("glin", f64s({1, 2}))) + node("icon", chunk("pos3", f64s({1, 2, 3}))) +
                chunk("name", "P")),
         "type 2 id 0 name='P'\n  at 1,2,3\n"},
        {"an attribute before the first element is skipped",
         stream(chunk("name", "lost") + node("line", "") + chunk("hide", i32(1))), "type 3 id 0 hide=1\n"},
        {"a group", stream(node("grup", node("labl", "") + chunk("layr", "L"))),
         "type 1 id 0 name='L'\n  type 2 id 0\n  at 0,0,0\n"},
        {"no element", stream(chunk("name", "x")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        const auto p = kgf::read_primitive(in);
        // A stream without an element gives a null result, which is compared as an empty string.
        EXPECT_EQ(p ? dump(*p) : "", c.want);
    }
    std::istringstream bad("not kgf");
    EXPECT_THROW(kgf::read_primitive(bad), kgf::not_kgf_error);
}

}  // namespace
