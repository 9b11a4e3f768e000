// The Lambert conformal conic family against PROJ's cct (lcc) and
// GeographicLib's ConicProj, EPSG Guidance Note 7-2's worked examples, and
// the edge cases and parameter hooks of the five classes.
#include "geo2/projections/LambertConicConformal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "geo2/operations/Operation.h"
#include "geo2/operations/ProjectionSupport.h"
#include "geo2/projections/ProjectionMaths.h"
#include "tests/geo2/projections/ProjectionOracle.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2 {
namespace {

using test::deg;
// The US survey foot in metres, about 0.3048006. It turns the Texas false easting of 2000000 ft
// into the 609601.2192 m that the PROJ definition of the same cone uses below.
constexpr double us_foot = 1200.0 / 3937.0;

using test::dms;
// Each ellipsoid is given by its semi-major axis in metres and its inverse flattening, the same
// two numbers the tool strings below pass as +a and +rf. They live at namespace scope so that the
// capture-free factory lambdas can use them.
const datum_ellipsoid clarke1866("Clarke 1866", 6378206.4, 294.9786982);
const datum_ellipsoid intl1924("International 1924", 6378388.0, 297.0);
const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);

using lambert_ptr = std::unique_ptr<lambert_conic_conformal_base>;

using test::forward;
using test::number;
using test::reverse_of;
using test::HaveTool;

// ---- EPSG Guidance Note 7-2 ----

struct worked_example {
    const char* label;
    // A factory and not a finished object, because the vector is filled from an initializer list,
    // which copies its elements, and a unique_ptr can't be copied.
    std::function<lambert_ptr()> make;
    double lon, lat;  // radians
    double e, n;      // in the unit below
    double unit;      // metres per unit
};

// Each direction is checked against the published numbers on its own. The reverse starts from the
// published grid point, not from what the forward gave, so matching errors in the two directions
// can't cancel out.
TEST(LambertConicConformal, GuidanceNoteExamplesBothWays) {
    const std::vector<worked_example> cases = {
        {"JAD69 / Jamaica National Grid",
         [] {
             // The sign on the degrees has to cover the minutes and seconds as well. Longitude
             // −76°56'37.26" is −76.9437°, 0.0563° east of the −77° meridian, which agrees with an
             // easting 5966.58 m beyond the false one.
             return std::make_unique<lambert_conic_conformal_1sp>(clarke1866, geographic_origin{-77 * deg, 18 * deg},
                                                                  grid_origin{250000.0, 150000.0}, 1.0);
         },
         dms(-76, 56, 37.26), dms(17, 55, 55.80), 255966.58, 142493.51, 1.0},
        {"NAD27 / Texas South Central",
         [] {
             // The constructor takes the false easting in metres, while the expected coordinates
             // of this row stay in US survey feet. The row's unit of us_foot links the two when
             // the loop divides or multiplies by it.
             return std::make_unique<lambert_conic_conformal_2sp>(
                 clarke1866, geographic_origin{-99 * deg, dms(27, 50, 0)}, grid_origin{2000000.0 * us_foot, 0.0}, 1.0,
                 dms(28, 23, 0), dms(30, 17, 0));
         },
         -96 * deg, 28.5 * deg, 2963503.91, 254759.80, us_foot},
        {"Belge 1972 / Belge Lambert 72",
         [] {
             return std::make_unique<lambert_conic_conformal_2sp_belgium>(
                 intl1924, geographic_origin{dms(4, 21, 24.983), 90 * deg}, grid_origin{150000.013, 5400088.438}, 1.0,
                 dms(49, 50, 0), dms(51, 10, 0));
         },
         dms(5, 48, 26.533), dms(50, 40, 46.461), 251763.20, 153034.13, 1.0},
    };
    for (const auto& c : cases) {
        const lambert_ptr p = c.make();
        const vertex<double> grid = forward(*p, {c.lon, c.lat, 0.0});
        // The expected values have two decimals, so rounding alone can account for 0.005 of a
        // unit, and 0.006 leaves a little room above that. For the Texas row the bound is in feet.
        EXPECT_NEAR(grid.x / c.unit, c.e, 0.006) << c.label;
        EXPECT_NEAR(grid.y / c.unit, c.n, 0.006) << c.label;
        const vertex<double> geo = reverse_of(*p, {c.e * c.unit, c.n * c.unit, 0.0});
        // Feeding in a grid point rounded by up to 0.005 m moves the latitude by about 8e-10 rad,
        // and the longitude by about 1.2e-9 rad at 50° north. The bound of 2e-9 rad, some 13 mm on
        // the ground, has to absorb that.
        EXPECT_NEAR(geo.x, c.lon, 2e-9) << c.label;
        EXPECT_NEAR(geo.y, c.lat, 2e-9) << c.label;
    }
}

// ---- PROJ and GeographicLib ----

struct oracle_case {
    const char* label;
    std::function<lambert_ptr()> make;
    // cct's definition and ConicProj's options; {lon0} stands for the
    // meridian on which x = 0 (the Belgian one is turned by its adjustment).
    std::string proj;
    // ConicProj has no false origin in these options, so the test takes the false easting off x
    // itself and compares y as a difference from a reference point.
    std::string conic;
    // The band of latitudes sampled for this cone. It lies on the side of the equator where the
    // cone has its parallels and stops short of both poles.
    double lat_low, lat_high;  // degrees
    // True where x grows to the west. The ConicProj comparison then has to mirror x before it can
    // compare, and leaves the convergence out.
    bool west;
};

// Takes the text by value, so the case table keeps its placeholder. The search starts again from
// the front after each replacement, and it ends because the number put in doesn't contain the key.
std::string WithMeridian(std::string text, double lon0_deg) {
    const std::string key = "{lon0}";
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, key.size(), number(lon0_deg));
    return text;
}

