// The area operations against GEOS on a fixed-seed sample of random valid
// areas: star-shaped outers in either orientation with holes inside them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cad/areas/Areas.h"
#include "tests/cad/areas/GeosOracle.h"

namespace {

using namespace Orv::cg;
using namespace OrvTest;
using P = Orv::vertex2d<double>;

// Shared by all the tests below. Each one seeds its own generator, so changing the draws in one
// leaves the samples of the others alone. The seed fixes the engine's output, but the standard
// leaves the distributions' algorithms open, so sample numbers in failure messages compare only
// under the same standard library.
constexpr int kSamples = 300;

// One outer around (cx, cy) and up to three holes inside it.
area RandomPolygon(std::mt19937_64& rng, double cx, double cy) {
    std::uniform_int_distribution<int> outer_n(16, 48), hole_n(6, 12), holes(0, 3), coin(0, 1);
    area a{StarRing(rng, cx, cy, 5.0, 10.0, static_cast<std::size_t>(outer_n(rng)), coin(rng) == 1, false)};
    const int h = holes(rng);
    for (int k = 0; k < h; ++k) {
        // The divisor is 3 whatever h is, so hole centres take fixed places at 0, 120 and 240
        // degrees, 2.5 from the middle. They lie 2.5 * sqrt(3), about 4.33, apart, which leaves
        // ample room for the 0.8 passed below.
        const double t = 2.0 * 3.141592653589793 * k / 3.0;
        a.push_back(StarRing(rng, cx + 2.5 * std::cos(t), cy + 2.5 * std::sin(t), 0.3, 0.8,
                             static_cast<std::size_t>(hole_n(rng)), coin(rng) == 1, true));
    }
    return a;
}

// Projects p onto the line through a and b and clamps the parameter, so beyond an end the distance
// is to that end point. For p (3, 1), a (0, 0), b (2, 0): t = 6 / 4 = 1.5 becomes 1, giving
// hypot(1, 1), about 1.414. The points a and b must differ, since the squared length is the
// divisor.
double SegmentDistance(const P& p, const P& a, const P& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Within 1e-9 of an edge, rounding alone could make the two libraries disagree, so such points are
// not used for comparison. The modulus adds the closing edge from the last vertex to the first.
bool FarFromEdges(const P& p, const area& a) {
    for (const contour& c : a) {
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            if (SegmentDistance(p, c.points[i], c.points[(i + 1) % c.points.size()]) <= 1e-9) return false;
        }
    }
    return true;
}

// Draws from a square centred on the origin, so the area has to be centred there too. Rejected
// points are drawn again until n are kept, hence the number of draws taken from rng varies with
// the area.
std::vector<P> RandomPoints(std::mt19937_64& rng, const area& a, int n, double half) {
    std::uniform_real_distribution<double> u(-half, half);
    std::vector<P> points;
    while (static_cast<int>(points.size()) < n) {
        const P p{u(rng), u(rng)};
        if (FarFromEdges(p, a)) points.push_back(p);
    }
    return points;
}

TEST(CadAreasGeos, MeasureAndContains) {
    GeosContext geos;
    std::mt19937_64 rng(1391);
    for (int s = 0; s < kSamples; ++s) {
        const area a = RandomPolygon(rng, 0, 0);
        const Geom g = MultiPolygon(geos.h, a);
        // GEOS predicates and measures are dependable only on valid geometry, so an invalid sample
        // ends the test instead of producing misleading mismatches.
        ASSERT_EQ(GEOSisValid_r(geos.h, g.get()), 1) << "sample " << s;
        const double want = Area(geos.h, g.get());
        EXPECT_NEAR(area_measure(a), want, 1e-9 * want) << "sample " << s;
        // The prepared geometry refers to g without owning it: it has to be destroyed by hand, and
        // while g is still alive. The checks in between are EXPECTs, which do not return early and
        // skip that.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.h, g.get());
        for (const P& p : RandomPoints(rng, a, 40, 11.0)) {
            const Geom q = Point(geos.h, p.x, p.y);
            const bool inside = GEOSPreparedContains_r(geos.h, prepared, q.get()) == 1;
            EXPECT_EQ(area_contains(p, a), inside) << "sample " << s << " at " << p.x << "," << p.y;
            // Away from the edges the boundary flags must make no difference.
            EXPECT_EQ(area_contains(p, a, true, true), inside) << "sample " << s << " at " << p.x << "," << p.y;
        }
        // Vertices lie on the boundary exactly: both flags set one way give
        // the closed area (covers), the other way the open one (contains).
        for (const contour& c : a) {
            for (const P& p : c.points) {
                const Geom q = Point(geos.h, p.x, p.y);
                EXPECT_EQ(area_contains(p, a, false, true), GEOSPreparedCovers_r(geos.h, prepared, q.get()) == 1)
                    << "sample " << s;
                EXPECT_EQ(area_contains(p, a, true, false), GEOSPreparedContains_r(geos.h, prepared, q.get()) == 1)
                    << "sample " << s;
            }
        }
        GEOSPreparedGeom_destroy_r(geos.h, prepared);
    }
}

TEST(CadAreasGeos, RingContainsIsWithinAndCovers) {
    GeosContext geos;
    std::mt19937_64 rng(1392);
    for (int s = 0; s < kSamples; ++s) {
        const area a = RandomPolygon(rng, 0, 0);
        // Cycles through the contours so that holes are tested as plain rings too: with three
        // contours, sample 4 takes a[1].
        const contour& ring = a[static_cast<std::size_t>(s) % a.size()];
        const Geom g = Polygon(geos.h, ring, {});
        for (const P& p : RandomPoints(rng, {ring}, 40, 11.0)) {
            const Geom q = Point(geos.h, p.x, p.y);
            EXPECT_EQ(ring_contains(p, ring), GEOSWithin_r(geos.h, q.get(), g.get()) == 1) << "sample " << s;
            EXPECT_EQ(ring_contains(p, ring) || ring_on_boundary(p, ring), GEOSCovers_r(geos.h, g.get(), q.get()) == 1)
                << "sample " << s;
        }
    }
}

TEST(CadAreasGeos, SplitElementsCoverTheAreaWithoutOverlap) {
    GeosContext geos;
    std::mt19937_64 rng(1393);
    std::uniform_int_distribution<int> parts(1, 4);
    std::uniform_real_distribution<double> shift(-2.0, 2.0);
    for (int s = 0; s < kSamples; ++s) {
        area structured;  // each outer followed by its holes, for GEOS
        const int k = parts(rng);
        for (int i = 0; i < k; ++i) {
            // Centres are 25 apart before shifts of up to 2 each way, so neighbours stay at least
            // 21 apart. Outers reaching 10 then keep a gap of 1, and the expected element count is
            // exactly k.
            const area part = RandomPolygon(rng, 25.0 * i + shift(rng), shift(rng));
            structured.insert(structured.end(), part.begin(), part.end());
        }
        area shuffled = structured;
        // Separates holes from their outers, so the split cannot rely on the order of the
        // contours.
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        const Geom whole = MultiPolygon(geos.h, structured);
        const double total = Area(geos.h, whole.get());

        const auto elements = area_split(shuffled);
        ASSERT_EQ(elements.size(), static_cast<std::size_t>(k)) << "sample " << s;
        std::vector<Geom> geoms;
        for (const area& e : elements) {
            ASSERT_FALSE(e.empty());
            ASSERT_FALSE(e.front().hole);
            geoms.push_back(MultiPolygon(geos.h, e));
        }
        std::vector<GEOSGeometry*> clones;
        // The collection takes ownership of the geometries handed to it. Clones are given away
        // because geoms still needs its own for the pairwise check.
        for (const Geom& g : geoms) clones.push_back(GEOSGeom_clone_r(geos.h, g.get()));
        const Geom collection = Own(geos.h, GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, clones.data(),
                                                                      static_cast<unsigned>(clones.size())));
        const Geom joined = Own(geos.h, GEOSUnaryUnion_r(geos.h, collection.get()));
        // The symmetric difference has area both where the elements miss part of the input and
        // where they exceed it.
        const Geom difference = Own(geos.h, GEOSSymDifference_r(geos.h, joined.get(), whole.get()));
        EXPECT_LT(Area(geos.h, difference.get()), 1e-9 * total) << "sample " << s;
        // Overlaps vanish in the union above, so each pair is intersected separately.
        for (std::size_t i = 0; i < geoms.size(); ++i) {
            for (std::size_t j = i + 1; j < geoms.size(); ++j) {
                const Geom both = Own(geos.h, GEOSIntersection_r(geos.h, geoms[i].get(), geoms[j].get()));
                EXPECT_LT(Area(geos.h, both.get()), 1e-9 * total) << "sample " << s << " elements " << i << "," << j;
            }
        }
    }
}

