/*
 * Checks position queries on CSection: distance along, offset across, KP, side, bearings and
 * nearest point. Sections worked by hand come first, straight, reduced to a point or curved, then
 * the cached last query, and at the end random sections checked against Boost.Geometry, circle
 * geometry and a dense search. Query stores its answer for LastQuery. Bearings are in degrees
 * clockwise from north, while the direction from SectionPointAtKp is in radians.
 */
#include <cmath>
#include <limits>
#include <random>

#include <boost/geometry.hpp>
#include <gtest/gtest.h>

#include "survey_lines/lines/Section.h"

namespace {

// The distance from the centre of a circle of radius 100 to a chord of 100: sqrt(100 x 100 - 50 x
// 50). The middle of such an arc therefore lies 100 - 86.60 = 13.40 from the chord.
constexpr double kSqrt7500 = 86.602540378443864676;

// A straight section from (0, 0) to (0, 100), since the radius is 0; along then equals y and
// across equals x, which keeps the expected values easy to read.
CSection North(double kp1, double kp2, bool first = false, bool last = false) {
    return CSection(0, 0, 0, 0, 100, 0, kp1, kp2, 0, 0, 0, first, last);
}

TEST(SectionQueryTest, StraightSectionAlongAcrossKpAndLimits) {
    struct Case {
        double x, y;
        bool first, last;
        double along, across, kp;
        int side;
    };
    // Along runs on past the ends, but KP stops at the section's own range unless the flag for
    // that end is set: y = 150 gives KP 100 without last and 150 with it. Side is 1 to the east, 2
    // to the west and 0 on the line.
    const Case cases[] = {
        {5, 50, false, false, 50, 5, 50, 1},    {-5, 50, false, false, 50, -5, 50, 2},
        {0, 150, false, false, 150, 0, 100, 0}, {0, 150, false, true, 150, 0, 150, 0},
        {0, -20, false, false, -20, 0, 0, 0},   {0, -20, true, false, -20, 0, -20, 0},
        {0, 0, false, false, 0, 0, 0, 0},       {0, 100, false, false, 100, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " first " << c.first << " last " << c.last);
        CSection s = North(0, 100, c.first, c.last);
        EXPECT_NEAR(s.GetAlong(c.x, c.y), c.along, 1e-9);
        EXPECT_NEAR(s.GetOffset(c.x, c.y), c.across, 1e-9);
        EXPECT_NEAR(s.GetKp(c.x, c.y), c.kp, 1e-9);
        EXPECT_EQ(s.GetSide(c.x, c.y), c.side);
        EXPECT_EQ(s.GetTangentBearing(c.x, c.y), 0);
    }
    CSection s = North(0, 100);
    // From (5, 50) the start lies 5 west and 50 south, about 5.71 degrees past 180; the end lies 5
    // west and 50 north, as far short of 360.
    EXPECT_NEAR(s.GetBearingToStart(5, 50), 185.71, 0.005);
    EXPECT_NEAR(s.GetBearingToEnd(5, 50), 354.29, 0.005);
    EXPECT_NEAR(s.GetDistanceToEnd(5, 50), std::hypot(5, 50), 1e-12);
    // Measured along the section, 100 - 30; the 5 to the side does not enter.
    EXPECT_NEAR(s.GetAlongToEnd(5, 30), 70, 1e-9);
    EXPECT_NEAR(s.GetBearingToGo(5, 50), s.GetBearingToEnd(5, 50), 0);
    EXPECT_NEAR(s.GetBearingToGo(0, 120), s.GetBearingToStart(0, 120), 0);
    EXPECT_NEAR(s.GetBearingToGo(0, -20), s.GetBearingToStart(0, -20), 0);

    CSection falling = North(100, 0);
    // KP falls from 100 at the start, so 25 along gives 75.
    EXPECT_NEAR(falling.GetKp(0, 25), 75, 1e-9);
    // The KP offset takes its sign from the direction of rising KP. Where KP falls along the
    // section, a position to its right has a negative offset.
    EXPECT_NEAR(falling.GetKpOffset(5, 25), -5, 1e-9);
    EXPECT_NEAR(North(0, 100).GetKpOffset(5, 25), 5, 1e-9);
    EXPECT_NEAR(falling.GetKp(0, 150), 0, 1e-9);
    EXPECT_NEAR(falling.GetKp(0, -50), 100, 1e-9);
}

TEST(SectionQueryTest, HeightDifferenceAtTheFoot) {
    CSection s(0, 0, 10, 0, 100, 30, 0, 100, 0, 0, 0, false, false);
    // The section climbs from 10 to 30, so it is at 20 halfway and a position at 25 is 5 above it.
    // Past the ends the height of the nearer end is used: 25 - 30 = -5 and 25 - 10 = 15.
    EXPECT_NEAR(s.GetHeightDifference(1, 50, 25), 5, 1e-9);
    EXPECT_NEAR(s.GetHeightDifference(1, 150, 25), -5, 1e-9);
    EXPECT_NEAR(s.GetHeightDifference(1, -50, 25), 15, 1e-9);
}

TEST(SectionQueryTest, PointSectionMeasuresAgainstTheReferenceBearing) {
    // Both ends coincide, so the section has no bearing of its own and the last argument of Query
    // supplies one.
    CSection point(0, 0, 0, 0, 0, 0, 500, 500, 0, 0, 0, false, false);
    point.Query(0, 10, 0, 0);
    EXPECT_NEAR(point.LastQuery().along, -10, 1e-9);
    EXPECT_NEAR(point.LastQuery().across, 0, 1e-9);
    // The KP follows along, so 10 north of the point at bearing 0 gives 500 - 10 = 490.
    EXPECT_NEAR(point.LastQuery().kp, 490, 1e-9);
    // A position this close counts as being at the point, so both distances are exactly 0 instead
    // of tiny values.
    point.Query(5e-6, 0, 0, 0);
    EXPECT_EQ(point.LastQuery().along, 0);
    EXPECT_EQ(point.LastQuery().across, 0);
    // Along is measured from the position towards the point, across to the
    // right of the reference bearing.
    EXPECT_NEAR(point.GetOffset(10, 0, 0), 10, 1e-9);
    EXPECT_NEAR(point.GetOffset(-10, 0, 0), -10, 1e-9);
    // From (10, 0) the point lies to the west, so along is positive at bearing 270 and negative at
    // 90.
    EXPECT_NEAR(point.GetAlong(10, 0, 270), 10, 1e-9);
    EXPECT_NEAR(point.GetAlong(10, 0, 90), -10, 1e-9);

    struct Side {
        double x, y;
        int side;
    };
    // The codes name the direction from the point to the position: 1 east, 2 west, 3 north, 4
    // south. At 0.005 away it is still 0.
    const Side sides[] = {{0, 10, 3}, {10, 0, 1}, {0, -10, 4}, {-10, 0, 2}, {0.005, 0, 0}};
    for (const Side& c : sides) {
        EXPECT_EQ(point.GetSide(c.x, c.y), c.side) << c.x << "," << c.y;
    }
}

TEST(SectionQueryTest, SidesForEachCompassHeading) {
    // For these headings the side code tells where the position lies by compass, not whether it is
    // left or right, so the right side has a different code in each case.
    struct Case {
        double x2, y2;  // end of a section from (0, 0)
        double px, py;  // position to the right of it
        int right, left;
    };
    const Case cases[] = {
        {0, 100, 5, 50, 1, 2},     // north: right is east
        {100, 0, 50, -5, 4, 3},    // east: right is south
        {0, -100, -5, -50, 2, 1},  // south: right is west
        {-100, 0, -50, 5, 3, 4},   // west: right is north
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x2 << "," << c.y2);
        CSection s(0, 0, 0, c.x2, c.y2, 0, 0, 100, 0, 0, 0, false, false);
        EXPECT_EQ(s.GetSide(c.px, c.py), c.right);
        const double mx = c.x2 / 2, my = c.y2 / 2;
        // Taken through the midpoint: for the northward section (5, 50) becomes (-5, 50).
        EXPECT_EQ(s.GetSide(2 * mx - c.px, 2 * my - c.py), c.left);  // mirrored across the section
        EXPECT_EQ(s.GetSide(mx, my), 0);
    }
}

