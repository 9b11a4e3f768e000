/*
 * Checks plane geometry in grid coordinates, x east and y north, with bearings clockwise from
 * north. Hand-worked cases fix the signs and the results for degenerate input; random cases
 * compare the functions with Boost.Geometry, a brute-force search, or properties such as equal
 * distance from a centre. A positive radius means an arc turning right, with its centre right of
 * the chord, and the arc meant is the one of at most half a turn. The random seeds are fixed, so
 * failures repeat.
 */
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/geometry/PlaneGeometry.h"

namespace bg = boost::geometry;

namespace {

constexpr double kPi = 3.141592653589793;
using BgPoint = bg::model::d2::point_xy<double>;
using BgSegment = bg::model::segment<BgPoint>;

double Dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace

TEST(PlaneGeometry, EdgeCaseTable) {
    // The -1 values show whether an output was written. The calls run while rows is built, so x
    // and y hold the centre from the first CircleThrough3Points row once the loop is done.
    double x = -1, y = -1, xb = -1, yb = -1, chord = 0, mean = 0;
    struct Row {
        const char* what;
        double got, expected;
    };
    // Atan2Deg360 takes the east part first. The quarter circle has radius 10, so its length is 10
    // * pi / 2; a chord longer than the diameter fits no circle and counts as straight. A time
    // step of 1 - 86400 is read as one second past midnight, giving 5 / 1, while -2 gives 5 / 2.
    // ArcStepAngle divides the sweep, 90 / 4 = 22.5, but 1 / 100 is raised to 0.1.
    const Row rows[] = {
        {"Atan2Deg360(0, 0)", Atan2Deg360(0, 0), 0.0},
        {"Atan2Deg360(0, -1)", Atan2Deg360(0, -1), 180.0},
        {"Atan2Deg360(-1, 0)", Atan2Deg360(-1, 0), 270.0},
        {"Atan2Rad2Pi(0, -1)", Atan2Rad2Pi(0, -1), kPi},
        {"ArcDistance, chord beyond the diameter", ArcDistance(0, 0, 10, 0, 2), 10.0},
        {"ArcDistance, quarter circle", ArcDistance(0, 0, 10, 10, 10), 5 * kPi},
        {"ArcDistance, quarter circle turning left", ArcDistance(0, 0, 10, 10, -10), 5 * kPi},
        {"ArcDistance3D", ArcDistance3D(0, 0, 0, 3, 4, 12, 0), 13.0},
        {"ArcSagitta, r = 0", ArcSagitta(0, 0, 10, 0, 0), 0.0},
        {"ArcSagittaFromDelta, half circle", ArcSagittaFromDelta(10, 0, 5), 5.0},
        {"ArcSagittaFromDelta, chord beyond the diameter", ArcSagittaFromDelta(10, 0, 4), 0.0},
        {"ArcLengthFromChord, half circle", ArcLengthFromChord(0, 0, 10, 0, 5), 5 * kPi},
        {"ArcTangentDirectionDeg start", ArcTangentDirectionDeg(0, 0, 10, 10, 10, true), 0.0},
        {"ArcTangentDirectionDeg end", ArcTangentDirectionDeg(0, 0, 10, 10, 10, false), 90.0},
        {"ArcTangentDirectionDeltaDeg left start", ArcTangentDirectionDeltaDeg(10, 10, -10, true), 90.0},
        {"ArcTangentDirectionPts left end", ArcTangentDirectionPts(0, 0, 10, 10, -10, false), 0.0},
        {"ChordFromArc, no heading change", ChordFromArc(12.5, 30, 30, chord, mean), 12.5},
        {"ChordFromArc, half turn", ChordFromArc(kPi * 5, 90, 270, chord, mean), 10.0},
        {"SpeedFromDelta, one second across midnight", SpeedFromDelta(3, 4, 1 - 86400.0), 5.0},
        {"SpeedFromDelta, backwards", SpeedFromDelta(3, 4, -2), 2.5},
        {"SpeedFromDelta, dt 0", SpeedFromDelta(3, 4, 0), 0.0},
        {"ProjectedDifference", ProjectedDifference(60, 2, 0, 1, 0), 0.0},
        {"SignedOffsetFromLine right", SignedOffsetFromLine(0, 0, 0, 10, 3, 4), 3.0},
        {"SignedOffsetFromLine left", SignedOffsetFromLine(0, 0, 0, 10, -3, 4), -3.0},
        {"ProjectionParameter", ProjectionParameter(0, 0, 10, 0, 2.5, 7), 0.25},
        {"ProjectionParameter snapped to 1", ProjectionParameter(0, 0, 10, 0, 10 + 1e-11, 7), 1.0},
        {"CircleThrough3Points radius", CircleThrough3Points(0, 5, 5, 0, 0, -5, x, y), 5.0},
        {"CircleThrough3Points collinear", CircleThrough3Points(0, 0, 1, 1, 2, 2, xb, yb), -1.0},
        {"CornerBisectorDeg, right angle", CornerBisectorDeg(0, 0, 0, 10, 0, 10, 10, 10), 135.0},
        {"CornerBisectorDeg, no shared point", CornerBisectorDeg(0, 0, 0, 10, 0, 11, 10, 10), -1.0},
        {"ArcStepAngle, max length 0", ArcStepAngle(0, 90, 10, 4, 0), 22.5},
        {"ArcStepAngle, max length", ArcStepAngle(0, 90, 10, 1, kPi * 5 / 3 * 0.999), 30.0},
        {"ArcStepAngle, floor of 0.1", ArcStepAngle(0, 1, 10, 100, 0), 0.1},
        {"ArcStepAngle, empty sweep is a circle", ArcStepAngle(10, 10, 1, 4, 0), 90.0},
    };
    for (const Row& r : rows) EXPECT_NEAR(r.got, r.expected, 1e-9) << r.what;
    EXPECT_NEAR(x, 0.0, 1e-12);
    EXPECT_NEAR(y, 0.0, 1e-12);
    EXPECT_EQ(xb, -1) << "collinear leaves the centre untouched";

    // Bearings 45 and 225 are opposite directions of parallel lines. The result is false and x is
    // set to 0, unlike the collinear case above, which leaves its outputs alone.
    EXPECT_FALSE(LineIntersectionByBearings(0, 0, 45, 5, 0, 225, x, y));
    EXPECT_EQ(x, 0.0);
    EXPECT_FALSE(LineIntersectionByBearings(0, 0, 10, 5, 0, 370, x, y)) << "equal bearings a turn apart";
    // The first line has no finite slope dy/dx, so x must come from it directly and y from the
    // second line.
    ASSERT_TRUE(LineIntersectionByBearings(3, -7, 0, 0, 2, 90, x, y)) << "a meridian against an east-west line";
    EXPECT_NEAR(x, 3, 1e-12);
    EXPECT_NEAR(y, 2, 1e-9);
    ASSERT_TRUE(LineIntersectionByBearings(0, 0, 45, 10, 0, 315, x, y));
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);

