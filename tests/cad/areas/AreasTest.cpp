/*
 * Checks the area functions on small rings whose results can be worked out by hand: measure,
 * containment, orientation, complement, splitting, offsetting and vertex snapping. Many tests walk
 * a table of named cases and print the name on a failure. The unit square and the framed square
 * kFrame are shared constants, so a test that edits a ring works on a copy. Three conventions run
 * through the file: a hole subtracts its size, a counter-clockwise ring has a positive signed
 * area, and a negative total measure turns containment inside out.
 */
#include "cad/areas/Areas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <vector>

namespace {

using namespace Orv::cg;
using P = Orv::vertex2d<double>;

contour Ring(std::vector<P> points, bool hole = false) { return contour{std::move(points), hole}; }

const contour kUnitSquare = Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
// 4 x 4, counter-clockwise, with a clockwise 2 x 2 hole in its middle.
const area kFrame = {Ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), Ring({{1, 1}, {1, 3}, {3, 3}, {3, 1}}, true)};

// The sign comes from the hole flag and not from the direction of the points: the clockwise outer
// measures 1, while the counter-clockwise unit square marked as a hole measures -1. The frame
// gives 16 - 4 = 12.
TEST(CadAreaMeasure, SignedAndCounted) {
    const contour cw = Ring({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    const struct {
        const char* name;
        area a;
        double measure;
    } cases[] = {
        {"unit square", {kUnitSquare}, 1.0},
        {"unit square as a hole", {Ring(kUnitSquare.points, true)}, -1.0},
        {"clockwise outer counts positive", {cw}, 1.0},
        {"frame", kFrame, 12.0},
        {"two points", {Ring({{0, 0}, {5, 5}})}, 0.0},
        {"repeated closing point", {Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})}, 1.0},
        {"empty", {}, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(area_measure(c.a), c.measure) << c.name;
        // Zero counts as positive, so the empty area and the two-point ring are expected to pass.
        EXPECT_EQ(area_is_positive(c.a), c.measure >= 0) << c.name;
    }
    EXPECT_DOUBLE_EQ(signed_ring_area(kUnitSquare), 1.0);
    EXPECT_DOUBLE_EQ(signed_ring_area(cw), -1.0);
    EXPECT_TRUE(is_outer(kUnitSquare));
    EXPECT_FALSE(is_outer(kFrame[1]));
}

// From (1, 2) the horizontal to the right touches the notch vertex (2, 2), where both edges come
// down from above, and then crosses the side x = 4. A crossing count has to take that vertex as
// zero or two crossings, not one, to find the point inside.
TEST(CadRingTests, BoundaryAndStrictInside) {
    // A triangle with a horizontal base, and a notched ring whose vertex
    // lies exactly on the horizontal through test points.
    const contour tri = Ring({{0, 0}, {4, 0}, {2, 4}});
    const contour notch = Ring({{0, 0}, {4, 0}, {4, 4}, {2, 2}, {0, 4}});
    const struct {
        const char* name;
        const contour* ring;
        P p;
        bool on, inside;
    } cases[] = {
        {"vertex", &tri, {2, 4}, true, false},
        {"horizontal base", &tri, {1, 0}, true, false},
        {"base end", &tri, {4, 0}, true, false},
        {"slanted edge", &tri, {1, 2}, true, false},
        {"inside", &tri, {2, 1}, false, true},
        {"left of it on the base's line", &tri, {-1, 0}, false, false},
        {"right of it", &tri, {3.5, 2}, false, false},
        {"above the apex", &tri, {2, 5}, false, false},
        {"level with the notch, left lobe", &notch, {1, 2}, false, true},
        {"level with the notch, right lobe", &notch, {3, 2}, false, true},
        {"notch vertex", &notch, {2, 2}, true, false},
        {"in the notch", &notch, {2, 3}, false, false},
        {"level with the top vertices, outside", &notch, {5, 4}, false, false},
        {"inside below the notch", &notch, {2, 1}, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ring_on_boundary(c.p, *c.ring), c.on) << c.name;
        EXPECT_EQ(ring_contains(c.p, *c.ring), c.inside) << c.name;
    }
}

// The rows away from the edges set a flag too, to show that it does not reach them: (2, 2) stays
// out with include_hole set, and (0.5, 2) stays in with exclude_outer set.
TEST(CadAreaContains, BoundaryFlags) {
    const struct {
        const char* name;
        P p;
        bool exclude_outer, include_hole, contained;
    } cases[] = {
        {"outer edge, outer boundary kept", {0, 2}, false, false, true},
        {"outer edge, outer boundary excluded", {0, 2}, true, false, false},
        {"outer vertex, outer boundary kept", {4, 4}, false, false, true},
        {"outer vertex, outer boundary excluded", {4, 4}, true, false, false},
        {"outer horizontal edge, kept", {2, 0}, false, false, true},
        {"outer horizontal edge, excluded", {2, 0}, true, true, false},
        {"hole edge, hole boundary included", {1, 2}, false, true, true},
        {"hole edge, hole boundary left out", {1, 2}, false, false, false},
        {"hole horizontal edge, included", {2, 3}, true, true, true},
        {"hole horizontal edge, left out", {2, 3}, false, false, false},
        {"hole vertex, included", {3, 1}, false, true, true},
        {"hole vertex, left out", {3, 1}, false, false, false},
        {"in the hole", {2, 2}, false, true, false},
        {"in the frame", {0.5, 2}, true, false, true},
        {"outside", {5, 2}, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(area_contains(c.p, kFrame, c.exclude_outer, c.include_hole), c.contained) << c.name;
        // kFrame measures 12, which is not negative, so no inversion applies and the plain parity
        // must agree with area_contains in every row.
        EXPECT_EQ(area_parity_contains(c.p, kFrame, c.exclude_outer, c.include_hole), c.contained) << c.name;
    }
    EXPECT_FALSE(area_contains({0, 0}, area{}));
}

// A lone hole has a negative measure, here -4, and area_contains then inverts the parity. (1, 1)
// is inside one ring, so its parity is true and the answer false; (-5, 1) is inside none, so its
// parity is false and the answer true.
TEST(CadAreaContains, OnlyAHoleContainsItsOutside) {
    const area only_hole = {Ring({{0, 0}, {0, 2}, {2, 2}, {2, 0}}, true)};
    ASSERT_LT(area_measure(only_hole), 0.0);
    const struct {
        P p;
        bool contained, parity;
    } cases[] = {
        {{1, 1}, false, true},    {{-5, 1}, true, false}, {{100, -100}, true, false},
        {{3, 1}, true, false},    {{1, 3}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(area_contains(c.p, only_hole), c.contained) << c.p.x << "," << c.p.y;
        EXPECT_EQ(area_parity_contains(c.p, only_hole), c.parity) << c.p.x << "," << c.p.y;
    }
    // Its edge toggles the parity unless include_hole_boundary, then the
    // inversion applies.
    EXPECT_FALSE(area_contains({0, 1}, only_hole));
    EXPECT_TRUE(area_contains({0, 1}, only_hole, false, true));
}

TEST(CadAreaContains, NonFinitePointIsOutside) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const P p : {P{nan, 1}, P{1, nan}, P{inf, 1}, P{-inf, 1}, P{1, inf}}) {
        EXPECT_FALSE(area_contains(p, kFrame)) << p.x << "," << p.y;
    }
}

TEST(CadAreaOrient, BothOrientations) {
    const contour ccw = kUnitSquare;
    // Reversing the list also moves its start: the clockwise copy begins at (0, 1). Reversing that
    // copy again gives back the first list, which is why ccw can stand as the expected result for
    // the reversed outer.
    contour cw = ccw;
    std::reverse(cw.points.begin(), cw.points.end());
    const struct {
        const char* name;
        contour in;
        contour out;
    } cases[] = {
        {"ccw outer stays", ccw, ccw},
        {"cw outer reversed", cw, ccw},
        {"cw hole stays", Ring(cw.points, true), Ring(cw.points, true)},
        {"ccw hole reversed", Ring(ccw.points, true), Ring(cw.points, true)},
        {"two points stay", Ring({{1, 0}, {0, 0}}, true), Ring({{1, 0}, {0, 0}}, true)},
    };
    for (const auto& c : cases) {
        area a = {c.in};
        area_orient(a);
        EXPECT_EQ(a, area{c.out}) << c.name;
    }
}

TEST(CadAreaComplement, TogglesAndReverses) {
    const area expected = {Ring({{0, 4}, {4, 4}, {4, 0}, {0, 0}}, true), Ring({{3, 1}, {3, 3}, {1, 3}, {1, 1}})};
    EXPECT_EQ(area_complement(kFrame), expected);
    EXPECT_DOUBLE_EQ(area_measure(area_complement(kFrame)), -12.0);
    area in_place = kFrame;
    area_complement_in_place(in_place);
    EXPECT_EQ(in_place, expected);
    area_complement_in_place(in_place);
    EXPECT_EQ(in_place, kFrame);
    // The complement holds what the area does not, boundaries aside.
    for (const P p : {P{0.5, 0.5}, P{2, 2}, P{5, 5}}) {
        // At (2, 2) the frame's parity is even, so the point is outside. The complement has the
        // same even parity but measures -12, so area_contains inverts it to inside.
        EXPECT_NE(area_contains(p, kFrame), area_contains(p, expected)) << p.x << "," << p.y;
    }
}

// The results come out by falling signed area, big (4) before small (1), whatever the input order.
// A hole may precede its outer, so it cannot be placed until the outers are known. One that fits
// nowhere joins the last outer, and without an outer the result is empty.
TEST(CadAreaSplit, HolesGoToTheOuterHoldingThem) {
    const contour big = Ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}});     // area 4
    const contour small = Ring({{5, 0}, {6, 0}, {6, 1}, {5, 1}});   // area 1
    const contour in_small = Ring({{5.25, 0.25}, {5.25, 0.75}, {5.75, 0.75}, {5.75, 0.25}}, true);
    const contour in_big = Ring({{0.5, 0.5}, {0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}}, true);
    const contour far = Ring({{20, 20}, {20, 21}, {21, 21}}, true);
    const struct {
        const char* name;
        area in;
        std::vector<area> out;
    } cases[] = {
        {"hole in the smaller", {small, in_small, big}, {{big}, {small, in_small}}},
        {"hole in the larger", {small, big, in_big}, {{big, in_big}, {small}}},
        {"hole before its outer", {in_big, big}, {{big, in_big}}},
        {"hole in neither goes to the last", {big, small, far}, {{big}, {small, far}}},
        {"only holes", {in_big, far}, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        const auto got = area_split(c.in);
        EXPECT_EQ(std::vector<area>(got.begin(), got.end()), c.out) << c.name;
    }
    // Clockwise outers sort after every counter-clockwise one.
    contour big_cw = big;
    std::reverse(big_cw.points.begin(), big_cw.points.end());
    // The sort goes by signed area: the reversed big ring counts as -4 and falls behind small with
    // 1, though it is larger.
    const auto got = area_split({big_cw, small});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got.front(), area{small});
}

