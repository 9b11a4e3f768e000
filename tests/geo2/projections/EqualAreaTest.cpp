// The Albers equal-area conic and the Lambert azimuthal equal-area
// projections against PROJ's cct (aea, laea) and GeographicLib's ConicProj,
// EPSG Guidance Note 7-2's worked example, the measured gap next to the
// poles, and the edge cases of both classes.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/operations/Operation.h"
#include "geo2/projections/AlbersEqualArea.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/ProjectionMaths.h"
#include "tests/geo2/projections/ProjectionOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::pi;

const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
using test::wgs84;
const datum_ellipsoid international("International 1924", 6378388.0, 297.0);
const datum_ellipsoid sphere("sphere", 6371000.0, 0.0);

using test::forward;
using test::number;
using test::reverse_of;

std::string proj_frame(const map_projection& p) {
    return " +lat_0=" + number(p.origin().latitude / deg) + " +lon_0=" + number(p.origin().longitude / deg) +
           " +x_0=" + number(p.false_origin().easting) + " +y_0=" + number(p.false_origin().northing) +
           test::proj_ellipsoid(p.ellipsoid());
}

// count points with latitudes in [lat_min, lat_max] and longitudes within
// dlon of lon0 (degrees), wrapped into [−π, π].
std::vector<vertex<double>> window(unsigned seed, int count, double lat_min, double lat_max, double lon0,
                                   double dlon) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(lat_min, lat_max), lon(-dlon, dlon);
    std::vector<vertex<double>> points;
    for (int i = 0; i < count; ++i) points.push_back({std::remainder((lon0 + lon(rng)) * deg, 2 * pi), lat(rng) * deg, 0.0});
    return points;
}

// The largest latitude error of forward then reverse over latitudes within
// 0.01° of the pole of sign s.
double PoleGap(const map_projection& p, double s) {
    double worst = 0.0;
    for (double d : {1e-2, 5e-3, 1e-3, 1e-4, 1e-5})
        for (double dlon : {-30.0, 0.0, 45.0}) {
            const vertex<double> g{p.origin().longitude + dlon * deg, s * (90.0 - d) * deg, 0.0};
            worst = std::max(worst, std::fabs(reverse_of(p, forward(p, g)).y - g.y));
        }
    return worst;
}

// ---- Albers ----

struct albers_case {
    const char* label;
    albers_equal_area p;
};

std::vector<albers_case> AlbersCases() {
    return {
        {"EPSG:5070", albers_equal_area(grs80, geographic_origin{-96 * deg, 23 * deg}, grid_origin{}, 1.0, 29.5 * deg,
                                        45.5 * deg)},
        {"south, false origin",
         albers_equal_area(grs80, geographic_origin{132 * deg, -32 * deg}, grid_origin{1e6, 2e6}, 1.0, -18 * deg,
                           -36 * deg)},
        {"south, parallels swapped",
         albers_equal_area(international, geographic_origin{-60 * deg, 0.0}, grid_origin{}, 1.0, -50 * deg,
                           -10 * deg)},
    };
}

std::string AlbersDefinition(const albers_equal_area& p) {
    return "+proj=aea +lat_1=" + number(p.standard_parallel_1() / deg) + " +lat_2=" +
           number(p.standard_parallel_2() / deg) + proj_frame(p);
}

std::vector<vertex<double>> AlbersPoints(const albers_equal_area& p) {
    return window(9822, 400, -80.0, 80.0, p.origin().longitude / deg, 100.0);
}

TEST(AlbersEqualAreaOracle, AgainstProjAea) {
    if (!test::HaveTool("cct", "proj-bin")) return;
    for (const auto& c : AlbersCases()) {
        const auto result = test::CompareWithCct(c.p, AlbersDefinition(c.p), AlbersPoints(c.p));
        ASSERT_TRUE(result.ran) << c.label << ": cct gave no answer";
        EXPECT_LT(result.forward, 1e-6) << c.label;
        EXPECT_LT(result.reverse, 2e-11) << c.label;
    }
}

