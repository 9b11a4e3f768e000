/*
 * Tests a topocentric grid projection and its reverse in three ways: against PROJ's cct running an
 * equivalent pipeline, against a published worked example, and against values derived by hand.
 * Points travel as {longitude, latitude, height} in radians and metres and come out as plane
 * coordinates with a height above the plane. The pipeline test ends early when cct is not
 * available, while the others need no external tool. Later tests compare a plane changed through
 * its setters, copied, cloned or inverted with one freshly built from the same parameters, so the
 * fresh build is the reference throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/projections/TangentPlane.h"
#include "tests/geo2/projections/ProjectionOracle.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::test;
using Orv::vertex;

// Angles are in radians and longitude comes before latitude. The height stands third here but
// follows the scale in the constructor, so the two argument lists cannot be swapped one for one.
tangent_plane make(double lon0, double lat0, double h0, double fe = 0, double fn = 0, double k = 1,
                   double gamma = 0, const datum_ellipsoid& e = datum_ellipsoid()) {
    return tangent_plane(e, geographic_origin{lon0, lat0}, grid_origin{fe, fn}, k, h0, gamma);
}

// The local copies evaluate each argument once. A braced vertex has to be wrapped in parentheses,
// because the preprocessor splits arguments at commas inside braces.
#define EXPECT_POINT_NEAR(a, b, tol)         \
    do {                                     \
        const vertex<double> pa = (a);       \
        const vertex<double> pb = (b);       \
        EXPECT_NEAR(pa.x, pb.x, tol) << "x"; \
        EXPECT_NEAR(pa.y, pb.y, tol) << "y"; \
        EXPECT_NEAR(pa.z, pb.z, tol) << "z"; \
    } while (0)

// PROJ's pipeline of the same steps: cart, topocentric, the false origin
// subtracted, the grid angle turned counter-clockwise, k on all three axes.
std::string proj_pipeline(const tangent_plane& t) {
    // The angle stays in radians for cos and sin, while the origin below is divided by deg because
    // PROJ reads degrees. The order of the steps matters: the false origin is in unturned,
    // unscaled metres. With false origin (250000, -100000), 90 degrees and k 1.5, a local point
    // (250010, -100000) becomes (10, 0), then (0, 10), then (0, 15).
    const double g = t.rectified_grid_angle();
    const double c = std::cos(g), s = std::sin(g), k = t.scale_factor();
    const std::string e = proj_ellipsoid(t.ellipsoid());
    return "+proj=pipeline +step +proj=cart" + e + " +step +proj=topocentric" + e +
           " +lat_0=" + number(t.origin().latitude / deg) + " +lon_0=" + number(t.origin().longitude / deg) +
           " +h_0=" + number(t.vertical_offset()) + " +step +proj=affine +xoff=" + number(-t.false_origin().easting) +
           " +yoff=" + number(-t.false_origin().northing) + " +step +proj=affine +s11=" + number(c) +
           " +s12=" + number(-s) + " +s21=" + number(s) + " +s22=" + number(c) + " +step +proj=affine +s11=" +
           number(k) + " +s22=" + number(k) + " +s33=" + number(k);
}

TEST(TangentPlaneProj, PipelineForwardAndReverse) {
    if (!HaveTool("cct", "proj-bin")) return;
    struct Case {
        double lon0, lat0, h0, fe, fn, k, gamma_deg;
        const char* ellipsoid;
    };
    // The origins lie in both hemispheres, on the equator, close to the pole and close to the 180
    // degree meridian, with grid angles of both signs and scales below and above 1.
    const Case cases[] = {
        {5, 55, 200, 0, 0, 1, 0, "WGS 84"},
        {-70.5, -33.4, 650, 1000, 2000, 1, 15, "WGS 84"},
        {139.7, 35.7, 40, -500, 300, 0.9996, -120, "Bessel"},
        {0, 0, 0, 250000, -100000, 1.5, 90, "WGS 84"},
        {-0.1, 89.5, 3000, 0, 0, 0.5, 179, "Airy"},
        {179.9, -60, -30, 12.5, -7.25, 2, -45, "Airy"},
    };
    // These maxima run over all cases and are checked once after the loop, so a failure there
    // gives the worst value but not the case it came from.
    double worst_forward = 0, worst_lonlat = 0, worst_height = 0;
    std::mt19937 rng(8837);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lon0) + " " + std::to_string(c.lat0) + " " + std::to_string(c.gamma_deg));
        const datum_ellipsoid e = std::string(c.ellipsoid) == "Bessel" ? datum_ellipsoid::bessel_1841()
                                  : std::string(c.ellipsoid) == "Airy" ? datum_ellipsoid::airy_1830()
                                                                       : datum_ellipsoid();
        const tangent_plane t = make(c.lon0 * deg, c.lat0 * deg, c.h0, c.fe, c.fn, c.k, c.gamma_deg * deg, e);
        std::uniform_real_distribution<double> dlon(-1.5, 1.5), dlat(-1.5, 1.5), h(-200, 5000);
        std::vector<vertex<double>> points;
        for (int i = 0; i < 50; ++i) {
            // Near the pole the random offset could pass 90 degrees: 89.5 + 1.5 is 91, which is
            // cut to 89.9. Longitude is not limited, so 179.9 + 1.5 gives 181.4.
            const double lat = std::clamp(c.lat0 + dlat(rng), -89.9, 89.9);
            points.push_back({(c.lon0 + dlon(rng)) * deg, lat * deg, h(rng)});
        }
        std::string input;
        // cct reads four columns in degrees and metres; the trailing 0 is the time coordinate.
        for (const auto& p : points) input += number(p.x / deg) + " " + number(p.y / deg) + " " + number(p.z) + " 0\n";
        const auto rows = OrvTest::RunToolOnLines("cct -d 10 " + proj_pipeline(t), input);
        // This must stop the test, since the loop below indexes rows by point number.
        ASSERT_EQ(rows.size(), points.size()) << proj_pipeline(t);
        const auto reverse = [&t] {
            std::unique_ptr<transform> r;
            t.inverse(r);
            return r;
        }();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const vertex<double> grid = forward(t, points[i]);
            worst_forward = std::max({worst_forward, std::fabs(grid.x - rows[i][0]), std::fabs(grid.y - rows[i][1]),
                                      std::fabs(grid.z - rows[i][2])});
            // The reverse is fed PROJ's coordinates and not the grid computed above, so an error
            // shared by forward and reverse cannot cancel out.
            vertex<double> back{};
            reverse->apply(back, {rows[i][0], rows[i][1], rows[i][2]});
            // The remainder drops whole turns: an input of 181.4 degrees that comes back as -178.6
            // counts as no difference.
            worst_lonlat = std::max({worst_lonlat, std::fabs(std::remainder(back.x - points[i].x, 2 * M_PI)),
                                     std::fabs(back.y - points[i].y)});
            worst_height = std::max(worst_height, std::fabs(back.z - points[i].z));
        }
    }
    EXPECT_LT(worst_forward, 1e-6);
    // The geocentric reverse stops at a latitude change of 1.57e-11 rad.
    EXPECT_LT(worst_lonlat, 2e-11);
    EXPECT_LT(worst_height, 1e-4);
    RecordProperty("worst_forward_m", std::to_string(worst_forward));
    RecordProperty("worst_reverse_rad", std::to_string(worst_lonlat));
}

// EPSG Guidance Note 7-2, geographic/topocentric conversions (method 9837).
TEST(TangentPlane, GuidanceNoteTopocentricExample) {
    const tangent_plane t = make(5 * deg, 55 * deg, 200);
    const vertex<double> p{(2 + 7.0 / 60 + 46.38 / 3600) * deg, (53 + 48.0 / 60 + 33.82 / 3600) * deg, 73.0};
    // The tolerance is half a unit of the last published digit. The large negative height is
    // mostly curvature: at about 228.6 km the surface falls some 4097 m below the plane, and the
    // point is another 127 m lower than the origin.
    EXPECT_POINT_NEAR(forward(t, p), (vertex<double>{-189013.869, -128642.040, -4220.171}), 5e-4);
    const vertex<double> back = reverse_of(t, {-189013.869, -128642.040, -4220.171});
    EXPECT_NEAR(back.x, p.x, 0.01 * arcsec);
    EXPECT_NEAR(back.y, p.y, 0.01 * arcsec);
    EXPECT_NEAR(back.z, 73.0, 1e-3);
}

TEST(TangentPlane, EdgeCases) {
    const double lon0 = 4.5 * deg, lat0 = 52 * deg;
    const tangent_plane t = make(lon0, lat0, 0);
    EXPECT_POINT_NEAR(forward(t, {lon0, lat0, 0}), (vertex<double>{0, 0, 0}), 1e-9);
    EXPECT_POINT_NEAR(forward(t, {lon0, lat0, 1}), (vertex<double>{0, 0, 1}), 1e-9);

    // Due east: at the equator exactly on the x axis; elsewhere the parallel
    // bends poleward off the plane, x²·tan φ0 / 2N (1.55 m at 3.9 km, 52°).
    const tangent_plane equator = make(0, 0, 0);
    const vertex<double> east = forward(equator, {0.001, 0, 0});
    EXPECT_GT(east.x, 0);
    // Exact equality holds because the sine of latitude 0 is exactly zero, which removes every
    // term of y.
    EXPECT_EQ(east.y, 0.0);
    const vertex<double> east52 = forward(t, {lon0 + 0.001, lat0, 0});
    EXPECT_GT(east52.x, 60.0);
    EXPECT_NEAR(east52.y, east52.x * east52.x * std::tan(lat0) / (2 * 6391000.0), 0.01);

    // k scales the height as well.
    const tangent_plane doubled = make(lon0, lat0, 0, 0, 0, 2);
    EXPECT_POINT_NEAR(forward(doubled, {lon0, lat0, 10}), (vertex<double>{0, 0, 20}), 1e-9);
    EXPECT_POINT_NEAR(forward(doubled, {lon0 + 0.001, lat0, 0}), (vertex<double>{2 * east52.x, 2 * east52.y, 2 * east52.z}),
                      1e-9);

    // The false origin is subtracted: the origin maps to (-FE, -FN).
    const tangent_plane shifted = make(lon0, lat0, 30, 1000, 2000);
    // The point's height equals the origin's 30 m, so z is 0, and k 1 with no grid angle leaves
    // the offsets as they are.
    EXPECT_POINT_NEAR(forward(shifted, {lon0, lat0, 30}), (vertex<double>{-1000, -2000, 0}), 1e-9);

    // Convergence and line scale whatever the points.
    const tangent_plane turned = make(lon0, lat0, 0, 0, 0, 0.9996, 0.3);
    for (const vertex<double>& p : {vertex<double>{lon0, lat0, 0}, vertex<double>{0.2, -1.0, 0},
                                    vertex<double>{3.0, 1.5, 100}}) {
        EXPECT_EQ(turned.convergence(p), 0.3);
        EXPECT_EQ(turned.line_convergence(p, {lon0, lat0, 0}), 0.3);
        EXPECT_EQ(turned.line_scale(p, {0.1, 0.1, 0}), 0.9996);
    }
    EXPECT_TRUE(turned.is_conformal());
    EXPECT_FALSE(turned.is_utm());
    // The numeric point scales: k at the tangent point.
    const auto scales = turned.scale_factors({lon0, lat0, 0});
    EXPECT_NEAR(scales.first, 0.9996, 1e-6);
    EXPECT_NEAR(scales.second, 0.9996, 1e-6);

    // The round trip at a distance.
    const vertex<double> far{lon0 + 0.02, lat0 - 0.015, 250};
    const vertex<double> back = reverse_of(turned, forward(turned, far));
    EXPECT_NEAR(back.x, far.x, 2e-11);
    EXPECT_NEAR(back.y, far.y, 2e-11);
    EXPECT_NEAR(back.z, far.z, 1e-4);
}

TEST(TangentPlane, ChainAndNotifiedChanges) {
    tangent_plane t = make(0.1, 0.2, 50, 10, 20, 1.1, 0.4);
    ASSERT_EQ(t.chain().size(), 6u);
    EXPECT_EQ(t.chain()[0].tag(), make_tag('g', 't', 'o', 'c'));
    const vertex<double> p{0.102, 0.79, 80};
    // Two changes in a row show that a notification replaces steps and does not append them. The
    // exact comparison below also requires that the intermediate latitude 0.5 leaves no trace.
    t.set_origin(0.1, 0.5, true);
    t.set_origin(0.1, 0.8, true);
    EXPECT_EQ(t.chain().size(), 6u);
    const tangent_plane same = make(0.1, 0.8, 50, 10, 20, 1.1, 0.4);
    EXPECT_EQ(forward(t, p), forward(same, p));
    EXPECT_EQ(t.origin_geocentric(), same.origin_geocentric());

    // A notified change of the false origin, the angle, the scale and the
    // height takes effect; one without notification waits for a rebuild.
    t.set_false_origin(-300, 400, true);
    EXPECT_POINT_NEAR(forward(t, p), forward(make(0.1, 0.8, 50, -300, 400, 1.1, 0.4), p), 1e-9);
    t.set_rectified_grid_angle(-1.0, true);
    t.set_scale_factor(0.5, true);
    t.set_vertical_offset(-20, true);
    const tangent_plane all = make(0.1, 0.8, -20, -300, 400, 0.5, -1.0);
    EXPECT_POINT_NEAR(forward(t, p), forward(all, p), 1e-9);
    // The stored false origin is now (0, 0) but the chain still subtracts (-300, 400). At k 0.5
    // the two differ by 250 m in the result, so the checks before and after the copy clearly tell
    // them apart.
    t.set_false_origin(0, 0, false);
    EXPECT_POINT_NEAR(forward(t, p), forward(all, p), 1e-9);
    // The copy builds its chain from the parameters.
    const tangent_plane copy(t);
    EXPECT_POINT_NEAR(forward(copy, p), forward(make(0.1, 0.8, -20, 0, 0, 0.5, -1.0), p), 1e-9);
    for (int id : {6, 7, 8, 9, 10, 11, 15, 18}) EXPECT_TRUE(t.is_special(projection_parameter_id_t(id))) << id;
    for (int id : {12, 13, 14, 16, 17, 25}) EXPECT_FALSE(t.is_special(projection_parameter_id_t(id))) << id;
    for (int id : {7, 8, 9, 10, 11, 15, 18}) EXPECT_TRUE(all.is_set(projection_parameter_id_t(id))) << id;
}

TEST(TangentPlane, ClassesCloneAndInverse) {
    const tangent_plane t = make(-1.2, 0.7, 100, 5, 6, 1.2, 0.25);
    // The reverse class takes the same parameters as the forward one, neither negated nor
    // inverted; its chain does the inverting.
    const reverse_tangent_plane r(datum_ellipsoid(), geographic_origin{-1.2, 0.7}, grid_origin{5, 6}, 1.2, 100, 0.25);
    EXPECT_EQ(t.method_code(), 9995);
    EXPECT_EQ(r.method_code(), -9995);
    EXPECT_EQ(t.method_name(), "Tangent Plane");
    EXPECT_EQ(r.method_name(), "Tangent Plane");
    EXPECT_EQ(t.tag(), make_tag('f', 't', 'a', 'n'));
    EXPECT_EQ(r.tag(), make_tag('r', 't', 'a', 'n'));
    EXPECT_EQ(t.source_kind(), 0x112);
    EXPECT_EQ(t.target_kind(), 0x1014);
    EXPECT_EQ(r.source_kind(), 0x1014);
    EXPECT_EQ(r.target_kind(), 0x112);
    EXPECT_EQ(r.chain().size(), 6u);

    const vertex<double> p{-1.199, 0.701, 20};
    const vertex<double> grid = forward(t, p);
    std::unique_ptr<transform> clone;
    r.clone(clone);
    // The clone is held through a base pointer, so its dynamic type shows whether the derived
    // class was kept.
    EXPECT_EQ(clone->type_info(), typeid(reverse_tangent_plane));
    // The helper applies a transform in its own direction, so given a reverse plane it turns grid
    // coordinates into geographic ones.
    const vertex<double> back = forward(*clone, grid);
    EXPECT_NEAR(back.x, p.x, 2e-11);
    EXPECT_NEAR(back.y, p.y, 2e-11);
    EXPECT_NEAR(back.z, p.z, 1e-4);
    std::unique_ptr<transform> inv;
    r.inverse(inv);
    EXPECT_EQ(inv->type_info(), typeid(tangent_plane));
    EXPECT_POINT_NEAR(forward(*inv, p), grid, 1e-9);
    t.inverse(inv);
    EXPECT_EQ(inv->type_info(), typeid(reverse_tangent_plane));
    // The height comes back through geocentric coordinates of 6.4e6 m, an
    // ulp of which is 9.3e-10 m: to their rounding, not to 2e-11 m.
    const vertex<double> round_trip = forward(*inv, grid);
    EXPECT_NEAR(round_trip.x, p.x, 2e-11);
    EXPECT_NEAR(round_trip.y, p.y, 2e-11);
    EXPECT_NEAR(round_trip.z, p.z, 1e-8);
    t.clone(clone);
    // An ulp of these coordinates, thousands of metres in size, is itself around 1e-12 m, so the
    // clone has to repeat practically the same arithmetic.
    EXPECT_POINT_NEAR(forward(*clone, p), grid, 1e-12);

    // A notified change keeps the reverse chain inverted.
    reverse_tangent_plane moving(r);
    moving.set_origin(-1.2, 0.9, true);
    const vertex<double> q{-1.19, 0.895, 0};
    // A fresh forward plane at the new origin supplies the grid point. Only a chain that is both
    // updated and still inverted brings it back to q.
    const vertex<double> back_q = forward(moving, forward(make(-1.2, 0.9, 100, 5, 6, 1.2, 0.25), q));
    EXPECT_NEAR(back_q.y, q.y, 2e-11);
    // Assigning over a default-constructed object shows that the parameters and the inverted chain
    // both carry over, including the origin changed after construction.
    reverse_tangent_plane assigned;
    assigned = moving;
    EXPECT_NEAR(forward(assigned, forward(make(-1.2, 0.9, 100, 5, 6, 1.2, 0.25), q)).x, q.x, 2e-11);
}

}  // namespace