    // The line y = 1 touches the unit circle at (0, 1). With one point the second pair is set to
    // 0, so the count has to be read before the points.
    EXPECT_EQ(LineCircleIntersection(-5, 1, 5, 1, 0, 0, 1, x, y, xb, yb), 1) << "tangent";
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    EXPECT_EQ(xb, 0.0);
    EXPECT_EQ(yb, 0.0);
    EXPECT_EQ(LineCircleIntersection(-5, 2, 5, 2, 0, 0, 1, x, y, xb, yb), 0);
    // The larger root lies further along the direction from the first line point to the second;
    // running east, that is x = 1.
    EXPECT_EQ(LineCircleIntersection(-5, 0, 5, 0, 0, 0, 1, x, y, xb, yb), 2);
    EXPECT_NEAR(x, 1, 1e-12) << "the larger root first";
    EXPECT_NEAR(xb, -1, 1e-12);

    // Moves and rotations.
    x = 1, y = 2;
    // The calls work on one point in turn: (1, 2) to (2, -1) and back, then to (-1, -2).
    Rotate90Cw(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, -1);
    Rotate90Ccw(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    Rotate180(x, y);
    EXPECT_EQ(x, -1);
    // A positive angle turns anticlockwise here, unlike a bearing: (-1, -2) turned by 90 is (2,
    // -1).
    RotateByAngle(x, y, 90);
    EXPECT_NEAR(x, 2, 1e-12);
    EXPECT_NEAR(y, -1, 1e-12);
    x = 0, y = 0;
    // Speed 0 reports no move. The next call covers 2 * 10 = 20 along bearing 90.
    EXPECT_FALSE(MovePoint(x, y, 0, 90, 10));
    EXPECT_TRUE(MovePoint(x, y, 2, 90, 10));
    EXPECT_NEAR(x, 20, 1e-12);
    // The move is divided by the scales, and one as small as 0.0005 is refused. In the next call
    // 20 north over the scale 4 gives 5.
    EXPECT_FALSE(MovePointScaled(x, y, 2, 90, 0.0005, 1, 10));
    EXPECT_TRUE(MovePointScaled(x, y, 2, 0, 1, 4, 10));
    EXPECT_NEAR(y, 5, 1e-12);
    // 1 is the offset to starboard and 2 the one forward, so forward adds to x and starboard takes
    // from y.
    OffsetToGrid(100, 200, 1, 2, 90, x, y);  // heading east: starboard is south
    EXPECT_NEAR(x, 102, 1e-12);
    EXPECT_NEAR(y, 199, 1e-12);
    double z = 0;
    // The slope of 30 degrees splits the distance into 2 * cos 30 = 1.732 along the ground and 2 *
    // sin 30 = 1 upwards, added to the height 10.
    PointFromBearingDistance3D(0, 0, 10, 2, 90, 30, x, y, z);
    EXPECT_NEAR(x, std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(z, 11, 1e-12);
}

TEST(PlaneGeometry, TurningMoveFollowsTheCircle) {
    // 10 m/s turning 9 degrees/s: radius 10 * 40 / (2 pi). After 10 s (90
    // degrees) the point is where the circle puts it.
    const double speed = 10, rate = 9, dt = 10;
    const double radius = speed * 360 / rate / (2 * kPi);
    double x = 0, y = 0;
    // Starting north and turning right puts the centre at (radius, 0); a quarter turn later the
    // point is due north of it, at (radius, radius).
    ASSERT_TRUE(MovePointTurning(x, y, speed, 0, rate, dt));
    EXPECT_NEAR(x, radius, 1e-9);
    EXPECT_NEAR(y, radius, 1e-9);
    x = 0, y = 0;
    // Rate 0 has no radius, so the move has to be a straight one of 10 * 10 = 100.
    ASSERT_TRUE(MovePointTurning(x, y, speed, 0, 0, dt));
    EXPECT_NEAR(y, 100, 1e-12);
    x = 0, y = 0;
    // The refused call must leave the point at the origin, where the next one starts.
    EXPECT_FALSE(MovePointTurning(x, y, speed, 0, rate, 0));
    ASSERT_TRUE(MovePointTurningScaled(x, y, speed, 0, rate, 2, 1, dt));
    EXPECT_NEAR(x, radius / 2, 1e-9);
}

TEST(PlaneGeometry, SegmentsAlongTheAxesCross) {
    double x = -1, y = -1;
    // The first segment has no extent in x and the second none in y, so neither a slope nor its
    // inverse would serve for both.
    ASSERT_TRUE(LineIntersectionOfSegments(0, -1, 0, 1, -1, 0, 1, 0, x, y)) << "grid north against grid east";
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    ASSERT_TRUE(LineIntersectionOfSegments(5, 0, 5, 10, 0, 0, 10, 10, x, y));
    EXPECT_NEAR(y, 5, 1e-9);
    EXPECT_FALSE(LineIntersectionOfSegments(0, 0, 0, 1, -1, 0, 1, 0, x, y)) << "touching at an end is not inside";
    EXPECT_FALSE(LineIntersectionOfSegments(0, 2, 0, 3, -1, 0, 1, 0, x, y)) << "the lines cross outside";
    // forward is 1 for the run from (0, 0) to (10, 10) and 0 for the opposite run. It does not
    // report a crossing behind the start; the return value does.
    int forward = -1;
    ASSERT_TRUE(RayIntersection(0, 0, 10, 10, 0, 10, 10, 0, x, y, forward));
    EXPECT_EQ(forward, 1);
    EXPECT_FALSE(RayIntersection(10, 10, 20, 20, 0, 10, 10, 0, x, y, forward)) << "behind the start";
    ASSERT_TRUE(RayIntersection(10, 10, 0, 0, 0, 10, 10, 0, x, y, forward));
    EXPECT_EQ(forward, 0);
    // The same two diagonals, crossing at (5, 5); the null y output is skipped.
    const LineSegmentPair pair{0, 0, 10, 10, 0, 10, 10, 0};
    double only = 0;
    ASSERT_TRUE(LineIntersectionFromStruct(pair, &only, nullptr));
    EXPECT_NEAR(only, 5, 1e-9);
}

TEST(PlaneGeometry, IntersectionsAndSidesAgreeWithBoostGeometry) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> coord(-100, 100);
    std::uniform_int_distribution<int> kind(0, 3);
    int crossings = 0;
    for (int i = 0; i < 4000; ++i) {
        double p[8];
        for (double& c : p) c = coord(rng);
        // A quarter of the segments run along an axis.
        if (kind(rng) == 0) p[2] = p[0];
        // The line above makes the first segment run north-south, this one the second east-west.
        // In about one pair of 16 both happen.
        if (kind(rng) == 0) p[7] = p[5];
        const BgSegment s1(BgPoint(p[0], p[1]), BgPoint(p[2], p[3]));
        const BgSegment s2(BgPoint(p[4], p[5]), BgPoint(p[6], p[7]));

        // Boost returns 1 for left of the line, -1 for right and 0 for on it.
        const int boostSide = bg::strategy::side::side_by_triangle<>::apply(s1.first, s1.second, s2.first);
        ASSERT_EQ(PointSideOfLine(p[0], p[1], p[2], p[3], p[4], p[5]), -boostSide) << "right is positive here";
        // PointSideOfLineTol has the opposite sign of PointSideOfLine: left is positive. One
        // cannot simply replace the other.
        ASSERT_EQ(PointSideOfLineTol(p[0], p[1], p[2], p[3], p[4], p[5], 1e-10), boostSide);

        std::vector<BgPoint> found;
        bg::intersection(s1, s2, found);
        double x = 0, y = 0;
        const bool ours = LineIntersectionOfSegments(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], x, y);
        // Overlapping collinear segments would give two points and enter neither branch.
        if (found.size() == 1) {
            const BgPoint& q = found.front();
            // Crossings within rounding of an end are undecided either way.
            auto along = [&](int a) {
                // a is where the segment starts in p. The result is the share of the way along it,
                // 0 at its start and 1 at its end.
                const double dx = p[a + 2] - p[a], dy = p[a + 3] - p[a + 1];
                return ((q.x() - p[a]) * dx + (q.y() - p[a + 1]) * dy) / (dx * dx + dy * dy);
            };
            const double t1 = along(0), t2 = along(4);
            if (std::min({t1, 1 - t1, t2, 1 - t2}) < 1e-6) continue;
            ASSERT_TRUE(ours) << i;
            EXPECT_NEAR(x, q.x(), 1e-6) << i;
            EXPECT_NEAR(y, q.y(), 1e-6) << i;
            ++crossings;
            double lx = 0, ly = 0;
            // Where the segments cross, the unbounded lines through them must meet in the same
            // point.
            ASSERT_TRUE(LineIntersection(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], lx, ly));
            EXPECT_NEAR(lx, q.x(), 1e-6);
            EXPECT_NEAR(ly, q.y(), 1e-6);
        } else if (found.empty()) {
            ASSERT_FALSE(ours) << i;
        }
    }
    // Without this the test would also pass if nearly all pairs missed each other or were skipped.
    EXPECT_GT(crossings, 500);
}