std::vector<oracle_case> OracleCases() {
    return {
        {"1SP north",
         [] {
             // A one-parallel cone is given to both tools through its origin latitude: lat_1 and
             // lat_0 are both 18 for PROJ, and ConicProj gets 18 twice as its pair of parallels.
             // The scale at that parallel goes in separately as 0.9998.
             return std::make_unique<lambert_conic_conformal_1sp>(clarke1866, geographic_origin{-77 * deg, 18 * deg},
                                                                  grid_origin{250000.0, 150000.0}, 0.9998);
         },
         "+proj=lcc +lat_1=18 +lat_0=18 +lon_0={lon0} +k_0=0.9998 +x_0=250000 +y_0=150000 +a=6378206.4 +rf=294.9786982",
         "-c 18 18 -k 0.9998 -l {lon0} -e 6378206.4 1/294.9786982", 5.0, 35.0, false},
        {"1SP south",
         [] {
             // A southern cone, whose constant is negative. It exercises the signs of the radius
             // and of the angle, which northern cases alone would leave unchecked.
             return std::make_unique<lambert_conic_conformal_1sp>(grs80, geographic_origin{-60 * deg, -35 * deg},
                                                                  grid_origin{500000.0, 1000000.0}, 0.9995);
         },
         "+proj=lcc +lat_1=-35 +lat_0=-35 +lon_0={lon0} +k_0=0.9995 +x_0=500000 +y_0=1000000 +a=6378137 "
         "+rf=298.257222101",
         "-c -35 -35 -k 0.9995 -l {lon0} -e 6378137 1/298.257222101", -60.0, -10.0, false},
        {"2SP north",
         [] {
             return std::make_unique<lambert_conic_conformal_2sp>(clarke1866, geographic_origin{-99 * deg, dms(27, 50, 0)},
                                                                  grid_origin{609601.2192, 0.0}, 1.0, dms(28, 23, 0),
                                                                  dms(30, 17, 0));
         },
         "+proj=lcc +lat_0=27.833333333333333 +lat_1=28.383333333333333 +lat_2=30.283333333333333 +lon_0={lon0} "
         "+x_0=609601.2192 +y_0=0 +a=6378206.4 +rf=294.9786982",
         "-c 28.383333333333333 30.283333333333333 -l {lon0} -e 6378206.4 1/294.9786982", 15.0, 45.0, false},
        {"2SP south",
         [] {
             return std::make_unique<lambert_conic_conformal_2sp>(grs80, geographic_origin{135 * deg, -32 * deg},
                                                                  grid_origin{1000000.0, 2000000.0}, 1.0, -18 * deg,
                                                                  -36 * deg);
         },
         "+proj=lcc +lat_0=-32 +lat_1=-18 +lat_2=-36 +lon_0={lon0} +x_0=1000000 +y_0=2000000 +a=6378137 "
         "+rf=298.257222101",
         "-c -18 -36 -l {lon0} -e 6378137 1/298.257222101", -50.0, -5.0, false},
        {"Belgium",
         [] {
             // PROJ's lcc definition here has no term for the Belgian turn of the angle. Only the
             // meridian filled in for {lon0} carries it, so the origin longitude written in this
             // row must not be copied into the strings.
             return std::make_unique<lambert_conic_conformal_2sp_belgium>(
                 intl1924, geographic_origin{4.35693972222222 * deg, 90 * deg}, grid_origin{150000.01256, 5400088.4378},
                 1.0, 49.8333333333333 * deg, 51.1666666666667 * deg);
         },
         "+proj=lcc +lat_0=90 +lon_0={lon0} +lat_1=49.8333333333333 +lat_2=51.1666666666667 +x_0=150000.01256 "
         "+y_0=5400088.4378 +a=6378388 +rf=297",
         "-c 49.8333333333333 51.1666666666667 -l {lon0} -e 6378388 1/297", 40.0, 60.0, false},
        {"Michigan",
         [] {
             // The constructor is given a scale of 1.0, but both tools get 1.0000382, because the
             // class multiplies its own ellipsoid factor into the axis scale. Passing 1.0 to the
             // tools would put them off by 38 mm per kilometre from the origin.
             return std::make_unique<lambert_conic_conformal_2sp_michigan>(
                 clarke1866, geographic_origin{-84.3333333333333 * deg, 43.3166666666667 * deg},
                 grid_origin{609601.219202438, 0.0}, 1.0, 44.1833333333333 * deg, 45.7 * deg);
         },
         "+proj=lcc +lat_0=43.3166666666667 +lon_0={lon0} +lat_1=44.1833333333333 +lat_2=45.7 +x_0=609601.219202438 "
         "+y_0=0 +k_0=1.0000382 +a=6378206.4 +rf=294.9786982",
         "-c 44.1833333333333 45.7 -k 1.0000382 -l {lon0} -e 6378206.4 1/294.9786982", 35.0, 55.0, false},
        {"1SP West",
         [] {
             // The pipeline builds the westing in steps: lcc with a zero false origin, then
             // axisswap to negate x, then affine to add the offsets. Setting x_0 on the lcc step
             // would have the false easting negated along with x. A point 1000 m east of the
             // meridian ends at 299000.
             return std::make_unique<lambert_conic_conformal_1sp_west>(grs80, geographic_origin{-40 * deg, 60 * deg},
                                                                       grid_origin{300000.0, 400000.0}, 0.9999);
         },
         "+proj=pipeline +step +proj=lcc +lat_1=60 +lat_0=60 +lon_0={lon0} +k_0=0.9999 +x_0=0 +y_0=0 +a=6378137 "
         "+rf=298.257222101 +step +proj=axisswap +order=-1,2 +step +proj=affine +xoff=300000 +yoff=400000",
         "-c 60 60 -k 0.9999 -l {lon0} -e 6378137 1/298.257222101", 45.0, 80.0, true},
    };
}