// ConicProj's rows (x, y, γ in degrees, k along the parallel) for points
// in radians. It misreads negative standard parallels, so a southern cone
// is asked as its mirror: the northern cone of the negated parallels at
// the negated latitudes has the same x and k and the negated y and γ.
std::vector<std::vector<double>> ConicProjRows(double phi1, double phi2, double lon0, const ellipsoid& e,
                                               const std::vector<vertex<double>>& points) {
    const double s = phi1 + phi2 < 0 ? -1.0 : 1.0;
    std::string input;
    for (const auto& g : points) input += number(s * g.y / deg) + " " + number(g.x / deg) + "\n";
    auto rows = OrvTest::RunToolOnLines("ConicProj -a " + number(s * phi1 / deg) + " " + number(s * phi2 / deg) +
                                            " -l " + number(lon0 / deg) + test::geographiclib_ellipsoid(e) + " -p 10",
                                        input);
    for (auto& r : rows)
        if (r.size() >= 4) {
            r[1] *= s;
            r[2] *= s;
        }
    return rows;
}

// ConicProj measures y from its own origin, the latitude of minimum scale:
// the first row is our origin, whose coordinates are subtracted. Its
// convergence checks the base's numeric one everywhere; its scales (k, 1/k)
// check the numeric grid-axis factors on the central meridian, where the
// grid axes run along the parallel and the meridian.
TEST(AlbersEqualAreaOracle, AgainstGeographicLibConicProj) {
    if (!test::HaveTool("ConicProj", "geographiclib-tools")) return;
    for (const auto& c : AlbersCases()) {
        const albers_equal_area& p = c.p;
        auto points = AlbersPoints(p);
        points.insert(points.begin(), {p.origin().longitude, p.origin().latitude, 0.0});
        for (double lat = -75.0; lat <= 75.0; lat += 7.5) points.push_back({p.origin().longitude, lat * deg, 0.0});
        const auto rows = ConicProjRows(p.standard_parallel_1(), p.standard_parallel_2(), p.origin().longitude,
                                        p.ellipsoid(), points);
        ASSERT_EQ(rows.size(), points.size()) << c.label;
        double worst_grid = 0.0, worst_back = 0.0, worst_gamma = 0.0, worst_k = 0.0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double x = rows[i][0] - rows[0][0] + p.false_origin().easting;
            const double y = rows[i][1] - rows[0][1] + p.false_origin().northing;
            const vertex<double> grid = forward(p, points[i]);
            worst_grid = std::max({worst_grid, std::fabs(grid.x - x), std::fabs(grid.y - y)});
            const vertex<double> back = reverse_of(p, {x, y, 0.0});
            worst_back = std::max({worst_back, std::fabs(back.x - points[i].x), std::fabs(back.y - points[i].y)});
            worst_gamma = std::max(worst_gamma, std::fabs(p.convergence(points[i]) - rows[i][2] * deg));
            if (points[i].x == p.origin().longitude) {
                const auto [k, h] = p.scale_factors(points[i]);
                worst_k = std::max({worst_k, std::fabs(k - rows[i][3]), std::fabs(h - 1.0 / rows[i][3])});
            }
        }
        EXPECT_LT(worst_grid, 1e-6) << c.label;
        EXPECT_LT(worst_back, 2e-11) << c.label;
        EXPECT_LT(worst_gamma, 1e-8) << c.label;
        // The numeric factors step 100 m either way.
        EXPECT_LT(worst_k, 2e-8) << c.label;
    }
}

TEST(AlbersEqualAreaOracle, GapOfTheAuthalicInverseNextToThePoles) {
    for (const auto& c : AlbersCases()) {
        const double gap = std::max(PoleGap(c.p, 1.0), PoleGap(c.p, -1.0));
        std::cout << "Albers " << c.label << ": largest latitude gap within 0.01 deg of a pole " << gap << " rad\n";
        EXPECT_LT(gap, 1e-7) << c.label;
    }
}

