#pragma once
// What the projection tests share: one point through a projection or its
// inverse, numbers written for a tool's input, and the comparison of a
// projection with PROJ's cct over a batch of points (degrees in, one run).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/operations/Transform.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2::test {

inline vertex<double> Forward(const transform& t, const vertex<double>& p) {
    vertex<double> out{};
    t.apply(out, p);
    return out;
}

inline vertex<double> Reverse(const transform& t, const vertex<double>& p) {
    std::unique_ptr<transform> r;
    t.inverse(r);
    vertex<double> out{};
    r->apply(out, p);
    return out;
}

inline std::string Number(double v) {
    std::ostringstream s;
    s << std::setprecision(17) << v;
    return s.str();
}

// False, after skipping (or failing under CI), when the tool is missing.
inline bool HaveTool(const char* tool, const char* package) {
    if (OrvTest::ToolAvailable(tool)) return true;
    OrvTest::SkipOrFailUnderCi(std::string("no ") + tool + " (Debian package " + package + ")");
    return false;
}

// The largest difference of the forward from cct's grid coordinates
// (metres) and of the reverse of cct's coordinates from the points
// (radians); geographic points in radians.
struct cct_comparison {
    bool ran = false;
    double forward = 0.0;
    double reverse = 0.0;
};

inline cct_comparison CompareWithCct(const transform& forward, const std::string& definition,
                                     const std::vector<vertex<double>>& points) {
    constexpr double deg = std::numbers::pi / 180.0;
    std::string input;
    for (const auto& g : points) input += Number(g.x / deg) + " " + Number(g.y / deg) + " 0 0\n";
    const auto rows = OrvTest::RunToolOnLines("cct -d 10 " + definition, input);
    cct_comparison result;
    if (rows.size() != points.size()) return result;
    result.ran = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const vertex<double> grid = Forward(forward, points[i]);
        result.forward = std::max({result.forward, std::fabs(grid.x - rows[i][0]), std::fabs(grid.y - rows[i][1])});
        const vertex<double> back = Reverse(forward, {rows[i][0], rows[i][1], 0.0});
        result.reverse = std::max({result.reverse, std::fabs(back.x - points[i].x), std::fabs(back.y - points[i].y)});
    }
    return result;
}

}  // namespace Orv::geo2::test
