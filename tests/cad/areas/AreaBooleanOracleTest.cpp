// The boolean operations against two independent overlays on fixed-seed
// samples whose coordinates lie on a small integer grid, so that shared
// edges, collinear runs, horizontal edges and touching vertices are common:
// GEOS on valid areas with holes, Clipper (even-odd fill) on areas with
// self-crossing contours, which GEOS refuses. Results are compared by the
// area of what they do not share and by the membership of sample points away
// from every edge.

#include <geos_c.h>
#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cad/areas/AreaBoolean.h"
#include "cad/areas/Areas.h"
#include "tests/cad/areas/AreaChecks.h"
#include "tests/cad/areas/GeosOracle.h"

namespace {

using namespace Orv::cg;
using namespace OrvTest;
using P = Orv::vertex2d<double>;

constexpr int kSamples = 300;
constexpr int kPointsPerSample = 60;
constexpr double kGrid = 8;

const area_operation kOperations[] = {area_operation::intersection, area_operation::difference,
                                      area_operation::exclusive_or, area_operation::union_of};

double SegmentDistance(const P& p, const P& a, const P& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = dx * dx + dy * dy;
    double t = len == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

bool FarFrom(const P& p, const area& a) {
    for (const contour& c : a) {
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            if (SegmentDistance(p, c.points[i], c.points[(i + 1) % c.points.size()]) <= 1e-6) return false;
        }
    }
    return true;
}

// Even-odd membership over every contour, boundaries aside.
bool Parity(const P& p, const area& a) {
    bool in = false;
    for (const contour& c : a) in ^= ring_contains(p, c);
    return in;
}

std::string Describe(const area& a) {
    std::string s;
    for (const contour& c : a) {
        s += c.hole ? " hole[" : " [";
        for (const P& p : c.points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
        s += "]";
    }
    return s;
}

// --- GEOS -------------------------------------------------------------------

contour RingOf(GEOSContextHandle_t h, const GEOSGeometry* ring, bool hole) {
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(h, seq, &n);
    contour c;
    c.hole = hole;
    for (unsigned i = 0; i + 1 < n; ++i) {  // the closing point repeats the first
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, seq, i, &x, &y);
        c.points.push_back({x, y});
    }
    return c;
}

// Every ring of the polygons in g, outers and holes, as even-odd contours.
void AppendRings(GEOSContextHandle_t h, const GEOSGeometry* g, area& out) {
    const int type = GEOSGeomTypeId_r(h, g);
    if (type == GEOS_POLYGON) {
        if (GEOSisEmpty_r(h, g) == 1) return;
        out.push_back(RingOf(h, GEOSGetExteriorRing_r(h, g), false));
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, g); ++i)
            out.push_back(RingOf(h, GEOSGetInteriorRingN_r(h, g, i), true));
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, g); ++i) AppendRings(h, GEOSGetGeometryN_r(h, g, i), out);
    }
}

Geom Box(GEOSContextHandle_t h, double x0, double y0, double x1, double y1) {
    return Polygon(h, contour{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, false}, {});
}

