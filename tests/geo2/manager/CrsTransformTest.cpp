// CRS transforms over the hand-written dataset: set-up paths, application
// edge cases, the array failure count, the direction of a transformation
// the set-up chooses itself, and four threads through one transform.

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geo2/manager/CrsTransform.h"
#include "geo2/operations/TransformationMatrix.h"
#include "tests/geo2/manager/CrsTransformFixture.h"

namespace Orv::geo2::test {
namespace {

// Small definitions, taken by code from the fixture's dataset or written here as WKT, are paired
// so that each test drives the set-up into a chosen state, which is then read through the status,
// flags and codes. Application tests pass points by reference and look at the overwritten values.
// Where two routes must agree (arrays, polylines, threads, a rebuilt transform) the results are
// compared exactly; tolerances appear where a result meets a known coordinate or PROJ. The
// definitions are held by smart pointers in the test and handed over as raw pointers, and they
// outlive the transforms made from them.
const std::string wgs84_geogcs =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// Transverse Mercator on WGS 84, named so that the dataset does not know it.
std::string tm_projcs(const std::string& name, double central_meridian, double false_easting = 500000.0) {
    // std::to_string writes six decimals, so 3.0 becomes "3.000000"; a finer central meridian or
    // false easting would be rounded. The scale factor is UTM's, which lets a test imitate a zone
    // by its meridian alone.
    return R"(PROJCS[")" + name + R"(",)" + wgs84_geogcs +
           R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",)" +
           std::to_string(central_meridian) +
           R"(],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",)" + std::to_string(false_easting) +
           R"(],PARAMETER["false_northing",0],UNIT["metre",1]])";
}

// Built from wgs84_geogcs while statics are initialised, which happens in order of definition
// within a source file, so it has to stay below that constant.
const std::string polyconic_projcs =
    R"(PROJCS["Test polyconic",)" + wgs84_geogcs +
    R"(,PROJECTION["Polyconic"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",-54],)"
    R"(PARAMETER["false_easting",5000000],PARAMETER["false_northing",10000000],UNIT["metre",1]])";

// A bare VDATUM with a unit, appended after a comma to a horizontal definition, is enough to give
// that definition heights in feet.
const std::string us_foot_vdatum =
    R"(VDATUM["Test height in US feet",UNIT["US survey foot",0.304800609601219,AUTHORITY["EPSG","9003"]]])";

using CrsTransformSetUp = CrsTransformSuite;
using CrsTransformApplication = CrsTransformSuite;

TEST_F(CrsTransformSetUp, StatusAndGridStatusTexts) {
    const auto wgs84 = Epsg(4326);
    CrsTransform fresh(&reader(), nullptr);
    CrsTransform failed(&reader(), nullptr, nullptr, wgs84.get(), 0);
    CrsTransform marked(&reader(), nullptr, wgs84.get(), wgs84.get(), 0);
    // Moves a transform that was set up successfully into status 3, without any point being
    // transformed.
    marked.mark_failed(0, 0, 0);
    const auto empty = Definition("");
    CrsTransform to_empty(&reader(), nullptr, wgs84.get(), empty.get(), 0);
    CrsTransform grid_failure(&reader(), nullptr, wgs84.get(), wgs84.get(), 0);
    // Grid trouble is recorded apart from the status: after this flag grid_status is 2 while
    // status stays 0, as the last row of the table expects.
    grid_failure.note_grid_flags(0x0100);
    const std::string grid_text =
        "Grid transformations failed - could be out of range or grid file is not installed. Examine the WKT string "
        "to obtain the filenames of the grid.";
    // Covers three separate outcomes: a set-up never asked for (0), one refused for a null source
    // (1) and a failure noted later (3). The empty target is not a failed set-up; it shows in the
    // grid status alone, as 4.
    const struct {
        const CrsTransform* t;
        int status;
        const char* text;
        int grid_status;
        std::string grid_text;
    } cases[] = {
        {&fresh, 0, "OK", 0, "OK"},
        {&failed, 1, "Initialization Failed", 0, "OK"},
        {&marked, 3, "Transformation Failed", 0, "OK"},
        {&to_empty, 0, "OK", 4, "Unknown Error"},
        {&grid_failure, 0, "OK", 2, grid_text},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.t->status(), c.status);
        EXPECT_EQ(c.t->status_text(), c.text);
        EXPECT_EQ(c.t->grid_status(), c.grid_status);
        EXPECT_EQ(c.t->grid_status_text(), c.grid_text);
    }
}

