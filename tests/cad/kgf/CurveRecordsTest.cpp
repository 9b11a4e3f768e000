/*
 * Feeds arc and spline records, built as bytes in memory, to their readers and compares the fields
 * that come back. The arc readers take only a stream and show a short one through its state, while
 * read_spline also takes the payload's size and throws. SplinePayload supplies both spline tests,
 * one on how the two counts decide the degree, the other on payloads that end too early. Both also
 * check that a refused spline is not filled.
 */
#include "cad/kgf/CurveRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>

#include "foundation/bytes/CheckedBuffer.h"
#include "tests/cad/support/KgfWriter.h"

namespace {

using namespace OrvKgfTest;
namespace geom = Orv::cad::geom;

TEST(CurveRecords, ArcsFromTheirBearings) {
    const double quarter = std::numbers::pi / 2;
    std::istringstream in(f64s({0.0, quarter, 100.0, 200.0, 10.0}) + u8(1));
    geom::arc a;
    a.int_values[1] = {1};
    geom::read_arc(in, a);
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(a.int_values.empty()) << "built afresh";
    EXPECT_EQ(a.start_angle, 0.0);
    EXPECT_EQ(a.end_angle, quarter);
    EXPECT_EQ(a.radius, 10.0);
    EXPECT_EQ(a.centre, (Orv::vertex2d<double>{100, 200}));
    EXPECT_TRUE(a.counter_clockwise);
    // A bearing runs from the y axis towards x, so a point is centre + radius * (sin, cos): angle
    // 0 gives (100, 200 + 10) and a quarter turn (100 + 10, 200).
    EXPECT_DOUBLE_EQ(a.start_point.x, 100.0);
    EXPECT_DOUBLE_EQ(a.start_point.y, 210.0);
    EXPECT_DOUBLE_EQ(a.end_point.x, 110.0);
    // The cosine of the double nearest to pi/2 is about 6e-17 rather than zero, hence the
    // tolerance.
    EXPECT_NEAR(a.end_point.y, 200.0, 1e-12);

    std::istringstream in3(f64s({quarter, 0.0, 100.0, 200.0, 10.0}) + u8(0) + f64s({5.0, 7.0}));
    geom::arc_3d a3;
    geom::read_arc_3d(in3, a3);
    // The two trailing doubles are the end points' heights; the centre gets their mean, (5 + 7) /
    // 2 = 6.
    EXPECT_EQ(a3.centre.z, 6.0);
    EXPECT_FALSE(a3.counter_clockwise);
    EXPECT_DOUBLE_EQ(a3.start_point.x, 110.0);
    EXPECT_EQ(a3.start_point.z, 5.0);
    EXPECT_DOUBLE_EQ(a3.end_point.y, 210.0);
    EXPECT_EQ(a3.end_point.z, 7.0);
    EXPECT_EQ(a3.first_point(), a3.start_point);

    std::istringstream ine(f64s({1, 2, 3, 4, 5, 6, 7}) + u8(2));
    geom::elliptical_arc e;
    geom::read_elliptical_arc(ine, e);
    EXPECT_EQ(e.values, (std::array<double, 7>{1, 2, 3, 4, 5, 6, 7}));
    // The direction byte is 2 here, so a value other than 1 counts as true too.
    EXPECT_TRUE(e.counter_clockwise);
    EXPECT_EQ(e.first_point(), (geom::point{0, 0, 0}));

    // A short stream is the caller's to report.
    std::istringstream short_in(f64s({1, 2}));
    geom::read_arc(short_in, a);
    EXPECT_TRUE(short_in.fail());
}

// Lays out a u32 point count, 24 bytes a point, a u32 knot count and 8 bytes a knot. Four points
// and eight knots take 4 + 96 + 4 + 64 bytes; TruncatedSplinePayloads cuts at these offsets.
std::string SplinePayload(std::uint32_t points, std::uint32_t knots) {
    std::string p = u32(points);
    for (std::uint32_t i = 0; i < points; ++i) p += f64s({double(i), double(i) * 2, 9.0});
    p += u32(knots);
    for (std::uint32_t i = 0; i < knots; ++i) p += f64s({double(i)});
    return p;
}

TEST(CurveRecords, SplineDegreeFromItsCounts) {
    // The degree is knots - points - 1. It must be positive, and a spline needs at least degree +
    // 1 points: 8 - 4 - 1 = 3 is read, 5 - 4 - 1 = 0 is refused, and 6 - 2 - 1 = 3 is refused
    // because two points are too few.
    const struct {
        std::uint32_t points, knots;
        int degree;           // 0: refused with `message`
        const char* message;
    } cases[] = {
        {4, 8, 3, nullptr},
        {4, 6, 1, nullptr},
        {4, 5, 0, "spline degree must be positive"},
        {2, 6, 0, "spline does not have enough control points for the given polynomial degree"},
        {0, 0, 0, "spline degree must be positive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.knots << " knots");
        const std::string payload = SplinePayload(c.points, c.knots) + "tail bytes are ignored";
        std::istringstream in(payload);
        geom::spline s;
        s.knots = {42};
        if (c.message) {
            try {
                geom::read_spline(in, payload.size(), s);
                ADD_FAILURE() << "read";
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), c.message);
            }
            EXPECT_EQ(s.knots, std::vector<double>{42}) << "left as it was";
            continue;
        }
        geom::read_spline(in, payload.size(), s);
        EXPECT_EQ(s.degree, c.degree);
        ASSERT_EQ(s.control_points.size(), c.points);
        EXPECT_EQ(s.control_points[3], (Orv::vertex3d<double, double>{3, 6, 9})) << "the third coordinate carried";
        EXPECT_EQ(s.knots.size(), c.knots);
        EXPECT_EQ(s.knots.back(), double(c.knots - 1));
    }
}

