// The Mercator variants and the pseudo-Mercator against PROJ's cct (merc,
// webmerc) and its numeric scale factors, EPSG Guidance Note 7-2's worked
// examples, and the edge cases of both classes.
#include "geo2/projections/Mercator.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/projections/ProjectionMaths.h"
#include "tests/geo2/projections/ProjectionOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
using test::pi;

using test::dms;
using test::bessel;
// The arguments are the name, the semi-major axis in metres and the inverse flattening, the same
// two numbers that the PROJ strings give as +a and +rf.
const datum_ellipsoid krassowsky("Krassowsky 1940", 6378245.0, 298.3);
using test::wgs84;
const datum_ellipsoid clarke1866("Clarke 1866", 6378206.4, 294.9786982);

using projection_ptr = std::unique_ptr<map_projection>;

using test::forward;
using test::number;
using test::reverse_of;

// ---- EPSG Guidance Note 7-2 ----

struct worked_example {
    const char* label;
    // Each case holds a function, not an object, so the projection is built when its case runs and
    // one table can mix classes.
    std::function<projection_ptr()> make;
    // Longitude and latitude are in radians, easting and northing in metres.
    double lon, lat, e, n;
};

TEST(Mercator, GuidanceNoteExamplesBothWays) {
    // The constructor's arguments decide the variant: an origin with a scale factor gives A, a
    // longitude with one standard parallel gives B. A second latitude, or a scale factor after the
    // latitude, gives C in the tests below.
    const std::vector<worked_example> cases = {
        {"Batavia / NEIEZ (variant A)",
         [] {
             return std::make_unique<mercator>(bessel, geographic_origin{110 * deg, 0.0},
                                               grid_origin{3900000.0, 900000.0}, 0.997);
         },
         120 * deg, -3 * deg, 5009726.58, 569150.82},
        {"Pulkovo 1942 / Caspian Sea Mercator (variant B)",
         [] { return std::make_unique<mercator>(krassowsky, 51 * deg, 42 * deg, grid_origin{}); }, 53 * deg, 53 * deg,
         165704.29, 5171848.07},
        {"WGS 84 / Pseudo-Mercator",
         [] { return std::make_unique<pseudo_mercator>(wgs84, geographic_origin{}, grid_origin{}, 1.0); },
         dms(-100, 20, 0), dms(24, 22, 54.433), -11169055.58, 2800000.00},
    };
    for (const auto& c : cases) {
        const projection_ptr p = c.make();
        const vertex<double> grid = forward(*p, {c.lon, c.lat, 0.0});
        // The published coordinates are rounded to a centimetre, so up to 5 mm of difference is
        // theirs and the limit sits just above that.
        EXPECT_NEAR(grid.x, c.e, 0.006) << c.label;
        EXPECT_NEAR(grid.y, c.n, 0.006) << c.label;
        // The reverse starts from the published grid point, not from the forward's result, so an
        // error shared by both directions cannot cancel out. The limit of 2e-9 rad is about 13 mm
        // on the ground.
        const vertex<double> geo = reverse_of(*p, {c.e, c.n, 0.0});
        EXPECT_NEAR(geo.x, c.lon, 2e-9) << c.label;
        EXPECT_NEAR(geo.y, c.lat, 2e-9) << c.label;
    }
}

// ---- PROJ ----

struct oracle_case {
    // The label names the failing case in each message, since all the cases run through the same
    // assertions.
    const char* label;
    std::function<projection_ptr()> make;
    // {yoff} stands for the false northing less M (variant C).
    std::string proj;
};