// Longitudes ±30° about the meridian over the cone's latitudes.
std::vector<vertex<double>> ConeGrid(double lon0_deg, double low, double high) {
    // Yields 13 × 13 = 169 points in radians, both ends of each range included. Longitudes are not
    // wrapped here, so a case whose meridian lies beyond ±150° would produce points outside ±180°.
    // The meridians in the table stay within that.
    std::vector<vertex<double>> points;
    for (int i = -6; i <= 6; ++i)
        for (int j = 0; j <= 12; ++j)
            points.push_back({(lon0_deg + 5.0 * i) * deg, (low + (high - low) * j / 12.0) * deg, 0.0});
    return points;
}

double MeridianDeg(const lambert_conic_conformal_base& p) {
    // The angle on the cone is n(λ − λ0) less the adjustment, so it is zero at λ0 + adjustment /
    // n. For Belgium 29.2985" / 0.7716 is about 37.97", or 0.01055°, which moves 4.35694° to about
    // 4.36749°. A zero adjustment gives the origin's own longitude. The cone constant must not be
    // zero.
    return (p.origin().longitude + p.theta_adjustment() / p.cone_constant()) / deg;
}

TEST(LambertConicConformalOracle, AgainstProjLcc) {
    if (!HaveTool("cct", "proj-bin")) return;
    for (const auto& c : OracleCases()) {
        const lambert_ptr p = c.make();
        const double lon0 = MeridianDeg(*p);
        // The grid is centred on the meridian where x is zero, not on the stated origin longitude,
        // so that the sample stays symmetric for the Belgian cone too.
        const auto points = ConeGrid(lon0, c.lat_low, c.lat_high);
        const auto result = test::CompareWithCct(*p, WithMeridian(c.proj, lon0), points);
        // A fatal check, so a case without an answer ends the test instead of having its
        // differences judged.
        ASSERT_TRUE(result.ran) << c.label << ": cct gave no answer";
        EXPECT_LT(result.forward, 1e-6) << c.label;
        EXPECT_LT(result.reverse, 2e-11) << c.label;
    }
}

// ConicProj's y runs from its own origin: both are compared from the
// grid point of the false origin. Its γ checks the analytic convergence.
TEST(LambertConicConformalOracle, AgainstConicProjWithConvergence) {
    if (!HaveTool("ConicProj", "geographiclib-tools")) return;
    for (const auto& c : OracleCases()) {
        const lambert_ptr p = c.make();
        const double lon0 = MeridianDeg(*p);
        auto points = ConeGrid(lon0, c.lat_low, c.lat_high);
        // Both sides are measured from this point because their y axes start at different places.
        // It sits on the meridian of x = 0 at the origin latitude, which for the Belgian case is
        // the pole.
        const vertex<double> reference{lon0 * deg, p->origin().latitude, 0.0};
        // The reference has to be the last point: its row is read with rows.back(), and the
        // comparison loop stops one short of the end to leave it out.
        points.push_back(reference);
        std::string input;
        // ConicProj reads latitude before longitude, in degrees, whereas the vertices hold
        // longitude in x and latitude in y, in radians. Swapping the two would still produce
        // numbers, only for other places.
        for (const auto& g : points) input += number(g.y / deg) + " " + number(g.x / deg) + "\n";
        const std::string options = WithMeridian(c.conic, lon0);
        // The 12 digits of output precision keep the tool's printed rounding well below the bounds
        // of 1e-6 m and 1e-12 rad used at the end.
        const auto rows = OrvTest::RunToolOnLines("ConicProj -p 12 " + options, input);
        // Besides reporting a silent tool, this guards the indexing below, which pairs rows[i]
        // with points[i] and takes the last row as the reference.
        ASSERT_EQ(rows.size(), points.size()) << c.label << ": ConicProj gave no answer";
        const auto& ref_row = rows.back();
        const vertex<double> ref_grid = forward(*p, reference);
        // The West class holds its false easting negated, −300000 for 300000, so the sign is
        // turned back here. A point 1000 m east has grid.x = 299000, and 300000 − 299000 gives
        // back ConicProj's x of 1000.
        const double fe = c.west ? -p->false_origin().easting : p->false_origin().easting;
        double worst_x = 0.0, worst_y = 0.0, worst_gamma = 0.0;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const vertex<double> grid = forward(*p, points[i]);
            const double x = c.west ? fe - grid.x : grid.x - fe;
            worst_x = std::max(worst_x, std::fabs(x - rows[i][0]));
            // Subtracting each side's own reference y cancels the false northing and ConicProj's
            // different origin, leaving only the distance along the grid to compare.
            worst_y = std::max(worst_y, std::fabs((grid.y - ref_grid.y) - (rows[i][1] - ref_row[1])));
            // The third column is the convergence in degrees, hence the factor deg. For the West
            // case the worst value stays at zero, so the last bound says something only about the
            // other classes.
            if (!c.west) worst_gamma = std::max(worst_gamma, std::fabs(p->convergence(points[i]) - rows[i][2] * deg));
        }
        EXPECT_LT(worst_x, 1e-6) << c.label;
        EXPECT_LT(worst_y, 1e-6) << c.label;
        EXPECT_LT(worst_gamma, 1e-12) << c.label;
    }
}

// ---- identity of the classes ----

struct identity_row {
    std::function<std::unique_ptr<map_projection>()> make;
    // The code of the forward method. The reverse is expected to report the same number negated,
    // so 9801 becomes −9801.
    std::int32_t code;
    const char* name;
    // Exactly four characters are read from this. The reverse tag replaces only the first with
    // 'r', so "fl1p" pairs with "rl1p".
    const char* tag;
};

