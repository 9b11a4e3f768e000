/*
 * Checks CRealPolygon in three ways: small shapes with results worked by hand, exact bytes of the
 * stored form, and random polygons compared with GEOS. Of builds a polygon from x and y pairs with
 * z 0, and ExpectPoints compares the result point by point, so the starting point and the
 * direction of travel count as well as the shape. The GEOS tests share a context made in SetUp,
 * and geometries created with it must be destroyed before TearDown ends it.
 */
#include "survey_lines/lines/RealPolygon.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "foundation/archive/ByteVectorArchive.h"
#include "survey_lines/lines/SurveyLine.h"

namespace {

CRealPolygon Of(std::initializer_list<std::array<double, 2>> xy) {
    CRealPolygon p;
    for (const auto& q : xy) {
        p.AddPoint(q[0], q[1], 0);
    }
    return p;
}

void ExpectPoints(const CRealPolygon& p, std::initializer_list<std::array<double, 2>> xy) {
    // A failed ASSERT leaves this helper but not the calling test; it is needed here so that the
    // loop does not index past the end of p.points.
    ASSERT_EQ(p.points.size(), xy.size());
    std::size_t i = 0;
    for (const auto& q : xy) {
        EXPECT_NEAR(p.points[i].x, q[0], 1e-9) << i;
        EXPECT_NEAR(p.points[i].y, q[1], 1e-9) << i;
        ++i;
    }
}

TEST(RealPolygonTest, SquareBothWaysRound) {
    const CRealPolygon ccw = Of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(ccw.SignedArea(), 100);
    EXPECT_FALSE(ccw.IsClockwise());
    // Length follows the points as an open line, so the side from (0, 10) back to (0, 0) is not
    // counted: 3 x 10 = 30.
    EXPECT_EQ(ccw.Length(), 30);
    double x0, y0, x1, y1;
    ASSERT_TRUE(ccw.GetExtent(x0, y0, x1, y1));
    EXPECT_EQ(x0 + y0, 0);
    EXPECT_EQ(x1 + y1, 20);
    double cx, cy, cz;
    ccw.GetCentroid(cx, cy, cz);
    EXPECT_EQ(cx, 5);
    EXPECT_EQ(cy, 5);
    CRealPolygon grown = ccw;
    // A positive offset grows the polygon whichever way round it runs: corner (0, 0) goes to (-1,
    // -1) here and in the clockwise square below.
    grown.Offset(1);
    ExpectPoints(grown, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}});

    CRealPolygon cw = Of({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_EQ(cw.SignedArea(), -100);
    EXPECT_TRUE(cw.IsClockwise());
    cw.Offset(1);
    ExpectPoints(cw, {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}});

    // Two points: the offset lines are parallel; each point moves out along
    // the first offset direction.
    CRealPolygon two = Of({{0, 0}, {0, 10}});
    two.Offset(2);
    // The two sides run along the same line in opposite directions, so the points move to opposite
    // sides, x = -2 and x = 2.
    ExpectPoints(two, {{-2, 0}, {2, 10}});
    CRealPolygon empty;
    EXPECT_FALSE(empty.GetExtent(x0, y0, x1, y1));
    double zmin, zmax;
    empty.GetZRange(zmin, zmax);
    // With no points the minimum is the largest double, so taking the smaller of it and a real
    // height leaves the real height.
    EXPECT_EQ(zmin, std::numeric_limits<double>::max());
}

