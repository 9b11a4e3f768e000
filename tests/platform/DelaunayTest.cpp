/*
 * Calls a triangulation with flat x, y lists and checks its index triples or its error text. Bad
 * inputs are sorted by how far the search for a starting triangle gets: no first point, no second,
 * or no third off the line. For good inputs the tests check properties rather than exact triples,
 * since the order of triangles, and sometimes the diagonal, is free.
 */
#include "platform/delaunay/Delaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Orv::Platform::triangulate_2d;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Twice the signed area of a, b, d: positive when they turn counterclockwise with y upwards. For
// (0,0), (1,0), (0,1) it is 1 x 1 - 0 x 0 = 1.
double Orient(const std::vector<double>& c, std::size_t a, std::size_t b, std::size_t d) {
    return (c[2 * b] - c[2 * a]) * (c[2 * d + 1] - c[2 * a + 1]) - (c[2 * b + 1] - c[2 * a + 1]) * (c[2 * d] - c[2 * a]);
}

TEST(Delaunay, RefusesWhatCannotBeTriangulated) {
    const struct {
        const char* name;
        std::vector<double> coords;
        const char* error;
    } cases[] = {
        {"no points", {}, "could not find first point"},
        {"a lone coordinate", {1.0}, "could not find first point"},
        {"only non-finite points", {kNan, 0, 0, kInf, -kInf, 1}, "could not find first point"},
        {"one point", {1, 2}, "could not find second point"},
        {"all coincide", {1, 2, 1, 2, 1, 2}, "could not find second point"},
        {"coincide beside NaN", {1, 2, kNan, kNan, 1, 2}, "could not find second point"},
        {"two points", {0, 0, 1, 1}, "not triangulation"},
        {"on one line", {0, 0, 1, 1, 2, 2, 3, 3, -5, -5}, "not triangulation"},
        {"on one line beside infinity", {0, 0, 1, 0, kInf, 5, 2, 0}, "not triangulation"},
    };
    for (const auto& c : cases) {
        try {
            triangulate_2d(c.coords);
            // Reached only when nothing was thrown; other exception types are not caught here and
            // fail the test.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.error) << c.name;
        }
    }
}

TEST(Delaunay, ClockwiseTrianglesLeaveOutCoincidentAndNonFinitePoints) {
    const struct {
        const char* name;
        std::vector<double> coords;
        std::size_t triangles;
        std::set<std::size_t> unused;
    } cases[] = {
        {"triangle", {0, 0, 1, 0, 0, 1}, 1, {}},
        {"square", {0, 0, 1, 0, 1, 1, 0, 1}, 2, {}},
        {"square with its centre", {0, 0, 2, 0, 2, 2, 0, 2, 1, 1}, 4, {}},
        {"repeated corner", {0, 0, 1, 0, 1, 1, 0, 1, 1, 1}, 2, {4}},
        {"NaN and infinite points", {0, 0, kNan, 1, 1, 0, 1, kInf, 1, 1, -kInf, -kInf, 0, 1}, 2, {1, 3, 5}},
        {"collinear run and one point off it", {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 2, 1}, 4, {}},
    };
    for (const auto& c : cases) {
        const auto t = triangulate_2d(c.coords);
        // For n used points with h on the outline, the count is 2n - 2 - h: the square with its
        // centre gives 10 - 2 - 4 = 4. The collinear run has all six on the outline, so 12 - 2 - 6
        // = 4.
        ASSERT_EQ(t.size(), 3 * c.triangles) << c.name;
        std::set<std::size_t> used(t.begin(), t.end());
        for (std::size_t i = 0; i < c.coords.size() / 2; ++i) {
            // Indices refer to the input list, skipped points included. Of two coinciding points
            // the earlier is used: 2 stays and 4 is left out.
            EXPECT_EQ(used.count(i) == 0, c.unused.count(i) == 1) << c.name << " point " << i;
        }
        for (std::size_t k = 0; k < t.size(); k += 3) {
            // Strictly below zero, so a flat triangle with area 0 fails as well as a
            // counterclockwise one.
            EXPECT_LT(Orient(c.coords, t[k], t[k + 1], t[k + 2]), 0.0) << c.name << " triangle " << k / 3;
        }
    }
}

TEST(Delaunay, SquareWithItsCentreUsesTheCentre) {
    // Four cocircular corners allow either diagonal; the centre forces a fan.
    const std::vector<double> c = {0, 0, 2, 0, 2, 2, 0, 2, 1, 1};
    const auto t = triangulate_2d(c);
    for (std::size_t k = 0; k < t.size(); k += 3) {
        // Index 4 is the centre, the last point in the list.
        EXPECT_TRUE(t[k] == 4 || t[k + 1] == 4 || t[k + 2] == 4) << "triangle " << k / 3;
    }
}

}  // namespace
