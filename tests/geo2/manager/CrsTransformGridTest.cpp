// A NAD27 to WGS 84 transform whose chosen transformation is an NTv2 grid
// (a small file of the test-only writer): inside the grid the shift is
// PROJ's hgridshift of the same file, outside it the secondary parametric
// step applies, as PROJ's Helmert of the same parameters.

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/manager/CrsTransform.h"
#include "tests/geo2/manager/CrsTransformFixture.h"
#include "tests/geo2/support/GridWriter.h"

namespace Orv::geo2::test {
namespace {

const char* const grid_name = "orv_test_nad27.gsb";

// 1° nodes over 100°W to 96°W, 38°N to 42°N; shifts in seconds (the
// longitude shift positive west, as NTv2 stores it).
OrvTest::ntv2_file nad27_grid() {
    OrvTest::ntv2_file f;
    f.source = "NAD27";
    f.target = "NAD83";
    // Major and minor axis of the source, then of the target. The first pair must agree with
    // ellipsoid 7008 in nad27_dataset.
    f.axes = {6378206.4, 6356583.8, 6378137.0, 6356752.314140356};
    OrvTest::ntv2_sub_grid g;
    g.name = "CONUS";
    // Limits are in arc-seconds, longitude counted positive west: 38° becomes 136800 and 96°W
    // becomes 345600. Five nodes at 3600 seconds span four degrees, which carries the grid north
    // to 42° and west to 100°W.
    g.south = 38.0 * 3600.0;
    g.east = 96.0 * 3600.0;
    g.lat_step = g.long_step = 3600.0;
    g.nodes.columns = 5;
    g.nodes.rows = 5;
    // Nodes are stored row by row. One component grows with the column from 1.5 to 1.9, the other
    // with the row from 0.4 to 0.6, so a flipped or transposed grid gives different shifts. Being
    // linear, the field is also reproduced by bilinear interpolation between the nodes.
    for (std::uint32_t r = 0; r < g.nodes.rows; ++r)
        for (std::uint32_t c = 0; c < g.nodes.columns; ++c) g.nodes.values.push_back({1.5 + 0.1 * c, 0.4 + 0.05 * r});
    f.grids = {g};
    return f;
}

// Adds NAD27 with two ways out of it: operation 1241 by grid to NAD83, and operation 1173 by three
// translations straight to WGS 84. The test expects the first to be chosen and the second to be
// kept for points the grid does not cover.
epsg_dataset_builder nad27_dataset(const std::string& grid_file) {
    epsg_dataset_builder b = crs_transform_dataset();
    using i = std::int64_t;
    b.add("epsg_ellipsoid", {{"ellipsoid_code", i{7008}},
                             {"ellipsoid_name", std::string("Clarke 1866")},
                             {"semi_major_axis", 6378206.4},
                             {"uom_code", i{9001}},
                             {"semi_minor_axis", 6356583.8},
                             {"ellipsoid_shape", i{1}},
                             {"deprecated", i{0}}});
    b.add("epsg_datum", {{"datum_code", i{6267}},
                         {"datum_name", std::string("North American Datum 1927")},
                         {"datum_type", std::string("geodetic")},
                         {"ellipsoid_code", i{7008}},
                         {"prime_meridian_code", i{8901}},
                         {"deprecated", i{0}}});
    b.add("epsg_coordinatereferencesystem", {{"coord_ref_sys_code", i{4267}},
                                             {"coord_ref_sys_name", std::string("NAD27")},
                                             {"area_of_use_code", i{1349}},
                                             {"coord_ref_sys_kind", std::string("geographic 2D")},
                                             {"coord_sys_code", i{6422}},
                                             {"datum_code", i{6267}},
                                             {"show_crs", i{1}},
                                             {"deprecated", i{0}}});
    add_usage(b, 2201, "epsg_coordinatereferencesystem", 4267, 1349, 1027);
    // The target is NAD83, yet the test compares the full transform to WGS 84 with the grid shift
    // alone, so the way on from NAD83 must add nothing beyond the tolerance.
    add_transformation(b, 1241, "NAD27 to NAD83 (1)", 9615, 4267, 4269, 0.15);
    add_usage(b, 2202, "epsg_coordoperation", 1241, 1349, 1027);
    // A grid parameter carries a file reference instead of a number, so this row has neither
    // parameter_value nor uom_code.
    b.add("epsg_coordoperationparamvalue", {{"coord_op_code", i{1241}},
                                            {"coord_op_method_code", i{9615}},
                                            {"parameter_code", i{8656}},
                                            {"param_value_file_ref", grid_file}});
    add_transformation(b, 1173, "NAD27 to WGS 84 (4)", 9603, 4267, 4326, 10.0);
    add_usage(b, 2203, "epsg_coordoperation", 1173, 1349, 1027);
    const std::int64_t parameters[3] = {8605, 8606, 8607};
    // The PROJ strings in the test repeat these numbers as +x=-8 +y=160 +z=176; both must change
    // together.
    const double shift[3] = {-8.0, 160.0, 176.0};
    for (int k = 0; k < 3; ++k) {
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", i{1173}},
                                                {"coord_op_method_code", i{9603}},
                                                {"parameter_code", parameters[k]},
                                                {"parameter_value", shift[k]},
                                                {"uom_code", i{9001}}});
    }
    return b;
}