TEST(AlbersEqualAreaEdges, ApexRuleAndSouthernCones) {
    for (const auto& c : AlbersCases()) {
        const albers_equal_area& p = c.p;
        // The apex lies ρ0 north of the false origin (south for n < 0).
        const vertex<double> apex{p.false_origin().easting, p.false_origin().northing + p.rho_origin(), 3.0};
        const double near = 0.9e-4 * std::fabs(p.a_over_n());
        for (const auto& g : {apex, vertex<double>{apex.x + near * 0.6, apex.y - near * 0.6, 3.0}}) {
            const vertex<double> back = reverse_of(p, g);
            EXPECT_EQ(back.x, p.origin().longitude) << c.label;
            EXPECT_EQ(back.y, p.origin().latitude) << c.label;
            EXPECT_EQ(back.z, 3.0) << c.label;
        }
        // Just outside the rule the point has no image.
        const vertex<double> beyond = reverse_of(p, {apex.x + 1.1e-4 * std::fabs(p.a_over_n()), apex.y, 0.0});
        EXPECT_TRUE(std::isnan(beyond.y)) << c.label;
        // Points either side of the central meridian come back on their side.
        for (double dlon : {-25.0, 25.0, 179.0}) {
            const vertex<double> g{std::remainder(p.origin().longitude + dlon * deg, 2 * pi),
                                   (p.standard_parallel_1() + p.standard_parallel_2()) / 2, 0.0};
            const vertex<double> back = reverse_of(p, forward(p, g));
            EXPECT_NEAR(back.x, g.x, 1e-12) << c.label << " " << dlon;
            EXPECT_NEAR(back.y, g.y, 1e-12) << c.label << " " << dlon;
        }
    }
    EXPECT_GT(AlbersCases()[0].p.cone_constant(), 0.0);
    EXPECT_LT(AlbersCases()[1].p.cone_constant(), 0.0);
}

// A pole's image lies on the edge of the reverse's arcsine: rounding must
// not make it NaN. Both poles of every cone (the far one, where the latitude
// is ill-conditioned in the grid, to 1e-7 rad), and EPSG:5070's north pole
// as PROJ writes it.
TEST(AlbersEqualAreaEdges, PolesComeBackAsPoles) {
    for (const auto& c : AlbersCases()) {
        for (double s : {1.0, -1.0}) {
            const bool near_pole = (s > 0) == (c.p.cone_constant() > 0);
            for (double dlon : {0.0, 70.0}) {
                const vertex<double> pole = forward(c.p, c.p.origin().longitude + dlon * deg, s * pi / 2);
                const vertex<double> back = reverse_of(c.p, pole);
                EXPECT_NEAR(back.y, s * pi / 2, near_pole ? 1e-15 : 1e-7) << c.label << " " << s << " " << dlon;
            }
        }
    }
    const vertex<double> back = reverse_of(AlbersCases()[0].p, {0.0, 5885708.4802656248, 0.0});
    EXPECT_NEAR(back.y, pi / 2, 1e-15);
    EXPECT_NEAR(back.x, -96 * deg, 1e-15);
    // Beyond rounding a point outside the image still has none.
    EXPECT_TRUE(std::isnan(reverse_of(AlbersCases()[0].p, {0.0, 5885708.4802656248 + 0.01, 0.0}).y));
}