std::vector<oracle_case> OracleCases() {
    return {
        {"A, k0", [] {
             // The latitude of origin is 0 here, so the given factor is the whole scale and goes
             // to PROJ unchanged as +k_0.
             return std::make_unique<mercator>(bessel, geographic_origin{110 * deg, 0.0},
                                               grid_origin{3900000.0, 900000.0}, 0.997);
         },
         "+proj=merc +lon_0=110 +k_0=0.997 +x_0=3900000 +y_0=900000 +a=6377397.155 +rf=299.1528128"},
        // A latitude of origin with k0 = 1 is the standard parallel.
        {"A, latitude of origin 20", [] {
             return std::make_unique<mercator>(wgs84, geographic_origin{-30 * deg, 20 * deg}, grid_origin{100.0, 200.0},
                                               1.0);
         },
         "+proj=merc +lon_0=-30 +lat_ts=20 +x_0=100 +y_0=200 +a=6378137 +rf=298.257223563"},
        {"B, north", [] { return std::make_unique<mercator>(krassowsky, 51 * deg, 42 * deg, grid_origin{}); },
         "+proj=merc +lon_0=51 +lat_ts=42 +a=6378245 +rf=298.3"},
        {"B, south", [] {
             // The parallel's sign does not affect the scale, which is the same at 33° north and
             // south. The large false northing keeps southern coordinates positive down to high
             // latitudes.
             return std::make_unique<mercator>(clarke1866, 150 * deg, -33 * deg, grid_origin{500000.0, 10000000.0});
         },
         "+proj=merc +lon_0=150 +lat_ts=-33 +x_0=500000 +y_0=10000000 +a=6378206.4 +rf=294.9786982"},
        {"C", [] {
             // The first latitude, 20°, is where the false origin lies, and the second, 42°, sets
             // the scale. The 20° does not appear in the PROJ string as such, it enters through
             // y_0 alone.
             return std::make_unique<mercator>(krassowsky, 51 * deg, 20 * deg, 42 * deg, grid_origin{1000.0, 100000.0});
         },
         "+proj=merc +lon_0=51 +lat_ts=42 +x_0=1000 +y_0={yoff} +a=6378245 +rf=298.3"},
        {"pseudo", [] {
             return std::make_unique<pseudo_mercator>(wgs84, geographic_origin{15 * deg, 0.0}, grid_origin{10.0, 20.0},
                                                      1.0);
         },
         "+proj=webmerc +lon_0=15 +x_0=10 +y_0=20 +a=6378137 +rf=298.257223563"},
        // The method has no latitude of origin: one given changes nothing.
        {"pseudo, latitude of origin 10", [] {
             return std::make_unique<pseudo_mercator>(wgs84, geographic_origin{0.0, 10 * deg}, grid_origin{}, 1.0);
         },
         "+proj=webmerc +lat_0=10 +a=6378137 +rf=298.257223563"},
    };
}

// The grid has 24 longitudes from −179.5° to 165.5° and 17 latitudes from −79.75° to 80.25°, 408
// points in all. The half and quarter degree keep the points off the date line, the equator and
// the poles, which have tests of their own.
std::vector<vertex<double>> WorldGrid() {
    std::vector<vertex<double>> points;
    for (int lon = -180; lon < 180; lon += 15)
        for (int lat = -80; lat <= 80; lat += 10) points.push_back({(lon + 0.5) * deg, (lat + 0.25) * deg, 0.0});
    return points;
}

TEST(MercatorOracle, AgainstProjMercAndWebmerc) {
    // Without the cct tool there is nothing to compare with, and none of the cases below is run.
    if (!test::HaveTool("cct", "proj-bin")) return;
    const auto points = WorldGrid();
    for (const auto& c : OracleCases()) {
        const projection_ptr p = c.make();
        std::string definition = c.proj;
        // The placeholder stands in the variant C string alone, so the other definitions pass
        // through unchanged. For C, M is k · a times the isometric latitude of 20°, about 1.681e6
        // m, so y_0 becomes about 100000 − 1681000 = −1581000.
        if (const auto* m = dynamic_cast<const mercator*>(p.get()); m != nullptr) {
            const auto at = definition.find("{yoff}");
            if (at != std::string::npos)
                definition.replace(at, 6, number(m->false_origin().northing - m->false_origin_northing_offset()));
        }
        const auto result = test::CompareWithCct(*p, definition, points);
        // This comes before the limits because differences that were never measured would say
        // nothing about the projection.
        ASSERT_TRUE(result.ran) << c.label << ": cct gave no answer";
        EXPECT_LT(result.forward, 1e-6) << c.label;
        EXPECT_LT(result.reverse, 2e-11) << c.label;
    }
}