TEST_F(CrsTransformSetUp, EmptyCrsMakesBothEndsTheHub) {
    const auto empty = Definition("");
    const auto utm = Epsg(32631);
    // Runs with the empty definition as source and then as target, since the UTM end must turn
    // into the hub in both cases.
    for (const bool empty_first : {true, false}) {
        CrsTransform t(&reader(), nullptr, empty_first ? empty.get() : utm.get(), empty_first ? utm.get() : empty.get(),
                       0);
        EXPECT_TRUE(t.valid());
        EXPECT_TRUE(t.pipeline());
        ASSERT_NE(t.source(), nullptr);
        EXPECT_TRUE(t.source()->is_hub);
        EXPECT_TRUE(t.target()->is_hub);
        // The set-up succeeds, so this value is what tells an empty definition apart from a
        // genuine pair of hub ends.
        EXPECT_EQ(t.grid_status(), 4);
        EXPECT_TRUE(t.is_equivalent(false));
    }
}

TEST_F(CrsTransformSetUp, PolyconicNeverGetsAPipeline) {
    const auto polyconic = Definition(polyconic_projcs);
    const auto wgs84 = Epsg(4326);
    ASSERT_TRUE(polyconic->valid()) << polyconic->error_text();
    ASSERT_NE(polyconic->manager()->get_map_projection(), nullptr);
    EXPECT_EQ(polyconic->manager()->get_map_projection()->method_code(), 9818);
    // The method is known and the definition valid, yet this method is refused for the pipeline.
    // The transform below must then fall back to the managers and still be valid.
    EXPECT_FALSE(CrsTransform::supports_pipeline(polyconic->manager()));
    CrsTransform t(&reader(), nullptr, polyconic.get(), wgs84.get(), 0);
    EXPECT_FALSE(t.pipeline());
    EXPECT_TRUE(t.valid());
}

// A geographic end on WGS 84 is the hub whatever its heights, so the
// ends here are projected.
TEST_F(CrsTransformSetUp, EquivalenceByCodeIgnoresTheVerticalPart) {
    const auto plain = Epsg(32631);
    const auto with_height = Epsg(utm_msl_compound);
    ASSERT_TRUE(with_height->compound());
    CrsTransform t(&reader(), nullptr, with_height.get(), plain.get(), 0);
    ASSERT_TRUE(t.valid());
    // With the source as the hub, the comparison below would no longer be between two projected
    // systems.
    ASSERT_FALSE(t.source()->is_hub);
    // True leaves the vertical part out, so the shared horizontal system is enough; false counts
    // the heights that just one end has. The call without an argument agrees with the strict form
    // here.
    EXPECT_TRUE(t.is_equivalent(true));
    EXPECT_FALSE(t.is_equivalent(false));
    EXPECT_FALSE(t.equivalent());
}

// A geographic end is read with the hub's kind (274): the bit shows on a projected one.
TEST_F(CrsTransformSetUp, VerticalModeOneClearsTheVerticalDatumBit) {
    const auto plain = Epsg(4326);
    const auto with_height = Definition(R"(COMPD_CS["Test UTM + MSL height",)" + tm_projcs("Test UTM 31N", 3.0) +
                                        R"(,VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005],UNIT["metre",1],)"
                                        R"(AXIS["Up",UP]]])");
    ASSERT_TRUE(with_height->valid()) << with_height->error_text();
    CrsTransform t(&reader(), nullptr, with_height.get(), plain.get(), 0);
    ASSERT_TRUE(t.valid());
    // Without this bit set at the start, the check that mode 1 clears it would pass on any
    // transform.
    ASSERT_NE(t.source()->kind_flags & 0x20, 0);
    t.set_vertical_mode(1);
    EXPECT_EQ(t.source()->kind_flags & 0x20, 0);
    EXPECT_EQ(t.target()->kind_flags & 0x20, 0);
    EXPECT_EQ(t.vertical_mode(), 1);
    // The bit is hidden rather than lost: going back to mode 0 restores it on the source.
    t.set_vertical_mode(0);
    EXPECT_NE(t.source()->kind_flags & 0x20, 0);
}

// The projected source's area is the world: the target's area chooses.
// Over the world only the worldwide transformation qualifies; over
// Europe the better one does.
TEST_F(CrsTransformSetUp, WorldAreaOfAProjectedSourceTakesTheTargetsArea) {
    const auto source = Epsg(ed50_world_projected);
    const auto etrs89 = Epsg(4258);
    // Extent 1262 is the world; the test depends on the source carrying it, because that is what
    // sends the choice to the target's area.
    ASSERT_EQ(source->codes()->extent, 1262);
    CrsTransform t(&reader(), nullptr, source.get(), etrs89.get(), 0);
    ASSERT_TRUE(t.pipeline());
    EXPECT_EQ(t.pipeline_code(), ed50_to_etrs89);
    std::string version;
    // The control: the same pair searched over the world gives the worldwide transformation. Had
    // the set-up used the source's area, it would have ended with that code instead.
    EXPECT_EQ(reader().find_transformation(4230, 4258, 1262, 0, version), ed50_to_etrs89_world);
}