// Unions of grid boxes and grid triangles, less a few boxes (which makes
// holes), made valid.
Geom RandomGridArea(GEOSContextHandle_t h, std::mt19937_64& rng) {
    std::uniform_int_distribution<int> coord(0, static_cast<int>(kGrid)), count(1, 4), holes(0, 2);
    const auto box = [&]() {
        int x0 = coord(rng), x1 = coord(rng), y0 = coord(rng), y1 = coord(rng);
        if (x0 == x1) x1 = x0 == 0 ? 1 : x0 - 1;
        if (y0 == y1) y1 = y0 == 0 ? 1 : y0 - 1;
        return Box(h, std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    };
    Geom g = box();
    const int parts = count(rng);
    for (int k = 0; k < parts; ++k) {
        Geom part = box();
        if (rng() % 2 == 0) {
            contour t{{{double(coord(rng)), double(coord(rng))},
                       {double(coord(rng)), double(coord(rng))},
                       {double(coord(rng)), double(coord(rng))}},
                      false};
            if (signed_ring_area(t) != 0) part = Polygon(h, t, {});
        }
        g = Own(h, GEOSUnion_r(h, g.get(), part.get()));
    }
    const int cut = holes(rng);
    for (int k = 0; k < cut; ++k) {
        std::uniform_int_distribution<int> inner(1, static_cast<int>(kGrid) - 2);
        const int x = inner(rng), y = inner(rng);
        Geom hole = Box(h, x, y, x + 1, y + 1);
        g = Own(h, GEOSDifference_r(h, g.get(), hole.get()));
    }
    return Own(h, GEOSMakeValid_r(h, g.get()));
}

// Our result as a GEOS geometry: the exclusive-or of its contours' regions.
Geom FromContours(GEOSContextHandle_t h, const area& a) {
    Geom g = Own(h, GEOSGeom_createEmptyPolygon_r(h));
    for (const contour& c : a) {
        Geom ring = Polygon(h, contour{c.points, false}, {});
        if (GEOSisValid_r(h, ring.get()) != 1) ring = Own(h, GEOSMakeValid_r(h, ring.get()));
        g = Own(h, GEOSSymDifference_r(h, g.get(), ring.get()));
    }
    return g;
}

Geom GeosOperation(GEOSContextHandle_t h, area_operation op, const GEOSGeometry* a, const GEOSGeometry* b) {
    switch (op) {
        case area_operation::intersection:
            return Own(h, GEOSIntersection_r(h, a, b));
        case area_operation::difference:
            return Own(h, GEOSDifference_r(h, a, b));
        case area_operation::exclusive_or:
            return Own(h, GEOSSymDifference_r(h, a, b));
        case area_operation::union_of:
            break;
    }
    return Own(h, GEOSUnion_r(h, a, b));
}

TEST(CadAreaBooleanOracle, AgainstGeosOnValidGridAreas) {
    GeosContext geos;
    const GEOSContextHandle_t h = geos.h;
    std::mt19937_64 rng(16105);
    std::uniform_real_distribution<double> u(-0.5, kGrid + 0.5);
    for (int s = 0; s < kSamples; ++s) {
        const Geom ga = RandomGridArea(h, rng), gb = RandomGridArea(h, rng);
        area a, b;
        AppendRings(h, ga.get(), a);
        AppendRings(h, gb.get(), b);
        const double scale = Area(h, ga.get()) + Area(h, gb.get());
        for (const area_operation op : kOperations) {
            SCOPED_TRACE("sample " + std::to_string(s) + " op " + std::to_string(int(op)) + "\n a:" + Describe(a) +
                         "\n b:" + Describe(b));
            area ours;
            ASSERT_NO_THROW(area_binary_operation(op, a, b, ours));
            ExpectNormalised(ours);
            const Geom want = GeosOperation(h, op, ga.get(), gb.get());
            const Geom got = FromContours(h, ours);
            const Geom apart = Own(h, GEOSSymDifference_r(h, got.get(), want.get()));
            EXPECT_LE(Area(h, apart.get()), 1e-9 * scale) << "ours:" << Describe(ours);
            EXPECT_NEAR(area_measure(ours), Area(h, want.get()), 1e-9 * scale);

            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, want.get());
            for (int k = 0; k < kPointsPerSample; ++k) {
                const P p{u(rng), u(rng)};
                if (!FarFrom(p, a) || !FarFrom(p, b) || !FarFrom(p, ours)) continue;
                const Geom q = Point(h, p.x, p.y);
                EXPECT_EQ(Parity(p, ours), GEOSPreparedContains_r(h, prepared, q.get()) == 1)
                    << "at " << p.x << "," << p.y;
            }
            GEOSPreparedGeom_destroy_r(h, prepared);

            // Into either input, the same result.
            area into_a = a, into_b = b;
            area_binary_operation(op, into_a, b, into_a);
            area_binary_operation(op, a, into_b, into_b);
            EXPECT_EQ(into_a, ours);
            EXPECT_EQ(into_b, ours);
        }
        const Geom both = Own(h, GEOSIntersection_r(h, ga.get(), gb.get()));
        EXPECT_EQ(area_intersects(a, b), Area(h, both.get()) > 0) << "sample " << s;
    }
}

