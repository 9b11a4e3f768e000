// The Cassini-Soldner pair against PROJ's cass and GeographicLib's exact
// Cassini-Soldner, its series limits, the Guidance Note example and the
// far-side fold.

#include "geo2/projections/CassiniSoldner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "geo2/operations/Operation.h"
#include "tests/geo2/projections/ProjectionOracle.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2 {
namespace {

using test::arcsec;
using test::deg;
using test::forward;
using test::number;
using test::reverse_of;

using test::pi;

datum_ellipsoid wgs84() { return datum_ellipsoid("WGS 84", 6378137.0, 298.257223563); }

// The series and PROJ's differ only in the meridian arc (e⁶ here), by up
// to 0.95 mm at 72°; an origin whose own arc is off the other way would
// add its share.
TEST(CassiniSoldnerOracle, MeetsProjCass) {
    if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (package proj-bin)");
    struct origin_case {
        double lon0, lat0;
    };
    const datum_ellipsoid e = wgs84();
    for (const origin_case& c : {origin_case{0.0, 0.0}, origin_case{-61.3, 10.4}, origin_case{100.0, 2.0}}) {
        const cassini_soldner cs(e, {c.lon0 * deg, c.lat0 * deg}, {1000.0, 2000.0}, 1.0);
        const auto points = test::sample_points(87, 300, 75.0, 10.0);
        std::string input;
        for (const auto& p : points) input += number(c.lon0 + p.dlon) + " " + number(p.lat) + " 0 0\n";
        const auto rows = OrvTest::RunToolOnLines("cct -d 10 +proj=cass +x_0=1000 +y_0=2000 +lon_0=" + number(c.lon0) +
                                                      " +lat_0=" + number(c.lat0) + test::proj_ellipsoid(e),
                                                  input);
        ASSERT_EQ(rows.size(), points.size()) << "cct gave no answer";
        double worst = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& p = points[i];
            const vertex<double> g = forward(cs, (c.lon0 + p.dlon) * deg, p.lat * deg);
            const double d = std::hypot(g.x - rows[i][0], g.y - rows[i][1]);
            EXPECT_LE(d, 1e-3) << p.lat << " " << p.dlon;
            worst = std::max(worst, d);
        }
        std::printf("Cassini against PROJ cass, origin %g %g: worst %.3g m\n", c.lat0, c.lon0, worst);
    }
}

// The series against the exact projection, and the round trip through the
// reverse series, at growing distances from the central meridian.
TEST(CassiniSoldnerOracle, SeriesLimitsAgainstTheExactProjection) {
    if (!OrvTest::ToolAvailable("GeodesicProj"))
        return OrvTest::SkipOrFailUnderCi("no GeodesicProj (package geographiclib-tools)");
    const datum_ellipsoid e = wgs84();
    const cassini_soldner cs(e, {0.0, 0.0}, {0.0, 0.0}, 1.0);
    struct limit {
        double dlon, exact, round_trip;  // upper bounds of the worst errors in metres
    };
    // Up to 80° of latitude. Near the central meridian the e⁶ arc itself is
    // ~1 mm off; the reverse's footpoint series (in n) meets the exact arc,
    // so even there the round trip keeps that mismatch.
    for (const limit& l : {limit{1.0, 1.2e-3, 1.2e-3}, limit{2.0, 1.5e-3, 5e-3}, limit{3.0, 3e-3, 2.5e-2},
                           limit{5.0, 4e-2, 0.25}}) {
        std::vector<double> lats;
        for (double lat = -80.0; lat <= 80.0; lat += 2.5) lats.push_back(lat);
        std::string input;
        for (double lat : lats)
            for (double s : {-1.0, 1.0}) input += number(lat) + " " + number(s * l.dlon) + "\n";
        const auto exact = OrvTest::RunToolOnLines("GeodesicProj -c 0 0 -p 10" + test::geographiclib_ellipsoid(e), input);
        ASSERT_EQ(exact.size(), 2 * lats.size()) << "GeodesicProj gave no answer";
        double worst = 0.0, worst_back = 0.0;
        for (std::size_t i = 0; i < exact.size(); ++i) {
            const double lat = lats[i / 2] * deg, lon = (i % 2 ? 1.0 : -1.0) * l.dlon * deg;
            const vertex<double> g = forward(cs, lon, lat);
            worst = std::max(worst, std::hypot(g.x - exact[i][0], g.y - exact[i][1]));
            const vertex<double> back = reverse_of(cs, g);
            worst_back = std::max(worst_back, test::ground_distance(e, lon, lat, back.x, back.y));
        }
        std::printf("Cassini series at %g from the central meridian: %.3g m from the exact, round trip %.3g m\n",
                    l.dlon, worst, worst_back);
        EXPECT_LE(worst, l.exact) << l.dlon;
        EXPECT_LE(worst_back, l.round_trip) << l.dlon;
    }
}

// EPSG Guidance Note 7-2, Trinidad 1903 / Trinidad Grid, in Clarke's links.
TEST(CassiniSoldnerExample, TrinidadGrid) {
    const datum_ellipsoid clarke("Clarke 1858 (links)", 31706587.88, 294.2606764);
    const cassini_soldner cs(clarke, {-(61.0 + 20.0 / 60) * deg, (10.0 + 26.0 / 60 + 30.0 / 3600) * deg},
                             {430000.0, 325000.0}, 1.0);
    const vertex<double> g = forward(cs, -62.0 * deg, 10.0 * deg);
    EXPECT_NEAR(g.x, 66644.94, 0.005);
    EXPECT_NEAR(g.y, 82536.22, 0.005);
    const vertex<double> back = reverse_of(cs, {66644.94, 82536.22, 0.0});
    EXPECT_NEAR(back.x, -62.0 * deg, 1e-3 * arcsec);
    EXPECT_NEAR(back.y, 10.0 * deg, 1e-3 * arcsec);
}