// PROJ's aea at the poles: its images of both poles are ours, and the
// inverse of each (EPSG:5070's north pole (0, 5885708.4802656248) among
// them, where our reverse gave NaN) is the pole in both; a fixed-seed
// sample within 0.01° of the cone's own pole projects as PROJ's and our
// reverse of PROJ's grid point projects back onto it. A pole's image is an
// arc on which ρ is flat in φ, so a grid point 1e-9 m off it is 4e-8 rad
// off the pole: PROJ's images, and the band's latitudes, are held in the
// grid or to that.
TEST(AlbersEqualAreaOracle, PolesAgainstProj) {
    std::mt19937 rng(9822);
    std::uniform_real_distribution<double> lon(-pi, pi), short_of_pole(0.0, 0.01 * deg);
    for (const auto& c : AlbersCases()) {
        const double own = c.p.cone_constant() > 0 ? 1.0 : -1.0;
        std::vector<vertex<double>> poles, band;
        for (double s : {1.0, -1.0})
            for (double dlon : {0.0, 70.0, -150.0}) poles.push_back({std::remainder(c.p.origin().longitude + dlon * deg, 2 * pi), s * pi / 2, 0.0});
        for (int i = 0; i < 200; ++i) band.push_back({lon(rng), own * (pi / 2 - short_of_pole(rng)), 0.0});
        const std::string aea = AlbersDefinition(c.p);
        const auto pole_grids = test::ProjPipeline(aea, PJ_FWD, poles);
        const auto band_grids = test::ProjPipeline(aea, PJ_FWD, band);
        ASSERT_EQ(pole_grids.size(), poles.size()) << "PROJ could not build " << aea;
        const auto proj_back = test::ProjPipeline(aea, PJ_INV, pole_grids);
        for (std::size_t i = 0; i < poles.size(); ++i) {
            const vertex<double> grid = forward(c.p, poles[i]);
            EXPECT_LT(std::hypot(grid.x - pole_grids[i].x, grid.y - pole_grids[i].y), 1e-6) << c.label << " " << i;
            const bool near_pole = poles[i].y * own > 0;
            EXPECT_NEAR(proj_back[i].y, poles[i].y, 1e-7) << c.label << " " << i;
            EXPECT_NEAR(reverse_of(c.p, pole_grids[i]).y, poles[i].y, 1e-7) << c.label << " " << i;
            EXPECT_NEAR(reverse_of(c.p, grid).y, poles[i].y, near_pole ? 1e-15 : 1e-7) << c.label << " " << i;
        }
        double worst_forward = 0.0, worst_back = 0.0;
        for (std::size_t i = 0; i < band.size(); ++i) {
            const vertex<double> grid = forward(c.p, band[i]);
            worst_forward = std::max(worst_forward, std::hypot(grid.x - band_grids[i].x, grid.y - band_grids[i].y));
            const vertex<double> again = forward(c.p, reverse_of(c.p, band_grids[i]));
            worst_back = std::max(worst_back, std::hypot(again.x - band_grids[i].x, again.y - band_grids[i].y));
        }
        EXPECT_LT(worst_forward, 1e-6) << c.label;
        EXPECT_LT(worst_back, 1e-6) << c.label;
    }
    const albers_equal_area conus = AlbersCases()[0].p;
    const vertex<double> image{0.0, 5885708.4802656248, 0.0};
    const auto proj = test::ProjPipeline(AlbersDefinition(conus), PJ_INV, {image});
    ASSERT_EQ(proj.size(), 1u);
    const vertex<double> back = reverse_of(conus, image);
    RecordProperty("conus_pole_latitude_deg", test::number(back.y / deg));
    EXPECT_EQ(proj[0].y, pi / 2);
    EXPECT_NEAR(back.y, proj[0].y, 1e-15);
    EXPECT_NEAR(back.x, proj[0].x, 1e-15);
}

TEST(AlbersEqualAreaEdges, VanishingConeThrowsFromEveryApply) {
    struct row {
        const char* label;
        double phi1, phi2;
    };
    for (const row& r : {row{"symmetric", 30 * deg, -30 * deg}, row{"equal", 40 * deg, 40 * deg + 5e-9},
                         row{"default", 0.0, 0.0}}) {
        const albers_equal_area p = r.phi1 == 0.0 ? albers_equal_area()
                                                  : albers_equal_area(wgs84, geographic_origin{}, grid_origin{}, 1.0,
                                                                      r.phi1, r.phi2);
        EXPECT_FALSE(p.is_defined()) << r.label;
        EXPECT_EQ(p.rho_origin(), 0.0) << r.label;
        const reverse_albers_equal_area reverse(p);
        for (const transform* t : {static_cast<const transform*>(&p), static_cast<const transform*>(&reverse)}) {
            vertex<double> out{};
            try {
                t->apply(out, {0.1, 0.2, 0.0});
                ADD_FAILURE() << r.label << ": no undefined_result";
            } catch (const undefined_result& e) {
                EXPECT_STREQ(e.what(), "geo2::error: result not defined") << r.label;
                EXPECT_EQ(e.point().y, 0.2) << r.label;
            }
        }
    }
}