TEST(LambertConicConformal, CodesNamesTagsAndKinds) {
    const geographic_origin o{0.1, 0.7};
    const grid_origin f{1000.0, 2000.0};
    // The lambdas capture the origin and false origin by reference. That holds because the table
    // is used only inside this test, while both are still alive.
    const std::vector<identity_row> rows = {
        {[&] { return std::make_unique<lambert_conic_conformal_1sp>(grs80, o, f, 1.0); }, 9801,
         "Lambert Conformal Conic 1SP", "fl1p"},
        {[&] { return std::make_unique<lambert_conic_conformal_1sp_west>(grs80, o, f, 1.0); }, 9826,
         "Lambert Conformal Conic 1SP West", "fl1w"},
        {[&] { return std::make_unique<lambert_conic_conformal_2sp>(grs80, o, f, 1.0, 0.6, 0.8); }, 9802,
         "Lambert Conformal Conic 2SP", "fl2p"},
        {[&] { return std::make_unique<lambert_conic_conformal_2sp_belgium>(grs80, o, f, 1.0, 0.6, 0.8); }, 9803,
         "Lambert Conformal Conic 2SP Belgium", "fl2b"},
        {[&] { return std::make_unique<lambert_conic_conformal_2sp_michigan>(grs80, o, f, 1.0, 0.6, 0.8); }, 1051,
         "Lambert Conformal Conic 2SP Michigan", "fl2m"},
    };
    for (const auto& row : rows) {
        // This local hides the helper function of the same name, which is why the calls further
        // down are written test::forward.
        const auto forward = row.make();
        std::unique_ptr<transform> reverse;
        forward->inverse(reverse);
        const std::string t = row.tag;
        EXPECT_EQ(forward->method_code(), row.code);
        EXPECT_EQ(reverse->method_code(), -row.code);
        EXPECT_EQ(forward->method_name(), row.name);
        EXPECT_EQ(reverse->method_name(), row.name);
        EXPECT_EQ(forward->tag(), make_tag(t[0], t[1], t[2], t[3]));
        EXPECT_EQ(reverse->tag(), make_tag('r', t[1], t[2], t[3]));
        EXPECT_EQ(forward->source_kind(), kind_geographic);
        EXPECT_EQ(forward->target_kind(), kind_projected);
        EXPECT_EQ(reverse->source_kind(), kind_projected);
        EXPECT_EQ(reverse->target_kind(), kind_geographic);
        EXPECT_TRUE(forward->is_conformal());
        // The reverse's inverse and the clones keep the class and the numbers.
        std::unique_ptr<transform> again, copy;
        reverse->inverse(again);
        forward->clone(copy);
        EXPECT_EQ(again->type_info(), forward->type_info()) << row.name;
        EXPECT_EQ(copy->type_info(), forward->type_info()) << row.name;
        const vertex<double> g{0.15, 0.75, 0.0};
        const vertex<double> grid = test::forward(*forward, g);
        // Compared exactly, not within a tolerance: an object that keeps the same parameters
        // repeats the same arithmetic. A clone that rebuilt its constants in another way could
        // show up here in the last bits.
        EXPECT_EQ(test::forward(*again, g).x, grid.x) << row.name;
        EXPECT_EQ(test::forward(*copy, g).y, grid.y) << row.name;
        const vertex<double> back = test::forward(*reverse, grid);
        EXPECT_NEAR(back.x, g.x, 1e-12) << row.name;
        EXPECT_NEAR(back.y, g.y, 1e-12) << row.name;
    }
}

// ---- edge cases ----

// A cone whose n vanishes is no Lambert projection: both directions and the
// convergence refuse rather than answering as a polar cone.
TEST(LambertConicConformalEdges, VanishingConeIsUndefined) {
    // The constant vanishes in two ways. With one parallel it is the sine of the origin latitude,
    // zero on the equator. With two it comes from the difference of the logarithms of the parallel
    // radii, which are equal at 30° and −30°.
    const std::vector<std::pair<const char*, std::function<lambert_ptr()>>> cases = {
        {"1SP on the equator",
         [] { return std::make_unique<lambert_conic_conformal_1sp>(grs80, geographic_origin{}, grid_origin{}, 1.0); }},
        {"2SP symmetric about the equator",
         [] {
             return std::make_unique<lambert_conic_conformal_2sp>(grs80, geographic_origin{}, grid_origin{}, 1.0,
                                                                  30 * deg, -30 * deg);
         }},
        {"default 1SP", [] { return std::make_unique<lambert_conic_conformal_1sp>(); }},
    };
    for (const auto& [label, make] : cases) {
        const lambert_ptr p = make();
        EXPECT_FALSE(p->is_defined()) << label;
        // The constant reads 1.0 here, not 0, so it can't be used to detect such a cone. Callers
        // have to ask is_defined().
        EXPECT_EQ(p->cone_constant(), 1.0) << label;
        vertex<double> out{};
        std::unique_ptr<transform> reverse;
        p->inverse(reverse);
        // Written out instead of EXPECT_THROW because the message is checked as well as the type.
        // The ADD_FAILURE reports a call that returns normally.
        try {
            p->apply(out, {0.1, 0.2, 0.0});
            ADD_FAILURE() << label << ": forward gave a point";
        } catch (const undefined_result& e) {
            EXPECT_STREQ(e.what(), "geo2::error: result not defined") << label;
        }
        EXPECT_THROW(reverse->apply(out, {1000.0, 2000.0, 0.0}), undefined_result) << label;
        EXPECT_THROW(p->convergence({0.1, 0.2, 0.0}), undefined_result) << label;
    }
    // A cone just off the limit still converts.
    const lambert_conic_conformal_1sp near(grs80, geographic_origin{0.0, 2e-8}, grid_origin{}, 1.0);
    // The sine of 2e-8 is still about 2e-8, so whatever limit decides that a cone vanishes has to
    // lie below that value.
    EXPECT_TRUE(near.is_defined());
}

