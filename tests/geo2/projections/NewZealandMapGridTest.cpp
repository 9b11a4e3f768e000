// The New Zealand Map Grid against PROJ's cct (nzmg) with the parameters
// of EPSG:27200 over New Zealand, the published worked example, the
// defining values, the unwrapped longitudes and a point that is not a
// number.
#include "geo2/projections/NewZealandMapGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <vector>

#include "tests/geo2/projections/ProjectionOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::forward;
using test::reverse_of;

using test::pi;

const datum_ellipsoid international("International 1924", 6378388.0, 297.0);

new_zealand_map_grid epsg_27200() {
    return new_zealand_map_grid(international, {173 * deg, -41 * deg}, {2510000.0, 6023150.0}, 1.0);
}

// PROJ iterates its reverse to convergence where the method makes exactly
// two Newton steps, so the reverse gap is the two steps' residual.
TEST(NewZealandMapGridOracle, AgainstProjNzmgOverNewZealand) {
    if (!test::HaveTool("cct", "proj-bin")) return;
    std::vector<vertex<double>> points;
    for (double lat = -34.0; lat >= -47.5; lat -= 0.5)
        for (double lon = 166.0; lon <= 179.0; lon += 0.5) points.push_back({lon * deg, lat * deg, 0.0});
    const auto result = test::CompareWithCct(
        epsg_27200(), "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl", points);
    ASSERT_TRUE(result.ran) << "cct gave no answer";
    std::cout << "[ NZMG vs PROJ nzmg ] forward gap " << result.forward << " m, reverse gap " << result.reverse
              << " rad (" << result.reverse * international.a() * 1e3 << " mm)\n";
    EXPECT_LT(result.forward, 1e-6);
    EXPECT_LT(result.reverse, 3e-11);
}

// The published test point of NZGD49 / New Zealand Map Grid (degrees given
// to 1e-6, so the forward holds to the 0.1 m they carry).
TEST(NewZealandMapGrid, WorkedExampleBothWays) {
    const new_zealand_map_grid p = epsg_27200();
    const vertex<double> grid = forward(p, 172.739194 * deg, -34.444066 * deg);
    EXPECT_NEAR(grid.x, 2487100.638, 0.1);
    EXPECT_NEAR(grid.y, 6751049.719, 0.1);
    const vertex<double> geo = reverse_of(p, {2487100.638, 6751049.719, 0.0});
    EXPECT_NEAR(geo.x / deg, 172.739194, 6e-7);
    EXPECT_NEAR(geo.y / deg, -34.444066, 6e-7);
}

TEST(NewZealandMapGrid, DefiningValues) {
    const std::vector<std::pair<int, double>> defaults = {{7, -41.0},    {8, 173.0},     {9, 2510000.0}, {10, 6023150.0},
                                                          {11, 1.0},     {6, 0.0},       {12, 0.0},      {0, 0.0}};
    for (const auto& [id, value] : defaults) EXPECT_EQ(nzmg_parameter_default(id), value) << id;

    const new_zealand_map_grid p(international, {nzmg_parameter_default(8) * deg, nzmg_parameter_default(7) * deg},
                                 {nzmg_parameter_default(9), nzmg_parameter_default(10)}, nzmg_parameter_default(11));
    const vertex<double> grid = forward(p, {173 * deg, -41 * deg, 12.5});
    EXPECT_NEAR(grid.x, 2510000.0, 1e-9);
    EXPECT_NEAR(grid.y, 6023150.0, 1e-9);
    EXPECT_EQ(grid.z, 12.5);
    const vertex<double> back = reverse_of(p, grid);
    EXPECT_NEAR(back.x, 173 * deg, 1e-15);
    EXPECT_NEAR(back.y, -41 * deg, 1e-15);
    for (int id = 7; id <= 10; ++id) EXPECT_TRUE(p.is_set(projection_parameter_id_t(id))) << id;
    EXPECT_FALSE(p.is_set(projection_parameter_id_t(11)));
    for (int id = 0; id < 28; ++id) EXPECT_FALSE(p.is_special(projection_parameter_id_t(id))) << id;
}

// λ − λ0 is used as it is: a point east of 180° keeps its longitude beyond
// π on the way back, and λ and λ + 2π map to different places.
TEST(NewZealandMapGrid, LongitudesAreNotWrapped) {
    const new_zealand_map_grid p = epsg_27200();
    const vertex<double> east = forward(p, 181 * deg, -44 * deg);
    const vertex<double> back = reverse_of(p, east);
    EXPECT_GT(back.x, pi);
    EXPECT_NEAR(back.x, 181 * deg, 1e-9);
    const vertex<double> turned = forward(p, 181 * deg - 2 * pi, -44 * deg);
    EXPECT_GT(std::fabs(turned.x - east.x), 1e6);
}

TEST(NewZealandMapGrid, APointThatIsNotANumberAnswersNotANumber) {
    const vertex<double> bad = reverse_of(epsg_27200(), {std::nan(""), 6023150.0, 0.0});
    EXPECT_TRUE(std::isnan(bad.x) && std::isnan(bad.y));
}

TEST(NewZealandMapGrid, Identity) {
    const new_zealand_map_grid p = epsg_27200();
    std::unique_ptr<transform> r;
    p.inverse(r);
    EXPECT_EQ(p.method_code(), 9811);
    EXPECT_EQ(r->method_code(), -9811);
    EXPECT_EQ(p.tag(), make_tag('f', 'n', 'z', 'm'));
    EXPECT_EQ(r->tag(), make_tag('r', 'n', 'z', 'm'));
    EXPECT_EQ(r->source_kind(), kind_projected);
    EXPECT_TRUE(p.is_conformal());
    const auto [k, h] = p.scale_factors({173 * deg, -41 * deg, 0.0});
    EXPECT_EQ(k, h);
    EXPECT_NEAR(k, 1.0, 1e-3);
}

}  // namespace
}  // namespace Orv::geo2