TEST(AlbersEqualAreaEdges, WrapsCodesAndHooks) {
    albers_equal_area p(grs80, geographic_origin{170 * deg, 23 * deg}, grid_origin{}, 1.0, 29.5 * deg, 45.5 * deg);
    // Forward wraps once: 190° east is 170° west.
    // Forward wraps once: −20° lies 170° east of λ0 = 170°, the mirror of 0°.
    const vertex<double> east = forward(p, {-20 * deg, 40 * deg, 0.0});
    EXPECT_GT(east.x, 0.0);
    EXPECT_NEAR(east.x, -forward(p, {0.0, 40 * deg, 0.0}).x, 1e-6);
    for (const auto& [lon, expected] : std::vector<std::pair<double, double>>{{pi + 5e-9, pi + 5e-9},
                                                                              {pi + 5e-8, -pi + 5e-8}}) {
        const vertex<double> grid = forward(p, {lon, 40 * deg, 0.0});
        EXPECT_NEAR(reverse_of(p, grid).x, expected, 1e-12) << lon;
    }
    EXPECT_EQ(p.method_code(), 9822);
    EXPECT_EQ(p.method_name(), "Albers Conic Equal Area");
    EXPECT_EQ(p.tag(), make_tag('f', 'a', 'e', 'a'));
    const reverse_albers_equal_area r(p);
    EXPECT_EQ(r.method_code(), -9822);
    EXPECT_EQ(r.tag(), make_tag('r', 'a', 'e', 'a'));
    EXPECT_EQ(r.method_name(), "Albers Conic Equal Area");
    EXPECT_FALSE(p.is_conformal());
    for (int i : {7, 8, 9, 10, 12, 13}) EXPECT_TRUE(p.is_set(projection_parameter_id_t(i))) << i;
    EXPECT_FALSE(p.is_set(projection_parameter_id_t(11)));
    EXPECT_FALSE(p.is_set(projection_parameter_id_t(26)));
    EXPECT_TRUE(albers_equal_area(grs80, geographic_origin{}, grid_origin{}, 0.9, 10 * deg, 20 * deg)
                    .is_set(projection_parameter_id_t(11)));
    // The parallels and the latitude of origin recompute the constants.
    const double rho0 = p.rho_origin();
    p.set_origin(170 * deg, 30 * deg);
    EXPECT_LT(p.rho_origin(), rho0);
    p.set_standard_parallels(30 * deg, -30 * deg);
    EXPECT_FALSE(p.is_defined());
}

// ---- Lambert azimuthal equal area ----

struct laea_case {
    const char* label;
    lambert_azimuthal_equal_area p;
    double lat_min, lat_max, dlon;
};

std::vector<laea_case> LaeaCases() {
    return {
        {"oblique (LAEA Europe)",
         lambert_azimuthal_equal_area(grs80, geographic_origin{10 * deg, 52 * deg}, grid_origin{4321000, 3210000}, 1.0),
         10.0, 85.0, 60.0},
        {"equatorial", lambert_azimuthal_equal_area(wgs84, geographic_origin{-40 * deg, 0.0}, grid_origin{1e5, 0}, 1.0),
         -70.0, 70.0, 70.0},
        {"north polar", lambert_azimuthal_equal_area(wgs84, geographic_origin{-30 * deg, 90 * deg}, grid_origin{}, 1.0),
         0.0, 89.5, 180.0},
        {"south polar",
         lambert_azimuthal_equal_area(international, geographic_origin{0.0, -90 * deg}, grid_origin{2e6, 2e6}, 1.0),
         -89.5, -10.0, 180.0},
        {"sphere, oblique",
         lambert_azimuthal_equal_area(sphere, geographic_origin{100 * deg, -35 * deg}, grid_origin{}, 1.0), -85.0,
         20.0, 60.0},
        {"sphere, north polar",
         lambert_azimuthal_equal_area(sphere, geographic_origin{0.0, 90 * deg}, grid_origin{}, 1.0), 0.0, 89.5, 180.0},
    };
}

std::string LaeaDefinition(const lambert_azimuthal_equal_area& p) {
    if (p.ellipsoid().f() == 0.0)
        return "+proj=laea +lat_0=" + number(p.origin().latitude / deg) + " +lon_0=" +
               number(p.origin().longitude / deg) + " +x_0=" + number(p.false_origin().easting) +
               " +y_0=" + number(p.false_origin().northing) + " +R=" + number(p.ellipsoid().a());
    return "+proj=laea" + proj_frame(p);
}

TEST(LambertAzimuthalEqualAreaOracle, AgainstProjLaea) {
    if (!test::HaveTool("cct", "proj-bin")) return;
    for (const auto& c : LaeaCases()) {
        const auto points = window(9820, 400, c.lat_min, c.lat_max, c.p.origin().longitude / deg, c.dlon);
        const auto result = test::CompareWithCct(c.p, LaeaDefinition(c.p), points);
        ASSERT_TRUE(result.ran) << c.label << ": cct gave no answer";
        EXPECT_LT(result.forward, 1e-6) << c.label;
        EXPECT_LT(result.reverse, 2e-11) << c.label;
    }
}