// The pole on the cone's side, and latitudes beyond it, map to the apex
// from every longitude (for a southern cone t(−90°) is finite in floating
// point and left r 0.1 m off it, x varying with λ); PROJ's lcc puts the pole
// there too, and the apex comes back as that pole.
TEST(LambertConicConformalEdges, ConesPoleMapsToItsApex) {
    struct cone_case {
        const char* label;
        std::function<lambert_ptr()> make;
        const char* proj;
    };
    const std::vector<cone_case> cases = {
        {"2SP north",
         [] {
             return std::make_unique<lambert_conic_conformal_2sp>(grs80, geographic_origin{3 * deg, 46.5 * deg},
                                                                  grid_origin{700000.0, 6600000.0}, 1.0, 44 * deg,
                                                                  49 * deg);
         },
         "+proj=lcc +lat_1=44 +lat_2=49 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80"},
        {"2SP south",
         [] {
             return std::make_unique<lambert_conic_conformal_2sp>(grs80, geographic_origin{-60 * deg, -32 * deg},
                                                                  grid_origin{500000.0, 1e7}, 1.0, -20 * deg,
                                                                  -40 * deg);
         },
         "+proj=lcc +lat_1=-20 +lat_2=-40 +lat_0=-32 +lon_0=-60 +x_0=500000 +y_0=1e7 +ellps=GRS80"},
        {"1SP south, k 0.9999",
         [] {
             return std::make_unique<lambert_conic_conformal_1sp>(intl1924, geographic_origin{140 * deg, -60 * deg},
                                                                  grid_origin{200000.0, 300000.0}, 0.9999);
         },
         "+proj=lcc +lat_1=-60 +lat_0=-60 +lon_0=140 +k_0=0.9999 +x_0=200000 +y_0=300000 +ellps=intl"},
    };
    for (const auto& [label, make, proj] : cases) {
        const lambert_ptr p = make();
        // The sign of the cone constant tells which pole is the apex: positive for the north pole,
        // negative for the south.
        const double s = p->cone_constant() > 0.0 ? 1.0 : -1.0;
        // At the apex the radius is zero, so x is the false easting and y is the false northing
        // plus the whole radius of the origin. That radius is held without the scale, so it is
        // multiplied by the axis scale. The 0.9999 case would catch leaving that out.
        const vertex<double> apex{p->false_origin().easting,
                                  p->false_origin().northing + p->axis_scale().y * p->rho_origin(), 0.0};
        std::vector<vertex<double>> poles;
        // The remainder brings each longitude back into ±180°. For the 140° origin, 140 + 179 =
        // 319 becomes −41.
        for (double dlon : {-100.0, 0.0, 35.0, 179.0})
            poles.push_back({std::remainder(p->origin().longitude + dlon * deg, 2 * std::numbers::pi), s * std::numbers::pi / 2, 0.0});
        const auto by_proj = test::ProjPipeline(proj, PJ_FWD, poles);
        ASSERT_EQ(by_proj.size(), poles.size()) << label;
        double worst = 0.0;
        for (std::size_t i = 0; i < poles.size(); ++i) {
            // The second latitude is 2 rad, past the pole's 1.5708, and must give the same point
            // as the pole. PROJ is asked only about the pole itself, so both latitudes are held
            // against that one answer.
            for (double lat : {poles[i].y, s * 2.0}) {
                const vertex<double> g = forward(*p, poles[i].x, lat);
                // The easting must match exactly. Any radius left over at the pole would be
                // multiplied by the sine of the cone's angle, and x would then change with the
                // longitude.
                EXPECT_EQ(g.x, apex.x) << label << " " << lat << " " << poles[i].x;
                EXPECT_NEAR(g.y, apex.y, 1e-9) << label << " " << lat << " " << poles[i].x;
                worst = std::max(worst, std::hypot(g.x - by_proj[i].x, g.y - by_proj[i].y));
            }
        }
        EXPECT_LT(worst, 1e-6) << label << ": PROJ's image of the pole";
        // Only the latitude is checked, since the meridians meet at the apex and no single
        // longitude belongs to it.
        EXPECT_NEAR(reverse_of(*p, apex).y, s * std::numbers::pi / 2, 1e-15) << label;
    }
}

TEST(LambertConicConformalEdges, TangentTwoParallelEqualsOneParallel) {
    // The parallels are 5e-9 rad apart. The usual quotient for the constant divides one tiny
    // difference by another there and tends to 0/0, so parallels this close have to be treated as
    // one.
    const lambert_conic_conformal_2sp tangent(clarke1866, geographic_origin{0.3, 40 * deg}, grid_origin{100.0, 200.0},
                                              1.0, 40 * deg, 40 * deg + 5e-9);
    const lambert_conic_conformal_1sp one(clarke1866, geographic_origin{0.3, 40 * deg}, grid_origin{100.0, 200.0}, 1.0);
    // A constant taken midway between the two parallels would be larger by about 1.9e-9, far
    // outside this comparison. It therefore pins the constant to the sine of the first parallel.
    EXPECT_DOUBLE_EQ(tangent.cone_constant(), std::sin(40 * deg));
    for (const vertex<double>& g : {vertex<double>{0.0, 0.5, 0.0}, vertex<double>{0.7, 1.2, 0.0},
                                    vertex<double>{-0.2, 0.1, 0.0}}) {
        const vertex<double> a = forward(tangent, g), b = forward(one, g);
        EXPECT_NEAR(a.x, b.x, 1e-8);
        EXPECT_NEAR(a.y, b.y, 1e-8);
    }
}

TEST(LambertConicConformalEdges, LongitudeWrapAndTolerantReverse) {
    // 345° east of the meridian is 15° west of it: wrapped once.
    const lambert_conic_conformal_2sp west_of_dateline(grs80, geographic_origin{-170 * deg, 45 * deg}, grid_origin{},
                                                       1.0, 40 * deg, 50 * deg);
    // The difference 175 − (−170) = 345° exceeds 180°, and taking off one turn leaves −15°. The
    // other point, −185 − (−170) = −15°, needs no wrap, so the two must agree.
    const vertex<double> far = forward(west_of_dateline, {175 * deg, 50 * deg, 0.0});
    const vertex<double> near = forward(west_of_dateline, {-185 * deg, 50 * deg, 0.0});
    EXPECT_NEAR(far.x, near.x, 1e-8);
    EXPECT_NEAR(far.y, near.y, 1e-8);
    // With a zero false easting, a negative x means west of the meridian. Without the wrap the
    // angle would open eastwards instead.
    EXPECT_LT(far.x, 0.0);
    // The reverse leaves a longitude up to π + 1e-8 as it is.
    const lambert_conic_conformal_2sp p(grs80, geographic_origin{170 * deg, 45 * deg}, grid_origin{}, 1.0, 40 * deg,
                                        50 * deg);
    const double pi = std::numbers::pi;
    // The two longitudes sit on either side of the allowance. An excess of 5e-9 is below 1e-8 and
    // comes back unchanged, while 5e-8 is above it and comes back one turn lower, near −π.
    for (const auto& [lon, expected] :
         std::vector<std::pair<double, double>>{{pi + 5e-9, pi + 5e-9}, {pi + 5e-8, -pi + 5e-8}}) {
        const vertex<double> grid = forward(p, {lon, 47 * deg, 0.0});
        EXPECT_NEAR(reverse_of(p, grid).x, expected, 1e-12) << lon;
    }
}