TEST(RealPolygonTest, HullContainmentCollinearAndThinning) {
    CRealPolygon hull;
    Of({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 2}}).ConvexHull(hull);
    // The inner points (5, 5) and (5, 2) go. The hull runs counter-clockwise, and the pivot (0, 0)
    // comes last.
    ExpectPoints(hull, {{10, 0}, {10, 10}, {0, 10}, {0, 0}});
    // Three points come back as given, in their own order. The hull object is reused, so this also
    // shows that the former result is replaced.
    Of({{5, 5}, {0, 0}, {9, 1}}).ConvexHull(hull);
    ExpectPoints(hull, {{5, 5}, {0, 0}, {9, 1}});
    // Collinear hull points stay, but of points in one direction from the
    // pivot only the farthest.
    Of({{0, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}).ConvexHull(hull);
    ExpectPoints(hull, {{10, 0}, {10, 10}, {5, 10}, {0, 10}, {0, 0}});
    // Seen from the pivot (0, 0), both (5, 0) and (10, 0) lie at angle 0, so the nearer one goes.
    // In the case above, (5, 10) has an angle of its own, about 63 degrees, and stays.
    Of({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}).ConvexHull(hull);
    ExpectPoints(hull, {{10, 0}, {10, 10}, {0, 10}, {0, 0}});

    const CRealPolygon square = Of({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(square.ContainsAnyPointOf(Of({{20, 20}, {5, 5}})));
    EXPECT_FALSE(square.ContainsAnyPointOf(Of({{20, 20}})));
    // Points on the boundary are not treated alike: (5, 0) on the lower side counts as inside, (5,
    // 10) on the upper side does not, and neither does a corner of the square itself.
    EXPECT_TRUE(square.ContainsAnyPointOf(Of({{5, 0}})));
    EXPECT_FALSE(square.ContainsAnyPointOf(Of({{5, 10}})));
    EXPECT_FALSE(square.ContainsAnyPointOf(square));
    EXPECT_TRUE(square.IntersectsSegment(5, -5, 5, 5));
    // The segment ends at x = -1, one unit short of the left side.
    EXPECT_FALSE(square.IntersectsSegment(-5, 5, -1, 5));

    CRealPolygon line = Of({{0, 0}, {5, 0}, {10, 0}, {10, 10}});
    // The return value is the number of points removed, here the one at (5, 0).
    EXPECT_EQ(line.RemoveCollinear(), 1);
    ExpectPoints(line, {{0, 0}, {10, 0}, {10, 10}});

    CRealPolygon five = Of({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 8}});
    five.Thin(2);
    // Groups of two are replaced by their mean: x 0 and 2 give 1, 4 and 6 give 5. The fifth point
    // is left over and stays as it is.
    ExpectPoints(five, {{1, 0}, {5, 0}, {8, 8}});

    EXPECT_EQ(PseudoAngle({0, 0, 0}, {1, 0, 0}), 0);
    EXPECT_EQ(PseudoAngle({0, 0, 0}, {0, 1, 0}), 90);
    EXPECT_EQ(PseudoAngle({0, 0, 0}, {-1, 0, 0}), 180);
    EXPECT_EQ(PseudoAngle({0, 0, 0}, {0, -1, 0}), 270);
}

TEST(RealPolygonTest, RectangleAssignAppendAndSurveyLines) {
    CRealPolygon p(2);
    p.points[0].z = 7;
    p.SetRectangle(1, 2, 3, 4);
    ExpectPoints(p, {{1, 2}, {3, 2}, {3, 4}, {1, 4}});
    // SetRectangle sets x and y of the two existing points but keeps their z, and the points it
    // adds get z 0.
    EXPECT_EQ(p.points[0].z, 7);
    EXPECT_EQ(p.points[3].z, 0);
    // Index 4 is one past the last of the four points, so it is refused rather than growing the
    // polygon.
    EXPECT_FALSE(p.SetPoint(4, 0, 0, 0));
    // Source and target are the same object here, so the four points to append must be fixed
    // before the list grows. Reversed, they start with the last corner, (1, 4).
    p.AppendPoints(p, true);
    EXPECT_EQ(p.points.size(), 8u);
    EXPECT_EQ(p.points[4].x, 1);
    EXPECT_EQ(p.points[4].y, 4);
    CRealPolygon q;
    EXPECT_TRUE(q.Assign(p));
    // Assigning an empty polygon reports false.
    EXPECT_FALSE(q.Assign(CRealPolygon()));

    CSurveyLine line;
    line.AddPoint(0, 0, 1, 0, 0, 0);
    line.AddPoint(0, 100, 2, 0, 0, 0);
    line.AddPoint(100, 100, 3, 0, 0, 0);
    CRealPolygon outline;
    // With true the first point is repeated at the end, 3 + 1 = 4 points; with false the same
    // outline object goes back to 3.
    line.ToPolygon(outline, true);
    ASSERT_EQ(outline.points.size(), 4u);
    EXPECT_TRUE(outline.points[3] == outline.points[0]);
    line.ToPolygon(outline, false);
    EXPECT_EQ(outline.points.size(), 3u);
    CSurveyLine rebuilt;
    rebuilt.AddPoints(outline, false);
    EXPECT_EQ(rebuilt.SectionCount(), 2);
    // Two sections of 100 each; the way back to the start is not added.
    EXPECT_EQ(rebuilt.TotalLength(), 200);
}

TEST(RealPolygonSerialisationTest, CountsVersionsAndHostileCounts) {
    // 70000 does not fit in the 16-bit count, which forces the long form: a 0xFFFF marker followed
    // by a 32-bit count. One point takes three doubles, 24 bytes.
    CRealPolygon many(70000);
    // Setting the last point, with the others left alone, shows whether reading reaches the end of
    // the list.
    many.points[69999] = {1, 2, 3};
    std::vector<std::uint8_t> bytes;
    Orv::ByteVectorArchive writer(bytes);
    many.serialize_to(writer, 0);
    ASSERT_EQ(bytes.size(), 4u + 2 + 4 + 70000 * 24);
    std::uint16_t marker;
    std::uint32_t count;
    std::memcpy(&marker, &bytes[4], 2);
    std::memcpy(&count, &bytes[6], 4);
    EXPECT_EQ(marker, 0xFFFF);
    EXPECT_EQ(count, 70000u);
    CRealPolygon back;
    Orv::ByteVectorArchive reader(bytes);
    back.serialize_from(reader);
    ASSERT_EQ(back.points.size(), 70000u);
    EXPECT_TRUE(back.points[69999] == many.points[69999]);

    // The golden form of a small polygon: version, uint16 count, the doubles.
    const CRealPolygon small = Of({{1.5, -2}});
    std::vector<std::uint8_t> golden = {1, 0, 0, 0, 1, 0};
    const double xyz[3] = {1.5, -2, 0};
    // The doubles are copied in the byte order of the machine running the test, so the comparison
    // relies on that being the order the archive writes.
    golden.insert(golden.end(), reinterpret_cast<const std::uint8_t*>(xyz), reinterpret_cast<const std::uint8_t*>(xyz) + 24);
    std::vector<std::uint8_t> out;
    Orv::ByteVectorArchive w(out);
    small.serialize_to(w, 0);
    EXPECT_EQ(out, golden);

    std::vector<std::uint8_t> v2 = golden;
    // Changes the low byte of the version from 1 to 2. An unknown version must raise code 7 with a
    // text naming the type.
    v2[0] = 2;
    Orv::ByteVectorArchive r2(v2);
    try {
        back.serialize_from(r2);
        FAIL();
    } catch (const Orv::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("Real Polygon"), std::string::npos);
    }
    // A count of 2^32 - 1 in a short blob fails without taking the old points.
    const std::vector<std::uint8_t> hostile = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    Orv::ByteVectorArchive rh(hostile);
    EXPECT_THROW(back.serialize_from(rh), Orv::IArchiveException);
    EXPECT_EQ(back.points.size(), 70000u);
}

