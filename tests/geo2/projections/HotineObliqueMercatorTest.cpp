// The Hotine oblique Mercator against PROJ's cct (omerc for variants A and
// B, somerc for the Swiss form), EPSG Guidance Note 7-2's worked examples
// for Timbalai 1948 / RSO Borneo, and the edge cases of the variants.
#include "geo2/projections/HotineObliqueMercator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/operations/Operation.h"
#include "tests/geo2/projections/ProjectionOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::forward;
using test::reverse_of;

using test::pi;

using test::dms;
const datum_ellipsoid everest("Everest 1830 (1967 Definition)", 6377298.556, 300.8017);
using test::bessel;
const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);

const double borneo_azimuth = dms(53, 18, 56.9537);
const double borneo_gamma = dms(53, 7, 48.3685);

hotine_oblique_mercator borneo_a() {
    return hotine_oblique_mercator(everest, {115 * deg, 4 * deg}, grid_origin{}, 0.99984, borneo_azimuth,
                                   borneo_gamma);
}
hotine_oblique_mercator borneo_b() {
    return hotine_oblique_mercator(everest, {115 * deg, 4 * deg}, 590476.87, 442857.65, 0.99984, borneo_azimuth,
                                   borneo_gamma);
}
// EPSG:2056, CH1903+ / LV95.
hotine_oblique_mercator swiss() {
    return hotine_oblique_mercator(bessel, {dms(7, 26, 22.5), dms(46, 57, 8.66)}, 2600000.0, 1200000.0, 1.0,
                                   pi / 2, pi / 2);
}

TEST(HotineObliqueMercator, GuidanceNoteExamplesBothWays) {
    const double lon = dms(115, 48, 19.8196), lat = dms(5, 23, 14.1129);
    for (const auto& p : {borneo_a(), borneo_b()}) {
        const vertex<double> grid = forward(p, lon, lat);
        EXPECT_NEAR(grid.x, 679245.73, 0.006) << p.method_name();
        EXPECT_NEAR(grid.y, 596562.78, 0.006) << p.method_name();
        const vertex<double> geo = reverse_of(p, {679245.73, 596562.78, 0.0});
        EXPECT_NEAR(geo.x, lon, 2e-9) << p.method_name();
        EXPECT_NEAR(geo.y, lat, 2e-9) << p.method_name();
    }
}

struct oracle_case {
    const char* label;
    std::function<hotine_oblique_mercator()> make;
    std::string proj;
    double lat_half, lon_half;  // degrees around the centre
};

TEST(HotineObliqueMercatorOracle, AgainstProjOmercAndSomerc) {
    if (!test::HaveTool("cct", "proj-bin")) return;
    const std::string borneo = " +lat_0=4 +lonc=115 +alpha=" + test::number(borneo_azimuth / deg) +
                               " +gamma=" + test::number(borneo_gamma / deg) + " +k=0.99984 +a=6377298.556 +rf=300.8017";
    const std::string ch = " +lat_0=" + test::number(dms(46, 57, 8.66) / deg) + " +x_0=2600000 +y_0=1200000 " +
                           "+a=6377397.155 +rf=299.1528128";
    const std::vector<oracle_case> cases = {
        {"variant A (RSO Borneo)", borneo_a, "+proj=omerc +no_uoff" + borneo, 6.0, 8.0},
        {"variant B (EPSG:29873)", borneo_b, "+proj=omerc +x_0=590476.87 +y_0=442857.65" + borneo, 6.0, 8.0},
        {"variant B, south, azimuth 337°",
         [] {
             return hotine_oblique_mercator(grs80, {-70 * deg, -47 * deg}, 100000.0, 200000.0, 0.9996, 337 * deg,
                                            337 * deg);
         },
         "+proj=omerc +lat_0=-47 +lonc=-70 +alpha=337 +gamma=337 +k=0.9996 +x_0=100000 +y_0=200000" +
             test::proj_ellipsoid(grs80),
         8.0, 8.0},
        {"variant A, rectified angle 0",
         [] {
             return hotine_oblique_mercator(grs80, {-133.66666666666666 * deg, 57 * deg}, grid_origin{5e6, -5e6},
                                            0.9999, std::atan(-0.75), 0.0);
         },
         "+proj=omerc +no_uoff +lat_0=57 +lonc=-133.66666666666666 +alpha=" + test::number(std::atan(-0.75) / deg) +
             " +gamma=0 +k=0.9999 +x_0=5000000 +y_0=-5000000" + test::proj_ellipsoid(grs80),
         6.0, 10.0},
        {"Swiss (EPSG:2056) against somerc", swiss,
         "+proj=somerc +lon_0=" + test::number(dms(7, 26, 22.5) / deg) + " +k_0=1" + ch, 2.0, 3.0},
        {"Swiss (EPSG:2056) against omerc", swiss,
         "+proj=omerc +alpha=90 +gamma=90 +lonc=" + test::number(dms(7, 26, 22.5) / deg) + " +k=1" + ch, 2.0, 3.0},
    };
    for (const auto& c : cases) {
        const hotine_oblique_mercator p = c.make();
        std::vector<vertex<double>> points;
        for (const auto& d : test::sample_points(118, 300, c.lat_half, c.lon_half))
            if (std::fabs(d.lat) <= c.lat_half)  // the sample's fixed rows are absolute latitudes
                points.push_back({p.origin().longitude + d.dlon * deg, p.origin().latitude + d.lat * deg, 0.0});
        const auto result = test::CompareWithCct(p, c.proj, points);
        ASSERT_TRUE(result.ran) << c.label << ": cct gave no answer";
        EXPECT_LT(result.forward, 1e-6) << c.label;
        EXPECT_LT(result.reverse, 2e-11) << c.label;
    }
}