TEST(LambertConicConformalEdges, BelgiumTurnsThetaAndRoundTrips) {
    const geographic_origin o{dms(4, 21, 24.983), 90 * deg};
    const grid_origin f{150000.013, 5400088.438};
    const lambert_conic_conformal_2sp_belgium belgium(intl1924, o, f, 1.0, dms(49, 50, 0), dms(51, 10, 0));
    const lambert_conic_conformal_2sp plain(intl1924, o, f, 1.0, dms(49, 50, 0), dms(51, 10, 0));
    EXPECT_EQ(belgium.theta_adjustment(), belgium_theta_adjustment);
    EXPECT_EQ(plain.theta_adjustment(), 0.0);
    EXPECT_NEAR(belgium_theta_adjustment, 29.2985 / 3600.0 * deg, 1e-17);
    // Taking the adjustment from the angle n(λ − λ0) is the same as moving the longitude west by
    // adjustment / n. That is about 1.84e-4 rad here, so the plain class must give the same grid
    // point for the shifted longitude.
    const double shift = belgium_theta_adjustment / belgium.cone_constant();
    for (const vertex<double>& g : {vertex<double>{dms(5, 48, 26.533), dms(50, 40, 46.461), 0.0},
                                    vertex<double>{2.5 * deg, 51.5 * deg, 0.0}, vertex<double>{6.4 * deg, 49.5 * deg, 0.0}}) {
        const vertex<double> a = forward(belgium, g);
        const vertex<double> b = forward(plain, {g.x - shift, g.y, 0.0});
        EXPECT_NEAR(a.x, b.x, 1e-8);
        EXPECT_NEAR(a.y, b.y, 1e-8);
        const vertex<double> back = reverse_of(belgium, a);
        EXPECT_NEAR(back.x, g.x, 1e-13);
        EXPECT_NEAR(back.y, g.y, 1e-13);
    }
    // Made from a 2SP object it takes the adjustment.
    const lambert_conic_conformal_2sp_belgium from_plain(plain);
    EXPECT_EQ(forward(from_plain, {0.1, 0.88, 0.0}).x, forward(belgium, {0.1, 0.88, 0.0}).x);
}

TEST(LambertConicConformalEdges, MichiganAppliesItsFactorOnce) {
    const geographic_origin o{-84.3333333333333 * deg, 43.3166666666667 * deg};
    const grid_origin f{609601.219202438, 0.0};
    const double phi1 = 44.1833333333333 * deg, phi2 = 45.7 * deg;
    const lambert_conic_conformal_2sp plain(clarke1866, o, f, 1.0, phi1, phi2);
    const lambert_conic_conformal_2sp_michigan unit(clarke1866, o, f, 1.0, phi1, phi2);
    // Passing the class's own factor as the scale must count as having applied it already. The
    // axis scale stays 1.0000382 and does not become its square, about 1.0000764.
    const lambert_conic_conformal_2sp_michigan given(clarke1866, o, f, michigan_ellipsoid_scaling_factor, phi1, phi2);
    const lambert_conic_conformal_2sp_michigan scaled(clarke1866, o, f, 0.9999, phi1, phi2);
    EXPECT_EQ(unit.ellipsoid_scaling_factor(), 1.0000382);
    EXPECT_DOUBLE_EQ(unit.axis_scale().x, 1.0000382);
    EXPECT_DOUBLE_EQ(given.axis_scale().x, 1.0000382);
    EXPECT_DOUBLE_EQ(scaled.axis_scale().y, 0.9999 * 1.0000382);
    // The scale factor reads back as the caller gave it, while the axis scale holds the product,
    // 0.9999 × 1.0000382 ≈ 0.9999382. Code that needs the scale really applied has to read the
    // axis scale.
    EXPECT_EQ(unit.scale_factor(), 1.0);
    EXPECT_EQ(scaled.scale_factor(), 0.9999);
    const vertex<double> g{-85 * deg, 46 * deg, 0.0};
    const vertex<double> a = forward(plain, g), b = forward(unit, g), c = forward(given, g);
    // The factor stretches distances from the false origin, not the false easting itself, so that
    // is taken off first. The false northing is zero here, and y can be compared as it stands.
    EXPECT_NEAR(b.x - f.easting, (a.x - f.easting) * 1.0000382, 1e-8);
    EXPECT_NEAR(b.y, a.y * 1.0000382, 1e-8);
    EXPECT_NEAR(c.x, b.x, 1e-8);
    EXPECT_NEAR(c.y, b.y, 1e-8);
    // From a 2SP object K goes into the axis scale.
    const lambert_conic_conformal_2sp_michigan from_plain(plain);
    EXPECT_NEAR(forward(from_plain, g).y, b.y, 1e-8);
}