// Within 0.01° of a pole cct's laea forms qP − q (polar) or asin(q/qP)
// (oblique) and loses up to centimetres there; the polar aspects are held
// to GeographicLib's Albers with both parallels at the pole, which is this
// projection, within 1 µm. The gaps are printed.
TEST(LambertAzimuthalEqualAreaOracle, GapNextToThePoles) {
    if (!test::HaveTool("cct", "proj-bin") || !test::HaveTool("ConicProj", "geographiclib-tools")) return;
    for (const auto& c : LaeaCases()) {
        const lambert_azimuthal_equal_area& p = c.p;
        const double s = p.origin().latitude < 0 ? -1.0 : 1.0;
        std::vector<vertex<double>> points;
        for (double d : {1e-2, 1e-3, 1e-4, 1e-5})
            for (double dlon : {-30.0, 45.0}) points.push_back({p.origin().longitude + dlon * deg, s * (90 - d) * deg, 0});
        const auto result = test::CompareWithCct(p, LaeaDefinition(p), points);
        ASSERT_TRUE(result.ran) << c.label;
        const double gap = PoleGap(p, s);
        std::cout << "LAEA " << c.label << " within 0.01 deg of the pole: cct forward gap " << result.forward
                  << " m, reverse of cct " << result.reverse << " rad, own round trip " << gap << " rad\n";
        EXPECT_LT(result.forward, 0.05) << c.label;
        EXPECT_LT(gap, 1e-8) << c.label;
        if (p.axis_orientation() == 0 || p.ellipsoid().f() == 0.0) continue;
        points.insert(points.begin(), {p.origin().longitude, p.origin().latitude, 0.0});
        const auto rows = ConicProjRows(s * pi / 2, s * pi / 2, p.origin().longitude, p.ellipsoid(), points);
        ASSERT_EQ(rows.size(), points.size()) << c.label;
        double worst = 0.0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const vertex<double> grid = forward(p, points[i]);
            worst = std::max({worst, std::fabs(grid.x - p.false_origin().easting - (rows[i][0] - rows[0][0])),
                              std::fabs(grid.y - p.false_origin().northing - (rows[i][1] - rows[0][1]))});
        }
        EXPECT_LT(worst, 1e-6) << c.label;
    }
}

TEST(LambertAzimuthalEqualArea, GuidanceNoteExampleBothWays) {
    const lambert_azimuthal_equal_area p(grs80, geographic_origin{10 * deg, 52 * deg}, grid_origin{4321000, 3210000},
                                         1.0);
    const vertex<double> grid = forward(p, {5 * deg, 50 * deg, 0.0});
    EXPECT_NEAR(grid.x, 3962799.45, 0.006);
    EXPECT_NEAR(grid.y, 2999718.85, 0.006);
    const vertex<double> back = reverse_of(p, {3962799.45, 2999718.85, 0.0});
    EXPECT_NEAR(back.x, 5 * deg, 2e-9);
    EXPECT_NEAR(back.y, 50 * deg, 2e-9);
}

// The base's numeric convergence against PROJ's factors everywhere; its
// grid-axis scale factors on the central meridian, where the grid axes run
// along the meridian and the parallel (elsewhere in the oblique aspect they
// do not, and the grid-axis factors are not PROJ's h and k).
TEST(LambertAzimuthalEqualAreaOracle, NumericConvergenceAndScalesAgainstProjFactors) {
    for (const auto& c : LaeaCases()) {
        PJ* proj = proj_create(PJ_DEFAULT_CTX, LaeaDefinition(c.p).c_str());
        ASSERT_NE(proj, nullptr) << c.label;
        const double lon0 = c.p.origin().longitude;
        auto points = window(3, 60, std::max(c.lat_min, -80.0), std::min(c.lat_max, 80.0), lon0 / deg,
                             std::min(c.dlon, 50.0));
        for (double lat = c.lat_min; lat <= std::min(c.lat_max, 85.0); lat += 5.0) points.push_back({lon0, lat * deg, 0});
        double worst_gamma = 0.0, worst_k = 0.0;
        for (const auto& g : points) {
            const PJ_FACTORS f = proj_factors(proj, proj_coord(g.x, g.y, 0.0, 0.0));
            worst_gamma = std::max(worst_gamma, std::fabs(c.p.convergence(g) - f.meridian_convergence));
            if (g.x == lon0) {
                const auto [k, h] = c.p.scale_factors(g);
                worst_k = std::max({worst_k, std::fabs(k - f.parallel_scale), std::fabs(h - f.meridional_scale)});
            }
        }
        proj_destroy(proj);
        // Both sides differentiate numerically: the base one-sided over 9.4e-7 rad.
        EXPECT_LT(worst_gamma, 1e-6) << c.label;
        EXPECT_LT(worst_k, 2e-8) << c.label;
    }
}