// GEOS, the independent oracle, over random simple polygons (star-shaped
// around their centre, so never self-intersecting).
class RealPolygonGeosTest : public testing::Test {
protected:
    void SetUp() override { geos_ = GEOS_init_r(); }
    void TearDown() override { GEOS_finish_r(geos_); }

    // Turns the points into a GEOS polygon, or into an open line when polygon is false. The
    // coordinate sequence passes to the geometry, and the caller must destroy the geometry.
    GEOSGeometry* Ring(const CRealPolygon& p, bool polygon) {
        const std::size_t n = p.points.size();
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos_, static_cast<unsigned>(n + (polygon ? 1 : 0)), 2);
        for (std::size_t i = 0; i < n + (polygon ? 1 : 0); ++i) {
            // GEOS wants a closed ring, so a polygon gets one extra coordinate; for n = 5 the
            // index i = 5 wraps to point 0.
            const auto& q = p.points[i % n];
            GEOSCoordSeq_setXY_r(geos_, seq, static_cast<unsigned>(i), q.x, q.y);
        }
        if (!polygon) {
            return GEOSGeom_createLineString_r(geos_, seq);
        }
        return GEOSGeom_createPolygon_r(geos_, GEOSGeom_createLinearRing_r(geos_, seq), nullptr, 0);
    }
    GEOSGeometry* PointAt(double x, double y) { return GEOSGeom_createPointFromXY_r(geos_, x, y); }

    CRealPolygon RandomStar(std::mt19937_64& rng) {
        std::uniform_real_distribution<double> radius(10, 100), jitter(0.1, 0.9);
        const int n = std::uniform_int_distribution<int>(3, 12)(rng);
        CRealPolygon p;
        for (int i = 0; i < n; ++i) {
            // Point i gets its own slice of the circle, and the jitter keeps it off the slice
            // borders, so the angles strictly rise. With n = 4, i = 1 and jitter 0.5 the angle is
            // 1.5 / 4 of a turn, 135 degrees.
            const double a = (i + jitter(rng)) * 2 * 3.14159265358979323846 / n;
            const double r = radius(rng);
            p.AddPoint(r * std::cos(a), r * std::sin(a), 0);
        }
        // About half the polygons are reversed, so both directions of travel are tested.
        if (rng() % 2) {
            std::reverse(p.points.begin(), p.points.end());
        }
        return p;
    }

    GEOSContextHandle_t geos_ = nullptr;
};