TEST(PlaneGeometry, ArcCentreMidpointAndAngles) {
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> coord(-50, 50), grow(1.0001, 5.0);
    for (int i = 0; i < 1000; ++i) {
        const double x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        const double c = Dist(x1, y1, x2, y2);
        // No circle through both points has a radius below half the chord, so the factor starts
        // just above 1. The sign alternates to cover right and left turns.
        const double r = (i % 2 ? 1 : -1) * c / 2 * grow(rng);
        // The flag may change how the centre is computed, but not what must hold for it.
        for (const bool byAngle : {true, false}) {
            double cx = 0, cy = 0;
            ArcCentre(x1, y1, x2, y2, r, cx, cy, byAngle);
            ASSERT_NEAR(Dist(cx, cy, x1, y1), std::fabs(r), 1e-8);
            ASSERT_NEAR(Dist(cx, cy, x2, y2), std::fabs(r), 1e-8);
            ASSERT_EQ(PointSideOfLine(x1, y1, x2, y2, cx, cy), r > 0 ? 1 : -1) << "right for r > 0";
        }
        double cx = 0, cy = 0, mx = 0, my = 0;
        ArcCentre(x1, y1, x2, y2, r, cx, cy, false);
        // The return value is the bearing of the chord in radians, not a direction from the
        // centre.
        const double direction = ArcMidpoint(x1, y1, x2, y2, r, mx, my);
        ASSERT_NEAR(Dist(cx, cy, mx, my), std::fabs(r), 1e-8);
        ASSERT_EQ(PointSideOfLine(x1, y1, x2, y2, mx, my), r > 0 ? -1 : 1) << "the arc bulges away from the centre";
        ASSERT_NEAR(direction, Atan2Rad2Pi(x2 - x1, y2 - y1), 1e-12);
        double start = 0, end = 0;
        ArcAngles(x1, y1, x2, y2, cx, cy, start, end);
        ASSERT_GE(end, start);
        ASSERT_LE(end - start, 180.0 + 1e-9);
    }
    double start = 0, end = 0;
    // false means the angles kept their order: (0, 10) is at bearing 0 and (10, 0) at 90.
    EXPECT_FALSE(ArcAngles(0, 10, 10, 0, 0, 0, start, end));
    EXPECT_NEAR(start, 0, 1e-12);
    EXPECT_NEAR(end, 90, 1e-12);
    // Clockwise from 90 round to 0 would be 270 degrees. The two are exchanged instead and a turn
    // is added: 0 becomes 360 and 90 becomes 450.
    EXPECT_TRUE(ArcAngles(10, 0, 0, 10, 0, 0, start, end)) << "swapped to the short way";
    EXPECT_NEAR(start, 360, 1e-12);
    EXPECT_NEAR(end, 450, 1e-12);
}