// --- Clipper ----------------------------------------------------------------

// Grid coordinates scaled to Clipper's integers: fine enough that rounding
// its crossings moves areas by far less than the tolerance.
constexpr double kScale = 1e12;

ClipperLib::Paths ToPaths(const area& a) {
    ClipperLib::Paths paths;
    for (const contour& c : a) {
        ClipperLib::Path path;
        for (const P& p : c.points)
            path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                              static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
        paths.push_back(std::move(path));
    }
    return paths;
}

ClipperLib::ClipType ClipperOperation(area_operation op) {
    switch (op) {
        case area_operation::intersection:
            return ClipperLib::ctIntersection;
        case area_operation::difference:
            return ClipperLib::ctDifference;
        case area_operation::exclusive_or:
            return ClipperLib::ctXor;
        case area_operation::union_of:
            break;
    }
    return ClipperLib::ctUnion;
}

ClipperLib::Paths ClipperRun(area_operation op, const ClipperLib::Paths& a, const ClipperLib::Paths& b) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(a, ClipperLib::ptSubject, true);
    clipper.AddPaths(b, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    EXPECT_TRUE(clipper.Execute(ClipperOperation(op), out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd));
    return out;
}

// Outers run one way and holes the other: the signed sum is the area.
double ClipperArea(const ClipperLib::Paths& paths) {
    double sum = 0;
    for (const ClipperLib::Path& p : paths) sum += ClipperLib::Area(p);
    return sum;
}

bool ClipperContains(const ClipperLib::Paths& paths, const ClipperLib::IntPoint& q) {
    bool inside = false;
    for (const ClipperLib::Path& path : paths) inside ^= ClipperLib::PointInPolygon(q, path) == 1;
    return inside;
}

// Contours of three to eight grid vertices, free to cross themselves and
// each other.
area RandomCrossingArea(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> coord(0, static_cast<int>(kGrid)), contours(1, 3), points(3, 8);
    area a;
    const int n = contours(rng);
    for (int c = 0; c < n; ++c) {
        contour r;
        const int m = points(rng);
        for (int i = 0; i < m; ++i) r.points.push_back({double(coord(rng)), double(coord(rng))});
        a.push_back(std::move(r));
    }
    return a;
}

