// CRS transforms over the dataset converted from PROJ's proj.db, against
// PROJ: the pipeline of a UTM zone to its own datum, an EPSG parametric
// transformation asked by its code (PROJ pinned to the same operation), a
// TOWGS84 clause set up on the pipeline and a top-level Helmert TRANSFORM
// through the coordinate managers.

#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/manager/CrsTransform.h"
#include "tests/geo2/support/EpsgTestDataset.h"
#include "tests/support/MissingFixture.h"

namespace Orv::geo2 {
namespace {

// Grid or degree points go through a CrsTransform and the results are compared with PROJ's for the
// same points. The suite converts the dataset once and opens a single reader, which the
// definitions and transforms in the tests share. Points are drawn from a seeded box, pushed
// through a PROJ operation as one array, then fed one at a time to transform_2d, which overwrites
// its arguments. The worst deviation is printed before it is checked, so the size of an error can
// be read from the log even when the test passes.
constexpr double metres_per_degree = 111319.49;

// One PROJ operation over the points in one call; lon/lat in degrees.
std::vector<PJ_COORD> run_proj(PJ* op, std::vector<PJ_COORD> points, PJ_DIRECTION direction = PJ_FWD) {
    // A null operation records a failure here and gives an empty vector, so a caller that asserts
    // the size stops before it indexes the results.
    EXPECT_NE(op, nullptr);
    if (op == nullptr) return {};
    proj_trans_array(op, direction, points.size(), points.data());
    return points;
}

// An operation in visualisation order (longitude, easting first).
PJ* normalized(PJ* op) {
    // Ownership passes in and out: the argument is destroyed once the normalised copy exists, and
    // the caller must destroy what is returned. Null passes straight through, for run_proj to
    // report.
    if (op == nullptr) return nullptr;
    PJ* n = proj_normalize_for_visualization(PJ_DEFAULT_CTX, op);
    proj_destroy(op);
    return n;
}

// Owns one PROJ operation, so it is released even when a failed ASSERT leaves the test early.
// Copying is deleted because two owners would destroy the same pointer twice.
struct proj_op {
    PJ* op;
    explicit proj_op(PJ* p) : op(p) {}
    ~proj_op() { proj_destroy(op); }
    proj_op(const proj_op&) = delete;
    proj_op& operator=(const proj_op&) = delete;
};

class CrsTransformProj : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before this suite creates any PROJ operation, so that the reference results cannot
        // depend on grids fetched over the network.
        setenv("PROJ_NETWORK", "OFF", 1);
        converted = std::make_unique<test::converted_proj_db>();
        // The reader stays null when the conversion gave no path; SetUp checks the path before it
        // touches the reader.
        if (!converted->path.empty()) reader = std::make_unique<epsg_database>(converted->path);
    }
    static void TearDownTestSuite() {
        // The reader was opened on the path held by the converted dataset, so it goes first.
        reader.reset();
        converted.reset();
    }
    void SetUp() override {
        // The order matters: an absent proj.db is handled first, then a failed conversion, and
        // only then is the reader dereferenced. A fatal failure here keeps the test body from
        // running.
        if (converted->proj_db.empty()) return OrvTest::SkipOrFailUnderCi("proj.db (package proj-data) not found");
        ASSERT_FALSE(converted->path.empty()) << converted->error;
        ASSERT_TRUE(reader->is_open()) << reader->last_error_text();
    }
    static CrsDefinition epsg(epsg_code code) {
        CrsDefinition d(reader.get());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
        // return a definition.
        EXPECT_TRUE(d.set_from_epsg_code(code)) << code << ": " << d.error_text();
        return d;
    }

    static inline std::unique_ptr<test::converted_proj_db> converted;
    static inline std::unique_ptr<epsg_database> reader;
};

// A fixed-seed sample of the box in degrees.
std::vector<PJ_COORD> sample(unsigned seed, int count, double west, double east, double south, double north) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> lon(west, east), lat(south, north);
    std::vector<PJ_COORD> points;
    for (int i = 0; i < count; ++i) points.push_back(proj_coord(lon(random), lat(random), 0, 0));
    return points;
}