TEST(PlaneGeometry, StationOffsetAndPointAtStationAreInverse) {
    // r = 0 is a straight piece. The last case is nearly a half circle, radius 26 for a chord of
    // 50, and the one with 1000 is nearly straight.
    struct Case {
        double x1, y1, x2, y2, r;
    } cases[] = {
        {0, 0, 100, 0, 0}, {10, -20, -30, 40, 0}, {0, 0, 10, 10, 10}, {0, 0, 10, 10, -10},
        {5, 5, -20, 30, 40}, {5, 5, -20, 30, -40}, {0, 0, 0, 50, 1000}, {0, 0, 0, 50, -26},
    };
    for (const Case& k : cases) {
        double along = 0, rest = 0, offset = 0, length = 0, direction = 0;
        // The end point itself is asked for, so the distance along must be the full length.
        StationOffset(k.x1, k.y1, k.x2, k.y2, k.r, k.x2, k.y2, along, rest, offset, length, direction);
        ASSERT_NEAR(length, ArcDistance(k.x1, k.y1, k.x2, k.y2, k.r), 1e-9) << k.r;
        ASSERT_NEAR(along, length, 1e-9);
        for (const double f : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
            // Stations start at 1000 to show that they are taken relative to the start station,
            // not as lengths.
            const double s = 1000 + f * length;
            double x = 0, y = 0;
            const double heading = PointAtStation(s, k.x1, k.y1, 1000, k.x2, k.y2, 1000 + length, k.r, x, y);
            if (k.r != 0) {
                double cx = 0, cy = 0;
                ArcCentre(k.x1, k.y1, k.x2, k.y2, k.r, cx, cy, false);
                ASSERT_NEAR(Dist(cx, cy, x, y), std::fabs(k.r), 1e-8) << "on the arc";
            }
            StationOffset(k.x1, k.y1, k.x2, k.y2, k.r, x, y, along, rest, offset, length, direction);
            // At the start only the offset is checked, further down; distances and direction are
            // compared from f = 0.1 on.
            if (f > 0) {
                ASSERT_NEAR(along, f * length, 1e-7) << k.r << " " << f;
                ASSERT_NEAR(rest, (1 - f) * length, 1e-7);
                // heading is in radians, direction in degrees. DeltaAngleDeg makes 0 and 360 count
                // as equal.
                ASSERT_NEAR(std::fabs(DeltaAngleDeg(direction, heading * 180 / kPi)), 0.0, 1e-6)
                    << "the travel direction at the point";
            }
            ASSERT_NEAR(offset, 0.0, 1e-7);
            // The same piece given end first: the same point, the direction turned round.
            double bx = 0, by = 0;
            // Run backwards, a right turn becomes a left one, hence -k.r along with the exchanged
            // ends and stations.
            const double back = PointAtStation(s, k.x2, k.y2, 1000 + length, k.x1, k.y1, 1000, -k.r, bx, by);
            ASSERT_NEAR(bx, x, 1e-7);
            ASSERT_NEAR(by, y, 1e-7);
            ASSERT_NEAR(std::fabs(DeltaAngleDeg((back - heading) * 180 / kPi, 180)), 0.0, 1e-6);
        }
        // An offset point: its foot's station and the signed distance.
        double x = 0, y = 0;
        const double heading = PointAtStation(1000 + length / 2, k.x1, k.y1, 1000, k.x2, k.y2, 1000 + length, k.r, x, y);
        // Travel runs along (sin h, cos h), so its right-hand side is (cos h, -sin h): heading
        // north, that is east.
        const double px = x + 3 * std::cos(heading), py = y - 3 * std::sin(heading);  // 3 to the right
        StationOffset(k.x1, k.y1, k.x2, k.y2, k.r, px, py, along, rest, offset, length, direction);
        // On an arc the offset lies along the radius, so moving sideways does not change the
        // station.
        ASSERT_NEAR(along, length / 2, 1e-6);
        ASSERT_NEAR(offset, 3.0, 1e-7) << "right of the travel direction is positive, r = " << k.r;
    }
    double along = 1, rest = 1, offset = 1, length = 0, direction = 0;
    // Asked for the start point, the function must still give the length and overwrite the old
    // offset of 1 with 0.
    EXPECT_EQ(StationOffset(0, 0, 0, 10, 0, 0, 0, along, rest, offset, length, direction), 0.0);
    EXPECT_EQ(length, 10.0);
    EXPECT_EQ(offset, 0.0);
}