// PROJ differentiates numerically; the classes answer analytically.
TEST(MercatorOracle, ScaleFactorsAgainstProjFactors) {
    struct factor_case {
        const char* label;
        projection_ptr p;
        const char* proj;
    };
    // The cases own their projections through unique_ptr and cannot be copied, so they are moved
    // in one by one; a braced list would need copies.
    std::vector<factor_case> cases;
    cases.push_back({"A", std::make_unique<mercator>(bessel, geographic_origin{110 * deg, 0.0}, grid_origin{}, 0.997),
                     "+proj=merc +lon_0=110 +k_0=0.997 +a=6377397.155 +rf=299.1528128"});
    cases.push_back({"B", std::make_unique<mercator>(krassowsky, 51 * deg, 42 * deg, grid_origin{}),
                     "+proj=merc +lon_0=51 +lat_ts=42 +a=6378245 +rf=298.3"});
    cases.push_back({"pseudo", std::make_unique<pseudo_mercator>(wgs84, geographic_origin{}, grid_origin{}, 1.0),
                     "+proj=webmerc +a=6378137 +rf=298.257223563"});
    for (auto& c : cases) {
        // The definition is parsed into an object that belongs to this loop and has to be released
        // by proj_destroy. A null result means that PROJ refused the string.
        PJ* proj = proj_create(PJ_DEFAULT_CTX, c.proj);
        ASSERT_NE(proj, nullptr) << c.label;
        double worst = 0.0;
        // The step of 7.5 is exact in binary, so the latitudes do not drift. They run from −80° to
        // 77.5° and miss the equator, which PseudoMercatorScales covers.
        for (double lat = -80.0; lat <= 80.0; lat += 7.5) {
            for (double lon : {-20.0, 0.0, 35.0}) {
                // The offsets count from each projection's own central meridian. For the first
                // case they give 90°, 110° and 145°.
                const vertex<double> g{c.p->origin().longitude + lon * deg, lat * deg, 0.0};
                const PJ_FACTORS f = proj_factors(proj, proj_coord(g.x, g.y, 0.0, 0.0));
                // The order is parallel first, meridian second. Swapping them would go unnoticed
                // on the conformal Mercator but not on the pseudo-Mercator, whose two factors
                // differ.
                const auto [k, h] = c.p->scale_factors(g);
                // One running maximum covers both factors at all points, so a case yields a single
                // assertion.
                worst = std::max({worst, std::fabs(k - f.parallel_scale), std::fabs(h - f.meridional_scale)});
            }
        }
        proj_destroy(proj);
        EXPECT_LT(worst, 1e-8) << c.label;
    }
}

// ---- edge cases ----

TEST(MercatorEdges, VariantScaleRules) {
    const double e = wgs84.e();
    struct row {
        const char* label;
        std::function<mercator()> make;
        double scale;
        double parallel;  // parameter 12 afterwards
    };
    // In variant A a latitude of origin sets the scale only while k0 is exactly 1: 20° then gives
    // about 0.94006, but with k0 = 0.9996 the given factor wins. In the last row the parallel is
    // derived from k² (1 − e²sin²φ) = cos²φ, so cos²φ = k²(1 − e²) / (1 − k²e²). For k = 0.99 that
    // is about 8.14°, and it turns negative because the latitude given is in the south.
    const std::vector<row> rows = {
        {"A on the equator", [] { return mercator(wgs84, geographic_origin{}, grid_origin{}, 0.9996); }, 0.9996, 0.0},
        {"A at 20°, k0 = 1", [] { return mercator(wgs84, geographic_origin{0.0, 20 * deg}, grid_origin{}, 1.0); },
         m_function(20 * deg, e), 0.0},
        {"A at 20°, k0 = 0.9996",
         [] { return mercator(wgs84, geographic_origin{0.0, 20 * deg}, grid_origin{}, 0.9996); }, 0.9996, 0.0},
        {"B on the equator", [] { return mercator(wgs84, 0.0, 0.0, grid_origin{}); }, 1.0, 0.0},
        {"B at 42°", [] { return mercator(wgs84, 0.0, 42 * deg, grid_origin{}); }, m_function(42 * deg, e), 42 * deg},
        {"C from k0 = 0.99 south", [] { return mercator(wgs84, 0.0, -10 * deg, grid_origin{}, 0.99); }, 0.99,
         -std::acos(std::sqrt((0.99 * 0.99 - 0.99 * 0.99 * wgs84.e2()) / (1 - 0.99 * 0.99 * wgs84.e2())))},
    };
    for (const auto& r : rows) {
        const mercator m = r.make();
        // The variant's scale is kept in the axis scales, equal on x and y so that the map stays
        // conformal, with heights left at 1.
        EXPECT_NEAR(m.axis_scale().x, r.scale, 1e-15) << r.label;
        EXPECT_EQ(m.axis_scale().y, m.axis_scale().x) << r.label;
        EXPECT_EQ(m.axis_scale().z, 1.0) << r.label;
        EXPECT_NEAR(m.standard_parallel_1(), r.parallel, 1e-14) << r.label;
    }
    // The derived parallel of variant C has the scale asked for.
    const mercator c(wgs84, 0.0, -10 * deg, grid_origin{}, 0.99);
    EXPECT_LT(c.standard_parallel_1(), 0.0);
    // Putting the derived parallel back into the scale formula must return 0.99, which checks the
    // derivation without repeating it.
    EXPECT_NEAR(m_function(c.standard_parallel_1(), e), 0.99, 1e-14);
    // A variant B given a scale factor later derives its parallel (north).
    mercator b(wgs84, 0.0, 0.0, grid_origin{});
    // The parallel was the equator, which has no side to follow, so the derived one is taken in
    // the north. A factor of 0.98 puts it at about 11.5°.
    b.set_scale_factor(0.98);
    EXPECT_GT(b.standard_parallel_1(), 0.0);
    EXPECT_NEAR(m_function(b.standard_parallel_1(), e), 0.98, 1e-14);
    EXPECT_EQ(b.axis_scale().x, 0.98);
}