TEST(SectionQueryTest, ArcMiddleCentreSideAndPastTheEnds) {
    // A positive radius turns clockwise. The centre is at (50, -86.60), and the bearing goes from
    // 60 at the start through 90 in the middle to 120 at the end.
    CSection arc(0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, true, true);
    // The half chord of 50 over the radius of 100 gives an angle of 30 degrees, so half the arc is
    // about 52.36 long.
    const double half = 100 * std::asin(0.5);
    arc.Query(50, 100 - kSqrt7500, 0, 0);
    EXPECT_NEAR(arc.LastQuery().along, half, 1e-9);
    EXPECT_NEAR(arc.LastQuery().along, 52.36, 0.005);
    EXPECT_NEAR(arc.LastQuery().across, 0, 1e-9);
    EXPECT_NEAR(arc.LastQuery().sectionBearing, 90, 1e-9);
    // Ten units nearer the centre is to the right of a clockwise arc, so across is positive; ten
    // units outside it is negative.
    EXPECT_NEAR(arc.GetOffset(50, 90 - kSqrt7500), 10, 1e-9);
    EXPECT_NEAR(arc.GetOffset(50, 110 - kSqrt7500), -10, 1e-9);
    // Past the end along its tangent (bearing 120): measured on that line.
    const double t = 120 * 3.14159265358979323846 / 180;
    // Goes 20 on from the end along bearing 120, then 3 to the right of it, so along should be the
    // whole arc plus 20 and across 3.
    const double px = 100 + 20 * std::sin(t) + 3 * std::sin(t + 1.5707963267948966);
    const double py = 0 + 20 * std::cos(t) + 3 * std::cos(t + 1.5707963267948966);
    arc.Query(px, py, 0, 0);
    EXPECT_NEAR(arc.LastQuery().along, 2 * half + 20, 1e-9);
    EXPECT_NEAR(arc.LastQuery().across, 3, 1e-9);
    // Both KPs of this arc are 0, so the KP stays 0 although along runs past the end and last is
    // set.
    EXPECT_NEAR(arc.GetKp(px, py), 0, 0);
    // Exactly at the ends.
    EXPECT_EQ(arc.GetAlong(0, 0), 0);
    EXPECT_NEAR(arc.GetAlong(100, 0), 2 * half, 1e-12);
    EXPECT_NEAR(arc.GetTangentBearing(100, 0), 120, 1e-9);

    // With a negative radius the arc turns counter-clockwise about (50, 86.60), and a position
    // nearer the centre is on its left, hence the -10 below.
    CSection ccw(0, 0, 0, 100, 0, 0, 0, 0, -100, 0, 0, false, false);
    ccw.Query(50, kSqrt7500 - 100, 0, 0);
    EXPECT_NEAR(ccw.LastQuery().along, half, 1e-9);
    EXPECT_NEAR(ccw.LastQuery().sectionBearing, 90, 1e-9);
    EXPECT_NEAR(ccw.GetOffset(50, kSqrt7500 - 90), -10, 1e-9);
}