TEST(PlaneGeometry, ClosestApproachAgainstABruteForceSearch) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> coord(-1000, 1000), speed(0, 15), bearing(0, 360);
    for (int i = 0; i < 300; ++i) {
        const double x1 = coord(rng), y1 = coord(rng), s1 = speed(rng), b1 = bearing(rng);
        const double x2 = coord(rng), y2 = coord(rng), s2 = speed(rng), b2 = bearing(rng);
        double t = 0, dist = 0, xa = 0, ya = 0, xb = 0, yb = 0;
        // t may be negative, when the tracks were closest in the past, so the search below runs
        // both ways from 0.
        ClosestApproachOfTracks(x1, y1, s1, b1, x2, y2, s2, b2, t, dist, xa, ya, xb, yb);
        // A negative time gives a negative distance, which runs back along the bearing.
        auto distanceAt = [&](double when) {
            double ax = x1, ay = y1, bx = x2, by = y2;
            PointFromBearingDistance(x1, y1, s1 * when, b1, ax, ay);
            PointFromBearingDistance(x2, y2, s2 * when, b2, bx, by);
            return Dist(ax, ay, bx, by);
        };
        // Coarse grid, then a fine one around the best step.
        double best = 0, bestDist = distanceAt(0);
        // The distance of two steady tracks falls to one minimum and rises again, so the true time
        // lies within one step of the best coarse one.
        for (double when = -5000; when <= 5000; when += 1) {
            const double d = distanceAt(when);
            if (d < bestDist) best = when, bestDist = d;
        }
        // A step of 1e-4 misses the minimum by at most 5e-5 in time; with a relative speed up to
        // 30 that is 1.5e-3, which the 2e-3 below allows.
        for (double when = best - 1; when <= best + 1; when += 1e-4) bestDist = std::min(bestDist, distanceAt(when));
        // Nearly equal velocities can put t outside the searched span, where the search proves
        // nothing.
        if (std::fabs(t) > 4999) continue;
        ASSERT_LE(dist, bestDist + 1e-6) << i;
        ASSERT_NEAR(dist, bestDist, 2e-3) << i;
        ASSERT_NEAR(dist, distanceAt(t), 1e-9);
        ASSERT_NEAR(Dist(xa, ya, xb, yb), dist, 1e-9);
    }
}