TEST(MercatorEdges, VariantCOriginIsTheFalseOrigin) {
    const grid_origin f{1000.0, 100000.0};
    // The three latitudes put the false origin on the same side as the standard parallel, on the
    // other side, and on the equator, where the offset M is 0.
    for (double phi_f : {20.0, -35.0, 0.0}) {
        const mercator c(krassowsky, 51 * deg, phi_f * deg, 42 * deg, f);
        // The point on the central meridian at the false origin's latitude must land on the false
        // easting and northing themselves, so M has to be taken off with exactly the scale that
        // the projection applies.
        const vertex<double> grid = forward(c, {51 * deg, phi_f * deg, 0.0});
        EXPECT_NEAR(grid.x, f.easting, 1e-9) << phi_f;
        EXPECT_NEAR(grid.y, f.northing, 1e-8) << phi_f;
        const vertex<double> back = reverse_of(c, {f.easting, f.northing, 0.0});
        EXPECT_NEAR(back.x, 51 * deg, 1e-15) << phi_f;
        EXPECT_NEAR(back.y, phi_f * deg, 1e-13) << phi_f;
    }
}

TEST(MercatorEdges, CodesNamesTagsAndKinds) {
    struct row {
        std::int32_t variant;
        std::int32_t code;
        const char* name;
    };
    // Variants 0 and 1 both answer as the first method. The rows carry the forward's code, and the
    // reverse must return its negative under the same name.
    for (const row& r : {row{0, 9804, "Mercator 1SP"}, row{1, 9804, "Mercator 1SP"}, row{2, 9805, "Mercator 2SP"},
                         row{3, 1044, "Mercator (Variant C)"}}) {
        mercator m;
        // The variant is set on a default object, so the codes and names are shown to depend on it
        // without any ellipsoid or origin being given.
        m.set_variant(r.variant, false);
        const reverse_mercator rm(m);
        EXPECT_EQ(m.method_code(), r.code) << r.variant;
        EXPECT_EQ(rm.method_code(), -r.code) << r.variant;
        EXPECT_EQ(m.method_name(), r.name) << r.variant;
        EXPECT_EQ(rm.method_name(), r.name) << r.variant;
    }
    const mercator m(wgs84, geographic_origin{}, grid_origin{}, 1.0);
    const pseudo_mercator w(wgs84, geographic_origin{}, grid_origin{}, 1.0);
    std::unique_ptr<transform> rm, rw, back;
    m.inverse(rm);
    w.inverse(rw);
    // In these tags the first letter tells the direction, f for forward and r for reverse, and the
    // other three are shared by the pair.
    EXPECT_EQ(m.tag(), make_tag('f', 'm', 'e', 'r'));
    EXPECT_EQ(rm->tag(), make_tag('r', 'm', 'e', 'r'));
    EXPECT_EQ(w.tag(), make_tag('f', 'w', 'e', 'b'));
    EXPECT_EQ(rw->tag(), make_tag('r', 'w', 'e', 'b'));
    EXPECT_EQ(w.method_code(), 1024);
    EXPECT_EQ(rw->method_code(), -1024);
    EXPECT_EQ(rw->method_name(), "Popular Visualisation Pseudo Mercator");
    EXPECT_EQ(rm->source_kind(), kind_projected);
    EXPECT_EQ(rw->target_kind(), kind_geographic);
    EXPECT_EQ(w.source_kind(), kind_geographic);
    EXPECT_TRUE(m.is_conformal());
    EXPECT_FALSE(w.is_conformal());
    // Meridians are vertical lines on both maps, so the convergence is exactly 0 even on the
    // pseudo-Mercator, which is not conformal.
    EXPECT_EQ(m.convergence({0.5, 0.5, 0.0}), 0.0);
    EXPECT_EQ(w.convergence({0.5, 0.5, 0.0}), 0.0);
    // Inverting the reverse has to lead back to the forward class. The same pointer then takes a
    // clone, which must stay a reverse.
    rw->inverse(back);
    EXPECT_EQ(back->type_info(), typeid(pseudo_mercator));
    rm->clone(back);
    EXPECT_EQ(back->type_info(), typeid(reverse_mercator));
}

