// Conversions through the coordinate manager: against PROJ pipelines of
// the same steps, the cache of the source and result positions, UTM zones,
// epochs, the convergence cache, and the geometry on the current datum
// against GeographicLib.

#include <gtest/gtest.h>
#include <proj.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/time/OrvTime.h"
#include "geo2/grids/Grid2dLoader.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/TransverseMercator.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/support/FixedDecimalYear.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// Radians per degree. Points go into the manager in radians, while the test ranges and
// GeographicLib's arguments are in degrees, so this factor appears wherever the two meet.
constexpr double kDeg = 0.017453292519943295;
constexpr double kEarth = 6378137.0;
// The two kinds most tests convert between. kProjected carries easting and northing in metres and
// kGeographic carries longitude as x and latitude as y in radians. Further down, 0x2014 asks for
// the projected kind in feet and 0x0212 for the geographic kind in degrees: the low byte stays and
// the unit part changes.
constexpr std::uint16_t kProjected = 0x1014;
constexpr std::uint16_t kGeographic = 0x0112;

// Metres between two geographic points in radians, east and north apart.
double horizontal_metres(const vertex<double>& a, double lon, double lat) {
    // The longitude difference shrinks with the cosine of the latitude. One radius serves both
    // directions, which is close enough for judging tiny differences: 1 mm is about 1.6e-10 rad of
    // latitude. Longitudes are not wrapped, so both points must lie on the same side of the 180
    // degree meridian.
    const double east = (a.x - lon) * std::cos(lat) * kEarth;
    const double north = (a.y - lat) * kEarth;
    return std::hypot(east, north);
}

// The points through one PROJ pipeline, in a context of their own.
std::vector<PJ_COORD> through_proj(const std::string& definition, std::vector<PJ_COORD> points,
                                   PJ_DIRECTION direction = PJ_FWD) {
    // The points come in by value, are overwritten in place by proj_trans_array and returned, so
    // the caller's own array stays as it was. If PROJ rejects the definition, the test is marked
    // failed and the points come back unconverted. The transformation has to be destroyed before
    // its context.
    PJ_CONTEXT* context = proj_context_create();
    PJ* p = proj_create(context, definition.c_str());
    EXPECT_NE(p, nullptr) << definition;
    if (p != nullptr) {
        proj_trans_array(p, direction, points.size(), points.data());
        proj_destroy(p);
    }
    proj_context_destroy(context);
    return points;
}

// ED50 on the International 1924 ellipsoid with the default prime meridian. The name is also the
// key by which the transformation definitions and the searches find the datum.
geodetic_datum Ed50() { return geodetic_datum("ED50", datum_ellipsoid::international_1924(), datum_meridian()); }

// ED50 (current, UTM zone 31 north) joined to WGS 84 by three translations.
void fill_ed50_utm(coordinate_manager& m, bool joined = true) {
    // ED50 gets index 0 and WGS 84 index 1, and the tests use these numbers directly. The datum
    // has to be there before set_utm_zone(), which gives no projection to a manager without a
    // datum.
    m.add_datum_as_current(Ed50());
    m.add_datum(geodetic_datum());
    if (joined) {
        const transformation_matrix helmert(-87.0, -98.0, -121.0, unit_of_measure::meter());
        m.add_transformation_definition("ED50", "WGS 84", &helmert, 0);
    }
    m.set_utm_zone(31, true);
    // Comes last because the operations are built from the datums, definitions and projection
    // present at this moment. The tests below read these operations right after this helper
    // returns.
    m.rebuild();
}

// Takes easting, northing and height on ED50 and gives longitude, latitude in radians and height
// on WGS 84. The inverse UTM step leads to geographic ED50, cart to geocentric metres, the Helmert
// step adds the three translations of fill_ed50_utm(), and the inverse cart returns to geographic
// on the new ellipsoid.
const char* const kEd50Pipeline =
    "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=intl +step +proj=cart +ellps=intl "
    "+step +proj=helmert +x=-87 +y=-98 +z=-121 +step +inv +proj=cart +ellps=WGS84";

// Every operation the manager built holds no point.
bool no_operation_ran(const coordinate_manager& m) {
    // Looks at the datum and transformation operations and passes over empty slots. The
    // projection's operation is not asked here, so a test that cares about it has to query
    // get_projection().cached_operation() itself.
    for (const std::vector<operation*>* list : {&m.datum_operations(), &m.transformation_operations()})
        for (const operation* op : *list)
            if (op != nullptr && op->has_any_result()) return false;
    return true;
}

// Empties the operations, including the projection's when there is one, but leaves the manager's
// own source and result positions alone. That makes the two levels of caching distinguishable: if
// a later result appears while the operations are still empty, it came from the manager's cache.
void forget_points(coordinate_manager& m) {
    for (const std::vector<operation*>* list : {&m.datum_operations(), &m.transformation_operations()})
        for (operation* op : *list)
            if (op != nullptr) op->clear_points();
    if (operation* projection = m.get_projection().cached_operation()) projection->clear_points();
}

// ---- against PROJ --------------------------------------------------------------