// A positive distance moves each edge to the right of its direction, so a counter-clockwise ring
// grows and a clockwise one shrinks. At (0, 0) of the unit square the incoming edge runs south and
// moves west by 1, the outgoing one runs east and moves south by 1, and they meet at (-1, -1).
TEST(CadRingOffset, Squares) {
    const struct {
        const char* name;
        contour in;
        double d;
        std::vector<P> out;
    } cases[] = {
        {"ccw unit square grows", kUnitSquare, 1.0, {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}},
        {"ccw unit square shrinks", kUnitSquare, -0.25, {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}},
        {"cw square moves inward", Ring({{0, 1}, {1, 1}, {1, 0}, {0, 0}}), 0.25,
         {{0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.25}}},
    };
    for (const auto& c : cases) {
        contour r = c.in;
        ring_offset(r, c.d);
        ASSERT_EQ(r.points.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < r.points.size(); ++i) {
            EXPECT_NEAR(r.points[i].x, c.out[i].x, 1e-12) << c.name << " " << i;
            EXPECT_NEAR(r.points[i].y, c.out[i].y, 1e-12) << c.name << " " << i;
        }
    }
    contour two = Ring({{0, 0}, {1, 0}});
    ring_offset(two, 5.0);
    EXPECT_EQ(two, Ring({{0, 0}, {1, 0}}));
}

