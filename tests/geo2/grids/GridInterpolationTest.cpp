#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/Grid.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kMask = -999.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One cell of corners A (0, 0) = 10, B (1, 0) = 20, C (0, 1) = 40 and
// D (1, 1) = 80; the corners outside the mask hold the mask value.
height_grid corner_cell(int mask) {
    height_grid g;
    g.resize(2, 2);
    const double values[4] = {10, 20, 40, 80};
    for (int i = 0; i < 4; ++i) g.cells[std::size_t(i)].value = (mask >> i) & 1 ? values[i] : kMask;
    g.check = std::make_unique<grid_mask_check>(1.0, kMask);
    return g;
}

std::optional<double> value_at(const height_grid& g, double x, double y) {
    try {
        return g.interpolate(x, y).value;
    } catch (const undefined_result&) {
        return std::nullopt;
    }
}

TEST(GridBilinear, CornerMasks) {
    struct Case {
        int mask;
        double tx, ty;
        std::optional<double> expected;  // none: undefined
    };
    const double s265 = std::sqrt(0.265);
    const Case cases[] = {
        {15, 0.25, 0.5, 31.25},
        {15, 0.9, 0.1, 10 + 0.9 * 10 + 0.1 * ((40 + 0.9 * 40) - (10 + 0.9 * 10))},
        // One corner: its value anywhere in the cell, also beside the opposite corner.
        {1, 0.9, 0.9, 10}, {2, 0.1, 0.1, 20}, {4, 0.9, 0.1, 40}, {8, 0.1, 0.1, 80},
        // Two corners along an edge: within half a cell of it.
        {3, 0.3, 0.5, 13}, {3, 0.3, 0.50001, std::nullopt}, {3, 0.7, 0.0, 17},
        {5, 0.5, 0.3, 19}, {5, 0.50001, 0.3, std::nullopt},
        {10, 0.5, 0.3, 38}, {10, 0.49999, 0.3, std::nullopt},
        {12, 0.3, 0.5, 52}, {12, 0.3, 0.49999, std::nullopt},
        // Two corners on a diagonal.
        {9, 0.8, 0.2, std::nullopt}, {9, 0.6, 0.4, 10 + std::sqrt(0.26) * 70}, {9, 0.2, 0.7, 10 + s265 * 70},
        {6, 0.6, 0.4, 28}, {6, 0.1, 0.1, std::nullopt}, {6, 0.9, 0.9, std::nullopt},
        // Three corners: the plane of the point's triangle, else the diagonal rule.
        {7, 0.2, 0.3, 21}, {7, 0.7, 0.6, 40 - std::sqrt(0.325) * 20}, {7, 0.9, 0.9, std::nullopt},
        {11, 0.7, 0.2, 29}, {11, 0.2, 0.7, 10 + s265 * 70}, {11, 0.1, 0.9, std::nullopt},
        {13, 0.2, 0.7, 39}, {13, 0.7, 0.2, 10 + s265 * 70}, {13, 0.9, 0.1, std::nullopt},
        {14, 0.7, 0.6, 44}, {14, 0.3, 0.2, 40 - std::sqrt(0.365) * 20}, {14, 0.1, 0.1, std::nullopt},
        {0, 0.5, 0.5, std::nullopt}, {0, 0.1, 0.9, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " at " << c.tx << ", " << c.ty);
        const height_grid g = corner_cell(c.mask);
        const std::optional<double> got = value_at(g, c.tx, c.ty);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? *got : 0.0);
        if (got) {
            EXPECT_NEAR(*got, *c.expected, 1e-12);
        }
    }
}

TEST(GridBilinear, MasksCoverEveryPattern) {
    // Every pattern answers inside its valid half of the cell or is
    // undefined; no pattern reads a masked corner's value.
    std::mt19937 random(137);
    std::uniform_real_distribution<double> t(0.0, 0.999);
    for (int mask = 0; mask < 16; ++mask) {
        const height_grid g = corner_cell(mask);
        for (int i = 0; i < 200; ++i) {
            const std::optional<double> v = value_at(g, t(random), t(random));
            if (v) {
                EXPECT_GE(*v, 10.0 - 1e-9) << mask;
                EXPECT_LE(*v, 80.0 + 1e-9) << mask;
            }
        }
    }
}