TEST(CurveRecords, TruncatedSplinePayloads) {
    const std::string three_announced = u32(3) + f64s({0, 0, 0, 1, 1, 1});
    // Keeps all four points but only seven of the eight announced knots, 56 bytes of 64.
    const std::string knots_beyond = SplinePayload(4, 8).substr(0, 4 + 96 + 4 + 56);
    const std::string hostile_points = u32(0xFFFFFFFFu) + f64s({1, 2, 3});
    const std::string hostile_knots = SplinePayload(4, 0).substr(0, 100) + u32(0x7FFFFFFFu);
    const struct {
        const char* name;
        std::string payload;
        const char* message;
        // True where the knot array is short, which raises array_read_error; short counts and
        // control points raise end_of_buffer_read_error.
        bool array;
    } cases[] = {
        {"3 control points announced, 2 held", three_announced, "read_checked_buffer: read past end of buffer", false},
        {"a count cut short", std::string("\x04\x00", 2), "read_checked_buffer: read past end of buffer", false},
        {"no knot count", SplinePayload(4, 8).substr(0, 4 + 96 + 2), "read_checked_buffer: read past end of buffer",
         false},
        {"knots beyond the payload", knots_beyond, "binary_read: array extends past the end of the input", true},
        {"4 G control points", hostile_points, "read_checked_buffer: read past end of buffer", false},
        {"2 G knots", hostile_knots, "binary_read: array extends past the end of the input", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.payload);
        geom::spline s;
        try {
            geom::read_spline(in, c.payload.size(), s);
            ADD_FAILURE() << "read";
        } catch (const Orv::array_read_error& e) {
            EXPECT_TRUE(c.array);
            EXPECT_STREQ(e.what(), c.message);
        } catch (const Orv::end_of_buffer_read_error& e) {
            EXPECT_FALSE(c.array);
            EXPECT_STREQ(e.what(), c.message);
        }
        // Holds even when all four points were readable, so points must not be stored before the
        // knots have been read.
        EXPECT_TRUE(s.control_points.empty());
    }
}

}  // namespace