// The latitude itself is projected whatever φ0 is held: a held 10° moves
// no point and stays reported.
TEST(MercatorEdges, PseudoMercatorIgnoresTheLatitudeOfOrigin) {
    // The two objects differ in the latitude of origin and nothing else, so any difference between
    // their results would come from it.
    const pseudo_mercator zero(wgs84, geographic_origin{}, grid_origin{}, 1.0);
    const pseudo_mercator ten(wgs84, geographic_origin{0.0, 10 * deg}, grid_origin{}, 1.0);
    const vertex<double> limit{0.3, 85.0511287798066 * deg, 0.0};
    // At this latitude the northing equals half the map's width, π times the radius, or about
    // 20037508.34 m, which makes the world map a square.
    EXPECT_NEAR(forward(zero, limit).y, pi * 6378137.0, 1e-3);
    EXPECT_EQ(ten.origin().latitude, 10 * deg);
    // Parameter 7 must report the held latitude as origin() does, although no coordinate depends
    // on it.
    EXPECT_EQ(ten.value(projection_parameter_id_t(7)), 10 * deg);
    for (double lat : {0.0, 10.0, 60.0, -45.0, 85.0511287798066}) {
        const vertex<double> g{0.3, lat * deg, 0.0};
        // Equality is exact: the held latitude may not enter even as a term that cancels to
        // rounding.
        EXPECT_EQ(forward(ten, g).y, forward(zero, g).y) << lat;
        EXPECT_EQ(reverse_of(ten, forward(ten, g)).y, reverse_of(zero, forward(zero, g)).y) << lat;
    }
    // The sphere used for projecting has the ellipsoid's semi-major axis as its radius.
    EXPECT_EQ(zero.radius(), 6378137.0);
}