TEST(GridInterpolation, NodesAnswerTheirOwnValue) {
    for (int method : {grid_method_bilinear, grid_method_spline}) {
        SCOPED_TRACE(method);
        height_grid g;
        g.resize(5, 5);
        for (std::uint32_t r = 0; r < 5; ++r)
            for (std::uint32_t c = 0; c < 5; ++c) g.at(c, r).value = 100.0 * r + c;
        g.at(2, 2).value = kMask;
        g.check = std::make_unique<grid_mask_check>(1.0, kMask);
        g.method = method;
        g.fallback = 0;
        EXPECT_EQ(value_at(g, 1, 3), 301.0);
        EXPECT_EQ(value_at(g, 2, 2), std::nullopt) << "a masked node beside valid neighbours";
        EXPECT_EQ(value_at(g, 4, 4), 404.0);
    }
}

// A column index at the row's end read the next row's first cell.
TEST(GridInterpolation, IndexOutsideTheGridRaises) {
    height_grid g;
    g.resize(3, 2);
    for (std::uint32_t i = 0; i < 6; ++i) g.cells[i].value = i + 1.0;
    EXPECT_EQ(g.at(2, 1).value, 6.0);
    for (auto [c, r] : {std::pair{3u, 0u}, std::pair{0u, 2u}, std::pair{7u, 7u}}) {
        try {
            (void)g.at(c, r);
            ADD_FAILURE() << c << " " << r;
        } catch (const geo_error& e) {
            EXPECT_STREQ(e.what(), "geo2::grid has invalid index");
        }
    }
    // On a node row at the extent's east end (x0 + dx x columns).
    for (int method : {grid_method_bilinear, grid_method_spline}) {
        g.method = method;
        try {
            (void)g.interpolate(3.0, 0.0);
            ADD_FAILURE() << "method " << method << " answered";
        } catch (const undefined_result&) {
            ADD_FAILURE() << "method " << method << ": not the index error";
        } catch (const geo_error& e) {
            EXPECT_STREQ(e.what(), "geo2::grid has invalid index");
        }
    }
}

TEST(GridInterpolation, NonFinitePointsAreUndefined) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> points[] = {{kNaN, 1.0}, {1.0, kNaN}, {inf, 1.0}, {1.0, -inf}, {kNaN, kNaN}};
    for (int method : {grid_method_bilinear, grid_method_spline}) {
        height_grid g;
        g.resize(6, 6);
        g.method = method;
        g.fallback = 0;
        grid_interpolate<offset_height<double>, false> quiet;
        quiet.resize(6, 6);
        quiet.method = method;
        quiet.fallback = 0;
        for (auto [x, y] : points) {
            SCOPED_TRACE(testing::Message() << method << ": " << x << ", " << y);
            EXPECT_THROW(g.interpolate(x, y), undefined_result);
            EXPECT_TRUE(std::isnan(quiet.interpolate(x, y).value));
        }
    }
    height_grid none;
    none.method = 2;
    EXPECT_THROW(none.interpolate(0.0, 0.0), undefined_result) << "no method";
}

TEST(GridSpline, WeightsSumToOne) {
    const auto w0 = height_grid::spline_weights(0.0);
    EXPECT_EQ(w0, (std::array<double, 4>{0.0, 1.0, 0.0, 0.0}));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> t(0.0, 1.0);
    for (int i = 0; i < 1000; ++i) {
        const auto w = height_grid::spline_weights(t(random));
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-15);
    }
}

