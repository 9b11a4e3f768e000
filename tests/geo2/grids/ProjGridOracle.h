#pragma once

// PROJ as the oracle of the grid tests: a pipeline over many points in one
// call, and the fixed-seed EGM96 sample the geoid tests share.

#include <gtest/gtest.h>
#include <proj.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace OrvGridOracle {

inline std::vector<PJ_COORD> through_proj(const std::string& definition, std::vector<PJ_COORD> points,
                                          PJ_DIRECTION d, bool every_point = true) {
    setenv("PROJ_NETWORK", "OFF", 1);
    PJ* p = proj_create(PJ_DEFAULT_CTX, definition.c_str());
    EXPECT_NE(p, nullptr) << definition;
    if (p == nullptr) return {};
    const int failed = proj_trans_array(p, d, points.size(), points.data());
    // Points PROJ cannot shift come back as HUGE_VAL; some tests probe them.
    if (every_point) { EXPECT_EQ(failed, 0) << definition; }
    proj_destroy(p);
    return points;
}

// 9,000 points over the globe and 1,000 in the strip east of EGM96's last
// column, in radians, with heights from -100 to 3000 m.
inline std::vector<PJ_COORD> egm96_sample(unsigned seed) {
    constexpr double radians = 0.017453292519943295;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-89.9, 89.9), strip(179.75, 180), h(-100, 3000);
    std::vector<PJ_COORD> points;
    for (int i = 0; i < 9000; ++i)
        points.push_back(proj_coord(lon(random) * radians, lat(random) * radians, h(random), 0));
    for (int i = 0; i < 1000; ++i)
        points.push_back(proj_coord(strip(random) * radians, lat(random) * radians, h(random), 0));
    return points;
}

}  // namespace OrvGridOracle