TEST(HotineObliqueMercatorEdges, VariantFromTheAzimuth) {
    struct row {
        double azimuth;
        int variant;
        std::int32_t code;
        const char* name;
    };
    for (const row& r : {row{90 * deg, 3, 9814, "Swiss Oblique Cylindrical"},
                         row{90 * deg + 0.9e-9, 3, 9814, "Swiss Oblique Cylindrical"},
                         row{89 * deg, 2, 9815, "Oblique Mercator"}}) {
        const hotine_oblique_mercator p(bessel, {7 * deg, 46 * deg}, 0.0, 0.0, 1.0, r.azimuth, r.azimuth);
        EXPECT_EQ(p.variant(), r.variant) << r.azimuth;
        EXPECT_EQ(p.method_code(), r.code) << r.azimuth;
        EXPECT_EQ(p.method_name(), r.name) << r.azimuth;
        std::unique_ptr<transform> back;
        p.inverse(back);
        EXPECT_EQ(back->method_code(), -r.code);
        EXPECT_EQ(back->tag(), make_tag('r', 'h', 'o', 'm'));
    }
    EXPECT_EQ(borneo_a().method_code(), 9812);
    EXPECT_EQ(borneo_a().method_name(), "Hotine Oblique Mercator");
    EXPECT_EQ(borneo_a().centre_offset(), 0.0);
}

// With αc = 90° and φc ≠ 0, atan2(r, cos αc) is π/2, so variants 2 and 3
// agree on uc; south of the equator uc changes sign.
TEST(HotineObliqueMercatorEdges, CentreOffsetOfVariantsTwoAndThree) {
    hotine_oblique_mercator p = swiss();
    ASSERT_EQ(p.variant(), 3);
    const double uc3 = p.centre_offset();
    EXPECT_NEAR(uc3, p.a_prime() * pi / 2, 1e-9);
    p.set_variant(2);
    EXPECT_NEAR(p.centre_offset(), uc3, 1e-8);

    const hotine_oblique_mercator north(grs80, {-70 * deg, 47 * deg}, 0.0, 0.0, 1.0, 30 * deg, 30 * deg);
    const hotine_oblique_mercator south(grs80, {-70 * deg, -47 * deg}, 0.0, 0.0, 1.0, 30 * deg, 30 * deg);
    EXPECT_GT(north.centre_offset(), 0.0);
    EXPECT_EQ(south.centre_offset(), -north.centre_offset());
}

TEST(HotineObliqueMercatorEdges, CentreMapsToItsGridCoordinates) {
    for (const auto& p : {borneo_b(), swiss(),
                          hotine_oblique_mercator(grs80, {-70 * deg, -47 * deg}, 100000.0, 200000.0, 0.9996,
                                                  337 * deg, 337 * deg)}) {
        const vertex<double> grid = forward(p, p.origin().longitude, p.origin().latitude);
        EXPECT_NEAR(grid.x, p.false_origin().easting, 1e-6) << p.method_name();
        EXPECT_NEAR(grid.y, p.false_origin().northing, 1e-6) << p.method_name();
    }
}

TEST(HotineObliqueMercatorEdges, ScalePairIsItsMean) {
    const hotine_oblique_mercator p = borneo_b();
    for (const auto& g : {vertex<double>{115 * deg, 4 * deg, 0.0}, vertex<double>{119 * deg, 1 * deg, 0.0}}) {
        const auto [k, h] = p.scale_factors(g);
        EXPECT_EQ(k, h);
        const auto [k0, h0] = p.map_projection::scale_factors(g);
        EXPECT_NEAR(k, (k0 + h0) / 2, 1e-15);
    }
    // On the initial line, at the centre, the scale is kc.
    EXPECT_NEAR(p.scale_factors({115 * deg, 4 * deg, 0.0}).first, 0.99984, 1e-7);
}