// A 6 x 6 grid: the spline's 4 x 4 neighbourhood exists for fx, fy in [1, 4).
TEST(GridSpline, OuterIntervalsFallBack) {
    struct Case {
        double x, y;
        bool outer;
    };
    const Case cases[] = {{0.5, 2.5, true}, {2.5, 0.5, true}, {4.5, 2.5, true}, {2.5, 4.2, true},
                          {4.0, 1.5, true}, {1.0, 1.5, false}, {3.9, 3.9, false}, {2.5, 2.5, false}};
    height_grid g;
    g.resize(6, 6);
    for (std::uint32_t r = 0; r < 6; ++r)
        for (std::uint32_t c = 0; c < 6; ++c) g.at(c, r).value = std::sin(c * 0.9) * std::cos(r * 0.7) * 10;
    height_grid bilinear = g;
    g.method = grid_method_spline;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        g.fallback = 0;
        const double spline = g.interpolate(c.x, c.y).value;
        const double plane = bilinear.interpolate(c.x, c.y).value;
        if (c.outer) {
            EXPECT_EQ(spline, plane);
        } else {
            EXPECT_GT(std::fabs(spline - plane), 1e-6) << "a true spline value";
        }
        g.fallback = -1;
        EXPECT_EQ(value_at(g, c.x, c.y).has_value(), !c.outer);
    }
    // A masked node in the neighbourhood sends an inner point to the fallback.
    g.at(3, 3).value = kMask;
    g.check = std::make_unique<grid_mask_check>(1.0, kMask);
    g.fallback = -1;
    EXPECT_EQ(value_at(g, 2.5, 2.5), std::nullopt);
    g.fallback = 0;
    const double c = g.at(2, 3).value, b = g.at(3, 2).value;
    EXPECT_NEAR(*value_at(g, 2.5, 2.5), c + 0.5 * (b - c), 1e-12) << "bilinear mask 7 on the diagonal";
    EXPECT_EQ(value_at(g, 2.9, 2.9), std::nullopt) << "mask 7 past half a cell from the diagonal";
}

// The spline reproduces every x^i y^j with i, j <= 2, bilinear every
// a + bx + cy + dxy, inside the grid; position grids both components.
TEST(GridInterpolation, ReproducesPolynomials) {
    const auto quadratic = [](double x, double y) {
        return 3 - 2 * x + 0.5 * y + 0.25 * x * x - 0.75 * y * y + 0.1 * x * y - 0.05 * x * x * y +
               0.02 * x * y * y + 0.003 * x * x * y * y;
    };
    const auto bilinear = [](double x, double y) { return 1.5 - 0.3 * x + 0.7 * y + 0.11 * x * y; };
    position_grid g;
    g.x0 = -2.0;
    g.y0 = 5.0;
    g.dx = 0.5;
    g.dy = 0.25;
    g.resize(9, 8);
    for (std::uint32_t r = 0; r < 8; ++r)
        for (std::uint32_t c = 0; c < 9; ++c) {
            const double x = g.x0 + c * g.dx, y = g.y0 + r * g.dy;
            g.at(c, r) = {quadratic(x, y), bilinear(x, y), 0.0};
        }
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> fx(1.0, 7.0), fy(1.0, 6.0), any_x(0.0, 8.0), any_y(0.0, 7.0);
    for (int i = 0; i < 500; ++i) {
        const double x = g.x0 + fx(random) * g.dx, y = g.y0 + fy(random) * g.dy;
        g.method = grid_method_spline;
        EXPECT_NEAR(g.interpolate(x, y).x, quadratic(x, y), 1e-12);
        const double bx = g.x0 + any_x(random) * g.dx, by = g.y0 + any_y(random) * g.dy;
        g.method = grid_method_bilinear;
        EXPECT_NEAR(g.interpolate(bx, by).y, bilinear(bx, by), 1e-12);
    }
}