// Both paths: the same ids, a set-up that failed.
TEST_F(CrsTransformApplication, SameIdsAndFailedSetUpLeaveThePoint) {
    const auto wgs84 = Epsg(4326);
    CrsTransform same(&reader(), nullptr, wgs84.get(), wgs84.get(), 0);
    // A null target makes the set-up fail with status 1. Applying the transform then changes the
    // status to 3 but leaves the coordinates alone.
    CrsTransform failed(&reader(), nullptr, wgs84.get(), nullptr, 0);
    ASSERT_TRUE(same.valid());
    ASSERT_FALSE(failed.valid());
    ASSERT_EQ(failed.status(), 1);
    const struct {
        CrsTransform* t;
        int status;
    } cases[] = {{&same, 0}, {&failed, 3}};
    for (const auto& c : cases) {
        double x = 3.25, y = 51.5, z = 12.0;
        c.t->transform_2d(x, y);
        EXPECT_EQ(c.t->status(), c.status);
        // Exact comparison, because the point must not be touched at all; a round trip through
        // radians could already alter the last digits.
        EXPECT_EQ(x, 3.25);
        EXPECT_EQ(y, 51.5);
        c.t->transform_3d(x, y, z);
        EXPECT_EQ(c.t->status(), c.status);
        EXPECT_EQ(x, 3.25);
        EXPECT_EQ(y, 51.5);
        EXPECT_EQ(z, 12.0);
    }
}

// Definitions the dataset does not recognise all have id 0: that says
// nothing about their being the same CRS.
TEST_F(CrsTransformApplication, UnrecognisedEndsAreTransformed) {
    const auto zone31 = Definition(tm_projcs("Test zone A", 3.5, 400000.0));
    const auto zone32 = Definition(tm_projcs("Test zone B", 9.5, 400000.0));
    // Both ids are 0, so a shortcut that compared ids alone would take these two zones for the
    // same system and skip the work.
    ASSERT_EQ(zone31->id(), 0);
    ASSERT_EQ(zone32->id(), 0);
    CrsTransform t(&reader(), nullptr, zone31.get(), zone32.get(), 0);
    ASSERT_TRUE(t.valid());
    EXPECT_FALSE(t.is_equivalent(false));
    double x = 400000.0, y = 5500000.0;
    t.transform_2d(x, y);
    EXPECT_EQ(t.status(), 0);
    // The start lies on zone A's meridian, 3.5°E, near 49.65°N. Zone B's meridian is 6° further
    // east, about 433 km at that latitude, so the easting becomes roughly 400000 - 433000, or -33
    // km. An untransformed point would still read 400000.
    EXPECT_LT(x, 0.0);
}

TEST_F(CrsTransformApplication, UsFootHeightOnBothPaths) {
    const auto wgs84 = Epsg(4326);
    const auto geographic_feet = Definition(wgs84_geogcs + "," + us_foot_vdatum);
    const auto polyconic_feet = Definition(polyconic_projcs + "," + us_foot_vdatum);
    ASSERT_TRUE(geographic_feet->valid()) << geographic_feet->error_text();
    ASSERT_TRUE(polyconic_feet->valid()) << polyconic_feet->error_text();
    CrsTransform on_pipeline(&reader(), nullptr, geographic_feet.get(), wgs84.get(), 0);
    CrsTransform on_managers(&reader(), nullptr, polyconic_feet.get(), wgs84.get(), 0);
    ASSERT_TRUE(on_pipeline.pipeline());
    ASSERT_TRUE(on_managers.valid());
    ASSERT_FALSE(on_managers.pipeline());
    // The height conversion does not hinge on this flag: it is false here, and the 100 feet below
    // still become metres.
    EXPECT_FALSE(on_managers.three_d());
    double x = 3.0, y = 50.0, z = 100.0;
    on_pipeline.transform_3d(x, y, z);
    EXPECT_EQ(on_pipeline.status(), 0);
    // The value is 100 × 1200/3937. The factor as written in the WKT, cut to fifteen digits, would
    // give about 2e-14 less, which is more than the four units in the last place this comparison
    // allows.
    EXPECT_DOUBLE_EQ(z, 30.48006096012192);
    // The false origin of the polyconic, so the expected position is simply its central meridian
    // and latitude of origin: -54 and 0.
    x = 5000000.0, y = 10000000.0, z = 100.0;
    on_managers.transform_3d(x, y, z);
    EXPECT_EQ(on_managers.status(), 0);
    EXPECT_DOUBLE_EQ(z, 30.48006096012192);
    EXPECT_NEAR(x, -54.0, 1e-9);
    EXPECT_NEAR(y, 0.0, 1e-9);
}