// Beyond a quarter turn of the aposphere from λ0, cos(B·Δλ) < 0: u keeps
// its quadrant (|u| beyond A'·π/2) and the point comes back.
TEST(HotineObliqueMercatorEdges, FarSideOfTheInitialLineKeepsItsQuadrant) {
    const hotine_oblique_mercator p(grs80, {0.0, 30 * deg}, grid_origin{}, 1.0, 20 * deg, 0.0);
    for (const double dl : {110.0, -115.0, 130.0}) {
        const vertex<double> g{p.lambda0() + dl * deg, 10 * deg, 0.0};
        const vertex<double> grid = forward(p, g);
        EXPECT_GT(std::fabs(grid.y), p.a_prime() * pi / 2) << dl;
        const vertex<double> back = reverse_of(p, grid);
        EXPECT_NEAR(std::remainder(back.x - g.x, 2 * pi), 0.0, 2e-11) << dl;
        EXPECT_NEAR(back.y, g.y, 2e-11) << dl;
    }
}

// On the equator with αc = 0, γ0 = 0 and H = 1: the point a quarter turn
// of the aposphere east of λ0 has U = −1, a pole of the oblique cylinder.
TEST(HotineObliqueMercatorEdges, PoleOfTheObliqueCylinderThrows) {
    const hotine_oblique_mercator p(grs80, {10 * deg, 0.0}, grid_origin{}, 1.0, 0.0, 0.0);
    for (const double side : {1.0, -1.0}) {
        const vertex<double> g{p.lambda0() + side * pi / (2 * p.b()), 0.0, 0.0};
        try {
            forward(p, g);
            ADD_FAILURE() << side;
        } catch (const undefined_result& e) {
            EXPECT_STREQ(e.what(), "geo2::error: result not defined");
        }
    }
    EXPECT_NO_THROW(forward(p, {p.lambda0() + 80 * deg, 0.0, 0.0}));
}

// Within 2e-5 rad of a pole a latitude is projected as it is, not moved to
// the clamp (which put (−150°, 89.9999°) 120 m off): PROJ's omerc on that
// point and a fixed-seed sample of the bands next to both poles.
TEST(HotineObliqueMercatorOracle, NextToThePole) {
    const hotine_oblique_mercator p(grs80, {-150 * deg, 60 * deg}, 500000.0, 0.0, 0.9999, 30 * deg, 30 * deg);
    const std::string omerc =
        "+proj=omerc +lat_0=60 +lonc=-150 +alpha=30 +gamma=30 +k=0.9999 +x_0=500000" + test::proj_ellipsoid(grs80);
    std::vector<vertex<double>> points{{-150 * deg, 89.9999 * deg, 0.0}};
    std::mt19937 rng(118);
    std::uniform_real_distribution<double> lon(-pi, pi), short_of_pole(0.0, 2e-5);
    for (int i = 0; i < 300; ++i)
        points.push_back({lon(rng), (i % 2 == 0 ? 1.0 : -1.0) * (pi / 2 - short_of_pole(rng)), 0.0});
    const auto grids = test::ProjPipeline(omerc, PJ_FWD, points);
    ASSERT_EQ(grids.size(), points.size()) << "PROJ could not build " << omerc;
    double worst_forward = 0.0, worst_reverse = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const vertex<double> grid = forward(p, points[i]);
        worst_forward = std::max(worst_forward, std::hypot(grid.x - grids[i].x, grid.y - grids[i].y));
        const vertex<double> back = reverse_of(p, grids[i]);
        worst_reverse =
            std::max(worst_reverse, test::ground_distance(grs80, back.x, back.y, points[i].x, points[i].y));
        if (i == 0) { EXPECT_LT(std::hypot(grid.x - grids[i].x, grid.y - grids[i].y), 1e-6) << "(-150°, 89.9999°)"; }
    }
    RecordProperty("worst_forward_m", test::number(worst_forward));
    RecordProperty("worst_reverse_m", test::number(worst_reverse));
    EXPECT_LT(worst_forward, 1e-6);
    // The reverse takes the latitude from 1 − U', which cancels next to a
    // pole: up to 12 mm is lost within 2e-5 rad of it (PROJ's own inverse
    // puts every |U'| within 1e-10 of 1 on the pole, 0.15 m off at
    // 89.9999987°).
    EXPECT_LT(worst_reverse, 2e-2);
}

// Latitudes at and beyond the poles and a centre at a pole are clamped.
TEST(HotineObliqueMercatorEdges, Clamps) {
    const hotine_oblique_mercator p = borneo_b();
    const vertex<double> pole = forward(p, 115 * deg, pi / 2);
    const vertex<double> beyond = forward(p, 115 * deg, 2.0);
    EXPECT_TRUE(std::isfinite(pole.x) && std::isfinite(pole.y));
    EXPECT_EQ(pole.x, beyond.x);
    EXPECT_EQ(pole.y, beyond.y);
    const hotine_oblique_mercator polar(grs80, {0.0, pi / 2}, 0.0, 0.0, 1.0, 10 * deg, 10 * deg);
    EXPECT_TRUE(std::isfinite(polar.h()) && std::isfinite(polar.lambda0()));
}

}  // namespace
}  // namespace Orv::geo2