// On a very eccentric figure the latitude converges slowly: the reverse
// gives the value after 20 steps, not a later one.
// On an ellipsoid this eccentric the latitude steps shrink too slowly to
// reach the tolerance in 20: the reverse returns after them, where a step
// still changes the latitude by more than the tolerance.
TEST(LambertConicConformalEdges, ReverseStopsAfterTwentySteps) {
    // An inverse flattening of 1.05 gives a flattening of about 0.952 and an eccentricity of about
    // 0.9989, far from any real Earth figure.
    const datum_ellipsoid eccentric("eccentric", 6378137.0, 1.05);
    const double e = eccentric.e();
    const lambert_conic_conformal_1sp p(eccentric, geographic_origin{0.0, 45 * deg}, grid_origin{}, 1.0);
    // On the central meridian where t = 0.9: there the steps shrink slowest.
    const double t = 0.9;
    // The grid point is built backwards from the chosen t. On the meridian the angle is zero, so y
    // is the origin radius less radius_scale × t^n, with unit scale and no false origin to allow
    // for. The reverse then has to recover this same t.
    const vertex<double> grid{0.0, p.rho_origin() - p.radius_scale() * std::pow(t, p.cone_constant()), 0.0};
    const double phi = reverse_of(p, grid).y;
    ASSERT_TRUE(std::isfinite(phi));
    // One further step is taken by hand from the returned latitude. If it still moves by more than
    // the tolerance, the loop was ended by its step limit and not by convergence.
    EXPECT_GT(std::fabs(phi_iteration_step(phi, e, t) - phi), 1.5696105811844188e-11);
    // A usual ellipsoid converges well within the cap.
    const lambert_conic_conformal_1sp usual(grs80, geographic_origin{0.0, 45 * deg}, grid_origin{}, 1.0);
    const vertex<double> u_grid{0.0, usual.rho_origin() - usual.radius_scale() * std::pow(t, usual.cone_constant()),
                                0.0};
    const double u_phi = reverse_of(usual, u_grid).y;
    EXPECT_LT(std::fabs(phi_iteration_step(u_phi, grs80.e(), t) - u_phi), 1e-14);
}

TEST(LambertConicConformalEdges, WestGivesWestingsBelowTheFalseEasting) {
    const geographic_origin o{-40 * deg, 60 * deg};
    const grid_origin f{300000.0, 400000.0};
    const lambert_conic_conformal_1sp east(grs80, o, f, 0.9999);
    const lambert_conic_conformal_1sp_west west(grs80, o, f, 0.9999);
    // With the east-north orientation passed in, this class must give the same grid as the plain
    // one-parallel class. The loop checks that its x is equal to the last bit.
    const lambert_conic_conformal_1sp_west east_north(grs80, o, f, 0.9999, east_north_orientation);
    EXPECT_EQ(west.axis_orientation(), 3);
    EXPECT_EQ(east_north.axis_orientation(), 1);
    EXPECT_EQ(west.value(projection_parameter_id_t(9)), -300000.0) << "the held false easting";
    EXPECT_EQ(east_north.value(projection_parameter_id_t(9)), 300000.0);
    // One longitude on each side of the −40° meridian and one on it, so a sign error in the
    // mirroring can't hide.
    for (double lon : {-30.0, -40.0, -55.0}) {
        const vertex<double> g{lon * deg, 65 * deg, 0.0};
        const vertex<double> e = forward(east, g), w = forward(west, g), en = forward(east_north, g);
        // The westing mirrors the easting about the false easting: an easting of 310000
        // corresponds to 290000.
        EXPECT_NEAR(w.x, f.easting - (e.x - f.easting), 1e-8) << lon;
        EXPECT_EQ(w.y, e.y) << lon;
        EXPECT_EQ(en.x, e.x) << lon;
        if (lon > -40.0) {
            EXPECT_LT(w.x, f.easting) << "east of the meridian";
        }
        const vertex<double> back = reverse_of(west, w);
        EXPECT_NEAR(back.x, g.x, 1e-13) << lon;
        EXPECT_NEAR(back.y, g.y, 1e-13) << lon;
    }
    // From another Lambert object: orientation 3 only when it had none, the
    // false easting as it was.
    const lambert_conic_conformal_1sp_west from_east(east);
    // The held false easting keeps its sign here, so it is the opposite of the −300000 held by an
    // object built from the arguments.
    EXPECT_EQ(from_east.axis_orientation(), 3);
    EXPECT_EQ(from_east.false_origin().easting, 300000.0);
    // The cast selects the constructor that takes the common base. Without it this would be a
    // plain copy of the same class, and the conversion would go untested.
    const lambert_conic_conformal_1sp_west from_east_north(static_cast<const lambert_conic_conformal_base&>(east_north));
    EXPECT_EQ(from_east_north.axis_orientation(), 1);
    EXPECT_EQ(forward(from_east_north, {-30 * deg, 65 * deg, 0.0}).x, forward(east, {-30 * deg, 65 * deg, 0.0}).x);
    // A false easting set later is held as given.
    lambert_conic_conformal_1sp_west later = west;
    // Writes the held −300000 straight back. A setter that applied the westing's sign again would
    // store 300000, and the next check would fail.
    later.set_value(projection_parameter_id_t(9), later.value(projection_parameter_id_t(9)), 1);
    EXPECT_EQ(later.false_origin().easting, west.false_origin().easting);
}

// ---- the parameter hooks ----

enum class made_by { arguments, copy, other_object };

struct hook_class {
    const char* name;
    // Decides whether setters 12 and 13 are expected to recompute the cone. In the one-parallel
    // classes the standard parallels don't enter into it.
    bool two_parallels;
    // Built from (ellipsoid, φ0 or φF, φ1, φ2).
    std::function<lambert_ptr(const datum_ellipsoid&, double, double, double, made_by)> make;
};