// The transverse Mercator has no image 90° from its central meridian.
TEST_F(CrsTransformApplication, InvalidInputOnThePipelineGivesZero) {
    const auto utm = Epsg(32631);
    const auto wgs84 = Epsg(4326);
    CrsTransform t(&reader(), nullptr, wgs84.get(), utm.get(), 0);
    ASSERT_TRUE(t.pipeline());
    // 93° is exactly 90° east of zone 31's central meridian at 3°E.
    double x = 93.0, y = 10.0;
    t.transform_2d(x, y);
    EXPECT_EQ(t.status(), 3);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    double z = 5.0;
    // The failed call overwrote both coordinates with zero, and 0, 0 is a valid point here, so the
    // bad input has to be set again.
    x = 93.0, y = 10.0;
    t.transform_3d(x, y, z);
    EXPECT_EQ(t.status(), 3);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    // The next good point succeeds again.
    x = 3.0, y = 10.0;
    // The status belongs to the latest call and does not stick: a good point after two failures
    // brings it back to 0. On the central meridian the easting is the false easting, 500000.
    t.transform_2d(x, y);
    EXPECT_EQ(t.status(), 0);
    EXPECT_NEAR(x, 500000.0, 1e-6);
}

TEST_F(CrsTransformApplication, ArraysCountTheirFailedPoints) {
    const auto utm = Epsg(32631);
    const auto wgs84 = Epsg(4326);
    CrsTransform t(&reader(), nullptr, wgs84.get(), utm.get(), 0);
    ASSERT_TRUE(t.pipeline());
    // The middle point lies 90° from the zone's central meridian.
    std::vector<double> xs{2.0, 93.0, 4.0}, ys{50.0, 10.0, 60.0}, zs{1.0, 2.0, 3.0};
    double x0 = 2.0, y0 = 50.0;
    // A single-point result to compare with, taken through the two-dimensional call although the
    // array below carries heights; x and y must match to the last bit.
    t.transform_2d(x0, y0);
    ASSERT_EQ(t.status(), 0);
    // The return value is the number of failed points, 1 of 3. It is the way to notice the middle
    // failure, as the last point succeeds and resets the status.
    EXPECT_EQ(t.transform_arrays(xs.size(), xs.data(), ys.data(), zs.data()), 1);
    EXPECT_EQ(t.status(), 0) << "status keeps the last point's result";
    EXPECT_EQ(xs[0], x0);
    EXPECT_EQ(ys[0], y0);
    // The height of the failed point stays as it was given.
    EXPECT_EQ(zs[1], 2.0);

    std::vector<double> xs2{2.0, 93.0, 4.0}, ys2{50.0, 10.0, 60.0};
    EXPECT_EQ(t.transform_arrays_2d(xs2.size(), xs2.data(), ys2.data()), 1);
    // A missing coordinate array is tolerated: nothing is transformed and the count is 0, so a
    // return of 0 does not by itself mean that points were processed.
    EXPECT_EQ(t.transform_arrays_2d(3, nullptr, ys2.data()), 0);
}

TEST_F(CrsTransformApplication, ArraysWithoutHeightsTransformOnlyXy) {
    const auto utm = Epsg(32631);
    const auto wgs84 = Epsg(4326);
    CrsTransform t(&reader(), nullptr, utm.get(), wgs84.get(), 0);
    std::vector<double> xs{500000.0, 600000.0}, ys{5000000.0, 6000000.0};
    EXPECT_EQ(t.transform_arrays(xs.size(), xs.data(), ys.data(), nullptr), 0);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // The arrays were overwritten in place, so the original inputs are written out again for
        // the single-point run.
        double x = i == 0 ? 500000.0 : 600000.0, y = i == 0 ? 5000000.0 : 6000000.0;
        t.transform_2d(x, y);
        EXPECT_EQ(xs[i], x);
        EXPECT_EQ(ys[i], y);
    }
    EXPECT_EQ(t.transform_arrays(2, xs.data(), nullptr, nullptr), 0);
}