TEST_F(CrsTransformProj, Utm31OnWgs84ToGeographicAndBack) {
    const CrsDefinition utm = epsg(32631), geographic = epsg(4326);
    CrsTransform to(reader.get(), nullptr, &utm, &geographic, 0);
    CrsTransform back(reader.get(), nullptr, &geographic, &utm, 0);
    ASSERT_TRUE(to.valid());
    ASSERT_TRUE(back.valid());
    EXPECT_TRUE(to.pipeline());
    // Both ends lie on WGS 84, so no transformation is selected and the code stays 0. What remains
    // is the inverse projection, hence a to_geographic step and neither a from_geographic step nor
    // a shift.
    EXPECT_EQ(to.pipeline_code(), 0);
    EXPECT_NE(to.to_geographic(), nullptr);
    EXPECT_EQ(to.from_geographic(), nullptr);
    EXPECT_EQ(to.datum_shift(), nullptr);
    EXPECT_EQ(to.grid_shift(), nullptr);

    // Inside the zone: 0°E to 6°E, the equator to 84°N.
    const std::vector<PJ_COORD> lonlat = sample(3263, 400, 0.0, 6.0, 0.0, 84.0);
    // PROJ runs from degrees to the grid. Its output is the input of the inverse under test and
    // also the expected result of the forward one, so a single PROJ run serves both directions.
    const proj_op op(normalized(proj_create_crs_to_crs(PJ_DEFAULT_CTX, "EPSG:4326", "EPSG:32631", nullptr)));
    const std::vector<PJ_COORD> grid = run_proj(op.op, lonlat);
    ASSERT_EQ(grid.size(), lonlat.size());
    double worst_degrees = 0.0, worst_metres = 0.0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        double x = grid[i].xy.x, y = grid[i].xy.y;
        to.transform_2d(x, y);
        ASSERT_EQ(to.status(), 0) << i;
        worst_degrees = std::max({worst_degrees, std::fabs(x - lonlat[i].lp.lam), std::fabs(y - lonlat[i].lp.phi)});
        double e = lonlat[i].lp.lam, n = lonlat[i].lp.phi;
        back.transform_2d(e, n);
        ASSERT_EQ(back.status(), 0) << i;
        worst_metres = std::max({worst_metres, std::fabs(e - grid[i].xy.x), std::fabs(n - grid[i].xy.y)});
    }
    std::printf("32631 to 4326: %.3g degrees; back %.3g mm\n", worst_degrees, worst_metres * 1e3);
    // 1e-9 degrees is about 0.11 mm along a meridian (1e-9 × 111319.49 m); the way back is held to
    // 1 mm on each axis.
    EXPECT_LE(worst_degrees, 1e-9);
    EXPECT_LE(worst_metres, 1e-3);
}

// PROJ pinned: its own inverse UTM on ED50, then the operation made from the
// EPSG code, not one of its choosing.
TEST_F(CrsTransformProj, Ed50UtmThroughTheGivenParametricTransformation) {
    const CrsDefinition utm = epsg(23031), geographic = epsg(4326);
    CrsTransform t(reader.get(), nullptr, &utm, &geographic, 1311, true, 0);
    ASSERT_TRUE(t.valid());
    ASSERT_TRUE(t.pipeline());
    EXPECT_EQ(t.pipeline_code(), 1311);
    ASSERT_NE(t.datum_shift(), nullptr);

    const std::vector<PJ_COORD> ed50 = sample(23031, 400, 0.5, 5.5, 51.0, 62.0);
    const proj_op project(normalized(proj_create_crs_to_crs(PJ_DEFAULT_CTX, "EPSG:4230", "EPSG:23031", nullptr)));
    const proj_op shift(normalized(proj_create(PJ_DEFAULT_CTX, "urn:ogc:def:coordinateOperation:EPSG::1311")));
    // The same ED50 degrees go both ways: projected, they become the input of the transform, and
    // shifted by 1311 they become the expected WGS 84 position. The transform must therefore undo
    // the projection and apply the shift in one call.
    const std::vector<PJ_COORD> grid = run_proj(project.op, ed50);
    const std::vector<PJ_COORD> expected = run_proj(shift.op, ed50);
    ASSERT_EQ(expected.size(), ed50.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        double x = grid[i].xy.x, y = grid[i].xy.y;
        t.transform_2d(x, y);
        ASSERT_EQ(t.status(), 0);
        // A degree of longitude shrinks with the cosine of the latitude, whose factor here is
        // pi/180. At 60°N an error of 1e-8 degrees counts as 0.56 mm, against 1.11 mm for the same
        // error in latitude.
        const double dx = (x - expected[i].lp.lam) * metres_per_degree * std::cos(y * 0.017453292519943295);
        const double dy = (y - expected[i].lp.phi) * metres_per_degree;
        worst = std::max(worst, std::hypot(dx, dy));
    }
    std::printf("23031 to 4326 by 1311: %.3g mm\n", worst * 1e3);
    EXPECT_LE(worst, 1e-3);
}