TEST(PlaneGeometry, LineCirclePointsLieOnBoth) {
    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> coord(-20, 20), radius(0.1, 20);
    for (int i = 0; i < 2000; ++i) {
        const double x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        const double cx = coord(rng), cy = coord(rng), r = radius(rng);
        double xa = 0, ya = 0, xb = 0, yb = 0;
        const int n = LineCircleIntersection(x1, y1, x2, y2, cx, cy, r, xa, ya, xb, yb);
        const double l = Dist(x1, y1, x2, y2);
        // The cross product over the line's length is the perpendicular distance of the centre.
        // The line is unbounded, so this alone decides whether there is a hit, even beyond the two
        // given points.
        const double distanceOfCentre = std::fabs((cx - x1) * (y2 - y1) - (x2 - x1) * (cy - y1)) / l;
        ASSERT_EQ(n > 0, distanceOfCentre <= r) << i;
        if (n == 0) continue;
        // With one point the second output pair holds no intersection, so the first is checked
        // twice.
        for (const auto& [px, py] : {std::pair{xa, ya}, std::pair{n == 2 ? xb : xa, n == 2 ? yb : ya}}) {
            ASSERT_NEAR(Dist(px, py, cx, cy), r, 1e-7);
            ASSERT_NEAR(((px - x1) * (y2 - y1) - (x2 - x1) * (py - y1)) / l, 0.0, 1e-7) << "on the line";
        }
        // The step from the second point to the first may not run against the line's direction.
        ASSERT_GE(((xa - xb) * (x2 - x1) + (ya - yb) * (y2 - y1)), -1e-9) << "the larger root first";
    }
}