TEST(CadAreaBooleanOracle, AgainstClipperOnSelfCrossingAreas) {
    std::mt19937_64 rng(16106);
    std::uniform_real_distribution<double> u(-0.5, kGrid + 0.5);
    // First three edges through one point, where the crossings' heights tie
    // up to rounding and must still be taken between neighbours.
    const auto tri = [](P p, P q, P r) { return contour{{p, q, r}, false}; };
    std::vector<std::pair<area, area>> cases = {
        {area{tri({0, 1}, {2, 3}, {4, 1})}, area{tri({1, 1}, {3, 3}, {0, 3}), tri({2, 4}, {3, 1}, {1, 0})}},
        {area{tri({1, 4}, {3, 0}, {4, 4})}, area{tri({4, 2}, {0, 0}, {0, 3}), tri({2, 3}, {0, 0}, {2, 4})}},
        {area{tri({4, 0}, {4, 5}, {0, 7})},
         area{tri({2, 5}, {4, 0}, {4, 7}), tri({8, 6}, {1, 2}, {3, 0}),
              contour{{{6, 3}, {6, 1}, {2, 2}, {0, 0}}, false}}},
    };
    for (int s = 0; s < kSamples; ++s) cases.emplace_back(RandomCrossingArea(rng), RandomCrossingArea(rng));
    for (std::size_t s = 0; s < cases.size(); ++s) {
        const area& a = cases[s].first;
        const area& b = cases[s].second;
        const ClipperLib::Paths pa = ToPaths(a), pb = ToPaths(b);
        double scale = 0;
        for (const ClipperLib::Path& p : pa) scale += std::fabs(ClipperLib::Area(p));
        for (const ClipperLib::Path& p : pb) scale += std::fabs(ClipperLib::Area(p));
        scale = std::max(scale / (kScale * kScale), 1.0);
        for (const area_operation op : kOperations) {
            SCOPED_TRACE("sample " + std::to_string(s) + " op " + std::to_string(int(op)) + "\n a:" + Describe(a) +
                         "\n b:" + Describe(b));
            area ours;
            ASSERT_NO_THROW(area_binary_operation(op, a, b, ours));
            ExpectNormalised(ours);

            // Clipper's own exclusive-or counts some regions at vertices
            // touching an edge twice: it is taken as the union less the
            // intersection.
            const bool xor_op = op == area_operation::exclusive_or;
            const ClipperLib::Paths want = ClipperRun(xor_op ? area_operation::union_of : op, pa, pb);
            const ClipperLib::Paths less = xor_op ? ClipperRun(area_operation::intersection, pa, pb) : ClipperLib::Paths{};
            EXPECT_NEAR(area_measure(ours), (ClipperArea(want) - ClipperArea(less)) / (kScale * kScale), 1e-9 * scale)
                << "ours:" << Describe(ours);

            for (int k = 0; k < kPointsPerSample; ++k) {
                const P p{u(rng), u(rng)};
                if (!FarFrom(p, a) || !FarFrom(p, b) || !FarFrom(p, ours)) continue;
                const ClipperLib::IntPoint q(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                                             static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
                const bool inside = ClipperContains(want, q) && !ClipperContains(less, q);
                EXPECT_EQ(Parity(p, ours), inside) << "at " << p.x << "," << p.y;
            }
        }
    }
}

// --- GEOS buffer ------------------------------------------------------------

// A star around (cx, cy) whose radii alternate between an inner and an
// outer band, so that every corner lies well off the chord of its
// neighbours: GEOS drops corners closer to it than a hundredth of the
// distance before it buffers, which moves its answer off the mitre buffer.
contour AlternatingStar(std::mt19937_64& rng, double cx, double cy, double r, std::size_t n, bool clockwise,
                        bool hole) {
    std::uniform_real_distribution<double> jitter(0.0, 0.6), inner(0.35, 0.6), outer(0.85, 1.15);
    contour c;
    c.hole = hole;
    const double step = 2.0 * 3.141592653589793 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = (static_cast<double>(i) + jitter(rng)) * step * (clockwise ? -1.0 : 1.0);
        const double k = i % 2 == 0 ? outer(rng) : inner(rng);
        c.points.push_back({cx + r * k * std::cos(t), cy + r * k * std::sin(t)});
    }
    return c;
}

// Some corner of a ring lies closer than the tolerance to the segment
// between its neighbours.
bool HasShallowCorner(const area& a, double tolerance) {
    for (const contour& c : a) {
        const std::size_t n = c.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (SegmentDistance(c.points[i], c.points[(i + n - 1) % n], c.points[(i + 1) % n]) < tolerance) return true;
        }
    }
    return false;
}

