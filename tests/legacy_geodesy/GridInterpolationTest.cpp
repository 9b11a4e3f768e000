/*
 * Checks the grid interpolation functions against hand-worked values and against surfaces whose
 * height is known everywhere. A table of single calls covers the limits at which a function gives
 * up and returns -999.0 or 0.0. The spline and bicubic tests first run the function that prepares
 * second derivatives or coefficients, then pass its output to the evaluating function, so the two
 * halves are tested as a pair. Random inputs come from fixed seeds and are checked against
 * equations, not against stored results.
 */
#include "legacy_geodesy/GridInterpolation.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <vector>

namespace {

// One call and its result. The call is held as a function so that it runs inside the checking
// loop, where a failure is reported with its text.
struct EdgeCase {
    const char* what;
    std::function<double()> value;
    double expected;
};

TEST(GridInterpolation, EdgeCases) {
    // Three unlike heights, so that a weight given to the wrong corner changes the result. With a
    // sum of 1.2 the two shares become 0.6 / 1.2 = 0.5 each and z0 drops out: 0.5 * 7 + 0.5 * -5 =
    // 1. A sum of 1.5 is still answered this way, 1.6 gives -999.0.
    const double z0 = 3.0, z1 = 7.0, z2 = -5.0;
    const EdgeCase cases[] = {
        {"bilinear, all corners 10", [] { return GridInterpolateBilinear(10, 10, 10, 10, 0.3, 2.0, 1.7, 2.0); }, 10.0},
        {"bilinear, s1 = 0", [] { return GridInterpolateBilinear(1, 2, 3, 4, 0.3, 0.0, 0.2, 1.0); }, -999.0},
        {"bilinear, s2 < 0", [] { return GridInterpolateBilinear(1, 2, 3, 4, 0.3, 1.0, 0.2, -1.0); }, -999.0},
        {"bilinear, a corner each", [] { return GridInterpolateBilinear(1, 2, 3, 4, 1.0, 1.0, 1.0, 1.0); }, 4.0},
        {"triangle, sum 0.8", [&] { return GridInterpolateTriangle(z0, z1, z2, 0.4, 1.0, 0.4, 1.0); },
         0.2 * z0 + 0.4 * z1 + 0.4 * z2},
        {"triangle, sum 1.2", [&] { return GridInterpolateTriangle(z0, z1, z2, 0.6, 1.0, 0.6, 1.0); },
         0.5 * z1 + 0.5 * z2},
        {"triangle, sum 1.5 still interpolated", [&] { return GridInterpolateTriangle(z0, z1, z2, 0.75, 1.0, 0.75, 1.0); },
         0.5 * z1 + 0.5 * z2},
        {"triangle, sum 1.6", [&] { return GridInterpolateTriangle(z0, z1, z2, 0.8, 1.0, 0.8, 1.0); }, -999.0},
        {"triangle, s2 = 0", [&] { return GridInterpolateTriangle(z0, z1, z2, 0.1, 1.0, 0.1, 0.0); }, -999.0},
        {"edge, w = 0.5", [&] { return GridInterpolateEdge(z0, z1, 0.25, 1.0, 0.5, 1.0); }, 0.75 * z0 + 0.25 * z1},
        {"edge, w = 0.51", [&] { return GridInterpolateEdge(z0, z1, 0.25, 1.0, 0.51, 1.0); }, -999.0},
        {"edge, beyond z1 extrapolates", [&] { return GridInterpolateEdge(z0, z1, 3.0, 2.0, 0.0, 1.0); },
         -0.5 * z0 + 1.5 * z1},
        {"nearest, u 0.2 w 0.3", [&] { return GridNearestValue(z0, 0.2, 1.0, 0.3, 1.0); }, z0},
        {"nearest, u 0.3 w 0.3", [&] { return GridNearestValue(z0, 0.3, 1.0, 0.3, 1.0); }, -999.0},
        {"diagonal, u 0.9 w 0.3", [&] { return GridInterpolateDiagonal(z0, z1, 0.9, 1.0, 0.3, 1.0); }, -999.0},
        {"diagonal, u = w = 0.5", [&] { return GridInterpolateDiagonal(z0, z1, 1.0, 2.0, 1.0, 2.0); },
         (z0 + z1) / 2.0},
        {"diagonal, difference exactly 0.5", [&] { return GridInterpolateDiagonal(z0, z1, 0.75, 1.0, 0.25, 1.0); },
         (1.0 - 0.5) * z0 + 0.5 * z1},
        {"plane, collinear points", [] { return PlaneValue(5, 5, 0, 0, 1, 1, 1, 2, 2, 2, 3); }, 0.0},
        {"convolution at t = v = 0 is p[9]",
         [] {
             // Each value carries its own index, so a result of 109 points to p[9], which is row
             // 2, column 1 (4 * 2 + 1).
             std::array<double, 16> p{};
             for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(i)] = 100.0 + i;
             return CubicConvolution4x4(0.0, 0.0, p.data());
         },
         109.0},
    };
    for (const EdgeCase& c : cases) EXPECT_DOUBLE_EQ(c.value(), c.expected) << c.what;
}

