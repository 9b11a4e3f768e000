/*
 * Checks the small value conversions of the drawing model: packed 32-bit colours to float
 * channels, a drawing area to plain rings of points, and the start of a file to a string. The
 * colour and area cases are tables of an input and its exact expected value. Areas are built in
 * memory by callbacks, while the file cases read back a drawing first written to a test folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "cad/model/FileHead.h"
#include "cad/model/PlainGeometry.h"
#include "cad/model/Primitives.h"
#include "foundation/geometry/DrawingValues.h"
#include "foundation/files/FileErrors.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv;
using V2 = vertex2d<double>;

TEST(CadColor, FromPackedValues) {
    const struct {
        std::uint32_t value;
        // Both readings take alpha from the highest byte and differ in which end holds red:
        // 0x11223344 gives red 0x22 and blue 0x44 in the first, red 0x44 and blue 0x22 in the
        // second.
        color argb, rgba;
    } cases[] = {
        // Bytes 128, 255, 0, 0, highest first.
        {0x80FF0000u, {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}, {0.0f, 0.0f, 1.0f, 128.0f / 255.0f}},
        {0x11223344u,
         {0x22 / 255.0f, 0x33 / 255.0f, 0x44 / 255.0f, 0x11 / 255.0f},
         {0x44 / 255.0f, 0x33 / 255.0f, 0x22 / 255.0f, 0x11 / 255.0f}},
        {0xFFFFFFFFu, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {0, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(color_from_argb(c.value), c.argb) << std::hex << c.value;
        EXPECT_EQ(color_from_rgba(c.value), c.rgba) << std::hex << c.value;
    }
}

// Appends one empty edge per callback and lets the callback fill it in place, so the edges keep
// the order of the list.
cad::area AreaOf(std::initializer_list<std::function<void(cad::area_edge&)>> edges) {
    cad::area a;
    for (const auto& fill : edges) {
        a.edges.emplace_back();
        fill(a.edges.back());
    }
    return a;
}

// A single part that is not a 2-D polyline, in whichever edge it lies, empties the whole result
// rather than dropping its own edge. An edge without parts still yields a ring, one with no
// points.
TEST(CadAreaFromCad, PolylinesOnly) {
    auto polyline = [](std::vector<V2> points) {
        return [points](cad::area_edge& e) { e.parts.add_line().points = points; };
    };
    auto with_arc = [](cad::area_edge& e) {
        // The valid line ahead of the arc shows that points already read are given up too.
        e.parts.add_line().points = {{0, 0}, {1, 0}};
        e.parts.push_back(new cad::geom::arc);
    };
    const struct {
        const char* name;
        cad::area area;
        cg::area expected;
    } cases[] = {
        {"two polylines in one edge",
         AreaOf({[](cad::area_edge& e) {
             // The parts are joined without merging the shared corner: 2 + 3 points give 5, with
             // {1, 0} twice.
             e.parts.add_line().points = {{0, 0}, {1, 0}};
             e.parts.add_line().points = {{1, 0}, {1, 1}, {0, 0}};
         }}),
         {{{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 0}}, false}}},
        {"outer ring and hole in order",
         AreaOf({polyline({{0, 0}, {4, 0}, {4, 4}}),
                 [](cad::area_edge& e) {
                     e.hole = true;
                     e.parts.add_line().points = {{1, 1}, {2, 1}, {2, 2}};
                 }}),
         {{{{0, 0}, {4, 0}, {4, 4}}, false}, {{{1, 1}, {2, 1}, {2, 2}}, true}}},
        {"an arc in the last edge", AreaOf({polyline({{0, 0}, {4, 0}, {4, 4}}), with_arc}), {}},
        {"an arc in the first edge", AreaOf({with_arc, polyline({{0, 0}, {4, 0}, {4, 4}})}), {}},
        {"a 3-D polyline",
         AreaOf({[](cad::area_edge& e) {
             auto l = new cad::geom::line_3d;
             l->points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
             e.parts.push_back(l);
         }}),
         {}},
        {"an edge without parts", AreaOf({[](cad::area_edge&) {}}), {{{}, false}}},
        {"no edges", cad::area{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(cg::area_from_cad(c.area), c.expected) << c.name;
}

TEST(CadReadFileHead, LimitAndErrors) {
    OrvTest::TestFolder folder("cad_file_head");
    const std::string path = folder.File("drawing.kgf");
    // The explicit length is needed because of the zero byte after "kgf", where a plain C string
    // would end.
    const std::string content("kgf\0\x01\x02payload", 12);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the reads below.
    std::ofstream(path, std::ios::binary) << content;

    EXPECT_EQ(read_file_head(path, 5), content.substr(0, 5));
    EXPECT_EQ(read_file_head(path, content.size()), content);
    // The limit is an upper bound: far above the file size, it still returns just the content.
    EXPECT_EQ(read_file_head(path, 50u << 20), content);
    EXPECT_EQ(read_file_head(path, 0), "");

    const struct {
        // A folder's path must fail with the same error as a file that does not exist.
        std::string path;
    } missing[] = {{folder.File("missing.kgf")}, {folder.Path().string()}};
    for (const auto& m : missing) {
        try {
            read_file_head(m.path, 100);
            ADD_FAILURE() << "no error for " << m.path;
        } catch (const file_open_error& e) {
            EXPECT_EQ(std::string(e.what()), "cannot open " + m.path);
        }
    }
}

}  // namespace