TEST(ConversionChainsOracle, Ed50UtmToWgs84AndBackAgainstPipeline) {
    coordinate_manager m;
    fill_ed50_utm(m);
    const std::int32_t wgs84 = m.find_datum_index("WGS 84");
    ASSERT_EQ(wgs84, 1);

    // The fixed seed repeats the same run. Longitudes 0 to 6 degrees are the width of zone 31, and
    // the latitudes stay north of the equator to match the northern zone, whose false northing is
    // 0.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> lon(0.0, 6.0), lat(0.5, 84.0), height(-100.0, 3000.0);
    std::vector<PJ_COORD> geographic;
    for (int i = 0; i < 10000; ++i)
        geographic.push_back(proj_coord(lon(random) * kDeg, lat(random) * kDeg, height(random), 0));
    // Grid points of the zone by PROJ's own UTM on ED50.
    const std::vector<PJ_COORD> grid = through_proj("+proj=utm +zone=31 +ellps=intl", geographic);
    // The expected points start from the same grid coordinates that the manager receives, so an
    // error in PROJ's forward projection would not show up as a difference between the two
    // results.
    const std::vector<PJ_COORD> expected = through_proj(kEd50Pipeline, grid);

    double worst_position = 0.0, worst_height = 0.0, worst_back = 0.0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const vertex<double> en{grid[i].xyz.x, grid[i].xyz.y, grid[i].xyz.z};
        m.set_source(en, 0, kProjected);
        vertex<double> out;
        std::uint16_t state = 0;
        ASSERT_TRUE(m.get_result(out, wgs84, kGeographic, state)) << i;
        // A doubtful result carries the mark 0x0100, which is 256. A state below 256 therefore
        // means that neither this mark nor a higher bit is set.
        EXPECT_LT(state, 256);
        const PJ_COORD& e = expected[i];
        worst_position = std::max(worst_position, horizontal_metres(out, e.lpz.lam, e.lpz.phi));
        worst_height = std::max(worst_height, std::fabs(out.z - e.lpz.z));

        // The way back starts from PROJ's WGS 84 point and not from the manager's own result. An
        // error of the forward chain thus cannot cancel against the same error in the reverse
        // chain.
        m.set_source({e.lpz.lam, e.lpz.phi, e.lpz.z}, wgs84, kGeographic);
        vertex<double> back;
        ASSERT_TRUE(m.get_result(back, 0, kProjected));
        // Eastings, northings and heights are in metres, so the horizontal distance and the height
        // difference share one worst value.
        worst_back = std::max({worst_back, std::hypot(back.x - en.x, back.y - en.y), std::fabs(back.z - en.z)});
    }
    RecordProperty("worst_position_mm", std::to_string(worst_position * 1000.0));
    RecordProperty("worst_back_mm", std::to_string(worst_back * 1000.0));
    std::printf("ED50 UTM 31N to WGS 84, 10000 points: position %.3g mm, height %.3g mm, back %.3g mm\n",
                worst_position * 1e3, worst_height * 1e3, worst_back * 1e3);
    // The limits are in metres: 1e-3 is one millimetre, for the position, the height and the way
    // back alike.
    EXPECT_LE(worst_position, 1e-3);
    EXPECT_LE(worst_height, 1e-3);
    EXPECT_LE(worst_back, 1e-3);
}

// A grid's area from its file: limits in radians (longitude east).
struct grid_area {
    double x_min, x_max, y_min, y_max;
};

grid_area area_of(const std::string& path) {
    grid_2d_loader a;
    a.create("ntv2", path);
    const double factors[3] = {1.0, 1.0, 1.0};
    // A non-fatal check, since GoogleTest's ASSERT macros need a function returning void and this
    // one returns the limits. After a failure the caller still goes on with whatever limits the
    // loader reports.
    EXPECT_TRUE(a.initialize(0x20F, factors, 0.0));
    const grid_limits x = a.x_limits(), y = a.y_limits();
    return {x.min, x.max, y.min, y.max};
}

// Random points inside the first grid of the file, a margin off its edges.
std::vector<PJ_COORD> points_inside(const grid_area& g, int count, std::uint32_t seed) {
    std::mt19937 random(seed);
    // One hundredth of the width and of the height is left free at either edge. For a grid 10
    // degrees wide, 0.1 degree is cut off on the left and on the right, and the points spread over
    // the middle 9.8 degrees.
    const double mx = (g.x_max - g.x_min) * 0.01, my = (g.y_max - g.y_min) * 0.01;
    std::uniform_real_distribution<double> ux(g.x_min + mx, g.x_max - mx), uy(g.y_min + my, g.y_max - my),
        height(-50.0, 1500.0);
    std::vector<PJ_COORD> points;
    // The standard library decides how a distribution turns the generator's numbers into values,
    // so one seed can give other points on another toolchain. The tests compare point by point
    // with PROJ and must not rest on particular coordinates.
    for (int i = 0; i < count; ++i) points.push_back(proj_coord(ux(random), uy(random), height(random), 0));
    return points;
}

coordinate_manager GridManager(const geodetic_datum& source, const geodetic_datum& target,
                               const transformation_grid& grid) {
    // The source datum has index 0 and the target index 1, and the definition runs from source to
    // target. There is no projection, so the callers convert between geographic kinds.
    coordinate_manager m;
    m.add_datum_as_current(source);
    m.add_datum(target);
    m.add_transformation_definition(source.name(), target.name(), &grid, 0);
    m.rebuild();
    return m;
}

