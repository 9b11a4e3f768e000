// The triangulation on a fixed-seed sample of inputs, random and
// degenerate, checked with exact predicates over GMP rationals (every double
// converts exactly), GEOS's convex hull, and, where the Delaunay
// triangulation is unique, Qhull's.

#include <geos_c.h>
#include <gmpxx.h>
#include <gtest/gtest.h>
extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/delaunay/Delaunay.h"

namespace {

using Orv::Platform::triangulate_2d;
using XY = std::pair<double, double>;
using CoordTriangle = std::array<XY, 3>;

int Sign(const mpq_class& q) { return sgn(q); }

// > 0 counter-clockwise.
int ExactOrient(XY a, XY b, XY c) {
    // The doubles become rationals before any subtraction, so nothing rounds and 0 means exactly
    // collinear. For (0,0), (1,0), (0,1) the result is 1 * 1 - 0 * 0 = 1, counter-clockwise. The
    // coordinates must be finite, since a rational cannot hold NaN or infinity.
    const mpq_class ax(a.first), ay(a.second), bx(b.first), by(b.second), cx(c.first), cy(c.second);
    return Sign((bx - ax) * (cy - ay) - (by - ay) * (cx - ax));
}

// > 0 when d is strictly inside the circle through the counter-clockwise
// a, b, c. A floating-point value far from zero decides at once.
int ExactInCircle(XY a, XY b, XY c, XY d) {
    // Moving d to the origin turns the test into a 3 by 3 determinant of the differences and their
    // squared lengths.
    const double adx = a.first - d.first, ady = a.second - d.second, bdx = b.first - d.first,
                 bdy = b.second - d.second, cdx = c.first - d.first, cdy = c.second - d.second;
    const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    const double det = al * (bdx * cdy - cdx * bdy) + bl * (cdx * ady - adx * cdy) + cl * (adx * bdy - bdx * ady);
    // The same sum with absolute values bounds the size of the terms, and so the rounding error of
    // det, which is a small multiple of 2.2e-16 times mag. The threshold of 1e-10 leaves a wide
    // margin before the sign is believed.
    const double mag = al * (std::fabs(bdx * cdy) + std::fabs(cdx * bdy)) +
                       bl * (std::fabs(cdx * ady) + std::fabs(adx * cdy)) +
                       cl * (std::fabs(adx * bdy) + std::fabs(bdx * ady));
    if (std::fabs(det) > 1e-10 * mag) return det > 0 ? 1 : -1;
    // Too close to call in doubles: the same determinant again in rationals, where 0 means exactly
    // cocircular.
    const mpq_class qdx(d.first), qdy(d.second);
    const mpq_class qadx = mpq_class(a.first) - qdx, qady = mpq_class(a.second) - qdy;
    const mpq_class qbdx = mpq_class(b.first) - qdx, qbdy = mpq_class(b.second) - qdy;
    const mpq_class qcdx = mpq_class(c.first) - qdx, qcdy = mpq_class(c.second) - qdy;
    const mpq_class qal = qadx * qadx + qady * qady, qbl = qbdx * qbdx + qbdy * qbdy, qcl = qcdx * qcdx + qcdy * qcdy;
    return Sign(qal * (qbdx * qcdy - qcdx * qbdy) + qbl * (qcdx * qady - qadx * qcdy) +
                qcl * (qadx * qbdy - qbdx * qady));
}

// Sorting the corners drops orientation and starting corner, so triangles from two sources compare
// equal when their corners do.
CoordTriangle Sorted(XY a, XY b, XY c) {
    CoordTriangle t{a, b, c};
    std::sort(t.begin(), t.end());
    return t;
}

// Qhull's Delaunay triangles of distinct points, by their corners.
std::set<CoordTriangle> QhullTriangles(const std::vector<XY>& points) {
    std::vector<coordT> c;
    for (const XY& p : points) c.insert(c.end(), {p.first, p.second});
    // The FORALLfacets and FOREACHvertex_ macros below refer to qh, facet, vertex and vertexp by
    // these very names, so the variables cannot be renamed.
    qhT qh_qh;
    qhT* qh = &qh_qh;
    qh_zero(qh, stderr);
    // d asks for the Delaunay triangulation, Qt for triangles even where points are cocircular,
    // and Qz adds a point at infinity. The array is writable because qh_new_qhull takes a plain
    // char pointer.
    char flags[] = "qhull d Qt Qbb Qc Qz";
    std::set<CoordTriangle> result;
    const int code = qh_new_qhull(qh, 2, static_cast<int>(points.size()), c.data(), False, flags, nullptr, stderr);
    EXPECT_EQ(code, 0) << "qhull failed";
    if (code == 0) {
        facetT* facet;
        vertexT* vertex;
        vertexT** vertexp;
        FORALLfacets {
            if (facet->upperdelaunay) continue;
            std::vector<XY> corners;
            FOREACHvertex_(facet->vertices) {
                const int id = qh_pointid(qh, vertex->point);
                // The point added by Qz has an id outside the input. It is left out here, and a
                // facet that uses it then fails the three-corner test.
                if (id >= 0 && id < static_cast<int>(points.size())) corners.push_back(points[static_cast<std::size_t>(id)]);
            }
            if (corners.size() == 3) result.insert(Sorted(corners[0], corners[1], corners[2]));
        }
    }
    // Runs after a failed build too. The long memory blocks go first, then qh_memfreeshort
    // releases the short ones together with the allocator's own state.
    qh_freeqhull(qh, !qh_ALL);
    int curlong = 0, totlong = 0;
    qh_memfreeshort(qh, &curlong, &totlong);
    return result;
}

double ConvexHullArea(GEOSContextHandle_t h, const std::vector<XY>& points) {
    std::vector<GEOSGeometry*> pts;
    for (const XY& p : points) pts.push_back(GEOSGeom_createPointFromXY_r(h, p.first, p.second));
    // The collection takes ownership of the points, so destroying multi below frees them as well;
    // pts must not be freed separately.
    GEOSGeometry* multi = GEOSGeom_createCollection_r(h, GEOS_MULTIPOINT, pts.data(), static_cast<unsigned>(pts.size()));
    GEOSGeometry* hull = GEOSConvexHull_r(h, multi);
    double area = 0;
    GEOSArea_r(h, hull, &area);
    GEOSGeom_destroy_r(h, hull);
    GEOSGeom_destroy_r(h, multi);
    return area;
}

// coords holds x and y alternating, the layout triangulate_2d takes, so point i is at 2 * i and 2
// * i + 1.
struct Input {
    std::string kind;
    std::vector<double> coords;
    bool unique_delaunay;  // general position: Qhull's answer must be ours
};

// One generator feeds the blocks in turn, so adding, removing or reordering a draw changes the
// inputs that come after it. The sample number in a failure message is the index into the returned
// list.
std::vector<Input> Sample() {
    std::mt19937_64 rng(2016);
    std::uniform_real_distribution<double> u(-1000.0, 1000.0), unit(0.0, 1.0);
    std::uniform_int_distribution<int> small(2, 9), count(3, 150);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double offsets[] = {0.0, 500000.0, 6500000.0};
    std::vector<Input> inputs;
    const auto random_points = [&](int n, double off) {
        std::vector<double> c;
        for (int i = 0; i < n; ++i) c.insert(c.end(), {off + u(rng), off / 2 + u(rng)});
        return c;
    };
    for (int s = 0; s < 120; ++s) inputs.push_back({"random", random_points(count(rng), offsets[s % 3]), true});
    for (int s = 0; s < 40; ++s) {
        const int kx = small(rng), ky = small(rng);
        // The exponent runs from -3 to 4, so the step is a power of two from 1/8 to 16 and the
        // grid coordinates are exact doubles. The four corners of a cell are then exactly
        // cocircular and either diagonal is valid.
        const double step = std::ldexp(1.0, small(rng) - 5), off = offsets[s % 3];
        std::vector<double> c;
        for (int i = 0; i < kx; ++i)
            for (int j = 0; j < ky; ++j) c.insert(c.end(), {off + i * step, off + j * step});
        // Points are shuffled as pairs so that each x keeps its y.
        std::vector<std::pair<double, double>> shuffled;
        for (std::size_t k = 0; k < c.size(); k += 2) shuffled.emplace_back(c[k], c[k + 1]);
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        c.clear();
        for (auto& p : shuffled) c.insert(c.end(), {p.first, p.second});
        inputs.push_back({"grid", c, false});
    }
    for (int s = 0; s < 40; ++s) {
        const int m = 3 + small(rng) * 3;
        std::vector<double> c;
        if (s % 2 == 0) {  // exactly collinear
            // dy is at least 2, so the points of the run are distinct even when dx is 0.
            const int dx = small(rng) - 5, dy = small(rng);
            for (int i = 0; i < m; ++i) c.insert(c.end(), {100.0 + i * dx, -50.0 + i * dy});
            // (dy, -dx) is perpendicular to the run, which keeps this point off the line for each
            // dx and dy that can be drawn; the input can therefore be triangulated.
            c.insert(c.end(), {100.0 + dy * 3.0, -50.0 - dx * 3.0 + (s % 4 == 0 ? 0.5 : 7.0)});
        } else {  // collinear but for rounding
            for (int i = 0; i < m; ++i) c.insert(c.end(), {0.7 * i + 0.1, 0.1 * (0.7 * i + 0.1) + 0.3});
            // x = 0.35 * m is near the middle of the run, and the point sits 1e-9 or 2 above the
            // line y = 0.1 * x + 0.3.
            c.insert(c.end(), {0.35 * m, 0.1 * 0.35 * m + 0.3 + (s % 3 == 0 ? 1e-9 : 2.0)});
        }
        inputs.push_back({"collinear", c, false});
    }
    const int radii[] = {5, 25, 65, 85, 325};
    for (int s = 0; s < 40; ++s) {
        std::vector<double> c;
        if (s % 2 == 0) {  // lattice points of a circle, exactly cocircular
            const int r = radii[s / 2 % 5];
            const double cx = offsets[s % 3], cy = 17.0;
            for (int x = -r; x <= r; ++x) {
                // Only whole-number solutions of x * x + y * y = r * r are kept. For r = 5, x = 3
                // gives y = 4 and stays; x = 1 rounds 4.9 to 5, and 25 is not 24, so it is
                // skipped.
                const int y = static_cast<int>(std::lround(std::sqrt(double(r * r - x * x))));
                if (y * y != r * r - x * x) continue;
                c.insert(c.end(), {cx + x, cy + y});
                // At y = 0 the mirrored point would be the same point again.
                if (y != 0) c.insert(c.end(), {cx + x, cy - y});
            }
            // The centre is strictly inside the circle, so no triangle made of ring points alone
            // can be Delaunay any more.
            if (s % 4 == 0) c.insert(c.end(), {cx, cy});
        } else {  // cocircular but for rounding
            const int n = 8 + small(rng) * 4;
            for (int i = 0; i < n; ++i) {
                const double t = 2 * 3.141592653589793 * unit(rng);
                c.insert(c.end(), {300.0 + 40.0 * std::cos(t), -20.0 + 40.0 * std::sin(t)});
            }
        }
        inputs.push_back({"cocircular", c, false});
    }
    for (int s = 0; s < 30; ++s) {
        std::vector<double> c;
        const int clusters = 3 + s % 3;
        for (int k = 0; k < clusters; ++k) {
            // Points a millionth or a thousandth of a unit apart, in clusters spread over 2000
            // units, put very short and very long edges into one triangulation.
            const double cx = u(rng), cy = u(rng), spread = s % 2 == 0 ? 1e-6 : 1e-3;
            for (int i = 0; i < 15; ++i) c.insert(c.end(), {cx + spread * unit(rng), cy + spread * unit(rng)});
        }
        inputs.push_back({"clusters", c, false});
    }
    // Near-collinear runs far from the origin: five groups of one to four
    // points a unit apart east, a few units in the last place wide. The
    // rounded distances that order the sweep put points inside the hull.
    for (int s = 0; s < 40; ++s) {
        std::vector<double> c;
        // Near 6500000 neighbouring doubles are 2^-30, about 9.3e-10, apart. The 1e-9 of noise
        // therefore leaves y at oy or one step above it, and a whole run can end up on one line.
        const double ox = 500000.0 + unit(rng), oy = 6500000.0 + unit(rng);
        for (int k = 0; k < 5; ++k) {
            for (int i = 0; i <= s % 4; ++i) c.insert(c.end(), {ox + k + 1e-9 * unit(rng), oy + 1e-9 * unit(rng)});
        }
        inputs.push_back({"far clusters", c, false});
    }
    for (int s = 0; s < 30; ++s) {
        std::vector<double> c = random_points(50, offsets[s % 3]);
        std::uniform_int_distribution<std::size_t> pick(0, 49);
        for (int k = 0; k < 25; ++k) {
            const std::size_t i = pick(rng);
            // The braces copy both numbers before insert can reallocate c. The copies repeat one
            // of the 50 original points, since pick stops at 49.
            c.insert(c.end(), {c[2 * i], c[2 * i + 1]});
        }
        inputs.push_back({"duplicates", c, true});
    }
    for (int s = 0; s < 30; ++s) {
        std::vector<double> c = random_points(50, offsets[s % 3]);
        const double bad[] = {nan, inf, -inf};
        std::uniform_int_distribution<std::size_t> pick(0, c.size() - 1);
        // A single coordinate is spoiled, not a whole point, so a point may keep a finite x beside
        // a bad y. At most ten of the 50 points drop out.
        for (int k = 0; k < 10; ++k) c[pick(rng)] = bad[k % 3];
        inputs.push_back({"non-finite", c, true});
    }
    return inputs;
}

// No single check is enough. Empty circles make each triangle Delaunay, the vertex check makes
// sure no point is left out, and comparing the summed area with the hull's finds gaps, which make
// the sum too small, and overlaps, which make it too large.
TEST(DelaunayOracle, ExactDelaunayCoveringTheHull) {
    GEOSContextHandle_t geos = GEOS_init_r();
    const auto inputs = Sample();
    for (std::size_t s = 0; s < inputs.size(); ++s) {
        const Input& in = inputs[s];
        const std::string where = in.kind + " sample " + std::to_string(s);
        const std::size_t n = in.coords.size() / 2;
        const auto at = [&](std::size_t i) { return XY{in.coords[2 * i], in.coords[2 * i + 1]}; };
        std::vector<XY> distinct;
        std::vector<std::size_t> finite;
        {
            std::set<XY> seen;
            for (std::size_t i = 0; i < n; ++i) {
                // Filtering has to come before the set: NaN has no order and would break the
                // comparison of pairs.
                if (!std::isfinite(at(i).first) || !std::isfinite(at(i).second)) continue;
                finite.push_back(i);
                if (seen.insert(at(i)).second) distinct.push_back(at(i));
            }
        }

        // Rounding can put every point of a near-collinear run on one line.
        bool collinear = true;
        // The first two distinct points differ and so fix a line; testing the others against it is
        // enough. With fewer than three distinct points the flag stays true, and the same error is
        // expected.
        for (std::size_t k = 2; k < distinct.size() && collinear; ++k) {
            collinear = ExactOrient(distinct[0], distinct[1], distinct[k]) == 0;
        }
        if (collinear) {
            try {
                triangulate_2d(in.coords);
                ADD_FAILURE() << where << ": collinear points triangulated";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "not triangulation") << where;
            }
            continue;
        }

        std::vector<std::size_t> t;
        ASSERT_NO_THROW(t = triangulate_2d(in.coords)) << where;
        ASSERT_EQ(t.size() % 3, 0u) << where;

        // Each distinct finite point is a vertex through exactly one of its
        // indices; nothing else is.
        std::map<XY, std::set<std::size_t>> used;
        for (std::size_t i : t) {
            ASSERT_LT(i, n) << where;
            ASSERT_TRUE(std::isfinite(at(i).first) && std::isfinite(at(i).second)) << where << " point " << i;
            // Keyed by position, so repeated points share an entry and a second index used for the
            // same place shows up as a set of two.
            used[at(i)].insert(i);
        }
        EXPECT_EQ(used.size(), distinct.size()) << where;
        for (const auto& [p, indices] : used) EXPECT_EQ(indices.size(), 1u) << where << " at " << p.first << "," << p.second;

        std::set<CoordTriangle> mine;
        mpq_class twice_area = 0;
        for (std::size_t k = 0; k < t.size(); k += 3) {
            const XY a = at(t[k]), b = at(t[k + 1]), c = at(t[k + 2]);
            // Strictly below 0, so triangles of zero area are refused along with counter-clockwise
            // ones.
            ASSERT_LT(ExactOrient(a, b, c), 0) << where << " triangle " << k / 3 << " is not clockwise";
            EXPECT_TRUE(mine.insert(Sorted(a, b, c)).second) << where << " triangle " << k / 3 << " repeated";
            // Clockwise: (c - a) x (b - a) is the positive double area.
            twice_area += (mpq_class(c.first) - a.first) * (mpq_class(b.second) - a.second) -
                          (mpq_class(c.second) - a.second) * (mpq_class(b.first) - a.first);
            for (const XY& p : distinct) {
                // Passing a, c, b turns the clockwise triangle into the counter-clockwise order
                // ExactInCircle needs. A result of 0 is accepted because the corners themselves
                // and cocircular neighbours give it.
                EXPECT_LE(ExactInCircle(a, c, b, p), 0)
                    << where << " point " << p.first << "," << p.second << " inside the circle of triangle " << k / 3;
            }
        }
        // GEOS's hull area is rounded: besides the relative bound, allow
        // rounding of the extent's square (slivers of near-collinear runs).
        const double hull = ConvexHullArea(geos, distinct);
        double min_x = distinct[0].first, max_x = min_x, min_y = distinct[0].second, max_y = min_y;
        for (const XY& p : distinct) {
            min_x = std::min(min_x, p.first), max_x = std::max(max_x, p.first);
            min_y = std::min(min_y, p.second), max_y = std::max(max_y, p.second);
        }
        const double extent = std::max(max_x - min_x, max_y - min_y);
        // For a far-cluster run the extent is about 4, so the second term allows about 1.6e-12
        // where the hull area, and with it the relative bound, is almost nothing.
        EXPECT_NEAR(twice_area.get_d() / 2, hull, 1e-9 * hull + 1e-13 * extent * extent) << where;

        if (in.unique_delaunay) {
            // Qhull gets the distinct finite points only, so the duplicates and non-finite inputs
            // can be compared as well.
            EXPECT_EQ(mine, QhullTriangles(distinct)) << where;
        }
    }
    GEOS_finish_r(geos);
}

}  // namespace