TEST_F(CrsTransformApplication, LongitudesWrapAfterTheAntimeridianCheck) {
    const auto zone60 = Definition(tm_projcs("Test UTM zone 60N", 177.0));
    const auto wgs84 = Epsg(4326);
    CrsTransform inverse(&reader(), nullptr, zone60.get(), wgs84.get(), 0);
    CrsTransform forward(&reader(), nullptr, wgs84.get(), zone60.get(), 0);
    ASSERT_TRUE(inverse.valid());
    ASSERT_TRUE(forward.valid());
    // In zone 60 around 177°E, 175 lies 2° west of the meridian, -178 (182°E) lies 5° east and
    // -179.5 (180.5°E) lies 3.5° east. The last two are past the antimeridian.
    double wx = 175.0, wy = 50.0, ex = -178.0, ey = 50.0, px = -179.5, py = 50.0;
    forward.transform_2d(wx, wy);
    forward.transform_2d(ex, ey);
    forward.transform_2d(px, py);
    // A copy, because px and py are needed again in projected form after the check.
    double before_x = px, before_y = py;
    inverse.transform_2d(before_x, before_y);
    EXPECT_NEAR(before_x, -179.5, 1e-9);
    // wx and ex hold eastings by now, since the forward calls replaced the degrees. They map back
    // to 175 and -178, a western end greater than the eastern one, which is how the crossing
    // shows.
    EXPECT_TRUE(inverse.check_antimeridian(wx, ex, 50.0));
    EXPECT_TRUE(inverse.wrap_longitudes());
    inverse.transform_2d(px, py);
    // The check changed the transform's state: the same projected point that gave -179.5 before
    // now gives 180.5, which is 360 more, so longitudes run on without a jump across the line.
    EXPECT_NEAR(px, 180.5, 1e-9);
    EXPECT_NEAR(py, 50.0, 1e-9);
    // A geographic source is never wrapped.
    EXPECT_FALSE(forward.check_antimeridian(175.0, -178.0, 50.0));
}

TEST_F(CrsTransformApplication, CentrePointFromExtentsAndFromParameters) {
    const auto utm = Epsg(32631);
    const auto wgs84 = Epsg(4326);
    const auto own_tm = Definition(tm_projcs("Test transverse Mercator", 10.0, 300000.0));
    // No extent is known for this definition, which forces the centre to come from the projection
    // parameters instead.
    ASSERT_EQ(own_tm->codes()->extent, 0);
    const struct {
        const CrsDefinition* source;
        double lon, lat;  // the expected centre in degrees
    } cases[] = {
        // Extent 2060 (0°E to 6°E, 0°N to 84°N) inside the world.
        {utm.get(), 3.0, 42.0},
        {own_tm.get(), 10.0, 0.0},
    };
    for (const auto& c : cases) {
        CrsTransform t(&reader(), nullptr, c.source, wgs84.get(), 0);
        // Runs the opposite way, turning the expected centre in degrees into the source's own
        // coordinates, because centre_point answers in those.
        CrsTransform expected(&reader(), nullptr, wgs84.get(), c.source, 0);
        double x = c.lon, y = c.lat;
        expected.transform_2d(x, y);
        crs_point centre;
        ASSERT_TRUE(t.centre_point(centre));
        EXPECT_NEAR(centre.x, x, 1e-6) << c.lon;
        EXPECT_NEAR(centre.y, y, 1e-6) << c.lat;
        // Priming transforms the centre point, and the status checked next shows that it left no
        // failure behind.
        EXPECT_TRUE(t.prime_at_centre());
        EXPECT_EQ(t.status(), 0);
    }
}

TEST_F(CrsTransformSetUp, HelmertParametersInArcSecondsAndPpm) {
    const unit_of_measure metre(1.0, 1), radian(1.0, 2), unity(1.0, 3);
    unit_of_measure arcsecond(4.84813681109536e-06, 2), ppm(1e-6, 3);
    // The same Helmert in two sets of units: 0.5 arc seconds is 0.5 × 4.848e-6 radians, and 2 ppm
    // is 2e-6 as a plain ratio. Both must come out in arc seconds and ppm.
    const transformation_matrix in_seconds(1.0, -2.0, 3.0, 0.5, -0.25, 1.5, 2.0, metre, arcsecond, ppm, 1, 0);
    const transformation_matrix in_radians(1.0, -2.0, 3.0, 0.5 * 4.84813681109536e-06, -0.25 * 4.84813681109536e-06,
                                           1.5 * 4.84813681109536e-06, 2e-6, metre, radian, unity, 1, 0);
    for (const transformation_matrix* m : {&in_seconds, &in_radians}) {
        double out[7] = {};
        ASSERT_TRUE(CrsTransform::helmert_parameters(m, out));
        // Translations and scale keep their signs while the three rotations are negated: 0.5,
        // -0.25 and 1.5 come out as -0.5, 0.25 and -1.5.
        const double expected[7] = {1.0, -2.0, 3.0, -0.5, 0.25, -1.5, 2.0};
        for (int i = 0; i < 7; ++i) EXPECT_NEAR(out[i], expected[i], 1e-9) << i;
    }
    double out[7] = {};
    // A null matrix is reported by the return value, so callers can pass an end that has no
    // Helmert.
    EXPECT_FALSE(CrsTransform::helmert_parameters(nullptr, out));
}

