/*
 * Checks affine transformations, 4 by 4 matrices, reversed Helmert sets, geographic chains and
 * offsets against hand-worked values, and the forward Helmert and Molodensky-Badekas sets against
 * PROJ. For the PROJ comparison a fixture draws surface points and parameter sets, prints them as
 * text, runs cct on one pipeline at a time and compares the coordinates point by point. Matrices
 * act on row vectors: m[j][i] carries input j into output i and row 3 holds the translation, so in
 * a product the left factor acts first. The tests outside that fixture need no external tool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/operations/Affine.h"
#include "geo2/operations/AffineCompositions.h"
#include "geo2/operations/LongitudeRotation.h"
#include "geo2/projections/Geocentric.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// Radians in one arc-second, about 4.848e-6. Multiply to get radians, divide to get the
// arc-seconds PROJ reads.
constexpr double kArcsec = std::numbers::pi / (180.0 * 3600.0);

// Seventeen significant digits are enough for a double to survive the trip through text unchanged,
// so PROJ works with the same parameters and points. The longest result, with sign, point and a
// three-digit exponent, takes 24 characters and fits the buffer.
std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A tolerance of 0 is allowed and demands equal values, with 0.0 and -0.0 counting as equal.
void expect_near(const vertex<double>& a, const vertex<double>& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Returns by value, so the result outlives the local point that the transformation writes into.
vertex<double> apply(const transform& t, const vertex<double>& p) {
    vertex<double> out;
    return t.apply(out, p);
}

bool aligned16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

// The parameters of one random Helmert set and its points on the surface.
struct helmert_case {
    // Translation in metres, as PROJ reads it.
    vertex<double> t;
    vertex<double> r;  // radians
    // Scale difference as a plain ratio, not in parts per million: 2e-5 stands for 20 ppm.
    double ds;
    vertex<double> p;  // evaluation point
};

class HelmertAgainstProj : public ::testing::Test {
protected:
    void SetUp() override {
        // This return leaves points and cases empty, so it has to come before the setup and before
        // a test calls proj, which runs cct.
        if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (Debian package proj-bin)");
        // The fixed seed repeats the same engine sequence on each run. The distribution's mapping
        // to doubles is left to the standard library, so the drawn values can differ between
        // platforms.
        std::mt19937_64 random(20261215);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        const geographic_to_geocentric surface(datum_ellipsoid::wgs_84());
        for (int i = 0; i < 200; ++i) {
            // Longitude, latitude and height, in radians and metres: up to ±π and ±π/2 at height
            // 0. The braces evaluate from left to right, which fixes the draw that each coordinate
            // gets; a call with parentheses would not.
            const vertex<double> llh{unit(random) * std::numbers::pi, unit(random) * std::numbers::pi / 2, 0.0};
            points.push_back(apply(surface, llh));
        }
        for (int i = 0; i < 12; ++i) {
            helmert_case c;
            c.t = {500 * unit(random), 500 * unit(random), 500 * unit(random)};
            // Up to 20 arc-seconds, about 9.7e-5 rad. The square of that times the earth's radius
            // is about 0.06 m, far above the 1e-6 m limit in compare, so angles of this size tell
            // the exact rotation from the first-order one.
            c.r = {20 * kArcsec * unit(random), 20 * kArcsec * unit(random), 20 * kArcsec * unit(random)};
            c.ds = 20e-6 * unit(random);
            // The evaluation points are the first 12 of the 200 surface points, so the point list
            // must be filled before this loop and stay at least as long as it.
            c.p = points[static_cast<std::size_t>(i)];
            cases.push_back(c);
        }
    }

    // PROJ's result for every point under one pipeline, one run.
    std::vector<vertex<double>> proj(const std::string& definition) const {
        // cct reads four columns, x, y, z and time; the time is a constant 0 here. Its output is
        // asked for with 8 decimals, so rounding in print adds at most 5e-9 m, well below the
        // limit in compare.
        std::string input;
        for (const auto& p : points) input += number(p.x) + " " + number(p.y) + " " + number(p.z) + " 0\n";
        std::vector<vertex<double>> out;
        // A row with fewer than three numbers is dropped, not replaced. The output then comes out
        // shorter than points, which compare checks before it pairs results with inputs by index.
        for (const auto& row : OrvTest::RunToolOnLines("cct -d 8 " + definition, input))
            if (row.size() >= 3) out.push_back({row[0], row[1], row[2]});
        return out;
    }

    // Converts to the units of PROJ's parameters: metres stay, radians become arc-seconds and the
    // scale ratio becomes parts per million, so ds = 2e-5 is written as +s=20. The text starts
    // with a space so that it can be appended to a definition.
    static std::string helmert_args(const helmert_case& c) {
        return " +x=" + number(c.t.x) + " +y=" + number(c.t.y) + " +z=" + number(c.t.z) +
               " +rx=" + number(c.r.x / kArcsec) + " +ry=" + number(c.r.y / kArcsec) + " +rz=" +
               number(c.r.z / kArcsec) + " +s=" + number(c.ds * 1e6);
    }

    // The ASSERT macros leave this function but not the test that called it, so after a failure
    // the caller's loop goes on with its next set. The trace adds the PROJ definition to the
    // message, which is enough to repeat the run by hand.
    void compare(const transform& ours, const std::string& definition) const {
        SCOPED_TRACE(definition);
        const auto expected = proj(definition);
        // Must precede the loop: expected is indexed with the positions of points and would be
        // read past its end if cct gave fewer rows.
        ASSERT_EQ(expected.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const vertex<double> out = apply(ours, points[i]);
            ASSERT_NEAR(out.x, expected[i].x, 1e-6) << i;
            ASSERT_NEAR(out.y, expected[i].y, 1e-6) << i;
            ASSERT_NEAR(out.z, expected[i].z, 1e-6) << i;
        }
    }

    std::vector<vertex<double>> points;
    std::vector<helmert_case> cases;
};

TEST_F(HelmertAgainstProj, ExactAndFirstOrderRotations) {
    for (const auto& c : cases) {
        affine first_order;
        // The last argument selects how the matrix is built: 1 takes the angles as first-order
        // terms, as PROJ does without +exact, and 0 below uses the full rotation. Both follow the
        // coordinate frame sign rule.
        first_order.set_helmert(c.t, c.r, c.ds, 1);
        compare(first_order, "+proj=helmert +convention=coordinate_frame" + helmert_args(c));
        affine exact;
        exact.set_helmert(c.t, c.r, c.ds, 0);
        compare(exact, "+proj=helmert +convention=coordinate_frame +exact" + helmert_args(c));
    }
}

TEST_F(HelmertAgainstProj, CombinedMatrixAgainstAffine) {
    for (const auto& c : cases) {
        affine combined;
        // Convention 2 adds the scale difference to the diagonal and leaves the rotations
        // unscaled. PROJ's helmert multiplies the whole rotation by the scale, so the matrix
        // elements are handed to its general affine operation instead.
        combined.set_helmert(c.t, c.r, c.ds, 2);
        const auto& m = combined.matrix().m;
        std::string definition = "+proj=affine +xoff=" + number(m[3][0]) + " +yoff=" + number(m[3][1]) +
                                 " +zoff=" + number(m[3][2]);
        // PROJ's s_ij multiplies input j into output i: our m[j][i].
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                definition += " +s" + std::to_string(i + 1) + std::to_string(j + 1) + "=" + number(m[j][i]);
        compare(combined, definition);
        // The combined matrix itself: s on the diagonal, the rotations beside it.
        EXPECT_EQ(m[0][0], 1 + c.ds);
        // Exact equality shows that the scale does not reach the rotation terms. With rz = 1e-5
        // and ds = 1e-5 this element is -1e-5, where convention 1 would give -(1 + 1e-5) * 1e-5.
        EXPECT_EQ(m[0][1], -c.r.z);
        EXPECT_EQ(m[2][1], c.r.x);
    }
}

TEST_F(HelmertAgainstProj, MolodenskyBadekas) {
    for (const auto& c : cases) {
        // The evaluation point is one of the surface points, so the rotation and scale act on
        // differences from it rather than on full geocentric coordinates. Both sides get the same
        // point, here as the first argument and in PROJ as px, py and pz.
        const affine mb = molodensky_badekas_affine(c.p, c.t, c.r, c.ds, 1);
        compare(mb, "+proj=molobadekas +convention=coordinate_frame" + helmert_args(c) + " +px=" + number(c.p.x) +
                        " +py=" + number(c.p.y) + " +pz=" + number(c.p.z));
    }
}

TEST(Matrix4, BuildersFollowTheirTable) {
    const double a = 0.3;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // One expected element: m.m[i][j] must equal value. The first index is the row, so i = 3 picks
    // a translation and i = 1, j = 2 the share of y that goes into z.
    struct row {
        const char* what;
        matrix4 m;
        int i, j;
        double value;
    };
    // The signs follow from the row-vector rule. rotation_x(a) has -sin a at [1][2], so it takes
    // (0, 1, 0) to (0, cos a, -sin a). The small rotations have the same signs with the angle in
    // place of its sine, and in the scaled form the factor 1.5 is on the diagonal but not on the
    // -1e-5 beside it.
    const row rows[] = {
        {"translation", matrix4::translation(1, 2, 3), 3, 2, 3},
        {"translation vertex", matrix4::translation(vertex<double>{1, 2, 3}), 3, 0, 1},
        {"scale", matrix4::scale(2), 1, 1, 2},
        {"scale xyz", matrix4::scale(2, 3, 4), 2, 2, 4},
        {"scale vertex", matrix4::scale(vertex<double>{2, 3, 4}), 1, 1, 3},
        {"X", matrix4::rotation_x(a), 1, 2, -s},
        {"X", matrix4::rotation_x(a), 2, 1, s},
        {"Y", matrix4::rotation_y(a), 0, 2, s},
        {"Y", matrix4::rotation_y(a), 2, 0, -s},
        {"Z", matrix4::rotation_z(a), 0, 1, -s},
        {"Z", matrix4::rotation_z(a), 1, 1, c},
        {"small", matrix4::small_rotation(1e-5, 2e-5, 3e-5), 0, 1, -3e-5},
        {"small", matrix4::small_rotation(vertex<double>{1e-5, 2e-5, 3e-5}), 2, 0, -2e-5},
        {"small", matrix4::small_rotation(1e-5, 2e-5, 3e-5), 2, 1, 1e-5},
        {"small scaled", matrix4::small_rotation_scaled(1e-5, 2e-5, 3e-5, 1.5), 2, 2, 1.5},
        {"small scaled", matrix4::small_rotation_scaled(1e-5, 2e-5, 3e-5, 1.5), 1, 2, -1e-5},
        {"enu", matrix4::enu_rotation(0.2, 0.7), 0, 0, -std::sin(0.2)},
        {"enu", matrix4::enu_rotation(0.2, 0.7), 1, 1, -std::sin(0.7) * std::sin(0.2)},
        {"enu", matrix4::enu_rotation(0.2, 0.7), 2, 2, std::sin(0.7)},
        {"rotations keep no translation", matrix4::rotation_hpr(0.1, 0.2, 0.3), 3, 0, 0},
        {"last column", matrix4::rotation_zxz(0.1, 0.2, 0.3), 3, 3, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_DOUBLE_EQ(r.m.m[r.i][r.j], r.value);
    }

    // The compositions are products in the listed order.
    struct product {
        const char* what;
        matrix4 built;
        matrix4 expected;
    };
    const double x = 0.1, y = -0.2, z = 0.35;
    // Left factors act first, so xyz turns about x before y and z. The record form holds 9.0 in
    // its third member, which must not enter the result. For hpr the order is y, x, z with the
    // second and third angles negated, and the first angle turns about z.
    const product products[] = {
        {"xyz", matrix4::rotation_xyz(x, y, z), matrix4::rotation_x(x) * matrix4::rotation_y(y) * matrix4::rotation_z(z)},
        {"xyz record", matrix4::rotation_xyz(rotation_angles{x, y, 9.0, z}),
         matrix4::rotation_x(x) * matrix4::rotation_y(y) * matrix4::rotation_z(z)},
        {"zyx", matrix4::rotation_zyx(x, y, z), matrix4::rotation_z(z) * matrix4::rotation_y(y) * matrix4::rotation_x(x)},
        {"zxz", matrix4::rotation_zxz(x, y, z), matrix4::rotation_z(x) * matrix4::rotation_x(y) * matrix4::rotation_z(z)},
        {"yxz", matrix4::rotation_yxz(x, y, z), matrix4::rotation_y(y) * matrix4::rotation_x(x) * matrix4::rotation_z(z)},
        {"hpr", matrix4::rotation_hpr(x, y, z), matrix4::rotation_y(-z) * matrix4::rotation_x(-y) * matrix4::rotation_z(x)},
    };
    // The elements are compared exactly. Floating-point products depend on how they are grouped,
    // so a builder that multiplies in another grouping can fail here although its rotation is the
    // same.
    for (const product& p : products) {
        SCOPED_TRACE(p.what);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(p.built.m[i][j], p.expected.m[i][j]);
    }

    // The enu rotation turns the up direction of a point into (0, 0, 1).
    const vertex<double> up{std::cos(0.7) * std::cos(0.2), std::cos(0.7) * std::sin(0.2), std::sin(0.7)};
    expect_near(matrix4::enu_rotation(0.2, 0.7).apply(up), {0, 0, 1}, 1e-15);
}

TEST(Matrix4, ComposeAndInverse) {
    // compose applies its second argument first: (1, 0, 0) is scaled to (2, 0, 0) and then moved
    // to (7, 6, 7). The other order would give (12, 12, 14).
    const affine c = compose(matrix4::translation(5, 6, 7), matrix4::scale(2));
    expect_near(apply(c, {1, 0, 0}), {7, 6, 7}, 0);

    try {
        (void)inverse_matrix(matrix4::scale(0));
        ADD_FAILURE() << "no exception";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "geo2::inverse matrix has zero determinant");
    }
    const matrix4 back = inverse_matrix(matrix4::translation(1, -2, 3));
    EXPECT_EQ(back.m[3][0], -1);
    EXPECT_EQ(back.m[3][1], 2);
    EXPECT_EQ(back.m[3][2], -3);

    std::mt19937_64 random(79);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int k = 0; k < 200; ++k) {
        affine h;
        // k % 3 takes the three conventions in turn, so full, first-order and combined matrices
        // are all inverted.
        h.set_helmert({500 * unit(random), 500 * unit(random), 500 * unit(random)},
                      {1e-4 * unit(random), 1e-4 * unit(random), 1e-4 * unit(random)}, 2e-5 * unit(random), k % 3);
        // The loops fill the linear part and the translation row but not the fourth column, which
        // keeps its default. A random 3 by 3 block can come close to singular, where rounding
        // grows, so another seed may need a wider tolerance than 1e-12.
        matrix4 general;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) general.m[i][j] = unit(random);
        for (const matrix4& m : {h.matrix(), general}) {
            const matrix4 product = m * inverse_matrix(m);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) ASSERT_NEAR(product.m[i][j], i == j ? 1.0 : 0.0, 1e-12) << k;
        }
    }
}

TEST(AffineCompositions, EdgeCases) {
    const vertex<double> t{10, -20, 30};
    // Without rotation and scale the convention must make no difference, and this holds even for
    // 7, a value outside the 0 to 2 used elsewhere. The point becomes (1 + 10, 2 - 20, 3 + 30)
    // without rounding.
    for (int convention : {0, 1, 2, 7}) {
        affine a;
        a.set_helmert(t, {0, 0, 0}, 0, convention);
        expect_near(apply(a, {1, 2, 3}), {11, -18, 33}, 0);
    }
    // Convention 1: m[0][1] = -rz under the row-vector rule.
    const affine r = rotation_scale_affine({0, 0, 1e-6}, 0, 1);
    EXPECT_EQ(apply(r, {1, 0, 0}), (vertex<double>{1, -1e-6, 0}));
    affine h;
    // In convention 1 the scale multiplies the rotation terms as well: x = 1.00001 + 10 and y =
    // -1.00001e-6 - 20.
    h.set_helmert(t, {0, 0, 1e-6}, 1e-5, 1);
    expect_near(apply(h, {1, 0, 0}), {(1 + 1e-5) + 10, -(1 + 1e-5) * 1e-6 - 20, 30}, 1e-12);

    expect_near(apply(translation_affine(t), {0, 0, 0}), t, 0);
    // Molodensky-Badekas leaves the evaluation point to the translation alone.
    const vertex<double> p{4e6, 1e6, 4.8e6};
    const affine mb = molodensky_badekas_affine(p, t, {1e-5, -2e-5, 3e-5}, 5e-6, 0);
    // At the evaluation point the difference is zero, so rotation and scale have nothing to act
    // on. Doubles near 4.8e6 are about 9.3e-10 apart, which leaves the 1e-8 limit room for some
    // ten rounding steps.
    expect_near(apply(mb, p), {p.x + t.x, p.y + t.y, p.z + t.z}, 1e-8);
    // helmert_affine: scale, first-order rotation, translation.
    affine by_convention;
    by_convention.set_helmert(t, {1e-5, 2e-5, 3e-5}, 4e-6, 1);
    expect_near(apply(helmert_affine(t, {1e-5, 2e-5, 3e-5}, 4e-6), p), apply(by_convention, p), 1e-8);
}

TEST(ReverseHelmert, UndoesTheForwardSet) {
    // P = 0, R = 0, convention 0: (1 + ds)(1 + ds') = 1, T' = -T / (1 + ds).
    vertex<double> p{};
    vertex<double> t{100, -50, 25};
    vertex<double> r{};
    double ds = 1e-5;
    // The reversal overwrites its arguments in place and returns the order flag it was given. The
    // checks below therefore read the new t and ds and repeat the original numbers as literals.
    EXPECT_EQ(reverse_helmert(p, t, r, ds, 0, 0), 0);
    EXPECT_NEAR((1 + 1e-5) * (1 + ds), 1.0, 4e-16);
    expect_near(t, {-100 / (1 + 1e-5), 50 / (1 + 1e-5), -25 / (1 + 1e-5)}, 1e-12);

    // With rotations, either sign order reverses a small set to first order.
    for (int convention : {0, 1}) {
        for (int after : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "convention " << convention << " after " << after);
            const vertex<double> t0{-82.981, -99.719, -110.709};
            const vertex<double> r0{5.076e-7, -1.503e-7, -3.898e-7};
            const double ds0 = -3.143e-7;
            // Working copies, because the forward set is still needed to build the transformation
            // that the reversed one must undo.
            vertex<double> p1{}, t1 = t0, r1 = r0;
            double ds1 = ds0;
            EXPECT_EQ(reverse_helmert(p1, t1, r1, ds1, after, convention), after);
            expect_near(r1, {-r0.x, -r0.y, -r0.z}, 0);
            affine forward, reverse;
            forward.set_helmert(t0, r0, ds0, convention);
            reverse.set_helmert(t1, r1, ds1, convention);
            const vertex<double> x{3771793.968, 140253.342, 5124304.349};
            // The limits follow from the neglected terms. A squared rotation of 5e-7 over 6.4e6 m
            // gives about 1.6e-6 m, inside 1e-5. Turning the 110 m translation by 5e-7 shifts it
            // by about 5.5e-5 m, which needs the wider limit.
            expect_near(apply(reverse, apply(forward, x)), x, after == 0 ? 1e-5 : 1e-3);
        }
    }

    // Convention 2 and an evaluation point: P moves by T, T and ds change sign.
    vertex<double> p2{1, 2, 3}, t2{10, 20, 30}, r2{1e-6, 0, 0};
    double ds2 = 2e-6;
    // About a point P the forward set takes P to P + T, so the reverse must turn about P + T =
    // (11, 22, 33) and move it by -T, back to (1, 2, 3).
    reverse_helmert(p2, t2, r2, ds2, 0, 1);
    EXPECT_EQ(p2, (vertex<double>{11, 22, 33}));
    EXPECT_EQ(t2, (vertex<double>{-10, -20, -30}));
    EXPECT_EQ(ds2, -2e-6);
    vertex<double> p3{}, t3{10, 20, 30}, r3{};
    double ds3 = 2e-6;
    // Convention 2 moves P in this way even from zero: it comes back as T. A caller has to use the
    // returned P together with the new T, since the reversed set no longer refers to the origin.
    reverse_helmert(p3, t3, r3, ds3, 0, 2);
    EXPECT_EQ(t3, (vertex<double>{-10, -20, -30}));
    EXPECT_EQ(p3, (vertex<double>{10, 20, 30}));
}

TEST(ReverseHelmert, KeepsSmallRealParametersAndDropsNoise) {
    // ITRF2008 to ITRF2005 (proj-data): a scale difference of 0.00094 ppm.
    vertex<double> p{};
    vertex<double> t{-0.002, -0.0009, -0.0047};
    vertex<double> r{};
    double ds = 0.00094e-6;
    reverse_helmert(p, t, r, ds, 0, 1);
    EXPECT_NEAR(ds, -0.00094e-6, 1e-18) << "about 6 mm at the surface";
    expect_near(t, {0.002, 0.0009, 0.0047}, 1e-11);

    // The same in the file's units: millimetres and parts per million.
    vertex<double> t_mm{-2.0, -0.9, -4.7};
    vertex<double> r_arcsec{0, 0, 0.0001};
    double ds_ppm = 0.00094;
    // The three factors turn millimetres, arc-seconds and parts per million into metres, radians
    // and a ratio. The results come back in the caller's units, so -2.0 mm returns as 2.0 and not
    // as 0.002.
    reverse_helmert_in_units(t_mm, r_arcsec, ds_ppm, 0, 1, 1e-3, kArcsec, 1e-6);
    EXPECT_NEAR(ds_ppm, -0.00094, 1e-12);
    EXPECT_NEAR(r_arcsec.z, -0.0001, 1e-15) << "a rotation of 0.0001 arc-second stays";
    expect_near(t_mm, {2.0, 0.9, 4.7}, 1e-8);

    // A 1e-7 m translation goes; a 1e-7 rad rotation stays.
    vertex<double> p1{}, t1{1e-7, 5, 0}, r1{1e-7, 0, 0};
    double ds1 = 0;
    reverse_helmert(p1, t1, r1, ds1, 1, 1);
    EXPECT_EQ(t1.x, 0.0);
    EXPECT_EQ(r1.x, -1e-7);
    vertex<double> pu{2e-7, 3, 0}, tu{1e-4, 0, 0}, ru{1e-5, 1e-16, 0};
    double dsu = 1e-10;
    // The cutoff applies after the conversion. As a bare number 1e-4 exceeds the length cutoff
    // near 1e-6, but as millimetres it is 1e-7 m and becomes zero, while the 3 mm in pu.y stay.
    reverse_helmert_in_units(pu, tu, ru, dsu, 0, 2, 1e-3, 1.0, 1.0);
    EXPECT_EQ(pu.x, 0.0) << "0.2 nm after the factor";
    EXPECT_EQ(tu.x, 0.0) << "-0.1 µm after the factor";
    EXPECT_NEAR(pu.y, 3.0, 1e-12);

    vertex<double> pz{5e-7, 1e-6, 0}, tz{-9e-7, 0, 2}, rz{1e-16, -2e-15, 1e-10};
    double dsz = 9e-16;
    // Lengths and ratios have different cutoffs. Lengths of 5e-7 and -9e-7 vanish but 1e-6 itself
    // stays; a rotation of 1e-16 and a scale of 9e-16 vanish but a rotation of -2e-15 stays. Signs
    // do not matter.
    zero_small_helmert_values(pz, tz, rz, dsz);
    EXPECT_EQ(pz, (vertex<double>{0, 1e-6, 0}));
    EXPECT_EQ(tz, (vertex<double>{0, 0, 2}));
    EXPECT_EQ(rz, (vertex<double>{0, -2e-15, 1e-10}));
    EXPECT_EQ(dsz, 0.0);

    // The first argument is in file units and the second converts it to a ratio: 10 ppm is 1e-5,
    // and the result is -10 / 1.00001, about -9.9999 ppm.
    EXPECT_DOUBLE_EQ(reverse_scale_difference(10.0, 1e-6), -10.0 / (1 + 1e-5));
    EXPECT_EQ(reverse_scale_difference(0.0, 1e-6), 0.0);
}

TEST(GeographicChain, WrapsAGeocentricTransformation) {
    const datum_ellipsoid source = datum_ellipsoid::international_1924();
    const datum_ellipsoid target = datum_ellipsoid::wgs_84();
    const affine shift = translation_affine({-87, -98, -121});
    const combine chain = geographic_chain(source, shift, target);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain.source_kind(), kind_geographic);
    EXPECT_EQ(chain.target_kind(), kind_geographic);
    const vertex<double> p{0.05, 0.9, 10};
    vertex<double> expected;
    geocentric_to_geographic(target).apply(expected, apply(shift, apply(geographic_to_geocentric(source), p)));
    // Exact equality: the chain has to perform the same three steps on the same numbers as the
    // nested calls above, without an intermediate rounding of its own.
    EXPECT_EQ(apply(chain, p), expected);

    const datum_meridian paris = datum_meridian::paris();
    const datum_meridian greenwich = datum_meridian::greenwich();
    const combine rotated = geographic_chain(paris, source, shift, target, greenwich);
    // A Greenwich meridian still takes up a step, with an increment of zero, so the count is five.
    // The casts below are unchecked and rely on rotations sitting at positions 0 and 4.
    ASSERT_EQ(rotated.size(), 5u);
    EXPECT_EQ(static_cast<const longitude_rotation&>(rotated[0]).increments().x, paris.longitude());
    EXPECT_EQ(static_cast<const longitude_rotation&>(rotated[4]).increments().x, -0.0);
    const vertex<double> from_paris = apply(rotated, {0.05 - paris.longitude(), 0.9, 10});
    expect_near(from_paris, expected, 1e-15);
    // The way back swaps both ellipsoids and both meridians and negates the shift; the caller has
    // to reverse all three.
    const combine back = geographic_chain(greenwich, target, translation_affine({87, 98, 121}), source, paris);
    expect_near(apply(back, expected), {0.05 - paris.longitude(), 0.9, 10}, 1e-9);
}

TEST(Affine, DescriptionsAndInverse) {
    const affine a = translation_affine({1, 2, 3});
    EXPECT_EQ(apply(a, {0, 0, 0}), (vertex<double>{1, 2, 3}));
    std::unique_ptr<transform> inverse;
    a.inverse(inverse);
    EXPECT_EQ(apply(*inverse, {1, 2, 3}), (vertex<double>{0, 0, 0}));
    EXPECT_EQ(a.source_kind(), 0);
    EXPECT_EQ(a.target_kind(), 0);
    EXPECT_EQ(a.method_code(), 9624);
    EXPECT_EQ(a.method_name(), "Affine Parametric");
    EXPECT_EQ(a.tag(), 0x61666670u);

    matrix4 flat;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) flat.m[i][j] = 0.0;
    // Construction accepts a singular matrix; the error comes when the inverse is asked for.
    const affine singular(flat);
    try {
        singular.inverse(inverse);
        ADD_FAILURE() << "no exception";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "geo2::inverse matrix has zero determinant");
    }

    // out and in may be the same point.
    affine h;
    h.set_helmert({1, 2, 3}, {1e-5, 2e-5, 3e-5}, 1e-6, 0);
    vertex<double> p{6e6, 1e5, 2e5};
    const vertex<double> expected = apply(h, p);
    // If x were stored before y and z were computed, they would use the new x. The expected value
    // is taken from a separate output first.
    h.apply(p, p);
    EXPECT_EQ(p, expected);
}

TEST(Affine, EveryAffineSitsOnA16ByteBoundary) {
    static_assert(alignof(affine) >= 16);
    static_assert(alignof(matrix4) >= 16);
    affine h;
    h.set_helmert({1, 2, 3}, {1e-5, 2e-5, 3e-5}, 1e-6, 1);
    std::vector<std::unique_ptr<transform>> made;
    // Keeps 256 objects alive together. A single address may be a multiple of 16 by chance, but
    // this many distinct blocks would reveal an allocation aligned to 8 bytes.
    for (int k = 0; k < 64; ++k) {
        std::unique_ptr<transform> t;
        h.clone(t);
        made.push_back(std::move(t));
        h.inverse(t);
        made.push_back(std::move(t));
        made.push_back(std::make_unique<affine>(compose(h, h)));
        made.push_back(std::make_unique<affine>(molodensky_badekas_affine({1, 2, 3}, {4, 5, 6}, {}, 0, 2)));
    }
    for (const auto& t : made) {
        ASSERT_TRUE(aligned16(t.get()));
        // The cast is unchecked: it relies on clone and inverse of an affine producing an affine
        // again.
        ASSERT_TRUE(aligned16(&static_cast<const affine&>(*t).matrix()));
    }
    const affine on_stack = compose(h, h);
    const affine composed[] = {rotation_scale_affine({}, 0, 1), helmert_affine({}, {}, 0), on_stack};
    for (const affine& a : composed) EXPECT_TRUE(aligned16(&a));
}

TEST(Offset, AddsAndInverts) {
    const offset o({1, -2, 0.5});
    EXPECT_EQ(apply(o, {10, 10, 10}), (vertex<double>{11, 8, 10.5}));
    std::unique_ptr<transform> inverse;
    o.inverse(inverse);
    // The numbers are sums of small powers of two, so adding and subtracting them is exact and
    // equality can be asked for.
    EXPECT_EQ(apply(*inverse, {11, 8, 10.5}), (vertex<double>{10, 10, 10}));
    std::unique_ptr<transform> copy;
    offset::make({1, -2, 0.5})->clone(copy);
    EXPECT_EQ(apply(*copy, {0, 0, 0}), (vertex<double>{1, -2, 0.5}));
    EXPECT_EQ(o.method_code(), 0);
    EXPECT_EQ(o.method_name(), "");
    EXPECT_EQ(o.tag(), 0x73686674u);
}

}  // namespace