TEST(CadAreasGeos, OffsetOfConvexRingIsMitreBuffer) {
    GeosContext geos;
    std::mt19937_64 rng(1394);
    std::uniform_int_distribution<int> count(3, 12);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * 3.141592653589793), radius(1.0, 10.0), dist(0.1, 3.0),
        centre(-50.0, 50.0);
    for (int s = 0; s < kSamples; ++s) {
        // Points on a circle in angle order make a convex ring; gaps of at
        // least 0.2 keep every turn clear of straight and of turning back.
        std::vector<double> t;
        const int n = count(rng);
        for (;;) {
            t.clear();
            for (int i = 0; i < n; ++i) t.push_back(angle(rng));
            std::sort(t.begin(), t.end());
            bool ok = true;
            for (int i = 0; i < n; ++i) {
                // The last gap wraps past the full turn: angles 1, 3 and 5 give 2, 2 and 1 + 6.283
                // - 5 = 2.283.
                const double gap = i + 1 < n ? t[i + 1] - t[i] : t[0] + 2.0 * 3.141592653589793 - t[i];
                const double next_gap = i + 2 < n ? t[i + 2] - t[i + 1] : gap;
                ok = ok && gap >= 0.2 && gap + next_gap <= 2.0 * 3.141592653589793 - 0.4;
            }
            if (ok) break;
        }
        const double r = radius(rng), cx = centre(rng), cy = centre(rng), d = dist(rng);
        contour ring;
        for (double a : t) ring.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        // Increasing angles run counter-clockwise, which is a positive signed area here.
        ASSERT_GT(signed_ring_area(ring), 0.0);

        const Geom g = Polygon(geos.h, ring, {});
        // The high mitre limit keeps sharp corners from being bevelled, which would add vertices
        // and break the count comparison.
        const Geom buffered = Own(geos.h, GEOSBufferWithStyle_r(geos.h, g.get(), d, 8, GEOSBUF_CAP_FLAT,
                                                                GEOSBUF_JOIN_MITRE, 1e6));
        // The ring and its coordinate sequence are borrowed from buffered and must not be freed.
        const GEOSGeometry* shell = GEOSGetExteriorRing_r(geos.h, buffered.get());
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(geos.h, shell);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(geos.h, seq, &size);
        // GEOS repeats the first point at the end of a ring, while contours here leave it out.
        std::vector<P> want(size - 1);
        for (unsigned i = 0; i + 1 < size; ++i) GEOSCoordSeq_getXY_r(geos.h, seq, i, &want[i].x, &want[i].y);

        contour got = ring;
        ring_offset(got, d);
        ASSERT_EQ(got.points.size(), want.size()) << "sample " << s;
        // Matching by nearest vertex leaves the starting point and direction of either ring free.
        for (const P& p : got.points) {
            double nearest = 1e300;
            for (const P& w : want) nearest = std::min(nearest, std::hypot(p.x - w.x, p.y - w.y));
            EXPECT_LT(nearest, 1e-9) << "sample " << s << " vertex " << p.x << "," << p.y;
        }
    }
}

}  // namespace