// T is the class under test, and Source is the class it is converted from in the last way of
// making it. Where the two are the same, that conversion is simply another copy.
template <class T, class Source>
lambert_ptr Made(const datum_ellipsoid& e, double phi, double phi1, double phi2, made_by how) {
    const geographic_origin o{0.2, phi};
    const grid_origin f{500000.0, 100000.0};
    // The pointer argument is null and carries only a type, from which the lambda learns what to
    // build.
    auto build = [&](auto* tag) {
        using U = std::remove_pointer_t<decltype(tag)>;
        // The branch is chosen by whether the class accepts two parallels after the scale. It must
        // be if constexpr in a generic lambda, since for either kind of class the other branch's
        // constructor call would not compile.
        if constexpr (std::is_constructible_v<U, const datum_ellipsoid&, const geographic_origin&, const grid_origin&,
                                              double, double, double>)
            return U(e, o, f, 0.9996, phi1, phi2);
        else
            return U(e, o, f, 0.9996);
    };
    switch (how) {
    case made_by::arguments: return std::make_unique<T>(build(static_cast<T*>(nullptr)));
    case made_by::copy: {
        // The source is a local that is gone once the function returns, so the object handed back
        // has to stand on its own. Being const, it also selects the copy constructor.
        const T source = build(static_cast<T*>(nullptr));
        return std::make_unique<T>(source);
    }
    case made_by::other_object: {
        const Source source = build(static_cast<Source*>(nullptr));
        return std::make_unique<T>(source);
    }
    }
    return nullptr;
}

std::vector<hook_class> HookClasses() {
    return {
        {"1SP", false, Made<lambert_conic_conformal_1sp, lambert_conic_conformal_1sp>},
        {"1SP West", false, Made<lambert_conic_conformal_1sp_west, lambert_conic_conformal_1sp>},
        {"2SP", true, Made<lambert_conic_conformal_2sp, lambert_conic_conformal_2sp>},
        {"Belgium", true, Made<lambert_conic_conformal_2sp_belgium, lambert_conic_conformal_2sp>},
        {"Michigan", true, Made<lambert_conic_conformal_2sp_michigan, lambert_conic_conformal_2sp>},
    };
}

// Each notified setter either recomputes the cone from the new values or
// leaves it; only the West orientation turns the held false easting round.
TEST(LambertConicConformalHooks, NotifiedSettersByConstructorAndClass) {
    // Runs 5 classes × 3 ways of making × 5 setters = 75 combinations. The expected cone is not
    // computed here: a fresh object is made in the same way from the new values, and the changed
    // one must match it.
    const double phi = 40 * deg, phi1 = 35 * deg, phi2 = 47 * deg;
    for (const auto& cls : HookClasses()) {
        for (made_by how : {made_by::arguments, made_by::copy, made_by::other_object}) {
            for (int setter : {6, 7, 12, 13, 27}) {
                const std::string label = std::string(cls.name) + " made " + std::to_string(int(how)) + " setter " +
                                          std::to_string(setter);
                const lambert_ptr original = cls.make(grs80, phi, phi1, phi2, how);
                lambert_ptr p = cls.make(grs80, phi, phi1, phi2, how);
                // This pointer and the three new latitudes record what the setter changed, so the
                // expected object can be built from the same values. A setter added to the switch
                // has to update them too.
                const datum_ellipsoid* e = &grs80;
                double new_phi = phi, new_phi1 = phi1, new_phi2 = phi2;
                switch (setter) {
                case 6: p->set_ellipsoid(clarke1866); e = &clarke1866; break;
                case 7: p->set_origin(p->origin().longitude, 42 * deg); new_phi = 42 * deg; break;
                case 12: p->set_standard_parallel_1(33 * deg); new_phi1 = 33 * deg; break;
                case 13: p->set_standard_parallel_2(49 * deg); new_phi2 = 49 * deg; break;
                // Picks a value that differs from the present one whatever the class started with,
                // so the setter has a real change to report.
                case 27: p->set_axis_orientation(p->axis_orientation() == 2 ? 1 : 2); break;
                }
                // The ellipsoid and the origin latitude affect the cone in every class listed. The
                // parallels affect it only in the two-parallel ones, and the axis orientation in
                // none.
                const bool recomputes = setter == 6 || setter == 7 || (cls.two_parallels && (setter == 12 || setter == 13));
                const lambert_ptr expected = recomputes ? cls.make(*e, new_phi, new_phi1, new_phi2, how)
                                                        : cls.make(grs80, phi, phi1, phi2, how);
                EXPECT_DOUBLE_EQ(p->cone_constant(), expected->cone_constant()) << label;
                EXPECT_DOUBLE_EQ(p->radius_scale(), expected->radius_scale()) << label;
                EXPECT_DOUBLE_EQ(p->rho_origin(), expected->rho_origin()) << label;
                EXPECT_EQ(p->theta_adjustment(), original->theta_adjustment()) << label;
                const bool flips = setter == 27 && std::string(cls.name) == "1SP West";
                // In the West class the move from orientation 3 to 2 negates the held false
                // easting. The comparison is with the object's own starting value, since that may
                // be held as positive or negative depending on how it was made.
                EXPECT_EQ(p->false_origin().easting, (flips ? -1.0 : 1.0) * original->false_origin().easting) << label;
                EXPECT_EQ(p->axis_scale(), original->axis_scale()) << label;
            }
        }
    }
}

TEST(LambertConicConformalHooks, MichiganScaleFactorSetterKeepsTheFactorApplied) {
    lambert_conic_conformal_2sp_michigan p(clarke1866, geographic_origin{0.2, 0.75}, grid_origin{}, 1.0, 0.7, 0.8);
    // The setter must multiply the class's factor in again. Storing the bare 0.9999 as the axis
    // scale would lose it.
    p.set_scale_factor(0.9999);
    EXPECT_DOUBLE_EQ(p.axis_scale().x, 0.9999 * 1.0000382);
    EXPECT_EQ(p.scale_factor(), 0.9999);
    // Setting the factor itself as the scale leaves it applied once, as in the constructor.
    p.set_scale_factor(1.0000382);
    EXPECT_DOUBLE_EQ(p.axis_scale().x, 1.0000382);
    // Assignment recomputes the cone of the assigned parallels.
    lambert_conic_conformal_2sp_michigan q(clarke1866, geographic_origin{0.2, 0.75}, grid_origin{}, 1.0, 0.6, 0.9);
    q = p;
    EXPECT_DOUBLE_EQ(q.cone_constant(), p.cone_constant());
    EXPECT_DOUBLE_EQ(q.axis_scale().y, p.axis_scale().y);
}

}  // namespace
}  // namespace Orv::geo2