TEST(CassiniSoldnerEdges, CentralMeridianAndOrigin) {
    const datum_ellipsoid e = wgs84();
    const cassini_soldner cs(e, {0.3, 0.7}, {5000.0, 6000.0}, 1.0);
    for (const double lat : {-1.2, -0.3, 0.0, 0.7, 1.4}) {
        const vertex<double> g = forward(cs, 0.3, lat);
        EXPECT_EQ(g.x, 5000.0) << lat;
        EXPECT_NEAR(g.y - 6000.0, cs.meridian_arc(lat) - cs.meridian_arc(0.7), 1e-9) << lat;
    }
    const vertex<double> origin = forward(cs, 0.3, 0.7);
    EXPECT_EQ(origin.x, 5000.0);
    EXPECT_EQ(origin.y, 6000.0);
    const vertex<double> back = reverse_of(cs, {5000.0, 6000.0, 0.0});
    EXPECT_EQ(back.x, 0.3);
    EXPECT_NEAR(back.y, 0.7, 1e-9);
}

// Beyond 90° the point is folded to the far side, latitude and longitude,
// and the reverse folds both back.
TEST(CassiniSoldnerEdges, QuarterSphereThrowAndFarSideFold) {
    const cassini_soldner cs(wgs84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    for (const double d : {pi / 2, -pi / 2, pi / 2 + 5e-9, pi / 2 - 5e-9}) {
        try {
            forward(cs, d, 0.2);
            ADD_FAILURE() << "no throw at " << d;
        } catch (const undefined_result& x) {
            EXPECT_STREQ(x.what(), "geo2::error: result not defined");
            EXPECT_EQ(x.point().x, d);
        }
    }
    struct fold_case {
        double dlon, lat, folded_dlon, folded_lat;
    };
    // The series needs Δλ·sin φ small after the fold: close to the pole
    // and nearly opposite the central meridian.
    const datum_ellipsoid e = wgs84();
    for (const fold_case& c : {fold_case{179.0, 89.9, 1.0, 90.1}, fold_case{-179.0, 89.9, -1.0, 90.1},
                               fold_case{178.0, -89.5, 2.0, -90.5}, fold_case{-175.0, -89.8, -5.0, -90.2}}) {
        const vertex<double> g = forward(cs, c.dlon * deg, c.lat * deg);
        const vertex<double> same = forward(cs, c.folded_dlon * deg, c.folded_lat * deg);
        EXPECT_NEAR(g.x, same.x, 1e-6) << c.dlon << " " << c.lat;
        EXPECT_NEAR(g.y, same.y, 1e-6) << c.dlon << " " << c.lat;
        const vertex<double> back = reverse_of(cs, g);
        const double s = test::ground_distance(e, c.dlon * deg, c.lat * deg, back.x, back.y);
        EXPECT_LE(s, 1e-3) << c.dlon << " " << c.lat;
    }
}

TEST(CassiniSoldnerPair, DescriptionBitsAndParameterChanges) {
    const datum_ellipsoid e = wgs84();
    for (const double k : {1.0, 0.9999}) {
        const cassini_soldner cs(e, {0.1, 0.2}, {1.0, 2.0}, k);
        // Ids 19 to 24 answer from the units, not from bits.
        for (int id = 6; id <= 27; ++id) {
            if (id >= 19 && id <= 24) continue;
            EXPECT_EQ(cs.is_set(projection_parameter_id_t(id)), (id >= 7 && id <= 10) || (id == 11 && k != 1.0))
                << id << " " << k;
        }
    }
    cassini_soldner cs(e, {0.1, 0.2}, {1.0, 2.0}, 1.0);
    std::unique_ptr<transform> r, f;
    cs.inverse(r);
    r->inverse(f);
    EXPECT_EQ(cs.method_code(), 9806);
    EXPECT_EQ(cs.method_name(), "Cassini Soldner");
    EXPECT_EQ(cs.tag(), make_tag('f', 'c', 'a', 's'));
    EXPECT_EQ(r->method_code(), -9806);
    EXPECT_EQ(r->method_name(), "Cassini Soldner");
    EXPECT_EQ(r->tag(), make_tag('r', 'c', 'a', 's'));
    EXPECT_EQ(r->source_kind(), kind_projected);
    EXPECT_EQ(r->target_kind(), kind_geographic);
    EXPECT_EQ(r->type_info(), typeid(reverse_cassini_soldner));
    EXPECT_EQ(f->type_info(), typeid(cassini_soldner));
    EXPECT_FALSE(cs.is_conformal());

    const datum_ellipsoid clarke("Clarke 1866", 6378206.4, 294.9786982);
    cs.set_ellipsoid(clarke);
    cs.set_origin(0.1, -0.4);
    const cassini_soldner fresh(clarke, {0.1, -0.4}, {1.0, 2.0}, 1.0);
    EXPECT_EQ(cs.meridian_arc_origin(), fresh.meridian_arc_origin());
    const vertex<double> a = forward(cs, 0.2, 0.3), b = forward(fresh, 0.2, 0.3);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    // The reverse answers the numeric convergence of the forward.
    const auto* rm = dynamic_cast<const map_projection*>(r.get());
    ASSERT_NE(rm, nullptr);
    EXPECT_NEAR(rm->convergence({0.15, 0.3, 0.0}), cassini_soldner(e, {0.1, 0.2}, {1.0, 2.0}, 1.0).convergence({0.15, 0.3, 0.0}), 1e-12);
}

}  // namespace
}  // namespace Orv::geo2