// Chosen by the fixed table, the NAD83 to HARN transformation is stored
// towards HARN: HARN points must take its reverse. PROJ's forward of the
// same Helmert brings them back.
TEST_F(CrsTransformSetUp, HarnTakesTheStoredTransformationInReverse) {
    const auto harn = Epsg(4152);
    const auto wgs84 = Epsg(4326);
    CrsTransform t(&reader(), nullptr, harn.get(), wgs84.get(), 0);
    ASSERT_TRUE(t.valid());
    ASSERT_TRUE(t.pipeline());
    EXPECT_EQ(t.pipeline_code(), harn_transformation);
    char definition[512];
    // %.17g writes enough digits to restore each double exactly, so PROJ works with the very
    // parameters the dataset was given. Both ellipsoids are GRS80, which leaves the Helmert as the
    // sole difference.
    std::snprintf(definition, sizeof definition,
                  "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=GRS80 "
                  "+step +proj=helmert +x=%.17g +y=%.17g +z=%.17g +rx=%.17g +ry=%.17g +rz=%.17g +s=%.17g "
                  "+convention=position_vector +step +inv +proj=cart +ellps=GRS80 "
                  "+step +proj=unitconvert +xy_in=rad +xy_out=deg",
                  harn_helmert[0], harn_helmert[1], harn_helmert[2], harn_helmert[3], harn_helmert[4],
                  harn_helmert[5], harn_helmert[6]);
    PJ* op = proj_create(PJ_DEFAULT_CTX, definition);
    ASSERT_NE(op, nullptr);
    std::mt19937 random(4152);
    std::uniform_real_distribution<double> lon(-124.0, -67.0), lat(25.0, 49.0);
    std::vector<PJ_COORD> harn_points, through;
    for (int i = 0; i < 300; ++i) {
        harn_points.push_back(proj_coord(lon(random), lat(random), 0, 0));
        double x = harn_points.back().lp.lam, y = harn_points.back().lp.phi;
        t.transform_2d(x, y);
        ASSERT_EQ(t.status(), 0);
        through.push_back(proj_coord(x, y, 0, 0));
    }
    // The forward Helmert must cancel what the transform did. If the set-up had applied the stored
    // direction as well, the points would end up shifted twice instead of returning to their
    // start.
    proj_trans_array(op, PJ_FWD, through.size(), through.data());
    proj_destroy(op);
    double worst = 0.0;
    for (std::size_t i = 0; i < through.size(); ++i) {
        const double dx = (through[i].lp.lam - harn_points[i].lp.lam) * 111319.49 *
                          std::cos(harn_points[i].lp.phi * 0.017453292519943295);
        worst = std::max(worst, std::hypot(dx, (through[i].lp.phi - harn_points[i].lp.phi) * 111319.49));
    }
    std::printf("HARN to WGS 84 and back through PROJ's forward: %.3g mm\n", worst * 1e3);
    EXPECT_LE(worst, 1e-3);
}

