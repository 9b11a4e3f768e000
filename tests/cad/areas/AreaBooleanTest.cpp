// The boolean operations on small figures whose results are known exactly:
// contours, their orientation and hole flags, the trivial results, the
// operations built on the sweep and the refusal of malformed input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/areas/AreaBoolean.h"
#include "cad/areas/Areas.h"
#include "tests/cad/areas/AreaChecks.h"

namespace {

using namespace Orv::cg;
using OrvTest::ExpectNormalised;
using P = Orv::vertex2d<double>;

contour Ring(std::vector<P> points, bool hole = false) { return contour{std::move(points), hole}; }

contour Box(double x0, double y0, double x1, double y1, bool hole = false) {
    return Ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, hole);
}

struct Bounds {
    double x0, y0, x1, y1;
};

Bounds BoundsOf(const contour& c) {
    Bounds b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const P& p : c.points) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

const char* Name(area_operation op) {
    switch (op) {
        case area_operation::intersection:
            return "intersection";
        case area_operation::difference:
            return "difference";
        case area_operation::exclusive_or:
            return "exclusive-or";
        case area_operation::union_of:
            return "union";
    }
    return "?";
}

area Operate(area_operation op, const area& a, const area& b) {
    area r;
    area_binary_operation(op, a, b, r);
    return r;
}