TEST(GridChecks, MaskCheck) {
    grid_mask_check check(1.0, -999.0);
    EXPECT_FALSE(check.is_valid(-999.00005));
    EXPECT_TRUE(check.is_valid(-998.9998));
    EXPECT_FALSE(check.is_valid(kNaN));
    EXPECT_FALSE(check.is_valid_pair(0.0, -999.0));
    EXPECT_FALSE(check.is_valid_pair(-999.0, 0.0));
    EXPECT_TRUE(check.is_valid_pair(1.0, 2.0));

    grid_mask_check scaled(0.0, -999.0);
    scaled.apply_factor();
    EXPECT_EQ(scaled.factor(), 1.0) << "a zero factor counts as 1";
    EXPECT_EQ(scaled.mask_value(), -999.0);
    grid_mask_check metres(0.01, -999.0);
    metres.apply_factor();
    EXPECT_FALSE(metres.is_valid(-9.99));
    const std::unique_ptr<grid_data_check> copy = metres.clone();
    EXPECT_FALSE(copy->is_valid(-9.99)) << "a clone keeps the class and fields";
    EXPECT_TRUE(grid_data_check().is_valid(kNaN)) << "the basic check accepts everything";
}

TEST(GridChecks, MinMaxCheck) {
    struct Case {
        grid_min_max_check::pair factors, minimum, maximum, expect_min, expect_max;
    };
    const Case cases[] = {
        {{1, 1}, {-1, 1}, {3, 2}, {-1, 1}, {3, 2}},
        {{2, -3}, {-1, 1}, {3, 2}, {-2, -6}, {6, -3}},
        {{0, 0}, {-1, 1}, {3, 2}, {-1, 1}, {3, 2}},
        {{-1, 1}, {5, 1}, {-5, 2}, {-5, 1}, {5, 2}},
    };
    for (const Case& c : cases) {
        grid_min_max_check check(c.minimum, c.maximum);
        check.set_factors(c.factors);
        check.apply_factors();
        EXPECT_EQ(check.minimum(), c.expect_min);
        EXPECT_EQ(check.maximum(), c.expect_max);
        EXPECT_EQ(check.factors()[0], c.factors[0] == 0 ? 1.0 : c.factors[0]);
        EXPECT_TRUE(check.is_valid(c.expect_min[0]));
        EXPECT_TRUE(check.is_valid(c.expect_max[0]));
        EXPECT_FALSE(check.is_valid(c.expect_max[0] + 1e-9));
        EXPECT_FALSE(check.is_valid(kNaN));
        EXPECT_TRUE(check.is_valid_pair(c.expect_min[0], c.expect_max[1]));
        EXPECT_FALSE(check.is_valid_pair(c.expect_min[0], c.expect_max[1] + 1e-9));
        EXPECT_FALSE(check.is_valid_pair(c.expect_min[0] - 1e-9, c.expect_max[1]));
        grid_min_max_check copy;
        copy.assign(check);
        EXPECT_EQ(copy.minimum(), check.minimum());
        EXPECT_EQ(copy.maximum(), check.maximum());
    }
}

TEST(OffsetGrid, SubtractsAndShares) {
    auto heights = std::make_shared<height_grid>();
    heights->resize(2, 2);
    for (auto& c : heights->cells) c.value = 2.5;
    const offset_grid<height_grid> h(heights);
    vertex<double> out;
    h.apply(out, {0.5, 0.5, 10.0});
    EXPECT_EQ(out, (vertex<double>{0.5, 0.5, 7.5}));

    auto positions = std::make_shared<position_grid>();
    positions->resize(2, 2);
    for (auto& c : positions->cells) c = {0.125, -0.25, 0.0};
    const offset_grid<position_grid> p(positions);
    p.apply(out, {1.0, 1.0, 3.0});
    EXPECT_EQ(out, (vertex<double>{0.875, 1.25, 3.0}));

    std::unique_ptr<transform> copy;
    h.clone(copy);
    heights->cells[0].value = 1.0;
    copy->apply(out, {0.0, 0.0, 10.0});
    EXPECT_EQ(out.z, 9.0) << "the clone shares the values";
    EXPECT_THROW(h.inverse(copy), geo_error);
}

}  // namespace