const char* const ed50_body =
    R"(DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]%s],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433])";

std::string ed50_geogcs(const std::string& name, const std::string& towgs84) {
    // The placeholder sits inside DATUM, right after the spheroid, so a clause must bring its own
    // leading comma; an empty string simply removes the placeholder.
    std::string body = ed50_body;
    body.replace(body.find("%s"), 2, towgs84);
    return "GEOGCS[\"" + name + "\"," + body + "]";
}

const char* const wgs84_geogcs =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// Degrees become radians, then geocentric coordinates on the International ellipsoid, where the
// seven parameters apply, and the way back uses WGS 84. PROJ reads the rotations in arc seconds
// and the scale in parts per million, as the clause and the node below give them.
const char* const helmert_pipeline =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl "
    "+step +proj=helmert +x=-87 +y=-98 +z=-121 +rx=0.5 +ry=-0.3 +rz=1.2 +s=2.5 +convention=position_vector "
    "+step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg";

// The same Helmert given as a TOWGS84 clause (on the pipeline, from its
// node) and as a top-level TRANSFORM (through the coordinate managers).
TEST_F(CrsTransformProj, HelmertOfTheDefinitionAgainstTheSameParameters) {
    const CrsDefinition clause(reader.get(), ed50_geogcs("ED50 clause", ",TOWGS84[-87,-98,-121,0.5,-0.3,1.2,2.5]"));
    const std::string transform_node =
        std::string(R"(TRANSFORM["ED50_to_WGS84",)") + ed50_geogcs("ED50 node", "") + "," + wgs84_geogcs +
        R"(,PARAM_MT["position_vector",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121],)"
        R"(PARAMETER["ex",0.5],PARAMETER["ey",-0.3],PARAMETER["ez",1.2],PARAMETER["ppm",2.5]]])";
    // The TRANSFORM follows the GEOGCS as a sibling, and its first inner GEOGCS repeats the name
    // "ED50 node" of the definition it belongs to.
    const CrsDefinition node(reader.get(), ed50_geogcs("ED50 node", "") + "," + transform_node);
    const CrsDefinition geographic = epsg(4326);
    ASSERT_TRUE(clause.valid()) << clause.error_text();
    ASSERT_TRUE(node.valid()) << node.error_text();
    ASSERT_TRUE(node.has_transformations());

    CrsTransform on_pipeline(reader.get(), nullptr, &clause, &geographic, 0);
    CrsTransform on_managers(reader.get(), nullptr, &node, &geographic, 0);
    ASSERT_TRUE(on_pipeline.valid());
    ASSERT_TRUE(on_managers.valid());
    EXPECT_TRUE(on_pipeline.pipeline());
    EXPECT_NE(on_pipeline.datum_shift(), nullptr);
    EXPECT_FALSE(on_managers.pipeline());

    const std::vector<PJ_COORD> points = sample(4230, 300, -10.0, 30.0, 35.0, 70.0);
    // Not normalised: the pipeline string has no axis swap, so it already takes and gives
    // longitude first.
    const proj_op op(proj_create(PJ_DEFAULT_CTX, helmert_pipeline));
    const std::vector<PJ_COORD> expected = run_proj(op.op, points);
    ASSERT_EQ(expected.size(), points.size());
    double worst_pipeline = 0.0, worst_managers = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto error = [&](double x, double y) {
            const double dx = (x - expected[i].lp.lam) * metres_per_degree * std::cos(y * 0.017453292519943295);
            return std::hypot(dx, (y - expected[i].lp.phi) * metres_per_degree);
        };
        double x = points[i].lp.lam, y = points[i].lp.phi;
        on_pipeline.transform_2d(x, y);
        ASSERT_EQ(on_pipeline.status(), 0);
        worst_pipeline = std::max(worst_pipeline, error(x, y));
        // The first transform overwrote x and y, so the second must start again from the sampled
        // point.
        x = points[i].lp.lam, y = points[i].lp.phi;
        on_managers.transform_2d(x, y);
        ASSERT_EQ(on_managers.status(), 0);
        worst_managers = std::max(worst_managers, error(x, y));
    }
    std::printf("TOWGS84 on the pipeline %.3g mm, TRANSFORM on the managers %.3g mm\n", worst_pipeline * 1e3,
                worst_managers * 1e3);
    EXPECT_LE(worst_pipeline, 1e-3);
    EXPECT_LE(worst_managers, 1e-3);
}

}  // namespace
}  // namespace Orv::geo2