// The rule holds on the distance from the false origin after the axis scale
// and, in the oblique aspect, the aspect factor are taken out: offsets just
// inside 1e-4 give the origin exactly, just outside a point of the
// projection (its forward comes back to the offset), along both axes and the
// diagonal, with a scale factor that moves the threshold in grid metres.
// The offsets 1e-5 of the threshold either side of it tell a rule on the
// grid distance (k = 0.9996) or on x and y before D (D − 1 is 4e-4 to 1e-3
// here) from the right one.
TEST(LambertAzimuthalEqualAreaEdges, OriginAndNearOriginRule) {
    std::vector<laea_case> cases = LaeaCases();
    cases.push_back({"oblique, k = 0.9996",
                     lambert_azimuthal_equal_area(grs80, geographic_origin{10 * deg, 52 * deg},
                                                  grid_origin{4321000, 3210000}, 0.9996),
                     10.0, 85.0, 60.0});
    for (const auto& c : cases) {
        const lambert_azimuthal_equal_area& p = c.p;
        const grid_origin f = p.false_origin();
        const vertex<double> grid = forward(p, {p.origin().longitude, p.origin().latitude, 2.0});
        EXPECT_NEAR(grid.x, f.easting, 1e-9) << c.label;
        EXPECT_NEAR(grid.y, f.northing, 1e-9) << c.label;
        const double k = p.axis_scale().x;
        const double d = p.axis_orientation() == 0 ? p.aspect_factor() : 1.0;
        // Unit offsets (dx, dy) whose distance after the reverse frame is 1:
        // x is divided by D and y multiplied by it.
        const double diagonal = 1.0 / std::hypot(1.0 / d, d);
        for (const auto& [ux, uy] : {std::pair{d, 0.0}, std::pair{0.0, 1.0 / d}, std::pair{-diagonal, diagonal}}) {
            for (double r : {0.0, 0.5e-4, 0.999e-4, 0.99999e-4, 1.00001e-4, 1.001e-4, 1.5e-4, 4e-4}) {
                const vertex<double> g{f.easting + k * r * ux, f.northing + k * r * uy, 2.0};
                const vertex<double> back = reverse_of(p, g);
                EXPECT_EQ(back.z, 2.0) << c.label;
                if (r < 1e-4) {
                    EXPECT_EQ(back.x, p.origin().longitude) << c.label << " " << r;
                    EXPECT_EQ(back.y, p.origin().latitude) << c.label << " " << r;
                    continue;
                }
                EXPECT_FALSE(back.x == p.origin().longitude && back.y == p.origin().latitude) << c.label << " " << r;
                const vertex<double> again = forward(p, back);
                EXPECT_NEAR(again.x, g.x, 5e-9) << c.label << " " << r;
                EXPECT_NEAR(again.y, g.y, 5e-9) << c.label << " " << r;
            }
        }
    }
}

// The image of a pole comes back as the pole (in the oblique aspect the
// latitude's arcsine lost 3.5e-6° there).
TEST(LambertAzimuthalEqualAreaEdges, PoleComesBackAsThePole) {
    for (const auto& c : LaeaCases()) {
        if (c.p.axis_orientation() != 0) continue;
        for (double s : {1.0, -1.0}) {
            const vertex<double> back = reverse_of(c.p, forward(c.p, c.p.origin().longitude, s * pi / 2));
            EXPECT_NEAR(back.y, s * pi / 2, 1e-15) << c.label << " " << s;
        }
    }
}

// PROJ's laea inverse of the poles' images in the oblique and equatorial
// aspects: the pole in both (ours came back 89.9999965°, 0.39 m short).
TEST(LambertAzimuthalEqualAreaOracle, PolesAgainstProj) {
    for (const auto& c : LaeaCases()) {
        if (c.p.axis_orientation() != 0) continue;
        std::vector<vertex<double>> images;
        for (double s : {1.0, -1.0}) images.push_back(forward(c.p, c.p.origin().longitude, s * pi / 2));
        const auto proj = test::ProjPipeline(LaeaDefinition(c.p), PJ_INV, images);
        ASSERT_EQ(proj.size(), images.size()) << c.label;
        for (std::size_t i = 0; i < images.size(); ++i) {
            const vertex<double> back = reverse_of(c.p, images[i]);
            if (i == 0 && c.p.origin().latitude > 0) RecordProperty("laea_europe_pole_latitude_deg", test::number(back.y / deg));
            EXPECT_NEAR(proj[i].y, (i == 0 ? 1 : -1) * pi / 2, 1e-15) << c.label << " " << i;
            EXPECT_NEAR(back.y, proj[i].y, 1e-15) << c.label << " " << i;
        }
    }
}

