// A stored definition named "BP_Assumed_UTM" that carries the UTM zone 31N
// projection keeps it: its points convert as PROJ converts them for EPSG
// 32631, where World Mercator, the placeholder's stand-in, would be far off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/geo2/manager/CrsDefinitionFixture.h"
#include "tests/geo2/projections/ProjectionOracle.h"

namespace Orv::geo2::test {
namespace {

TEST_F(CrsDefinitionSuite, AssumedUtmWithItsOwnProjectionConvertsAsEpsg32631) {
    if (!HaveTool("cs2cs", "proj-bin")) return;
    const CrsDefinition kept = Definition(utm31_projcs("BP_Assumed_UTM"));
    const CrsDefinition mercator = Definition(R"(PROJCS["BP_Assumed_UTM",)" + wgs84_geogcs + R"(,UNIT["metre",1]])");
    ASSERT_TRUE(kept.valid()) << kept.error_text();
    ASSERT_TRUE(mercator.valid()) << mercator.error_text();
    const map_projection* utm = kept.manager()->get_map_projection();
    const map_projection* world = mercator.manager()->get_map_projection();
    ASSERT_NE(utm, nullptr);
    ASSERT_NE(world, nullptr);

    // A fixed-seed sample over the zone's area of use (0°E to 6°E, 0°N to 84°N).
    std::mt19937 random(1290);
    std::uniform_real_distribution<double> lon(0.0, 6.0), lat(0.0, 84.0);
    std::vector<vertex<double>> points;
    for (int i = 0; i < 300; ++i) points.push_back({lon(random) * deg, lat(random) * deg, 0.0});
    std::string input;
    // EPSG:4326 takes latitude first.
    for (const auto& p : points) input += number(p.y / deg) + " " + number(p.x / deg) + "\n";
    const auto rows = OrvTest::RunToolOnLines("cs2cs -d 6 EPSG:4326 EPSG:32631", input);
    ASSERT_EQ(rows.size(), points.size());
    double worst = 0.0;
    double nearest_mercator = 1e300;
    for (std::size_t i = 0; i < points.size(); ++i) {
        ASSERT_GE(rows[i].size(), 2u);
        const vertex<double> grid = forward(*utm, points[i]);
        worst = std::max({worst, std::fabs(grid.x - rows[i][0]), std::fabs(grid.y - rows[i][1])});
        const vertex<double> other = forward(*world, points[i]);
        nearest_mercator = std::min(nearest_mercator, std::hypot(other.x - rows[i][0], other.y - rows[i][1]));
    }
    EXPECT_LT(worst, 1e-3);
    // What the replacement by EPSG 3395 would have made of the same points.
    EXPECT_GT(nearest_mercator, 100e3);
}

}  // namespace
}  // namespace Orv::geo2::test