// A straight line and a constant, through 4 and through 7 values: the spline
// is them everywhere, also outside the data, and M is 0.
TEST(GridInterpolation, SplineReproducesLinesAndConstantsOutsideTheData) {
    // With 2 values there is no interior point, so both second derivatives are end values.
    for (std::size_t n : {std::size_t{2}, std::size_t{4}, std::size_t{7}}) {
        for (const auto& [slope, offset] : {std::pair{0.0, 4.5}, std::pair{1.0, 0.0}, std::pair{-2.5, 3.0}}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " slope " << slope);
            std::vector<double> y(n);
            for (std::size_t i = 0; i < n; ++i) y[i] = offset + slope * static_cast<double>(i);
            // Filled with 99 so that an entry left unwritten, the two ends included, fails the
            // check for 0.
            std::vector<double> m(n, 99.0);
            SplineSecondDerivatives(n, y.data(), m.data());
            for (double v : m) EXPECT_NEAR(v, 0.0, 1e-12);
            // The data end at x = n - 1, that is 1, 3 or 6, so -3 and 10.25 lie outside for each
            // n. For n = 4, 2.99 and 3.0 are just before and exactly at the last value.
            for (double x : {-3.0, -0.5, 0.0, 0.3, 1.5, 2.99, 3.0, 6.0, 10.25})
                EXPECT_NEAR(SplineEvaluate(n, x, y.data(), m.data()), offset + slope * x, 1e-12) << x;
        }
    }
}

// The second derivatives solve the natural spline's equations, for the
// closed form of 4 values and the general sweep alike.
TEST(GridInterpolation, SplineSecondDerivativesSolveTheNaturalSpline) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    // Three values are the smallest case with an interior equation: y = 0, 1, 0 gives 4 * m[1] = 6
    // * -2, so m[1] = -3.
    for (std::size_t n : {std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{9}}) {
        std::vector<double> y(n);
        for (double& v : y) v = value(random);
        std::vector<double> m(n);
        SplineSecondDerivatives(n, y.data(), m.data());
        // The natural end condition is compared exactly: the ends have to be stored as 0, not come
        // out close to it.
        EXPECT_EQ(m.front(), 0.0);
        EXPECT_EQ(m.back(), 0.0);
        for (std::size_t i = 1; i + 1 < n; ++i)
            EXPECT_NEAR(m[i - 1] + 4.0 * m[i] + m[i + 1], 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]), 1e-9) << n;
        // It passes through the values, continuous where the pieces meet.
        for (std::size_t i = 0; i < n; ++i) {
            // Just left of a node the neighbouring piece answers, and for i = 0 the extrapolation
            // before the data. The tolerance there is wider because the spline moves by its slope
            // times 1e-9, about 4e-7 for a slope of 400.
            const double x = static_cast<double>(i);
            EXPECT_NEAR(SplineEvaluate(n, x, y.data(), m.data()), y[i], 1e-9);
            EXPECT_NEAR(SplineEvaluate(n, x - 1e-9, y.data(), m.data()), y[i], 1e-6);
        }
        // Compared without tolerance: for 4 values both pairs of functions must give the same
        // doubles, so a change in the order of operations in one of them can fail here.
        if (n == 4) {
            std::array<double, 4> m4{};
            SplineSecondDerivatives4(y.data(), m4.data());
            for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(m4[i], m[i]);
            EXPECT_EQ(SplineEvaluate4(1.7, y.data(), m4.data()), SplineEvaluate(4, 1.7, y.data(), m.data()));
        }
    }
}

// The unequal coefficients and the mixed term make swapped axes visible: (1, 0) gives 3.25 and (0,
// 1) gives 1.85. Centred differences are exact for a quadratic, which is why both methods can be
// held to 1e-12.
double Quadratic(double t, double v) { return 2.0 + 0.5 * t - 1.25 * v + 0.75 * t * t - 0.4 * t * v + 1.1 * v * v; }