// An end with a time-dependent Helmert takes the epoch as PARAMETER "t".
TEST_F(CrsTransformApplication, EpochOfATimeDependentEnd) {
    const std::string itrf =
        R"(GEOGCS["Test ITRF",DATUM["Test_ITRF",SPHEROID["GRS 1980",6378137,298.257222101]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    // Each fragment closes both its UNIT and the PARAMETER it is appended to, which is why the
    // parameters below have no closing bracket of their own.
    const std::string m = R"(,UNIT["meter",1]])", sec = R"(,UNIT["arcsecond",4.84813681109536e-06]])",
                      ppm = R"(,UNIT["part per million",1e-06]])";
    const std::string param_mt = R"(PARAM_MT["time_dependent_position_vector",PARAMETER["dx",0.5)" + m +
                                 R"(,PARAMETER["dy",0)" + m + R"(,PARAMETER["dz",0)" + m +
                                 R"(,PARAMETER["ex",0.01)" + sec + R"(,PARAMETER["ey",0)" + sec +
                                 R"(,PARAMETER["ez",0)" + sec + R"(,PARAMETER["ppm",0.1)" + ppm +
                                 R"(,PARAMETER["rate_dx",0.1)" + m + R"(,PARAMETER["rate_ex",0.001)" + sec +
                                 R"(,PARAMETER["rate_ppm",0.01)" + ppm +
                                 R"(,PARAMETER["t_0",2010,UNIT["year",31556925.445]]])";
    const auto source = Definition(itrf + R"(,TRANSFORM["Test ITRF to WGS 84",)" + itrf + "," + wgs84_geogcs + "," +
                                   param_mt + "]");
    ASSERT_TRUE(source->valid()) << source->error_text();
    const auto wgs84 = Epsg(4326);
    CrsTransform t(&reader(), nullptr, source.get(), wgs84.get(), 0);
    ASSERT_TRUE(t.valid());
    ASSERT_FALSE(t.pipeline());
    ASSERT_TRUE(t.time_dependent());
    // Looks in the transform's own copy of the source tree and gives -1 when the node or the
    // parameter is absent, a value that none of the epochs used here can be mistaken for.
    const auto epoch_of = [&t] {
        const wkt::wkt_object* node = t.source()->wkt()->find("PARAM_MT", "time_dependent_position_vector");
        const wkt::wkt_object* p = node != nullptr ? node->child("PARAMETER", "t") : nullptr;
        return p != nullptr ? p->value_double(1) : -1.0;
    };
    EXPECT_EQ(epoch_of(), -1.0);
    // Two epochs in a row, to show that the second replaces the first.
    for (const double epoch : {2025.0, 2030.5}) {
        t.set_epoch(epoch);
        EXPECT_EQ(epoch_of(), epoch);
        // Eleven parameters are written above: seven for the Helmert, three rates and t_0. With
        // "t" that makes 12, and still 12 after the second epoch; appending instead of replacing
        // would give 13.
        EXPECT_EQ(t.source()->wkt()->find("PARAM_MT", "time_dependent_position_vector")->count("PARAMETER"), 12u);
        double x = 10.0, y = 50.0;
        t.transform_2d(x, y);
        EXPECT_EQ(t.status(), 0);
    }
    // The definition the transform was made from is not touched.
    EXPECT_EQ(source->wkt()->find("PARAM_MT", "time_dependent_position_vector")->child("PARAMETER", "t"), nullptr);

    const auto utm = Epsg(32631);
    CrsTransform plain(&reader(), nullptr, utm.get(), wgs84.get(), 0);
    EXPECT_FALSE(plain.time_dependent());
    // Without a time-dependent end the call must leave the tree alone instead of adding a stray
    // parameter.
    plain.set_epoch(2025.0);
    EXPECT_EQ(plain.source()->wkt()->find("PARAMETER", "t"), nullptr);
}

TEST_F(CrsTransformSetUp, QueriesOfTheEnds) {
    const auto wgs84 = Epsg(4326);
    const auto etrs89 = Epsg(4258);
    const auto ed50 = Epsg(4230);
    const auto feet = Definition(wgs84_geogcs + "," + us_foot_vdatum);
    const std::string ed50_text =
        R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    const auto with_helmert = Definition(
        ed50_text + R"(,TRANSFORM["ED50_to_WGS84",)" + ed50_text + "," + wgs84_geogcs +
        R"(,PARAM_MT["position_vector",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121],)"
        R"(PARAMETER["ex",0.5],PARAMETER["ey",-0.3],PARAMETER["ez",1.2],PARAMETER["ppm",2.5]]])");
    CrsTransform to_wgs84(&reader(), nullptr, ed50.get(), wgs84.get(), 0);
    CrsTransform between_equivalents(&reader(), nullptr, etrs89.get(), wgs84.get(), 0);
    CrsTransform from_feet(&reader(), nullptr, feet.get(), wgs84.get(), 0);
    CrsTransform helmert(&reader(), nullptr, with_helmert.get(), wgs84.get(), 0);
    ASSERT_TRUE(to_wgs84.valid());
    EXPECT_TRUE(to_wgs84.needs_datum_shift());
    // ETRS89 and WGS 84 have different codes but count as equivalent datums, so no shift is asked
    // for, unlike ED50 just above.
    EXPECT_FALSE(between_equivalents.needs_datum_shift());
    // True says that the definition itself brings no shift, although the pair ED50 to WGS 84 needs
    // one. Without a manager the answer is false, so false does not prove that a shift exists.
    EXPECT_TRUE(CrsTransform::manager_has_no_shift(ed50->manager()));
    EXPECT_FALSE(CrsTransform::manager_has_no_shift(nullptr));
    // The scale is target units divided into source units, feet per metre: 1 / 0.3048006 is about
    // 3.2808. A transform without ends gives 1.
    EXPECT_DOUBLE_EQ(from_feet.vertical_scale(), 1.0 / 0.3048006096012192);
    EXPECT_DOUBLE_EQ(CrsTransform(&reader(), nullptr).vertical_scale(), 1.0);
    // The target is the hub: the source's text.
    ASSERT_TRUE(helmert.target()->is_hub);
    EXPECT_EQ(helmert.non_hub_wkt(), helmert.source()->wkt_text());
    double parameters[7] = {};
    ASSERT_TRUE(helmert.source_helmert(parameters));
    // The rotations of the TRANSFORM node, 0.5, -0.3 and 1.2, come back negated, as in the test of
    // helmert_parameters; the other four are unchanged.
    const double expected[7] = {-87.0, -98.0, -121.0, -0.5, 0.3, -1.2, 2.5};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(parameters[i], expected[i], 1e-9) << i;
    EXPECT_FALSE(between_equivalents.source_helmert(parameters));
}