TEST(MercatorEdges, PseudoMercatorScales) {
    const pseudo_mercator w(wgs84, geographic_origin{}, grid_origin{}, 1.0);
    const auto equator = w.scale_factors({0.2, 0.0, 0.0});
    EXPECT_NEAR(equator.first, 1.0, 1e-15);
    // The map advances by a per radian of latitude, while the ellipsoid's meridian at the equator
    // has the smaller radius a(1 − e²). The quotient is about 1.00674, so the two factors differ
    // even on the equator.
    EXPECT_NEAR(equator.second, 1.0 / (1.0 - wgs84.e2()), 1e-15);
    // On a sphere e² is 0 and the meridian and parallel radii are the same, so this difference
    // must vanish.
    const pseudo_mercator s(datum_sphere("sphere", 6371000.0), geographic_origin{}, grid_origin{}, 1.0);
    const auto sphere = s.scale_factors({0.2, 0.0, 0.0});
    EXPECT_DOUBLE_EQ(sphere.first, 1.0);
    EXPECT_DOUBLE_EQ(sphere.second, 1.0);
    for (double lat : {-70.0, 0.0, 30.0, 60.0}) {
        const vertex<double> p{0.1, lat * deg, 0.0};
        const auto [k, h] = w.scale_factors(p);
        // Directions are azimuths from north, so 0 and π run along the meridian and give h, while
        // π/2 runs along the parallel and gives k.
        EXPECT_NEAR(w.directional_scale_factor(p, 0.0), h, 1e-14) << lat;
        EXPECT_NEAR(w.directional_scale_factor(p, pi / 2), k, 1e-14) << lat;
        EXPECT_NEAR(w.directional_scale_factor(p, pi), h, 1e-14) << lat;
        // This is the largest change of an angle for axis factors h and k. On the equator, with
        // 1.00674 and 1, it comes to about 0.38°.
        EXPECT_NEAR(w.max_angular_distortion(p), 2.0 * std::asin(std::fabs(h - k) / (h + k)), 1e-15) << lat;
    }
    // At the poles the operations give 0, not a huge value.
    for (double lat : {pole_limit, -pole_limit, pi / 2}) {
        // The values at the limit itself already count as polar, as does the true pole beyond it,
        // so the two signs and π/2 all take the same path.
        const vertex<double> p{0.1, lat, 0.0};
        EXPECT_EQ(w.scale_factors(p), (std::pair<double, double>{0.0, 0.0}));
        EXPECT_EQ(w.directional_scale_factor(p, 0.3), 0.0);
        EXPECT_EQ(w.max_angular_distortion(p), 0.0);
        const mercator m(wgs84, geographic_origin{}, grid_origin{}, 1.0);
        // The conformal Mercator follows the same convention, so callers can treat a factor of 0
        // as no answer from either class.
        EXPECT_EQ(m.scale_factors(p), (std::pair<double, double>{0.0, 0.0}));
    }
}

// The scale in a direction, measured: GeographicLib's geodesic of 1 m
// centred on the point along the azimuth, projected through the forward,
// is that many metres times the scale on the map (the centred line leaves
// the scale's gradient out), over a fixed-seed sample. At 30° and 45° the
// line gives 1.156653402428; the weighted mean of the axis scales gave
// 1.156649727896, 3 ppm off.
TEST(MercatorOracle, PseudoMercatorDirectionalScaleAgainstGeodesics) {
    const pseudo_mercator w(wgs84, geographic_origin{}, grid_origin{}, 1.0);
    const GeographicLib::Geodesic oracle(wgs84.a(), wgs84.f());
    // The distances are signed and run along the azimuth from the point, so −0.5 and 0.5 give a
    // line with the point in its middle.
    auto measured = [&](double lat, double lon, double azimuth, double from, double to) {
        double lat1 = 0.0, lon1 = 0.0, lat2 = 0.0, lon2 = 0.0;
        // GeographicLib takes and returns degrees, latitude first, whereas the projection wants
        // radians with the longitude first. The conversion is made where its results are
        // projected.
        oracle.Direct(lat, lon, azimuth, from, lat1, lon1);
        oracle.Direct(lat, lon, azimuth, to, lat2, lon2);
        const vertex<double> a = forward(w, lon1 * deg, lat1 * deg);
        const vertex<double> b = forward(w, lon2 * deg, lat2 * deg);
        return std::hypot(a.x - b.x, a.y - b.y) / (to - from);
    };
    // The seed is fixed so that a failure can be repeated. The standard fixes the generator's
    // sequence but not the distributions' arithmetic, so another standard library may draw other
    // points.
    std::mt19937 rng(1024);
    std::uniform_real_distribution<double> lat(-84.0, 84.0), lon(-180.0, 180.0), azimuth(0.0, 360.0);
    double worst = 0.0;
    for (int i = 0; i < 300; ++i) {
        const double la = lat(rng), lo = lon(rng), az = azimuth(rng);
        const double k = measured(la, lo, az, -0.5, 0.5);
        // The difference is relative, because the scale itself grows to almost ten near 84° and an
        // absolute limit would weigh those points more.
        worst = std::max(worst, std::fabs(w.directional_scale_factor({lo * deg, la * deg, 0.0}, az * deg) / k - 1.0));
    }
    RecordProperty("worst_relative", number(worst));
    // Grid coordinates of up to 2e7 m rounded to 4e-9 m, over 1 m.
    EXPECT_LT(worst, 1e-8);
    // The worked case from above is measured and computed separately. Both are held to the same
    // fixed number, so a failure shows which of the two has moved.
    const double centred = measured(30.0, 0.0, 45.0, -0.5, 0.5);
    const double ours = w.directional_scale_factor({0.0, 30 * deg, 0.0}, 45 * deg);
    RecordProperty("at_30_45", number(ours));
    RecordProperty("geodesic_1m_at_30_45", number(centred));
    EXPECT_NEAR(centred, 1.156653402428, 2e-9);
    EXPECT_NEAR(ours, 1.156653402428, 2e-9);
}