// Grown or shrunk as a whole with mitre joins, the area matches GEOS's mitre
// buffer (its mitre limit out of reach) up to the area the two do not share.
// GEOS also drops the offset of a ring under eight vertices whose points all
// lie within the distance of it, even where a sliver of the ring is left:
// the random rings have eight vertices or more. Stars across each other make
// corners of any depth where their edges cross; a sample with a corner too
// shallow for GEOS is drawn again.
TEST(CadAreaBooleanOracle, BufferAgainstGeosMitreBuffer) {
    GeosContext geos;
    const GEOSContextHandle_t h = geos.h;
    const auto box = [](double x0, double y0, double x1, double y1, bool hole = false) {
        return contour{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, hole};
    };
    struct Case {
        area in;
        double distance;
    };
    std::vector<Case> cases = {
        {area{box(0, 0, 1, 1), box(1.5, 0, 2.5, 1)}, 0.5},  // grown into one
        // A U whose 1-wide gap closes.
        {area{contour{{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, false}}, 0.6},
        {area{box(0, 0, 10, 10), box(4.5, 2, 5.5, 8, true)}, 1.0},  // the hole closes
        {area{box(0, 0, 2, 2)}, -1.5},                              // shrunk away
        {area{box(0, 0, 2, 2)}, -1.0},                              // to nothing, exactly
        {area{box(0, 0, 6, 6), box(2, 2, 4, 4, true)}, -1.2},       // the ring's width goes
        {area{box(0, 0, 1, 1), box(3, 0, 4, 1)}, 0.5},              // stay apart
        {area{box(0, 0, 4, 1), box(0, 1.5, 4, 2.5)}, -0.4},         // shrink apart
        // Touching in a corner: each square keeps its own mitre there.
        {area{box(0, 0, 1, 1), box(1, 1, 2, 2)}, 0.25},
        {area{box(0, 0, 1, 1), box(1, 1, 2, 2)}, -0.25},
    };
    std::mt19937_64 rng(16105);
    std::uniform_int_distribution<int> half_count(4, 12);
    std::uniform_real_distribution<double> centre(-50, 50), radius(1, 10), share(0.02, 0.6), unit(0, 1);
    for (int s = 0; s < 300;) {
        const double cx = centre(rng), cy = centre(rng), r = radius(rng);
        const auto star = [&](double x, double y, double size, bool hole) {
            return AlternatingStar(rng, x, y, size, 2 * static_cast<std::size_t>(half_count(rng)), unit(rng) < 0.5,
                                   hole);
        };
        area a{star(cx, cy, r, false)};
        // Some with a hole inside the inner band, some with a second star
        // beside the first, some with one across it (even-odd: the overlap
        // is out, and the parts touch where the edges cross).
        const double kind = unit(rng);
        if (kind < 0.25) {
            a.push_back(star(cx, cy, 0.25 * r, true));
        } else if (kind < 0.5) {
            a.push_back(star(cx + (1.6 + unit(rng)) * r, cy + 0.5 * r, r, false));
        } else if (kind < 0.75) {
            a.push_back(star(cx + (0.3 + unit(rng)) * r, cy, r, false));
        }
        const double distance = (unit(rng) < 0.5 ? -1 : 1) * share(rng) * r;
        area rings;
        AppendRings(h, FromContours(h, a).get(), rings);
        if (HasShallowCorner(rings, 0.02 * std::fabs(distance))) continue;
        cases.push_back({std::move(a), distance});
        ++s;
    }
    for (std::size_t s = 0; s < cases.size(); ++s) {
        const Case& c = cases[s];
        SCOPED_TRACE("case " + std::to_string(s) + " distance " + std::to_string(c.distance) + "\n in:" + Describe(c.in));
        area ours = c.in;
        ASSERT_NO_THROW(area_buffer(ours, c.distance));
        ExpectNormalised(ours);
        // GEOS takes the even-odd region of the contours as one valid
        // geometry, as the sweep reads it.
        const Geom input = FromContours(h, c.in);
        const Geom want = Own(h, GEOSBufferWithStyle_r(h, input.get(), c.distance, 8, GEOSBUF_CAP_FLAT,
                                                       GEOSBUF_JOIN_MITRE, 1e6));
        ASSERT_NE(want, nullptr);
        const double want_area = Area(h, want.get());
        const Geom got = FromContours(h, ours);
        const Geom apart = Own(h, GEOSSymDifference_r(h, got.get(), want.get()));
        EXPECT_LE(Area(h, apart.get()), 1e-9 * (want_area > 0 ? want_area : Area(h, input.get())))
            << "GEOS " << want_area << " ours " << area_measure(ours) << "\n ours:" << Describe(ours);
        if (want_area == 0) {
            EXPECT_TRUE(ours.empty()) << Describe(ours);
        }
    }
}

}  // namespace