// Inside the grid the position is the shift's and the height the Helmert
// part's; outside the Helmert part gives the whole point unmarked, and
// without it the point is marked.
TEST(ConversionChainsOracle, DhdnToEtrs89ThroughBeta2007WithHelmert) {
    const std::string path = OrvTest::proj_data_file("BETA2007.gsb");
    // Without the grid file the test ends here, before any manager is built, through the helper
    // that either skips or fails.
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no BETA2007.gsb (package proj-data)");
    const geodetic_datum dhdn("DHDN", datum_ellipsoid::bessel_1841(), datum_meridian());
    const geodetic_datum etrs89("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian());
    const transformation_matrix helmert(598.1, 73.7, 418.2, unit_of_measure::meter());
    const char* const helmert_pipeline =
        "+proj=pipeline +step +proj=cart +ellps=bessel +step +proj=helmert +x=598.1 +y=73.7 +z=418.2 "
        "+step +inv +proj=cart +ellps=GRS80";

    const std::vector<PJ_COORD> inside = points_inside(area_of(path), 500, 11);
    std::vector<PJ_COORD> outside;
    std::mt19937 random(12);
    // A box well to the southeast of the grid's area, so that no point can be served by the shift.
    // The height of 200 m is fixed because the Helmert part alone decides these results.
    std::uniform_real_distribution<double> far_lon(17.0, 20.0), far_lat(42.0, 45.0);
    for (int i = 0; i < 100; ++i) outside.push_back(proj_coord(far_lon(random) * kDeg, far_lat(random) * kDeg, 200, 0));
    const std::vector<PJ_COORD> shifted = through_proj("+proj=hgridshift +grids=" + path, inside);
    // Of these points only the heights are compared: inside the grid the horizontal position has
    // to be the one in shifted, even when the Helmert part is present.
    const std::vector<PJ_COORD> helmert_inside = through_proj(helmert_pipeline, inside);
    const std::vector<PJ_COORD> helmert_outside = through_proj(helmert_pipeline, outside);

    for (const bool with_matrix : {true, false}) {
        SCOPED_TRACE(with_matrix ? "with the Helmert part" : "grid alone");
        const auto grid = make_ntv2_transformation(path);
        ASSERT_NE(grid, nullptr);
        // The Helmert part is attached before GridManager() registers the grid and rebuilds, so
        // the chain is built with it. In the second round the grid goes in alone and the same
        // points expose the difference.
        if (with_matrix) grid->set_matrix(&helmert);
        coordinate_manager m = GridManager(dhdn, etrs89, *grid);
        for (std::size_t i = 0; i < inside.size(); ++i) {
            const PJ_COORD& p = inside[i];
            m.set_source({p.lpz.lam, p.lpz.phi, p.lpz.z}, 0, kGeographic);
            vertex<double> out;
            std::uint16_t state = 0;
            ASSERT_TRUE(m.get_result(out, 1, kGeographic, state)) << i;
            EXPECT_LT(state, 256);
            // 1e-4 m is a tenth of a millimetre on the ground, or about 1.6e-11 rad of latitude.
            EXPECT_LE(horizontal_metres(out, shifted[i].lpz.lam, shifted[i].lpz.phi), 1e-4) << i;
            // hgridshift moves longitude and latitude and leaves the height alone. Without a
            // Helmert part the expected height is therefore the input's own.
            EXPECT_NEAR(out.z, with_matrix ? helmert_inside[i].lpz.z : p.lpz.z, 1e-4) << i;
        }
        for (std::size_t i = 0; i < outside.size(); ++i) {
            const PJ_COORD& p = outside[i];
            m.set_source({p.lpz.lam, p.lpz.phi, p.lpz.z}, 0, kGeographic);
            vertex<double> out;
            std::uint16_t state = 0;
            const bool valid = m.get_result(out, 1, kGeographic, state);
            if (with_matrix) {
                ASSERT_TRUE(valid) << i;
                EXPECT_LT(state, 256) << "the Helmert result is not doubtful";
                EXPECT_LE(horizontal_metres(out, helmert_outside[i].lpz.lam, helmert_outside[i].lpz.phi), 1e-4);
                EXPECT_NEAR(out.z, helmert_outside[i].lpz.z, 1e-4);
            } else {
                // Failure shows in two ways at once: the call returns false and the state has bit
                // 0x0100. Other bits may be set as well, hence the mask instead of a comparison
                // with the whole value.
                EXPECT_FALSE(valid) << i;
                EXPECT_NE(state & 0x0100, 0) << i;
            }
        }
    }
}

// The NTv2 form of the grid factory in managers of its two datums: the
// shift of PROJ's hgridshift on the same file, and back.
TEST(ConversionChainsOracle, Ntv2FactoryGridsAgainstHgridshift) {
    // Each row's datums are the ones its file shifts between, in the file's forward direction. The
    // first becomes index 0 and the second index 1 in GridManager().
    const struct {
        const char* file;
        geodetic_datum source, target;
    } cases[] = {
        {"BETA2007.gsb", geodetic_datum("DHDN", datum_ellipsoid::bessel_1841(), datum_meridian()),
         geodetic_datum("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian())},
        {"ntf_r93.gsb", geodetic_datum("NTF", datum_ellipsoid::clarke_1880_ign(), datum_meridian()),
         geodetic_datum("RGF93", datum_ellipsoid::grs_1980(), datum_meridian())},
        {"nzgd2kgrid0005.gsb", geodetic_datum("NZGD49", datum_ellipsoid::international_1924(), datum_meridian()),
         geodetic_datum("NZGD2000", datum_ellipsoid::grs_1980(), datum_meridian())},
    };
    // The reverse iterates until the shifted estimate is within the
    // target side's tolerance of the point.
    const double reverse_tolerance = position_item::default_tolerance(kGeographic);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = OrvTest::proj_data_file(c.file);
        // A missing file ends the whole test and not just its row, so the rows after it are not
        // run either.
        if (path.empty()) return OrvTest::SkipOrFailUnderCi(std::string("no ") + c.file + " (package proj-data)");
        const auto grid = make_ntv2_transformation(path);
        ASSERT_NE(grid, nullptr);
        coordinate_manager m = GridManager(c.source, c.target, *grid);
        const std::vector<PJ_COORD> points = points_inside(area_of(path), 1000, 20261217);
        const std::vector<PJ_COORD> expected = through_proj("+proj=hgridshift +grids=" + path, points);
        double worst = 0.0, worst_back = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const PJ_COORD& p = points[i];
            // PROJ writes HUGE_VAL into the coordinates of a point it could not transform. Such a
            // point has no expected value and is left out of both directions.
            if (expected[i].lpz.lam == HUGE_VAL) continue;  // a hole of the grid
            m.set_source({p.lpz.lam, p.lpz.phi, p.lpz.z}, 0, kGeographic);
            vertex<double> out;
            ASSERT_TRUE(m.get_result(out, 1, kGeographic)) << i;
            // The differences are taken in radians, per axis. The limit of 1e-11 rad below is
            // about 0.06 mm on the ground.
            worst = std::max({worst, std::fabs(out.x - expected[i].lpz.lam), std::fabs(out.y - expected[i].lpz.phi)});
            EXPECT_NEAR(out.z, p.lpz.z, 1e-6);
            // Here the way back starts from the manager's own forward result, so worst_back
            // measures how well the iterative reverse undoes the forward shift, independently of
            // PROJ.
            m.set_source(out, 1, kGeographic);
            vertex<double> back;
            ASSERT_TRUE(m.get_result(back, 0, kGeographic)) << i;
            worst_back = std::max({worst_back, std::fabs(back.x - p.lpz.lam), std::fabs(back.y - p.lpz.phi)});
        }
        EXPECT_LE(worst, 1e-11);
        EXPECT_LE(worst_back, reverse_tolerance);
    }
}

// ---- the owner's searches ------------------------------------------------------

TEST(ConversionChains, OwnerSearchesByTypeKindAndDatum) {
    coordinate_manager m;
    fill_ed50_utm(m);
    // at() throws on an empty list, which fails the test instead of reading past the end when the
    // rebuild produced no operations.
    const operation* datum = m.datum_operations().at(0);
    const operation* helmert = m.transformation_operations().at(0);
    const operation* projection = m.get_projection().cached_operation();
    // Both pointers have to be real before the table is used: if one were null, its row would
    // compare null with null and pass without finding anything.
    ASSERT_NE(helmert, nullptr);
    ASSERT_NE(projection, nullptr);
    // The first argument picks the type: 1 finds the datum operation, 4 the Helmert and 8 the
    // projection. The second is the kind on one side of the operation and the last the datum, by
    // index or name. The Helmert from datum 0 to 1 is found at datum 1 by its geocentric side,
    // while find_operation_of_type() goes by the source datum and answers for 0 but not for 1.
    const struct {
        const char* name;
        const operation* found;
        const operation* expected;
    } cases[] = {
        {"datum operation by type", m.find_operation(1, kGeographic, 0), datum},
        {"datum operation by name", m.find_operation(1, kGeographic, "ED50"), datum},
        {"Helmert on its target side", m.find_operation(4, 0x1011, 1), helmert},
        {"projection in the datum's conversion", m.find_operation(8, kProjected, 0), projection},
        {"no projection on WGS 84", m.find_operation(8, kProjected, 1), nullptr},
        {"a kind no side has", m.find_operation(4, kGeographic, 0), nullptr},
        {"any type: the datum operation first", m.find_operation(kGeographic, 0), datum},
        {"any type: the projection", m.find_operation(kProjected, "ED50"), projection},
        {"of type by source datum", m.find_operation_of_type(4, 0), helmert},
        {"of type: not by target datum", m.find_operation_of_type(4, 1), nullptr},
        {"negative datum", m.find_operation(1, kGeographic, -1), nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
    m.set_coverage_policy(2);
    EXPECT_EQ(m.coverage_policy().mode(), 2);
}

// ---- the conversion caches and the mended mark -------------------------------------

TEST(ConversionChains, OwnDatumAndKindRunNoPath) {
    coordinate_manager m;
    fill_ed50_utm(m);
    const struct {
        const char* name;
        std::uint16_t from, to;
        bool projection_runs;
    } cases[] = {
        {"geographic to itself", kGeographic, kGeographic, false},
        {"projected to itself", kProjected, kProjected, false},
        {"geographic to projected: the datum's conversion only", kGeographic, kProjected, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts with empty operations, so a result found after the conversion must come
        // from that row. The projection is cleared too, because the last row fills it.
        forget_points(m);
        // The item is converted in place: after convert_to() its kind is the target's and its
        // set_mask carries the state. The geographic point, about 2.9 degrees east and 45.8
        // degrees north, lies within zone 31.
        position_item p(std::string(), 0, c.from, {0.05, 0.8, 10.0});
        if (c.from == kProjected) p.point = {500100.0, 5000000.0, 10.0};
        EXPECT_TRUE(m.convert_to(p, 0, c.to));
        EXPECT_EQ(p.kind, c.to);
        EXPECT_LT(p.set_mask, 256);
        EXPECT_TRUE(no_operation_ran(m)) << "no datum or transformation operation";
        // The projection is checked apart from the other operations because projecting within one
        // datum is the single step the last row may run. Projected to projected must not even go
        // through geographic and back.
        EXPECT_EQ(m.get_projection().cached_operation()->has_any_result(), c.projection_runs);
    }
}

// Without a path the point stays where it was, marked doubtful, so that it
// is not taken for a result in the datum asked.
TEST(ConversionChains, UnconnectedDatumsLeaveTheMarkedSourcePoint) {
    const struct {
        const char* name;
        bool wgs84_given;
    } cases[] = {{"ED50 and WGS 84 unjoined", true}, {"ED50 alone: WGS 84 added without a link", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coordinate_manager m;
        m.add_datum_as_current(Ed50());
        if (c.wgs84_given) m.add_datum(geodetic_datum());
        m.rebuild();
        // The index is asked after the rebuild because in the second row nobody added WGS 84 by
        // hand. ED50 holds index 0, so a WGS 84 datum can only be at 1 or above.
        const std::int32_t wgs84 = m.wgs84_datum_index();
        ASSERT_GE(wgs84, 1) << "a WGS 84 datum is known";
        // Knowing both datums is not enough: a path needs a transformation definition between
        // them, and neither row adds one.
        ASSERT_EQ(m.find_datum_path(0, wgs84), nullptr);
        const vertex<double> point{0.05, 0.8, 10.0};
        m.set_source(point, 0, kGeographic);
        vertex<double> out;
        std::uint16_t state = 0;
        EXPECT_FALSE(m.get_result(out, wgs84, kGeographic, state));
        EXPECT_EQ(state & 0x0100, 0x0100);
        EXPECT_EQ(out, point) << "the source point, unchanged";
        // The datum of the result tells the caller where the coordinates really belong. Had it
        // been set to the target, the unchanged ED50 coordinates would pass for WGS 84 ones.
        EXPECT_EQ(m.result_position().crs_id, 0) << "still in ED50";
        // The same datum still converts cleanly.
        EXPECT_TRUE(m.get_result(out, 0, kGeographic, state));
        // The state still held 0x0100 from the failed call when it was passed in again, so a value
        // below 256 also shows that the mark does not stick to later results.
        EXPECT_LT(state, 256);
    }
}

TEST(ConversionChains, SecondGetResultRunsNoOperation) {
    coordinate_manager m;
    fill_ed50_utm(m);
    m.set_source({500100.0, 5000000.0, 10.0}, 0, kProjected);
    vertex<double> first, second;
    ASSERT_TRUE(m.get_result(first, 1, kGeographic));
    // Makes sure that the first call really filled the operations. Otherwise the emptiness checked
    // after the second call would prove nothing.
    EXPECT_FALSE(no_operation_ran(m));
    // With the operations emptied, the second call can leave them empty only by answering from the
    // manager's stored result.
    forget_points(m);
    ASSERT_TRUE(m.get_result(second, 1, kGeographic));
    EXPECT_TRUE(no_operation_ran(m));
    EXPECT_EQ(second, first);
    // The same source point again keeps the result too.
    m.set_source({500100.0 + 1e-5, 5000000.0, 10.0}, 0, kProjected);
    // The source was moved by 1e-5 m, a hundredth of a millimetre. That counts as the same point,
    // so setting it again must not discard the stored result.
    ASSERT_TRUE(m.get_result(second, 1, kGeographic));
    EXPECT_TRUE(no_operation_ran(m));
    // A new target recomputes.
    ASSERT_TRUE(m.get_result(second, 1, 0x1011));
    // The operations were still empty at the previous check, so whatever they hold now was
    // computed for the new target kind, although source and target datum are unchanged.
    EXPECT_FALSE(no_operation_ran(m));
}

TEST(ConversionChains, ResultsInTheCallersUnitsAndRequests) {
    coordinate_manager m;
    fill_ed50_utm(m);
    const vertex<double> en{480000.0, 5200000.0, 50.0};
    m.set_source(en, 0, kProjected);
    vertex<double> radians, degrees;
    ASSERT_TRUE(m.get_result(radians, 1, kGeographic));
    // The same target kind as before, now in degrees. The state of the source is untouched, and
    // dividing the radians by kDeg has to give the same numbers.
    ASSERT_TRUE(m.get_result(degrees, 1, 0x0212));
    EXPECT_NEAR(degrees.x, radians.x / kDeg, 1e-12);
    EXPECT_NEAR(degrees.y, radians.y / kDeg, 1e-12);

    conversion_request request;
    ASSERT_TRUE(m.prepare_conversion("ED50", kProjected, "WGS 84", 0x0212, request));
    // The requested 0x0212 is split: the conversion itself runs to the internal kind 0x0112 in
    // radians, and 0x0200 is kept aside as the unit to deliver. convert() then has to reach the
    // same degrees as get_result().
    EXPECT_EQ(request.target.kind, kGeographic);
    EXPECT_EQ(request.target_units, 0x0200);
    vertex<double> converted;
    ASSERT_TRUE(m.convert(converted, en, request));
    EXPECT_EQ(converted, degrees);

    // Index -1 leaves the datum to be found by its name, and the answer is written into the item's
    // own point.
    position_item asked("WGS 84", -1, 0x0212);
    EXPECT_TRUE(m.get_result_into(asked));
    EXPECT_EQ(asked.point, degrees);
    // The request still holds the earlier, successful preparation. The -1 below shows that a
    // failed one resets it, so that no stale source can be used by mistake.
    EXPECT_FALSE(m.prepare_conversion("ED50", 0, kProjected, "none", -1, kGeographic, request));
    EXPECT_EQ(request.source.crs_id, -1) << "cleared";
}

TEST(ConversionChains, GravityHeightsWithinOneDatumNeedNoModel) {
    coordinate_manager m;
    m.add_datum_as_current(Ed50());
    m.add_datum(geodetic_datum());
    // Both datums get heights of their own, so the height bit in the second row has a vertical
    // datum on either side. The offset's value plays no part, as the test prepares requests and
    // converts nothing.
    for (const char* reference : {"ED50", "WGS 84"}) {
        vertical_datum v(std::string("Heights on ") + reference);
        v.set_reference_datum_name(reference);
        ASSERT_NE(v.add_fixed_vertical_offset(1.5, "offset", 0), nullptr);
        m.add_vertical_datum(v);
    }
    // 0x1034 is kProjected with the height bit 0x20 added. Within one datum the same heights stand
    // on both sides and the bit falls away, leaving 0x1014; between ED50 and WGS 84 it has to
    // stay, since the two sides use different vertical datums.
    const struct {
        const char* name;
        std::int32_t target;
        std::uint16_t source_kind, target_kind;
    } cases[] = {
        {"same datum: both lose the height bit", 0, 0x1034, 0x1034},
        {"two datums keep it", 1, 0x1034, 0x1034},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conversion_request r;
        ASSERT_TRUE(m.prepare_conversion("ED50", 0, c.source_kind, m.datum_name(c.target), c.target, c.target_kind, r));
        const bool kept = c.target != 0;
        EXPECT_EQ((r.source.kind & 0x20) != 0, kept);
        EXPECT_EQ((r.target.kind & 0x20) != 0, kept);
        EXPECT_EQ(r.source.crs_id, 0);
        EXPECT_EQ(r.target.crs_id, c.target);
    }
}

// ---- UTM zones and epochs ---------------------------------------------------------

TEST(ConversionChains, UtmZones) {
    // A zone's central meridian is 6 * zone - 183 degrees: 3 for zone 31 and 177 for zone 60. Zone
    // 0 does not follow this, which would give -183, but is expected at 0. The code is 16000 plus
    // the zone in the north and 16100 plus the zone in the south, where the false northing is
    // 10000000 m.
    const struct {
        std::int32_t zone;
        bool north;
        double central_meridian_deg, false_northing;
        const char* name;
        std::int32_t code;
    } cases[] = {
        {31, true, 3.0, 0.0, "UTM zone 31N", 16031},
        {31, false, 3.0, 10000000.0, "UTM zone 31S", 16131},
        {0, true, 0.0, 0.0, "UTM zone 0N", 16000},
        {60, true, 177.0, 0.0, "UTM zone 60N", 16060},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coordinate_manager m;
        m.add_datum_as_current(Ed50());
        const map_projection* p = m.set_utm_zone(c.zone, c.north);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, m.get_map_projection());
        EXPECT_NE(dynamic_cast<const transverse_mercator*>(p), nullptr);
        EXPECT_NEAR(p->origin().longitude, c.central_meridian_deg * kDeg, 1e-15);
        EXPECT_EQ(p->origin().latitude, 0.0);
        EXPECT_EQ(p->false_origin().easting, 500000.0);
        EXPECT_EQ(p->false_origin().northing, c.false_northing);
        EXPECT_EQ(p->scale_factor(), 0.9996);
        // The semi-major axis of International 1924, so the projection has taken over the current
        // datum's ellipsoid and not a WGS 84 default.
        EXPECT_EQ(p->ellipsoid().a(), 6378388.0);
        EXPECT_EQ(p->name(), c.name);
        EXPECT_EQ(p->item_authority().name(), "EPSG");
        EXPECT_EQ(p->item_authority().code(), c.code);
    }
    coordinate_manager empty;
    EXPECT_EQ(empty.set_utm_zone(31, true), nullptr) << "no datum, no projection";
}

TEST(ConversionChains, ObservationEpochModes) {
    // Holds the current date at 2026.25 while the object lives, so the row that falls back to
    // today's date has a fixed expected value.
    const OrvTest::FixedDecimalYear today(2026.25);
    // The changed column counts the definitions altered, here 0 or 1. In the third row mode 3
    // takes 2015.5 as its reference epoch, yet observation_epoch() still gives 0, as it reports a
    // date for mode 1 alone in this table.
    const struct {
        const char* name;
        std::int32_t mode;
        double reference, epoch;
        std::int32_t changed, mode_after;
        double reference_after, effective, observation;
    } cases[] = {
        {"mode 1 takes the epoch", 1, 2010.0, 2015.5, 1, 1, 2010.0, 2015.5, 2015.5},
        {"mode 2 becomes 1 with an epoch", 2, 2010.0, 2015.5, 1, 1, 2010.0, 2015.5, 2015.5},
        {"mode 3 moves the reference", 3, 2010.0, 2015.5, 1, 3, 2015.5, 2015.5, 0.0},
        {"epoch 0: mode 2 at today's date", 1, 2010.0, 0.0, 1, 2, 2010.0, 2026.25, 0.0},
        {"mode 0 stays", 0, 2010.0, 2015.5, 0, 0, 2010.0, 0.0, 0.0},
        {"no reference epoch stays", 1, 0.0, 2015.5, 0, 1, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coordinate_manager m;
        m.add_datum_as_current(geodetic_datum("ITRF2014", datum_ellipsoid::grs_1980(), datum_meridian()));
        m.add_datum(geodetic_datum("ETRF2000", datum_ellipsoid::grs_1980(), datum_meridian()));
        const transformation_matrix_epoch t(c.mode, c.reference, 0.0, {0.05, 0.04, -0.1}, {0, 0, 0}, 0.002,
                                            {0.0001, 0.0001, -0.0018}, {0, 0, 0}, 0.00011, unit_of_measure::meter(),
                                            unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
        m.add_transformation_definition("ITRF2014", "ETRF2000", &t, 0);
        m.rebuild();
        EXPECT_EQ(m.set_observation_epoch(c.epoch), c.changed);
        // The definition is read back from the manager, since that one receives the epoch. The
        // local t is const and keeps the values of the row.
        const auto* held = dynamic_cast<const transformation_matrix_epoch*>(m.get_transformation_definition(0)->transformation());
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->epoch_mode(), c.mode_after);
        EXPECT_EQ(held->reference_epoch(), c.reference_after);
        // The rows that change nothing carry 0 as a placeholder for the effective epoch, so the
        // comparison is made for the changed rows only.
        if (c.changed > 0) { EXPECT_DOUBLE_EQ(held->evaluation_epoch(), c.effective); }
        EXPECT_EQ(m.observation_epoch(0), c.observation);
        EXPECT_EQ(m.observation_epoch(5), 0.0) << "out of range";
    }
}

// The rebuilt chain converts with the parameters of the new epoch.
TEST(ConversionChains, NewEpochReachesTheBuiltChain) {
    coordinate_manager m;
    m.add_datum_as_current(geodetic_datum("ITRF2014", datum_ellipsoid::grs_1980(), datum_meridian()));
    m.add_datum(geodetic_datum("ETRF2000", datum_ellipsoid::grs_1980(), datum_meridian()));
    // The sole parameter that is not zero is a rate of 0.1 m a year along x. Reference and
    // coordinate epoch are both 2010, so the first conversion adds nothing: 0.1 * (2010 - 2010) =
    // 0.
    const transformation_matrix_epoch t(1, 2010.0, 2010.0, {0, 0, 0}, {0, 0, 0}, 0.0, {0.1, 0, 0}, {0, 0, 0}, 0.0,
                                        unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                        unit_of_measure::part_per_million(), 1, 0);
    m.add_transformation_definition("ITRF2014", "ETRF2000", &t, 0);
    m.rebuild();
    const vertex<double> x{4000000.0, 500000.0, 4900000.0};
    vertex<double> at_reference, later;
    m.set_source(x, 0, 0x1011);
    ASSERT_TRUE(m.get_result(at_reference, 1, 0x1011));
    ASSERT_EQ(m.set_observation_epoch(2020.0), 1);
    // No rebuild() is called between the epoch and this line, and the point is the same as before.
    // The new value can therefore appear only if set_observation_epoch() itself renews the chain
    // and the old result is not reused.
    m.set_source(x, 0, 0x1011);
    ASSERT_TRUE(m.get_result(later, 1, 0x1011));
    EXPECT_NEAR(later.x - at_reference.x, 1.0, 1e-9) << "0.1 m a year over ten years";
}

// ---- the geometry at a point ----------------------------------------------------------

TEST(ConversionChains, ConvergenceCacheReachesAMillionTolerances) {
    coordinate_manager m;
    fill_ed50_utm(m);
    // 100 km west of the central meridian's easting of 500000 m. On the meridian itself the
    // convergence would be 0 and a reused value could not be told from the value for no
    // projection.
    const vertex<double> start{400000.0, 5500000.0, 0.0};
    const double first = m.convergence(start, kProjected);
    EXPECT_NE(first, 0.0);
    const struct {
        const char* name;
        double offset;
        bool reused;
    } cases[] = {{"50 m away: the cache", 50.0, true}, {"200 m away: recomputed", 200.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From the same start each time.
        m.convergence(start, kProjected);
        const vertex<double> moved{start.x + c.offset, start.y, 0.0};
        const double g = m.convergence(moved, kProjected);
        // Exact equality is meant: a reused value is the very same number, while a recomputed one
        // 200 m further differs. On reuse the stored source point also stays at start instead of
        // following the request.
        EXPECT_EQ(g == first, c.reused);
        EXPECT_EQ(m.source_position().point == start, c.reused);
        EXPECT_EQ(m.cached_convergence(), g);
        // The scale factors belong to the same cached point as the convergence, so asking for them
        // after it has to agree with the stored pair.
        const auto [k, h] = m.scale_factors(moved, kProjected);
        EXPECT_EQ(std::make_pair(k, h), m.cached_scale_factors());
    }
    coordinate_manager geographic;
    geographic.add_datum_as_current(Ed50());
    geographic.rebuild();
    EXPECT_EQ(geographic.convergence({0.05, 0.8, 0.0}, kGeographic), 0.0) << "no map projection";
    EXPECT_EQ(geographic.scale_factors({0.05, 0.8, 0.0}, kGeographic), std::make_pair(1.0, 1.0));
}

// Against GeographicLib's transverse Mercator, plus a local grid's rotation
// and scale.
TEST(ConversionChainsOracle, ConvergenceAndScaleAgainstGeographicLib) {
    const datum_ellipsoid intl = datum_ellipsoid::international_1924();
    // Built with the scale 0.9996 of UTM, so the k that Forward() returns already includes it. The
    // central meridian is passed to Forward() in each call.
    const GeographicLib::TransverseMercator tm(intl.a(), intl.f(), 0.9996);
    const double rotation = 0.3, scale = 1.0002;
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "with a local grid" : "map grid");
        coordinate_manager m;
        fill_ed50_utm(m);
        if (local) {
            m.set_local_grid(std::make_unique<local_grid>(vertex<double>{500000.0, 5000000.0, 0.0}, scale, rotation));
            m.rebuild();
        }
        std::mt19937 random(3);
        std::uniform_real_distribution<double> lon(0.0, 6.0), lat(1.0, 80.0);
        for (int i = 0; i < 300; ++i) {
            const double lo = lon(random), la = lat(random);
            double x, y, gamma, k;
            // GeographicLib takes latitude before longitude, both in degrees, and returns gamma in
            // degrees. Its x is counted from the central meridian, which is why 500000 is added
            // before x is used as an easting.
            tm.Forward(3.0, la, lo, x, y, gamma, k);
            // The rotation of the local grid, in radians, adds to the map's convergence, and its
            // scale multiplies k. Both apply although the point itself is given in geographic or
            // map grid coordinates.
            double expected = gamma * kDeg + (local ? rotation : 0.0);
            const auto [sk, sh] = m.scale_pair({lo * kDeg, la * kDeg, 0.0});
            EXPECT_NEAR(m.grid_convergence({lo * kDeg, la * kDeg, 0.0}), expected, 1e-9) << lo << " " << la;
            EXPECT_NEAR(sk, k * (local ? scale : 1.0), 1e-9);
            EXPECT_NEAR(sh, k * (local ? scale : 1.0), 1e-9);
            // Through the manager's conversion from the grid point.
            const double g = m.convergence({x + 500000.0, y, 0.0}, kProjected);
            // The limit is ten times that of the direct query, as the point is first taken from
            // the grid back to geographic.
            EXPECT_NEAR(g, expected, 1e-8) << lo << " " << la;
        }
    }
    coordinate_manager geographic;
    geographic.add_datum_as_current(Ed50());
    // Without a projection there is no grid to turn or stretch: the convergence is 0 and the
    // scales are 1, even though rebuild() was never called here.
    EXPECT_EQ(geographic.grid_convergence({0.1, 0.2, 0.0}), 0.0);
    EXPECT_EQ(geographic.scale_pair({0.1, 0.2, 0.0}), std::make_pair(1.0, 1.0));
    EXPECT_EQ(geographic.point_scale({0.1, 0.2, 0.0}, {0.1, 0.3, 0.0}), 1.0);
}

TEST(ConversionChainsOracle, GeodesicsOnTheCurrentDatumAgainstGeographicLib) {
    coordinate_manager m;
    fill_ed50_utm(m);
    const datum_ellipsoid intl = datum_ellipsoid::international_1924();
    const GeographicLib::Geodesic g(intl.a(), intl.f());
    const struct {
        double lat1, lon1, distance, azimuth;
    } cases[] = {{45.0, 2.0, 1000.0, 30.0}, {52.0, 4.5, 250000.0, 300.0}, {-10.0, 3.0, 5.0e6, 95.0}};
    for (const auto& c : cases) {
        double lat2, lon2;
        g.Direct(c.lat1, c.lon1, c.azimuth, c.distance, lat2, lon2);
        // The manager takes the distance before the azimuth, GeographicLib's Direct() the other
        // way round. The point is longitude first in radians, against latitude first in degrees.
        const geodesic_point d = m.geodesic_direct({c.lon1 * kDeg, c.lat1 * kDeg, 0.0}, c.distance, c.azimuth * kDeg);
        EXPECT_NEAR(d.latitude, lat2 * kDeg, 1e-11);
        EXPECT_NEAR(d.longitude, lon2 * kDeg, 1e-11);
        double s12, azi1, azi2;
        g.Inverse(c.lat1, c.lon1, lat2, lon2, s12, azi1, azi2);
        const geodesic_line l = m.geodesic_inverse({c.lon1 * kDeg, c.lat1 * kDeg, 0.0}, {lon2 * kDeg, lat2 * kDeg, 0.0});
        EXPECT_NEAR(l.distance, s12, 1e-6);
        // GeographicLib gives azimuths from -180 to 180 degrees, the manager from 0 to 360. The
        // second row's 300 degrees comes back as -60, and fmod(-60 + 360, 360) makes it 300 again;
        // 30 becomes 390 and then 30.
        EXPECT_NEAR(l.azimuth, std::fmod(azi1 + 360.0, 360.0) * kDeg, 1e-9);
        // From grid points of the projection: converted first.
        if (c.lat1 < 0) continue;
        // Reached by the northern rows alone, because the projection is set to zone 31 north.
        // Northings need no offset there, just the easting's 500000.
        const GeographicLib::TransverseMercator tm(intl.a(), intl.f(), 0.9996);
        double x1, y1, x2, y2, gamma, k;
        tm.Forward(3.0, c.lat1, c.lon1, x1, y1, gamma, k);
        tm.Forward(3.0, lat2, lon2, x2, y2, gamma, k);
        const geodesic_line p = m.geodesic_inverse({x1 + 500000.0, y1, 0.0}, {x2 + 500000.0, y2, 0.0}, kProjected);
        EXPECT_NEAR(p.distance, s12, 1e-3);
        // The azimuth is the same as in the geographic call: it counts from true north and not
        // from grid north, so no convergence is applied. The result is geographic in radians
        // although the start is a grid point.
        const geodesic_point q = m.geodesic_direct({x1 + 500000.0, y1, 0.0}, kProjected, c.distance, c.azimuth * kDeg);
        EXPECT_NEAR(q.latitude, lat2 * kDeg, 1e-9);
    }
    coordinate_manager empty;
    EXPECT_TRUE(std::isnan(empty.geodesic_inverse({0, 0, 0}, {0.1, 0.1, 0}).distance));
    // as_const leaves the const overloads to choose from, so the 7 is taken as a datum index and
    // not as a coordinate kind like the kProjected above. An unknown datum gives NaN, as does a
    // manager without one.
    EXPECT_TRUE(std::isnan(std::as_const(m).geodesic_inverse({0, 0, 0}, {0.1, 0.1, 0}, 7).distance)) << "no datum 7";
}

TEST(ConversionChains, OriginsByKind) {
    coordinate_manager m;
    fill_ed50_utm(m);
    // For the map grid the origin is the false origin of the zone, for geographic kinds the
    // natural origin at 3 degrees east on the equator. In feet, 500000 m becomes about 1640419.95.
    EXPECT_EQ(m.origin(kProjected), (vertex<double>{500000.0, 0.0, 0.0}));
    EXPECT_EQ(m.origin(0x2014), (vertex<double>{500000.0 / 0.3048, 0.0, 0.0})) << "feet";
    const vertex<double> natural = m.origin(0x0212);
    EXPECT_NEAR(natural.x, 3.0, 1e-12);
    EXPECT_EQ(natural.y, 0.0);
    m.set_local_grid(std::make_unique<local_grid>(vertex<double>{480000.0, 5000000.0, 0.0}, 1.0, 0.0));
    EXPECT_EQ(m.origin(0x1018), (vertex<double>{0.0, 0.0, 0.0})) << "the local grid's own origin";
    // Adding the local grid gives a kind of its own an origin and must leave that of the map grid
    // where it was.
    EXPECT_EQ(m.origin(kProjected), (vertex<double>{500000.0, 0.0, 0.0}));

    coordinate_manager paris;
    paris.add_datum_as_current(geodetic_datum("NTF (Paris)", datum_ellipsoid::clarke_1880_ign(),
                                              datum_meridian("Paris", 2.33722917 * kDeg)));
    EXPECT_NEAR(paris.origin(0x0212).x, 2.33722917, 1e-12) << "the prime meridian without a projection";
    // With no projection there is no false origin, so the projected kind falls back to zero while
    // the geographic one keeps the prime meridian's longitude.
    EXPECT_EQ(paris.origin(kProjected), (vertex<double>{0.0, 0.0, 0.0}));
}

}  // namespace