TEST(CadAreaBoolean, TwoOverlappingSquares) {
    const area a{Box(0, 0, 1, 1)};
    const area b{Box(0.5, 0, 1.5, 1)};
    struct Case {
        area_operation op;
        std::vector<Bounds> contours;  // each an outer rectangle
    };
    const Case cases[] = {
        {area_operation::intersection, {{0.5, 0, 1, 1}}},
        {area_operation::union_of, {{0, 0, 1.5, 1}}},
        {area_operation::difference, {{0, 0, 0.5, 1}}},
        {area_operation::exclusive_or, {{0, 0, 0.5, 1}, {1, 0, 1.5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.op));
        area r = Operate(c.op, a, b);
        ExpectNormalised(r);
        ASSERT_EQ(r.size(), c.contours.size());
        std::sort(r.begin(), r.end(), [](const contour& l, const contour& m) { return BoundsOf(l).x0 < BoundsOf(m).x0; });
        for (std::size_t i = 0; i < r.size(); ++i) {
            const Bounds got = BoundsOf(r[i]), want = c.contours[i];
            EXPECT_FALSE(r[i].hole);
            EXPECT_EQ(got.x0, want.x0);
            EXPECT_EQ(got.y0, want.y0);
            EXPECT_EQ(got.x1, want.x1);
            EXPECT_EQ(got.y1, want.y1);
            EXPECT_DOUBLE_EQ(signed_ring_area(r[i]), -(want.x1 - want.x0) * (want.y1 - want.y0));
            // Corners only, collinear vertices of the union aside.
            for (const P& p : r[i].points) EXPECT_TRUE(p.y == 0 || p.y == 1) << p.x << "," << p.y;
        }
    }
}

TEST(CadAreaBoolean, FigureEightUnitedWithItselfSplitsAtTheCrossing) {
    const area eight{Ring({{0, 0}, {2, 2}, {2, 0}, {0, 2}})};
    area r = area_union(eight, eight);
    ExpectNormalised(r);
    ASSERT_EQ(r.size(), 2u);
    for (const contour& c : r) {
        EXPECT_FALSE(c.hole);
        EXPECT_EQ(c.points.size(), 3u);
        EXPECT_DOUBLE_EQ(signed_ring_area(c), -1.0);
        EXPECT_EQ(std::count(c.points.begin(), c.points.end(), P(1, 1)), 1);
    }
    EXPECT_NE(BoundsOf(r[0]).x0, BoundsOf(r[1]).x0);
}

TEST(CadAreaBoolean, HoleKeptUnderACoveringSquare) {
    // The input's own orientation and hole flags play no part.
    for (const bool flags : {true, false}) {
        const area holed{Box(0, 0, 4, 4), Box(1, 1, 3, 3, flags)};
        area r = area_intersection(holed, area{Box(-1, -1, 5, 5)});
        ExpectNormalised(r);
        ASSERT_EQ(r.size(), 2u);
        std::sort(r.begin(), r.end(), [](const contour& l, const contour& m) { return !l.hole && m.hole; });
        EXPECT_FALSE(r[0].hole);
        EXPECT_DOUBLE_EQ(signed_ring_area(r[0]), -16.0);
        EXPECT_TRUE(r[1].hole);
        EXPECT_DOUBLE_EQ(signed_ring_area(r[1]), 4.0);
        EXPECT_DOUBLE_EQ(area_measure(r), 12.0);
    }
}

TEST(CadAreaBoolean, EmptyInputs) {
    // NaN would be refused by the sweep: these results come without one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const area odd{Ring({{nan, 0}, {1, 0}, {1, 1}})};
    EXPECT_TRUE(area_intersection(odd, area{}).empty());
    EXPECT_TRUE(area_intersection(area{}, odd).empty());
    EXPECT_TRUE(area_difference(area{}, odd).empty());
    EXPECT_TRUE(area_union(area{}, area{}).empty());
    EXPECT_FALSE(area_intersects(odd, area{}));

    // Otherwise the other area comes back re-traced and normalised: the
    // counter-clockwise square turns clockwise, the hole flag follows the
    // nesting, the collinear vertex goes.
    const area ccw{Ring({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, true)};
    for (const auto op : {area_operation::difference, area_operation::union_of, area_operation::exclusive_or}) {
        SCOPED_TRACE(Name(op));
        area r = Operate(op, ccw, area{});
        ExpectNormalised(r);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_FALSE(r[0].hole);
        EXPECT_EQ(r[0].points.size(), 4u);
        EXPECT_DOUBLE_EQ(signed_ring_area(r[0]), -4.0);
    }
    for (const auto op : {area_operation::union_of, area_operation::exclusive_or}) {
        area r = Operate(op, area{}, ccw);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_DOUBLE_EQ(signed_ring_area(r[0]), -4.0);
    }
}

TEST(CadAreaBoolean, ZeroAreaContoursContributeNothing) {
    const area line{Ring({{0, 0}, {1, 1}, {3, 3}, {2, 2}})};
    const area flat{Ring({{0, 1}, {4, 1}, {2, 1}})};
    const area square{Box(0, 0, 4, 4)};
    for (const area& degenerate : {line, flat}) {
        EXPECT_TRUE(area_union(degenerate, degenerate).empty());
        EXPECT_TRUE(area_xor(degenerate, area{}).empty());
        for (const auto op : {area_operation::union_of, area_operation::exclusive_or, area_operation::difference}) {
            SCOPED_TRACE(Name(op));
            area r = Operate(op, square, degenerate);
            ExpectNormalised(r);
            ASSERT_EQ(r.size(), 1u);
            EXPECT_DOUBLE_EQ(area_measure(r), 16.0);
        }
        EXPECT_FALSE(area_intersects(square, degenerate));
    }
}

TEST(CadAreaBoolean, IntoItsOwnInputs) {
    const area a{Box(0, 0, 2, 2), Box(0.5, 0.5, 1, 1)};
    const area b{Box(1, 1, 3, 3)};
    for (const auto op : {area_operation::intersection, area_operation::difference, area_operation::exclusive_or,
                          area_operation::union_of}) {
        SCOPED_TRACE(Name(op));
        const area fresh = Operate(op, a, b);
        area s = a;
        area_binary_operation(op, s, b, s);
        EXPECT_EQ(s, fresh);
        area c = b;
        area_binary_operation(op, a, c, c);
        EXPECT_EQ(c, fresh);
    }
}

TEST(CadAreaBoolean, Intersects) {
    const area unit{Box(0, 0, 1, 1)};
    struct Case {
        area other;
        bool want;
    };
    const Case cases[] = {
        {area{Box(0.5, 0.5, 2, 2)}, true},
        {area{Box(1, 0, 2, 1)}, false},        // shares an edge
        {area{Box(1, 1, 2, 2)}, false},        // shares a corner
        {area{Box(0.25, 0.25, 0.75, 0.75)}, true},  // inside
        {area{Box(-1, -1, 2, 2), Box(-0.5, -0.5, 1.5, 1.5)}, false},  // in the other's hole
        {area{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area_intersects(unit, c.other), c.want);
        EXPECT_EQ(area_intersects(c.other, unit), c.want);
    }
}

TEST(CadAreaBoolean, Buffer) {
    struct Case {
        area in;
        double distance;
        double measure;
        std::size_t contours;
    };
    const Case cases[] = {
        {area{Box(0, 0, 1, 1)}, 1.0, 9.0, 1},
        {area{Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}})}, 1.0, 9.0, 1},  // clockwise
        {area{Box(0, 0, 4, 4)}, -1.0, 4.0, 1},
        {area{Box(0, 0, 6, 6), Box(2, 2, 4, 4, true)}, 0.5, 49.0 - 1.0, 2},
        // Separate squares grown short of each other stay two.
        {area{Box(0, 0, 1, 1), Box(3, 0, 4, 1)}, 0.5, 8.0, 2},
        // Grown into each other they become one, the strip between included.
        {area{Box(0, 0, 1, 1), Box(1.5, 0, 2.5, 1)}, 0.5, 3.5 * 2.0, 1},
        // A U whose 1-wide gap closes leaves no hole.
        {area{Ring({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}})}, 0.6, 4.2 * 4.2, 1},
        // A 1-wide hole grown by 1 from both sides closes.
        {area{Box(0, 0, 10, 10), Box(4.5, 2, 5.5, 8, true)}, 1.0, 144.0, 1},
        // Shrunk by more than half its width a square is gone, not inverted.
        {area{Box(0, 0, 2, 2)}, -1.5, 0.0, 0},
        // A hole's ring thinner than twice the shrinking goes with it.
        {area{Box(0, 0, 6, 6), Box(2, 2, 4, 4, true)}, -1.2, 0.0, 0},
        // Contours given with no hole flags: the even-odd region is grown.
        {area{Box(0, 0, 6, 6), Box(2, 2, 4, 4)}, 0.5, 49.0 - 1.0, 2},
        {area{Box(0, 0, 4, 4)}, 0.0, 16.0, 1},
    };
    for (const Case& c : cases) {
        area a = c.in;
        area_buffer(a, c.distance);
        ExpectNormalised(a);
        EXPECT_NEAR(area_measure(a), c.measure, 1e-12) << "distance " << c.distance;
        EXPECT_EQ(a.size(), c.contours) << "distance " << c.distance;
    }
}