TEST(MercatorEdges, ReversesWrapOnlyBeyondTheTolerance) {
    // The central meridian at 170° leaves points just past the date line only about 10° from it,
    // so their eastings are ordinary and the wrap happens when the reverse adds 170° back. For the
    // forward check, −175° less 170° is −345°, which one turn brings to 15°.
    const mercator m(wgs84, geographic_origin{170 * deg, 0.0}, grid_origin{}, 1.0);
    const pseudo_mercator w(wgs84, geographic_origin{170 * deg, 0.0}, grid_origin{}, 1.0);
    for (const map_projection* p : {static_cast<const map_projection*>(&m), static_cast<const map_projection*>(&w)}) {
        for (const auto& [lon, expected] :
             std::vector<std::pair<double, double>>{{pi + 5e-9, pi + 5e-9}, {pi + 5e-8, -pi + 5e-8}}) {
            // An excess of 5e-9 rad over π is returned as it is, and one of 5e-8 comes back as −π
            // + 5e-8, so the tolerance lies between the two.
            const vertex<double> grid = forward(*p, {lon, 0.5, 0.0});
            EXPECT_NEAR(reverse_of(*p, grid).x, expected, 1e-12) << lon;
        }
        // Forward wraps once.
        EXPECT_NEAR(forward(*p, {-175 * deg, 0.5, 0.0}).x, 15 * deg * p->ellipsoid().a(), 1e-6);
    }
}

TEST(MercatorEdges, ParameterHooks) {
    // Each setter below changes a parameter that the constants depend on, and the derived scale,
    // offset or radius must follow without a further call.
    mercator m(wgs84, 0.0, 42 * deg, grid_origin{});
    m.set_ellipsoid(krassowsky);
    EXPECT_NEAR(m.axis_scale().x, m_function(42 * deg, krassowsky.e()), 1e-15);
    // The ellipsoid changed before must still be in force: the new scale is computed from 30° and
    // the Krassowsky eccentricity together.
    m.set_standard_parallel_1(30 * deg);
    EXPECT_NEAR(m.axis_scale().x, m_function(30 * deg, krassowsky.e()), 1e-15);
    mercator c(krassowsky, 51 * deg, 20 * deg, 42 * deg, grid_origin{});
    // Moving the false origin from 20° to 25° leaves the scale alone, as that belongs to the 42°
    // parallel, but the northing offset has to be computed again for the new latitude.
    c.set_origin(51 * deg, 25 * deg);
    EXPECT_NEAR(c.false_origin_northing_offset(),
                c.axis_scale().y * krassowsky.a() * isometric_latitude(25 * deg, krassowsky.e()), 1e-6);
    pseudo_mercator w(wgs84, geographic_origin{}, grid_origin{}, 1.0);
    w.set_ellipsoid(krassowsky);
    // The radius must follow the new semi-major axis, otherwise points would still be projected on
    // the WGS 84 sphere.
    EXPECT_EQ(w.radius(), 6378245.0);
    EXPECT_FALSE(w.is_set(projection_parameter_id_t(17)));
    // Parameter 12 is the standard parallel, which the pseudo-Mercator does not use and so must
    // not report as set.
    EXPECT_FALSE(w.is_set(projection_parameter_id_t(12)));
}

}  // namespace
}  // namespace Orv::geo2