TEST_F(CrsTransformApplication, PolylinesAndRebuildGiveThePointResults) {
    const auto utm = Epsg(32631);
    const auto wgs84 = Epsg(4326);
    CrsTransform t(&reader(), nullptr, utm.get(), wgs84.get(), 0);
    // The empty line in the middle must survive as an empty line, so that the lines after it keep
    // their index.
    crs_polylines lines{{{500000.0, 5000000.0}, {510000.0, 5100000.0}}, {}, {{450000.0, 100000.0}}};
    // Taken before the polylines are transformed in place, then converted point by point to serve
    // as the reference.
    crs_polylines expected = lines;
    for (crs_polyline& line : expected)
        for (crs_point_2d& p : line) t.transform_2d(p.x, p.y);
    t.transform_polylines(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), expected[i].size());
        for (std::size_t k = 0; k < lines[i].size(); ++k) {
            EXPECT_EQ(lines[i][k].x, expected[i][k].x);
            EXPECT_EQ(lines[i][k].y, expected[i][k].y);
        }
    }
    // The mode goes to the new set-up; the released transform's own is 0.
    t.set_vertical_mode(2);
    t.rebuild();
    EXPECT_TRUE(t.valid());
    EXPECT_EQ(t.vertical_mode(), 0);
    // The rebuilt end refers to the caller's own definition by address, so that definition has to
    // be alive when the transform is rebuilt.
    EXPECT_EQ(t.source()->from, utm.get());
    double x = 500000.0, y = 5000000.0;
    t.transform_2d(x, y);
    EXPECT_EQ(x, expected[0][0].x);
    EXPECT_EQ(y, expected[0][0].y);
}

// Four threads through one transform give what one thread gives.
TEST_F(CrsTransformApplication, FourThreadsMatchOneThread) {
    const auto utm = Epsg(32631);
    const auto wgs84 = Epsg(4326);
    CrsTransform t(&reader(), nullptr, utm.get(), wgs84.get(), 0);
    ASSERT_TRUE(t.valid());
    std::mt19937 random(32631);
    std::uniform_real_distribution<double> e(200000.0, 800000.0), n(100000.0, 9000000.0);
    std::vector<double> xs, ys;
    for (int i = 0; i < 4000; ++i) {
        xs.push_back(e(random));
        ys.push_back(n(random));
    }
    // The single-threaded reference, produced by the array call on copies; xs and ys keep the
    // original input for the threads.
    std::vector<double> one_x = xs, one_y = ys;
    ASSERT_EQ(t.transform_arrays_2d(one_x.size(), one_x.data(), one_y.data()), 0);
    std::vector<std::vector<double>> tx(4, xs), ty(4, ys);
    std::vector<int> failures(4, -1);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        // k is captured by value because the loop changes it while threads are running. A thread
        // writes to its own row of tx and ty, so the transform is the one object they all work
        // through at the same time.
        threads.emplace_back([&, k] {
            failures[k] = 0;
            for (std::size_t i = 0; i < xs.size(); ++i) {
                // Even threads use the two-dimensional call and odd ones the point call, so both
                // entry points run at once and must agree to the last bit.
                if (k % 2 == 0) {
                    t.transform_2d(tx[k][i], ty[k][i]);
                } else {
                    crs_point p{tx[k][i], ty[k][i], 0.0};
                    t.transform_point(p);
                    tx[k][i] = p.x;
                    ty[k][i] = p.y;
                }
            }
        });
    }
    // The results may be read after all the joins, not before; until then the rows can still be
    // written.
    for (std::thread& th : threads) th.join();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(failures[k], 0);
        EXPECT_EQ(tx[k], one_x) << k;
        EXPECT_EQ(ty[k], one_y) << k;
    }
}

}  // namespace
}  // namespace Orv::geo2::test