TEST(LambertAzimuthalEqualAreaEdges, AspectDecisionAndTexts) {
    struct row {
        double phi0;
        std::int32_t aspect;
        const char* text;
    };
    const auto id27 = projection_parameter_id_t(27);
    for (const row& r : {row{pi / 2, 1, "E N"}, row{pole_limit, 1, "E N"}, row{std::nextafter(pole_limit, 0.0), 0, "default"},
                         row{-pole_limit, 2, "W S"}, row{-pi / 2, 2, "W S"}, row{0.0, 0, "default"},
                         row{45 * deg, 0, "default"}}) {
        const lambert_azimuthal_equal_area p(wgs84, geographic_origin{0.3, r.phi0}, grid_origin{}, 1.0);
        EXPECT_EQ(p.axis_orientation(), r.aspect) << r.phi0;
        EXPECT_EQ(p.text(id27), r.text) << r.phi0;
        EXPECT_FALSE(p.is_set(id27)) << r.phi0;
        if (r.aspect != 0) {
            EXPECT_EQ(p.aspect_factor(), 1.0) << r.phi0;
        }
    }
    // Equatorial: β0 = 0.
    const lambert_azimuthal_equal_area equator(wgs84, geographic_origin{}, grid_origin{}, 1.0);
    EXPECT_EQ(equator.sin_beta0(), 0.0);
    EXPECT_EQ(equator.cos_beta0(), 1.0);
    // North polar: the central meridian runs straight down from the pole.
    const lambert_azimuthal_equal_area north(wgs84, geographic_origin{0.3, pi / 2}, grid_origin{500, 600}, 1.0);
    double last = 600.0;
    for (double lat : {89.0, 60.0, 30.0, 0.0}) {
        const vertex<double> g = forward(north, {0.3, lat * deg, 0.0});
        EXPECT_NEAR(g.x, 500.0, 1e-9) << lat;
        EXPECT_LT(g.y, last) << lat;
        last = g.y;
    }
    // A later latitude of origin changes the aspect.
    lambert_azimuthal_equal_area moved = north;
    moved.set_origin(0.3, 40 * deg);
    EXPECT_EQ(moved.axis_orientation(), 0);
    EXPECT_NE(moved.aspect_factor(), 1.0);
}

TEST(LambertAzimuthalEqualAreaEdges, DefaultsWrapAndCodes) {
    const lambert_azimuthal_equal_area d;
    EXPECT_EQ(d.q_pole(), authalic_q_pole(d.ellipsoid().e()));
    EXPECT_EQ(d.half_inverse_radius(), 0.5 / d.authalic_radius());
    const lambert_azimuthal_equal_area p(wgs84, geographic_origin{170 * deg, 10 * deg}, grid_origin{}, 0.9);
    EXPECT_TRUE(p.is_set(projection_parameter_id_t(11)));
    for (const auto& [lon, expected] : std::vector<std::pair<double, double>>{{pi + 5e-9, pi + 5e-9},
                                                                              {pi + 5e-8, -pi + 5e-8}}) {
        const vertex<double> grid = forward(p, {lon, 0.3, 0.0});
        EXPECT_NEAR(reverse_of(p, grid).x, expected, 1e-12) << lon;
    }
    const reverse_lambert_azimuthal_equal_area r(p);
    EXPECT_EQ(p.method_code(), 9820);
    EXPECT_EQ(r.method_code(), -9820);
    EXPECT_EQ(r.method_name(), "Lambert Azimuthal Equal Area");
    EXPECT_EQ(p.tag(), make_tag('f', 'l', 'e', 'a'));
    EXPECT_EQ(r.tag(), make_tag('r', 'l', 'e', 'a'));
    EXPECT_FALSE(p.is_conformal());
    EXPECT_FALSE(p.is_ups());
    // Points beyond the hemisphere of the origin have no image.
    EXPECT_TRUE(std::isnan(reverse_of(p, {3 * p.authalic_radius(), 0.0, 0.0}).y));
}

}  // namespace
}  // namespace Orv::geo2