TEST_F(RealPolygonGeosTest, AreaLengthContainmentSegmentsAndHull) {
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> coord(-120, 120);
    for (int k = 0; k < 300; ++k) {
        SCOPED_TRACE(k);
        const CRealPolygon p = RandomStar(rng);
        GEOSGeometry* poly = Ring(p, true);
        // Length and IntersectsSegment leave out the closing side, so they are compared with the
        // open line, not with the polygon.
        GEOSGeometry* open = Ring(p, false);
        double area = 0, length = 0;
        GEOSArea_r(geos_, poly, &area);
        GEOSLength_r(geos_, open, &length);
        EXPECT_NEAR(std::fabs(p.SignedArea()), area, 1e-9 * area);
        char ccw = 0;
        // The exterior ring belongs to poly and must not be destroyed separately.
        GEOSCoordSeq_isCCW_r(geos_, GEOSGeom_getCoordSeq_r(geos_, GEOSGetExteriorRing_r(geos_, poly)), &ccw);
        EXPECT_EQ(!p.IsClockwise(), ccw == 1);
        EXPECT_NEAR(p.Length(), length, 1e-9 * length);

        for (int i = 0; i < 5; ++i) {
            const double x = coord(rng), y = coord(rng);
            GEOSGeometry* pt = PointAt(x, y);
            double edge = 0;
            GEOSDistance_r(geos_, pt, GEOSGetExteriorRing_r(geos_, poly), &edge);
            // Positions on the boundary are skipped: GEOSContains is false there, while
            // ContainsAnyPointOf counts some sides as inside.
            if (edge > 1e-9) {
                CRealPolygon one;
                one.AddPoint(x, y, 0);
                EXPECT_EQ(p.ContainsAnyPointOf(one), GEOSContains_r(geos_, poly, pt) == 1) << x << "," << y;
            }
            GEOSGeom_destroy_r(geos_, pt);

            const double x2 = coord(rng), y2 = coord(rng);
            GEOSCoordSequence* s = GEOSCoordSeq_create_r(geos_, 2, 2);
            GEOSCoordSeq_setXY_r(geos_, s, 0, x, y);
            GEOSCoordSeq_setXY_r(geos_, s, 1, x2, y2);
            GEOSGeometry* seg = GEOSGeom_createLineString_r(geos_, s);
            double gap = 0;
            GEOSDistance_r(geos_, seg, open, &gap);
            GEOSGeometry* crossing = GEOSIntersection_r(geos_, seg, open);
            // Away from touching: a clear crossing or a clear gap.
            if (gap > 1e-6 || (GEOSisEmpty_r(geos_, crossing) == 0 && GEOSGeomTypeId_r(geos_, crossing) == GEOS_POINT)) {
                EXPECT_EQ(p.IntersectsSegment(x, y, x2, y2), GEOSIntersects_r(geos_, seg, open) == 1);
            }
            GEOSGeom_destroy_r(geos_, crossing);
            GEOSGeom_destroy_r(geos_, seg);
        }

        CRealPolygon hull;
        p.ConvexHull(hull);
        // The hull may keep points along a side, so these are removed before its corners are
        // counted against those of GEOS.
        hull.RemoveCollinear();
        GEOSGeometry* gh = GEOSConvexHull_r(geos_, poly);
        double hullArea = 0;
        GEOSArea_r(geos_, gh, &hullArea);
        // A hull of three points keeps the input order and may run clockwise, which would make its
        // signed area negative, so triangles are left out.
        if (p.points.size() >= 4) {
            EXPECT_NEAR(hull.SignedArea(), hullArea, 1e-9 * hullArea);  // counter-clockwise, same area
            const GEOSGeometry* ring = GEOSGetExteriorRing_r(geos_, gh);
            // The GEOS ring repeats its first coordinate at the end, hence the minus one.
            EXPECT_EQ(static_cast<int>(hull.points.size()), GEOSGetNumCoordinates_r(geos_, ring) - 1);
            for (const auto& q : hull.points) {
                GEOSGeometry* pt = PointAt(q.x, q.y);
                // Starts above the limit, so a distance call that fails without writing d fails
                // the check.
                double d = 1;
                GEOSDistance_r(geos_, pt, ring, &d);
                EXPECT_LT(d, 1e-9);
                GEOSGeom_destroy_r(geos_, pt);
            }
        }
        GEOSGeom_destroy_r(geos_, gh);
        GEOSGeom_destroy_r(geos_, poly);
        GEOSGeom_destroy_r(geos_, open);
    }
}

}  // namespace