class CrsTransformGrid : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps PROJ to local files, so the reference values cannot depend on a download. It is
        // set before the first PROJ call, and the last argument overrides a value already in the
        // environment.
        setenv("PROJ_NETWORK", "OFF", 1);
        // The file has to be written first, since its path becomes part of the dataset.
        path_ = files_.write(grid_name, nad27_grid().write());
        // The NTv2 loader opens the file as the dataset names it.
        data_ = std::make_unique<test_reader>(nad27_dataset(path_));
    }

    // The points through PROJ's pipeline, degrees in and out.
    std::vector<PJ_COORD> proj(const std::string& steps, std::vector<PJ_COORD> points) {
        const std::string definition = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad " + steps +
                                       " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
        PJ* op = proj_create(PJ_DEFAULT_CTX, definition.c_str());
        EXPECT_NE(op, nullptr) << definition;
        // Returning nothing makes the caller's size check fail, which ends the test before any
        // point is compared.
        if (op == nullptr) return {};
        // Works in place on the by-value copy, so the caller's points stay as they were.
        proj_trans_array(op, PJ_FWD, points.size(), points.data());
        proj_destroy(op);
        return points;
    }

    // Members are destroyed in reverse order, so the reader goes before the scratch files its
    // dataset names.
    OrvTest::scratch_files files_;
    std::string path_;
    std::unique_ptr<test_reader> data_;
};

TEST_F(CrsTransformGrid, GridInsideAndTheSecondaryStepOutside) {
    epsg_database& reader = data_->reader;
    CrsDefinition nad27(&reader), wgs84(&reader);
    ASSERT_TRUE(nad27.set_from_epsg_code(4267)) << nad27.error_text();
    ASSERT_TRUE(wgs84.set_from_epsg_code(4326));
    CrsTransform t(&reader, nullptr, &nad27, &wgs84, 0);
    ASSERT_TRUE(t.valid());
    ASSERT_TRUE(t.pipeline());
    EXPECT_EQ(t.pipeline_code(), 1241);
    ASSERT_NE(t.grid_shift(), nullptr);
    EXPECT_EQ(t.secondary_code(), 1173);
    ASSERT_NE(t.datum_shift(), nullptr);
    EXPECT_EQ(t.source()->hub_kind_flags, 274);

    std::mt19937 random(4267);
    // Inside points keep 0.1° away from the grid's edges, and outside points start 6° east of its
    // 96°W limit. No point lies on a border where the two implementations could choose
    // differently.
    std::uniform_real_distribution<double> in_lon(-99.9, -96.1), in_lat(38.1, 41.9), out_lon(-90.0, -80.0),
        out_lat(30.0, 45.0);
    std::vector<PJ_COORD> inside, outside;
    for (int i = 0; i < 200; ++i) {
        inside.push_back(proj_coord(in_lon(random), in_lat(random), 0, 0));
        outside.push_back(proj_coord(out_lon(random), out_lat(random), 0, 0));
    }
    const std::vector<PJ_COORD> shifted = proj("+step +proj=hgridshift +grids=" + path_, inside);
    // Reference for the parametric step: to geocentric on Clarke 1866, add the translations, then
    // back to geographic on WGS 84.
    const std::vector<PJ_COORD> helmert =
        proj("+step +proj=cart +ellps=clrk66 +step +proj=helmert +x=-8 +y=160 +z=176 +step +inv +proj=cart "
             "+ellps=WGS84",
             outside);
    ASSERT_EQ(shifted.size(), inside.size());
    ASSERT_EQ(helmert.size(), outside.size());
    const struct {
        const char* what;
        const std::vector<PJ_COORD>* points;
        const std::vector<PJ_COORD>* expected;
    } cases[] = {{"inside the grid", &inside, &shifted}, {"outside the grid", &outside, &helmert}};
    for (const auto& c : cases) {
        double worst = 0.0;
        for (std::size_t i = 0; i < c.points->size(); ++i) {
            double x = (*c.points)[i].lp.lam, y = (*c.points)[i].lp.phi;
            t.transform_2d(x, y);
            ASSERT_EQ(t.status(), 0) << c.what;
            const PJ_COORD& e = (*c.expected)[i];
            // Turns degrees into metres: 111319.49 m is one degree on the equator of WGS 84, and
            // the cosine shortens it for longitude, to about 85.3 km at 40° north. The limit below
            // is therefore 1 mm on the ground.
            const double dx = (x - e.lp.lam) * 111319.49 * std::cos(y * 0.017453292519943295);
            worst = std::max(worst, std::hypot(dx, (y - e.lp.phi) * 111319.49));
        }
        std::printf("NAD27 to WGS 84 %s: %.3g mm\n", c.what, worst * 1e3);
        EXPECT_LE(worst, 1e-3) << c.what;
    }
    // Vertical mode 2 skips the grid: the parametric step everywhere.
    t.set_vertical_mode(2);
    double x = inside[0].lp.lam, y = inside[0].lp.phi;
    t.transform_2d(x, y);
    const std::vector<PJ_COORD> parametric =
        proj("+step +proj=cart +ellps=clrk66 +step +proj=helmert +x=-8 +y=160 +z=176 +step +inv +proj=cart "
             "+ellps=WGS84",
             {inside[0]});
    ASSERT_EQ(parametric.size(), 1u);
    // 1e-8 degree is about 1.1 mm of latitude.
    EXPECT_NEAR(x, parametric[0].lp.lam, 1e-8);
    EXPECT_NEAR(y, parametric[0].lp.phi, 1e-8);
}

}  // namespace
}  // namespace Orv::geo2::test