TEST(GridInterpolation, BicubicAndConvolutionReproduceAQuadraticSurface) {
    // Bicubic: t along the columns, v down the rows, the centre cell from g5.
    std::array<double, 16> g{};
    // Convolution: columns with t, rows against v (row 0 is v = +2).
    std::array<double, 16> p{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The origin of the cell, t = v = 0, is g[5] (row 1, column 1) but p[9] (row 2, column
            // 1), because the rows of p run against v.
            g[static_cast<std::size_t>(4 * r + c)] = Quadratic(c - 1, r - 1);
            p[static_cast<std::size_t>(4 * r + c)] = Quadratic(c - 1, 2 - r);
        }
    std::array<double, 16> coefficients{};
    // The cell sizes 30 and 45 must cancel out, since t and v are fractions of a cell.
    BicubicCoefficients(30.0, 45.0, g.data(), coefficients.data());
    // 0.125 is exact in binary, so the loops reach 1.0 itself and include the far edges.
    for (double t = 0.0; t <= 1.0; t += 0.125)
        for (double v = 0.0; v <= 1.0; v += 0.125) {
            EXPECT_NEAR(BicubicEvaluate(t, v, coefficients.data()), Quadratic(t, v), 1e-12) << t << " " << v;
            EXPECT_NEAR(CubicConvolution4x4(t, v, p.data()), Quadratic(t, v), 1e-12) << t << " " << v;
        }

    std::array<double, 16> sevens{};
    sevens.fill(7.0);
    // The array still holds the quadratic's coefficients, so each one that matters has to be
    // overwritten.
    BicubicCoefficients(1.0, 1.0, sevens.data(), coefficients.data());
    for (double t : {0.0, 0.3, 1.0})
        for (double v : {0.0, 0.6, 1.0}) EXPECT_DOUBLE_EQ(BicubicEvaluate(t, v, coefficients.data()), 7.0);
}

// The polynomial of the coefficients and its t-, v- and cross derivative.
std::array<double, 4> PolynomialAndSlopes(const std::array<double, 16>& c, double t, double v) {
    std::array<double, 4> out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Entry 4 * i + j belongs to t^i * v^j. For i = 2, j = 1 the term k * t * t * v adds 2
            // * k * t * v to the t-slope, k * t * t to the v-slope and 2 * k * t to the cross
            // derivative.
            const double k = c[static_cast<std::size_t>(4 * i + j)];
            // At t = 0 a power of -1 would be infinite, and infinity times the factor i = 0 is
            // NaN, so negative powers count as 0. Power 0 of 0 is 1, which keeps the constant
            // term.
            const auto power = [](double x, int e) { return e < 0 ? 0.0 : std::pow(x, e); };
            out[0] += k * power(t, i) * power(v, j);
            out[1] += k * i * power(t, i - 1) * power(v, j);
            out[2] += k * j * power(t, i) * power(v, j - 1);
            out[3] += k * i * j * power(t, i - 1) * power(v, j - 1);
        }
    return out;
}

// At the four corners of the centre cell the polynomial takes the node
// values and the centred differences as its slopes (per cell).
TEST(GridInterpolation, BicubicCoefficientsMeetTheHermiteConditions) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    std::array<double, 16> g{};
    for (double& v : g) v = value(random);
    std::array<double, 16> c{};
    BicubicCoefficients(2.0, 3.0, g.data(), c.data());
    const auto at = [&g](int r, int col) { return g[static_cast<std::size_t>(4 * r + col)]; };
    // A corner in cell fractions and the node of g that lies there; (1, 0) is row 1, column 2, so
    // g[6].
    struct Corner {
        double t, v;
        int r, col;
    };
    for (const Corner& k : {Corner{0, 0, 1, 1}, Corner{1, 0, 1, 2}, Corner{1, 1, 2, 2}, Corner{0, 1, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << "corner " << k.t << ", " << k.v);
        const std::array<double, 4> got = PolynomialAndSlopes(c, k.t, k.v);
        EXPECT_NEAR(got[0], at(k.r, k.col), 1e-12);
        // Divided by the two cells between the nodes and not by the cell size 2.0 or 3.0 passed
        // above: the slopes are per cell.
        EXPECT_NEAR(got[1], (at(k.r, k.col + 1) - at(k.r, k.col - 1)) / 2.0, 1e-12);
        EXPECT_NEAR(got[2], (at(k.r + 1, k.col) - at(k.r - 1, k.col)) / 2.0, 1e-12);
        EXPECT_NEAR(got[3],
                    (at(k.r + 1, k.col + 1) - at(k.r - 1, k.col + 1) - at(k.r + 1, k.col - 1) +
                     at(k.r - 1, k.col - 1)) /
                        4.0,
                    1e-12);
    }
}

TEST(GridInterpolation, PlaneValueIsThePlaneThroughThePoints) {
    const auto plane = [](double x, double y) { return 2.0 * x - 3.0 * y + 5.0; };
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    for (int i = 0; i < 20; ++i) {
        double p[6];
        for (double& v : p) v = coordinate(random);
        const double x = coordinate(random);
        const double y = coordinate(random);
        // The tolerance is wider than elsewhere because three random points can lie nearly on a
        // line, which magnifies rounding.
        EXPECT_NEAR(PlaneValue(x, y, p[0], p[1], plane(p[0], p[1]), p[2], p[3], plane(p[2], p[3]), p[4], p[5],
                               plane(p[4], p[5])),
                    plane(x, y), 1e-7);
    }
    // Three points on one line, not through the origin, and a repeated point.
    EXPECT_EQ(PlaneValue(1, 1, 1, 3, 4, 2, 5, 6, 3, 7, 8), 0.0);
    // The point (1, 2) comes twice with heights 4 and 6, so no plane is determined. The answer is
    // 0.0, not -999.0, and looks the same as a real height of 0.
    EXPECT_EQ(PlaneValue(1, 1, 1, 2, 4, 1, 2, 6, 3, 7, 8), 0.0);
}

}  // namespace