TEST(CadRingOffset, SpikeTipStaysFinite) {
    // (1, 1) -> (3, 1) -> (1, 1) turns back on itself at (3, 1): the mitre
    // lies at infinity, so the tip moves off its incoming edge (east), to the
    // right (south). The other vertices move as mitres.
    contour r = Ring({{0, 0}, {2, 0}, {2, 2}, {1, 1}, {3, 1}, {1, 1}, {0, 2}});
    ring_offset(r, 0.5);
    for (const P& p : r.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << "," << p.y;
    EXPECT_NEAR(r.points[4].x, 3.0, 1e-12);
    EXPECT_NEAR(r.points[4].y, 0.5, 1e-12);
    EXPECT_NEAR(r.points[0].x, -0.5, 1e-12);
    EXPECT_NEAR(r.points[0].y, -0.5, 1e-12);
    EXPECT_NEAR(r.points[1].x, 2.5, 1e-12);
    EXPECT_NEAR(r.points[1].y, -0.5, 1e-12);
}

// A vertex within 0.1 of another ring's edge is inserted there with its own coordinates, so the
// edge bends to meet it. In the first row (1, 0.05) is 0.05 from the base and enters, while (1,
// -1) is too far. Insertions on one edge go by distance from its start, so x = 1 comes before x =
// 3 although the ring with 3 is listed first.
TEST(CadAreaSnap, InsertsNearbyVertices) {
    const struct {
        const char* name;
        area in;
        area out;
    } cases[] = {
        {"vertex near the edge's middle is inserted",
         {Ring({{0, 0}, {2, 0}, {2, 2}}), Ring({{1, 0.05}, {1, -1}, {1.5, -1}})},
         {Ring({{0, 0}, {1, 0.05}, {2, 0}, {2, 2}}), Ring({{1, 0.05}, {1, -1}, {1.5, -1}})}},
        {"vertex within the tolerance of the start is not",
         {Ring({{0, 0}, {2, 0}, {2, 2}}), Ring({{0.05, 0}, {0.05, -1}, {1.5, -1}})},
         {Ring({{0, 0}, {2, 0}, {2, 2}}), Ring({{0.05, 0}, {0.05, -1}, {1.5, -1}})}},
        {"nearest the start first",
         {Ring({{0, 0}, {4, 0}, {4, 4}}), Ring({{3, 0.01}, {3, -1}}), Ring({{1, -0.01}, {1, -1}})},
         {Ring({{0, 0}, {1, -0.01}, {3, 0.01}, {4, 0}, {4, 4}}), Ring({{3, 0.01}, {3, -1}}),
          Ring({{1, -0.01}, {1, -1}})}},
        {"closing edge's points go before the first point",
         {Ring({{0, 0}, {4, 4}, {0, 4}}), Ring({{0.02, 2}, {-1, 2}})},
         {Ring({{0.02, 2}, {0, 0}, {4, 4}, {0, 4}}), Ring({{0.02, 2}, {-1, 2}})}},
    };
    for (const auto& c : cases) {
        area a = c.in;
        // A point inserted into the closing edge goes to the front of the list, so that ring then
        // starts at (0.02, 2) while its order around stays the same.
        area_snap_vertices(a, 0.1);
        EXPECT_EQ(a, c.out) << c.name;
    }
}

}  // namespace