TEST(SectionQueryTest, PointAtKpAndOffset) {
    struct Case {
        double kp1, kp2, kp, offset, x, y;
    };
    // Unlike GetKp, this does not stop at the ends: KP 150 on 0 to 100 gives y = 150 with no flag
    // set. The offset is to the right of rising KP, so with falling KPs an offset of 10 lands at x
    // = -10.
    const Case cases[] = {
        {0, 100, 150, 0, 0, 150}, {0, 100, 50, 10, 10, 50},  {100, 0, 50, 10, -10, 50},
        {0, 100, 0, 0, 0, 0},     {0, 100, -20, 0, 0, -20}, {100, 0, 100, 5, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kp1 << "->" << c.kp2 << " at " << c.kp << " offset " << c.offset);
        const CSection s = North(c.kp1, c.kp2);
        // Starts at -1 so that the check for 0 shows z was really written.
        double x, y, z = -1;
        s.PointAtKp(c.kp, c.offset, x, y, &z);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
        EXPECT_EQ(z, 0);
    }
    // The middle of the clockwise arc, and right of it towards the centre.
    const CSection arc(0, 0, 0, 100, 0, 0, 0, 100, 100, 0, 0, false, false);
    SectionPointAndDirection p = SectionPointAtKp(50, arc.Start(), arc.End(), arc.Geometry());
    EXPECT_NEAR(p.x, 50, 1e-9);
    EXPECT_NEAR(p.y, 100 - kSqrt7500, 1e-9);
    EXPECT_NEAR(p.direction, 3.14159265358979323846 / 2, 1e-12);
    // Ten to the right is ten nearer the centre: y goes from about 13.40 to 3.40.
    p = SectionPointAtKpOffset(50, 10, arc.Start(), arc.End(), arc.Geometry());
    EXPECT_NEAR(p.y, 90 - kSqrt7500, 1e-9);
    // Taken backwards (KPs falling) the same point, and the section's own direction.
    const CSection falling(0, 0, 0, 100, 0, 0, 100, 0, 100, 0, 0, false, false);
    p = SectionPointAtKp(50, falling.Start(), falling.End(), falling.Geometry());
    EXPECT_NEAR(p.x, 50, 1e-9);
    EXPECT_NEAR(p.y, 100 - kSqrt7500, 1e-9);
    EXPECT_NEAR(p.direction, 3.14159265358979323846 / 2, 1e-12);
    // Beyond the arc's KPs: along the end tangents.
    p = SectionPointAtKp(150, arc.Start(), arc.End(), arc.Geometry());
    const double len = arc.Geometry().length;
    // KP 150 is half the KP range past the end, so the point lies half the arc length, about
    // 52.36, along bearing 120, at x of about 145.3.
    EXPECT_NEAR(p.x, 100 + 0.5 * len * std::sin(120 * 3.14159265358979323846 / 180), 1e-9);
    // One KP at both ends gives the first end, not a division by zero.
    const CSection flat = North(7, 7);
    p = SectionPointAtKp(9, flat.Start(), flat.End(), flat.Geometry());
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(SectionQueryTest, CacheIsExactKeyedCopiedAndRefreshed) {
    CSection s = North(0, 100);
    s.Query(5, 50, 0, 0);
    const SectionQuery first = s.LastQuery();
    s.Query(5, 50, 0, 0);
    // Compares raw bytes, so the repeated query must give exactly the same answer, not just a
    // close one.
    EXPECT_EQ(std::memcmp(&first, &s.LastQuery(), sizeof first), 0);
    // Only the height differs from the stored query, which must be enough to bring a new answer: 1
    // - 0 = 1.
    s.Query(5, 50, 1, 0);
    EXPECT_EQ(s.LastQuery().queryZ, 1);
    EXPECT_EQ(s.LastQuery().heightDifference, 1);

    CSection copy = s;
    EXPECT_EQ(copy, s);
    EXPECT_EQ(copy.LastQuery().queryZ, 1);

    // A move of the section refreshes the cached answer at the same position.
    s.SetEnds(10, 0, 0, 10, 100, 0);
    EXPECT_EQ(s.LastQuery().queryX, 5);
    EXPECT_NEAR(s.LastQuery().across, -5, 1e-9);
    EXPECT_FALSE(copy == s);

    // An empty cache answers nothing, even at its own key (0, 0, 0, 0).
    CSection fresh = North(10, 110);
    EXPECT_EQ(fresh.GetKp(0, 0), 10);
    EXPECT_EQ(fresh.GetDistanceToEnd(0, 0), 100);
}

// Properties on random sections against computations made here.
class SectionQueryPropertyTest : public testing::Test {
protected:
    // The seed is fixed and GoogleTest builds a new fixture for each test, so a test draws the
    // same numbers whichever others run.
    std::mt19937_64 rng{20261216};
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
};

TEST_F(SectionQueryPropertyTest, StraightAlongAcrossAgainstBoostGeometry) {
    namespace bg = boost::geometry;
    using Point = bg::model::d2::point_xy<double>;
    for (int i = 0; i < 300; ++i) {
        const double x1 = Uniform(-1000, 1000), y1 = Uniform(-1000, 1000);
        const double x2 = Uniform(-1000, 1000), y2 = Uniform(-1000, 1000);
        // Both end flags are set so that KP carries on past the ends; otherwise positions beyond
        // them could not be recovered from KP and offset below.
        CSection s(x1, y1, 0, x2, y2, 0, 0, 1000, 0, 0, 0, true, true);
        const double len = s.Geometry().length;
        const double px = Uniform(-1500, 1500), py = Uniform(-1500, 1500);
        s.Query(px, py, 0, 0);
        // The line through the section, long enough to contain the foot.
        const double ux = (x2 - x1) / len, uy = (y2 - y1) / len;
        // The foot is at most about 3540 from the start for these ranges, so 100000 each way is
        // ample.
        const bg::model::segment<Point> line(Point(x1 - 1e5 * ux, y1 - 1e5 * uy), Point(x1 + 1e5 * ux, y1 + 1e5 * uy));
        const double lineDistance = bg::distance(Point(px, py), line);
        EXPECT_NEAR(std::fabs(s.LastQuery().across), lineDistance, 1e-6);
        // The foot is Boost's closest point on that line; along is its signed distance from the start.
        bg::model::segment<Point> link;
        bg::closest_points(Point(px, py), line, link);
        const Point& foot = link.second;
        // Boost's distance has no sign, so it is taken from the dot product with the direction:
        // negative means the foot lies before the start.
        const double sign = (foot.x() - x1) * ux + (foot.y() - y1) * uy < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(s.LastQuery().along, sign * bg::distance(Point(x1, y1), foot), 1e-6);
        // For a section going north and a position 5 to the east this is 0 - 1 x 5 = -5, so across
        // must be positive. Positions almost on the line are skipped because rounding could turn
        // the sign.
        const double cross = ux * (py - y1) - uy * (px - x1);  // > 0 left of the direction
        if (std::fabs(cross) > 1e-6) {
            EXPECT_EQ(s.LastQuery().across > 0, cross < 0);
        }
        // The point at (KP, offset) gives the position back.
        double bx, by;
        s.PointAtKp(s.LastQuery().kp, s.GetKpOffset(px, py), bx, by);
        EXPECT_NEAR(bx, px, 1e-9 * std::max(1.0, len)) << i;
        EXPECT_NEAR(by, py, 1e-9 * std::max(1.0, len)) << i;
    }
}

TEST_F(SectionQueryPropertyTest, ArcAcrossAndRoundTrip) {
    for (int i = 0; i < 300; ++i) {
        const double x1 = Uniform(-500, 500), y1 = Uniform(-500, 500);
        const double chord = Uniform(10, 300), bearing = Uniform(0, 6.283185307179586);
        const double x2 = x1 + chord * std::sin(bearing), y2 = y1 + chord * std::cos(bearing);
        // A circle through both ends needs a radius of at least half the chord, so the range
        // starts 5 percent above that. The sign alternates to test both turning directions.
        const double radius = (i % 2 ? -1 : 1) * Uniform(chord / 2 * 1.05, chord * 5);
        CSection s(x1, y1, 0, x2, y2, 0, 1000, 2000, radius, 0, 0, true, true);
        ASSERT_TRUE(s.Geometry().IsArc());
        // A position off the arc between its ends, through the arc's own point.
        const double t = Uniform(0.05, 0.95), offset = Uniform(-0.5, 0.5) * std::fabs(radius);
        const double kp = 1000 + t * 1000;
        double px, py;
        s.PointAtKp(kp, offset, px, py);
        const double cx = s.Geometry().centreX, cy = s.Geometry().centreY;
        const double fromCentre = std::hypot(px - cx, py - cy);
        s.Query(px, py, 0, 0);
        // Right of a clockwise arc is inside; of a counter-clockwise arc outside.
        const double expectedAcross = radius > 0 ? radius - fromCentre : radius + fromCentre;
        EXPECT_NEAR(s.LastQuery().across, expectedAcross, 1e-7) << i;
        EXPECT_NEAR(std::fabs(s.LastQuery().across), std::fabs(offset), 1e-7) << i;
        EXPECT_NEAR(s.LastQuery().kp, kp, 1e-9 * s.Geometry().length + 1e-9) << i;
        double bx, by;
        s.PointAtKp(s.LastQuery().kp, s.GetKpOffset(px, py), bx, by);
        EXPECT_NEAR(bx, px, 1e-9 * s.Geometry().length) << i;
        EXPECT_NEAR(by, py, 1e-9 * s.Geometry().length) << i;
    }
}

TEST_F(SectionQueryPropertyTest, NearestPointAgainstABruteForceSearch) {
    for (int i = 0; i < 100; ++i) {
        CSection s(Uniform(-100, 100), Uniform(-100, 100), Uniform(-10, 10), Uniform(-100, 100), Uniform(-100, 100),
                   Uniform(-10, 10), 0, 0, 0, 0, 0, false, false);
        const double px = Uniform(-200, 200), py = Uniform(-200, 200), pz = Uniform(-20, 20);
        double nx, ny, nz;
        s.NearestPoint3D(px, py, pz, nx, ny, nz);
        const double found = std::hypot(std::hypot(px - nx, py - ny), pz - nz);
        double best = std::numeric_limits<double>::max();
        const SectionPoint& a = s.Start();
        const SectionPoint& b = s.End();
        // The samples include both ends and lie at most about 0.003 apart, since a section here is
        // no longer than about 284.
        for (int k = 0; k <= 100000; ++k) {
            const double u = k / 100000.0;
            best = std::min(best, std::hypot(std::hypot(px - (a.x + u * (b.x - a.x)), py - (a.y + u * (b.y - a.y))),
                                             pz - (a.z + u * (b.z - a.z))));
        }
        // A sample can never be nearer than the true nearest point, so the result may not exceed
        // the best sample beyond rounding. The looser check below allows for the sample spacing.
        EXPECT_LE(found, best + 1e-9);
        EXPECT_NEAR(found, best, 1e-2);
        EXPECT_NEAR(s.DistanceTo3D(px, py, pz), found, 1e-9);
    }
}

}  // namespace