TEST(CadAreaBoolean, Clean) {
    // A vertex on the segment between its neighbours goes.
    area a{Ring({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}})};
    area_clean(a, 1e-9);
    ExpectNormalised(a);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].points.size(), 4u);
    EXPECT_EQ(std::count(a[0].points.begin(), a[0].points.end(), P(1, 0)), 0);
    EXPECT_DOUBLE_EQ(area_measure(a), 4.0);

    // A sliver below the threshold stays a contour of three points.
    area thin{Ring({{0, 0}, {1, 0}, {0.5, 1e-16}})};
    area_clean(thin, 0);
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_EQ(thin[0].points.size(), 3u);

    // The vertices of one square within the tolerance of the other's edge
    // are snapped into it: the edges then coincide and the two become one.
    area touching{Box(0, 0, 1, 1), Box(1 + 1e-7, 0.25, 2, 0.75)};
    area_clean(touching, 1e-6);
    ExpectNormalised(touching);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_NEAR(area_measure(touching), 1.5, 1e-6);
}

TEST(CadAreaBoolean, SplitLoopsLeaveTheRestTurnedForItsFlag) {
    // Coordinates far apart in magnitude trace a contour whose loop at a
    // repeated point outweighs the rest: each part is judged by its own turn.
    const area wild{
        Ring({{-0x1.8p+1, 0x1.52320f8ee8f9dp+983}, {0x1.8p+2, -0x1.03bb3870b2981p+734}, {0x1.7p+4, 0x1.4p+4},
              {0x0.0000000000001p-1022, -0x1.8p+0}, {0x1.2p+1, 0x1.8p+1}, {-0x1.8p+2, -0x1.4p+2}, {0x1.cp+2, 0x1p+4},
              {-0x1.4p+1, -0x1p+0}, {0x1.2p+4, -0x1.7ce6624408a28p+537}}),
        Ring({{0x1.2247df0b74895p+817, 0x0.0000000000001p-1022}, {-0x1.8p+2, 0x1.cp+3}, {0x1.3p+4, 0x1.2p+1},
              {0x1.7e43c8800759cp+996, 0x1.ap+3}, {0x1.6p+3, 0x1.5p+4}, {-0x1.cp+2, 0x1.7p+4}, {-0x1p+3, 0x0.0000000000047p-1022},
              {-0x1p+3, -0x1p+3}, {-0x1p+3, -0x1p+3}},
             true),
    };
    ExpectNormalised(area_difference(wild, area{}));
}

TEST(CadAreaBoolean, RefusesNonFiniteCoordinates) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (const double v : values) {
        const area bad{Box(0, 0, 1, 1), Ring({{0, 0}, {v, 1}, {1, 2}})};
        const area good{Box(0, 0, 2, 2)};
        for (const auto op : {area_operation::intersection, area_operation::difference, area_operation::exclusive_or,
                              area_operation::union_of}) {
            area r{Box(5, 5, 6, 6)};
            const area before = r;
            try {
                area_binary_operation(op, bad, good, r);
                ADD_FAILURE() << Name(op) << " took " << v;
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "malformed area given as input to area binary operation");
            }
            EXPECT_EQ(r, before);
            EXPECT_THROW(area_binary_operation(op, good, bad, r), std::runtime_error);
            EXPECT_EQ(r, before);
        }
        area buffered = bad;
        EXPECT_THROW(area_buffer(buffered, 1.0), std::runtime_error);
        area unit{Box(0, 0, 1, 1)};
        EXPECT_THROW(area_buffer(unit, v), std::runtime_error);
        EXPECT_EQ(unit, area{Box(0, 0, 1, 1)});
        area cleaned = bad;
        EXPECT_THROW(area_clean(cleaned, 0.0), std::runtime_error);
    }
}

TEST(CadAreaBoolean, UnknownOperationCode) {
    area r;
    EXPECT_THROW(area_binary_operation(static_cast<area_operation>(4), area{Box(0, 0, 1, 1)}, area{}, r),
                 std::invalid_argument);
}

}  // namespace