TEST(PlaneGeometry, ArcLineIntersectionAndArcSides) {
    double x = 0, y = 0;
    int quadrant = 0;
    // Quarter arc around the origin from north to east; a line through the
    // centre heading north-east meets it at bearing 45.
    ASSERT_EQ(ArcLineIntersection(10, 0, 90, 0, 0, 1, 1, 2, 2, x, y, quadrant), 1);
    EXPECT_EQ(quadrant, 2) << "the end lies east and south of the start";
    EXPECT_NEAR(x, 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(y, 10 / std::sqrt(2.0), 1e-9);
    // The same unbounded line as above, but running away to the south-west, so the way it is given
    // counts.
    EXPECT_EQ(ArcLineIntersection(10, 0, 90, 0, 0, -1, -1, -2, -2, x, y, quadrant), 0) << "south-west is off the arc";
    // The line x = 5 runs along bearing 0. The expected y = 10 is the point on that bearing from
    // the centre, not the place where x = 5 cuts the circle, y = 8.66: the line's direction is
    // what matters.
    EXPECT_EQ(ArcLineIntersection(10, 0, 90, 0, 0, 5, 5, 5, 6, x, y, quadrant), 1) << "along the start bearing";
    EXPECT_NEAR(y, 10, 1e-12);
    EXPECT_EQ(ArcLineIntersection(10, 0, 90, 0, 0, 3, 1, 1, 3, x, y, quadrant), 0);

    // The geometry is the same in these three calls; the first argument alone changes the answer.
    EXPECT_TRUE(IsOnArcSide(2, 0, 0, 0, 1, 1, 0));
    EXPECT_FALSE(IsOnArcSide(1, 0, 0, 0, 1, 1, 0));
    EXPECT_TRUE(IsOnArcSide(7, 0, 0, 0, 1, 1, 0));
    // The range from 350 to 20 crosses north and is 30 degrees wide. From 260 to 100 over north is
    // 200 degrees, so the narrower 160 the other way is taken, and 0 is not in it.
    EXPECT_TRUE(AngleBetween(0, 350, 20));
    EXPECT_FALSE(AngleBetween(90, 350, 20));
    EXPECT_FALSE(AngleBetween(0, 260, 100)) << "the wide way round";
}

TEST(PlaneGeometry, ArcPointsAndSensorOffsets) {
    double x = 0, y = 0;
    // A quarter turn from north to east along a 10 m radius: the chord end.
    ArcPointFromChord(0, 0, 5 * kPi, 0, 90, x, y);
    // An arc length of 5 pi over a heading change of 90 degrees gives radius 10.
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
    ArcPointWithOffset(0, 0, 2, 5 * kPi, 0, 90, x, y);  // 2 m to starboard of an east heading
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 8, 1e-9);
    // The arc length is the difference of the stations. The start lies 1 to starboard of its line
    // while heading north, so the line starts at x = -1; 10 along both axes and 2 to starboard of
    // east lead to (9, 8).
    ArcPointWithOffsets(0, 0, 1, 100, 2, 100 + 5 * kPi, 0, 90, x, y);
    EXPECT_NEAR(x, 9, 1e-9);
    EXPECT_NEAR(y, 8, 1e-9);

    double dist = 0, bearing = 0;
    SensorOffsetVectorSimple(0, 0, 10, 0, 90, 0, 10, dist, bearing, false);
    EXPECT_NEAR(dist, std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(bearing, 315, 1e-9);
    SensorOffsetVector(0, 0, 10, 0, 90, 0, 10, 90, dist, bearing, false);
    EXPECT_NEAR(bearing, 315, 1e-9) << "cos(0) keeps the full second vector";
    // The two angles now differ by 90 and cos 90 = 0, which leaves the first vector, 10 at bearing
    // 0.
    SensorOffsetVector(0, 0, 10, 0, 90, 0, 10, 0, dist, bearing, false);
    EXPECT_NEAR(dist, 10, 1e-9) << "a perpendicular factor drops it";
    EXPECT_NEAR(bearing, 0, 1e-9);
    SensorSeparation(10, 0, 90, 0, 10, 0, dist, bearing, true);
    EXPECT_NEAR(dist, std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(bearing, 135, 1e-9);
    // The 30 degrees turn the right-angled triangle with legs of 10 into an equilateral one, so
    // the separation falls from 14.14 to 10.
    SensorSeparation(10, 0, 90, 30, 10, 0, dist, bearing, false);  // only the first is turned by the heading
    EXPECT_NEAR(dist, 10, 1e-9);
    EXPECT_NEAR(bearing, 150, 1e-9);
}
