#include "geo2/grids/GeoidGrids.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/GridShiftOperation.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/grids/TinShift.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/geo2/grids/ProjGridOracle.h"
#include "tests/support/MissingFixture.h"

namespace {

using OrvGridOracle::through_proj;

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kRadians = 0.017453292519943295;
constexpr double kNoData = -88.8888;  // GTX's no-data value
const std::string wgs = "WGS 84";

grid_model_parameters grid_record(const std::string& path, const char* interpolation) {
    grid_model_parameters p;
    p.set_orv_id(96);
    p.set_name("geoid");
    p.set_file_format_by_name(std::filesystem::path(path).extension() == ".gtx" ? "gtx" : "ngs");
    p.set_interpolation_by_name(interpolation);
    p.set_folder(std::filesystem::path(path).parent_path().string());
    p.set_file_name(std::filesystem::path(path).filename().string());
    return p;
}

std::unique_ptr<operation> model_operation(const grid_model_parameters& p) {
    const geoid_model model(p, wgs, 0, model_geoid_height);
    std::unique_ptr<operation> op;
    model.new_operation(op);
    return op;
}

position_item at(double lon, double lat, double h) {
    return position_item(wgs, 0, kind_geographic, {lon * kRadians, lat * kRadians, h});
}

const shift_grid& grid_shift_of(const geoid& g) {
    const auto* s = dynamic_cast<const shift_grid*>(g.shift());
    EXPECT_NE(s, nullptr);
    return *s;
}

// The no-data value a geoid grid gives its shift: the model's own marker.
TEST(GeoidGrid, NoDataValueIsTheModelsDataMask) {
    const double saved = grid_mask_value;
    grid_mask_value = -999.0;
    struct Row {
        const char* what;
        const char* mask_text;  // null: not given
        double expected;
    };
    const Row rows[] = {
        {"GTX marker", "-88.8888", -88.8888},
        {"another marker", "-32767", -32767.0},
        {"given as 0: the grid_mask_value setting", "0", -999.0},
        {"not given", nullptr, 0.0},
    };
    for (const Row& r : rows) {
        grid_model_parameters p = grid_record("/data/g.gtx", "bilinear");
        if (r.mask_text != nullptr) p.set_parameter_text(grid_model_item::p_data_mask, r.mask_text, false);
        const std::unique_ptr<geoid> g = geoid_cache::get(p);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(grid_shift_of(*g).data_mask, r.expected) << r.what;
    }
    grid_mask_value = saved;
}

TEST(GeoidGrid, BilinearAndSplineDifferOnlyInInterpolation) {
    grid_model_parameters p = grid_record("/data/g.gtx", "bilinear");
    p.set_data_mask(kNoData);
    geoid_grid_bilinear bilinear(p);
    geoid_grid_spline spline(p);
    bilinear.rebuild_shift();
    spline.rebuild_shift();
    const shift_grid& a = grid_shift_of(bilinear);
    const shift_grid& b = grid_shift_of(spline);
    EXPECT_EQ(a.interpolation, 0);
    EXPECT_EQ(b.interpolation, 1);
    EXPECT_EQ(a.component_mask, 0xF0);
    EXPECT_EQ(a.file_format, 9);
    EXPECT_EQ(a.coordinate_kind, 0x212);
    EXPECT_EQ(a.third_file, "/data/g.gtx");
    EXPECT_EQ(a.first_file, "");
    shift_grid same = b;
    same.interpolation = 0;
    EXPECT_TRUE(a.equals_files(same));
    EXPECT_EQ(bilinear.operation_type(), 10);
}

TEST(GeoidTin, ShiftTakesThePathFormatAndHeightMask) {
    grid_model_parameters p;
    p.set_orv_id(900);
    p.set_file_format_by_name("kgf");
    p.set_file_unit_by_name("meters");
    p.set_folder("/models");
    p.set_file_name("harbour.kgfvom");
    p.set_data_mask(-5.0);
    const std::unique_ptr<geoid> g = geoid_cache::get(p);
    ASSERT_NE(dynamic_cast<const geoid_tin*>(g.get()), nullptr);
    const auto* s = dynamic_cast<const shift_tin*>(g->shift());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->file_name, "/models/harbour.kgfvom");
    EXPECT_EQ(s->file_format, p.file_format());
    EXPECT_EQ(s->component_mask, 0xF0);
    EXPECT_EQ(s->coordinate_kind, 0x1014);
    EXPECT_EQ(s->data_mask, 0.0) << "a TIN has no no-data value";
    EXPECT_EQ(g->operation_type(), 12);
}

// A grid of 1-degree cells over 10..17 E, 50..55 N whose nodes hold
// -88.8888 here and there, among them the four corners of cell (6, 0).
class MaskedGeoid : public ::testing::Test {
protected:
    static constexpr std::uint32_t columns = 8, rows = 6;
    static constexpr double x0 = 10.0, y0 = 50.0;

    MaskedGeoid() {
        nodes_ = {columns, rows, {}};
        // Values as the file stores them, in float32.
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < columns; ++c)
                nodes_.values.push_back({double(float(40.0 + 0.7 * c - 0.3 * r + 0.05 * c * r)), 0});
        const std::uint32_t masked[][2] = {{2, 2}, {5, 3}, {0, 5}, {6, 0}, {7, 0}, {6, 1}, {7, 1}};
        for (const auto& m : masked) nodes_.values[std::size_t(m[1]) * columns + m[0]][0] = kNoData;
        const OrvTest::grid_geometry g{columns, rows, x0, y0, 1.0, 1.0};
        OrvTest::grid_writer gtx;
        gtx.header = OrvTest::gtx_header(g, true);
        gtx.big_endian = true;
        gtx_path_ = files_.write("masked.gtx", gtx.write(nodes_));
        OrvTest::grid_writer ngs;
        ngs.header = OrvTest::ngs_header(g, 1);
        ngs_path_ = files_.write("masked.ngs", ngs.write(nodes_));
    }

    double node(std::uint32_t c, std::uint32_t r) const { return nodes_.x(c, r); }

    OrvTest::scratch_files files_;
    OrvTest::grid_nodes nodes_;
    std::string gtx_path_, ngs_path_;
};

// Near a masked node a result stays within its cell's valid nodes or is
// marked unshifted; a cell of masked nodes only is marked; where all four
// nodes hold data the height is PROJ's. The NGS copy, whose reader has no
// marker of its own, shows that the model's marker reaches the reader.
TEST_F(MaskedGeoid, NoDataNodesNeverMixIntoHeights) {
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> lon(x0, x0 + columns - 1), lat(y0, y0 + rows - 1), h(-50, 500);
    std::vector<PJ_COORD> points;
    for (int i = 0; i < 3000; ++i) points.push_back(proj_coord(lon(random), lat(random), h(random), 0));
    points.push_back(proj_coord(16.5, 50.5, 10.0, 0));  // the cell without data
    std::vector<PJ_COORD> radians = points;
    for (PJ_COORD& p : radians) {
        p.lpz.lam *= kRadians;
        p.lpz.phi *= kRadians;
    }
    const std::vector<PJ_COORD> proj = through_proj("+proj=vgridshift +grids=" + gtx_path_, radians, PJ_FWD, false);
    ASSERT_EQ(proj.size(), points.size());

    for (const std::string& path : {gtx_path_, ngs_path_}) {
        SCOPED_TRACE(path);
        grid_model_parameters p = grid_record(path, "bilinear");
        p.set_data_mask(kNoData);
        const std::unique_ptr<operation> op = model_operation(p);
        ASSERT_NE(op, nullptr);
        int full = 0, partial = 0, empty = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double x = points[i].lpz.lam, y = points[i].lpz.phi, z = points[i].lpz.z;
            const auto c = std::min<std::uint32_t>(std::uint32_t(x - x0), columns - 2);
            const auto r = std::min<std::uint32_t>(std::uint32_t(y - y0), rows - 2);
            std::vector<double> valid;
            for (const double v : {node(c, r), node(c + 1, r), node(c, r + 1), node(c + 1, r + 1)})
                if (v != kNoData) valid.push_back(v);
            op->clear_points();
            const position_item& f = op->forward(at(x, y, z));
            SCOPED_TRACE(testing::Message() << x << " " << y << " cell " << c << "," << r);
            if (valid.empty()) {
                ++empty;
                EXPECT_NE(f.set_mask & mask_height_not_shifted, 0);
                continue;
            }
            if (valid.size() == 4) {
                ++full;
                ASSERT_EQ(f.set_mask, mask_point);
                EXPECT_NEAR(f.point.z, proj[i].lpz.z, 1e-6);
                continue;
            }
            ++partial;
            if (f.set_mask != mask_point) {
                EXPECT_NE(f.set_mask & mask_height_not_shifted, 0) << "undefined where no valid corner reaches";
                continue;
            }
            const double n = z - f.point.z;
            EXPECT_GE(n, *std::min_element(valid.begin(), valid.end()) - 1e-9);
            EXPECT_LE(n, *std::max_element(valid.begin(), valid.end()) + 1e-9);
        }
        EXPECT_GT(full, 1000);
        EXPECT_GT(partial, 300);
        EXPECT_GT(empty, 0);
    }
}

// The spline geoid reproduces a biquadratic surface inside the grid, where
// its 4 x 4 neighbourhood exists. Node values are exact in float32.
TEST(GeoidGridSpline, ReproducesABiquadraticSurface) {
    const auto surface = [](double u, double v) {
        return 10.0 + 0.5 * u - 0.25 * v + 0.125 * u * u - 0.0625 * v * v + 0.03125 * u * v +
               0.0078125 * u * u * v - 0.015625 * u * v * v + 0.001953125 * u * u * v * v;
    };
    constexpr std::uint32_t columns = 9, rows = 7;
    constexpr double x0 = -4.0, y0 = 40.0, step = 0.5;
    OrvTest::grid_nodes nodes{columns, rows, {}};
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) nodes.values.push_back({surface(c, r), 0});
    OrvTest::grid_writer w;
    w.header = OrvTest::gtx_header({columns, rows, x0, y0, step, step}, true);
    w.big_endian = true;
    OrvTest::scratch_files files;
    const std::string path = files.write("biquadratic.gtx", w.write(nodes));

    const std::unique_ptr<operation> spline = model_operation(grid_record(path, "spline"));
    const std::unique_ptr<operation> bilinear = model_operation(grid_record(path, "bilinear"));
    ASSERT_NE(spline, nullptr);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(1.0, columns - 2.0), v(1.0, rows - 2.0);
    double off_plane = 0;
    for (int i = 0; i < 500; ++i) {
        const double fu = u(random), fv = v(random);
        const position_item in = at(x0 + fu * step, y0 + fv * step, 100.0);
        spline->clear_points();
        const position_item& f = spline->forward(in);
        ASSERT_EQ(f.set_mask, mask_point);
        EXPECT_NEAR(100.0 - f.point.z, surface(fu, fv), 1e-9) << fu << " " << fv;
        const position_item& b = spline->reverse(in);
        EXPECT_NEAR(b.point.z - 100.0, surface(fu, fv), 1e-9);
        bilinear->clear_points();
        off_plane = std::max(off_plane, std::fabs(100.0 - bilinear->forward(in).point.z - surface(fu, fv)));
    }
    EXPECT_GT(off_plane, 1e-3) << "the bilinear geoid does not reproduce it";
}

TEST(GeoidGrid, CellEdgeGoesToAFreshOperation) {
    constexpr std::uint32_t columns = 40, rows = 30;
    OrvTest::grid_nodes nodes{columns, rows, {}};
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) nodes.values.push_back({std::sin(c * 0.3) + std::cos(r * 0.2), 0});
    OrvTest::grid_writer w;
    w.header = OrvTest::gtx_header({columns, rows, 0.0, 0.0, 0.25, 0.25}, true);
    w.big_endian = true;
    OrvTest::scratch_files files;
    geoid_grid_bilinear g(grid_record(files.write("edge.gtx", w.write(nodes)), "bilinear"));
    std::unique_ptr<operation> whole;
    g.new_operation(whole);
    g.set_cell_edge(7);
    auto* windowed = dynamic_cast<grid_height_operation*>(g.cached_operation());
    ASSERT_NE(windowed, nullptr);
    ASSERT_NE(windowed->height_grid_at(0), nullptr);
    EXPECT_EQ(windowed->height_grid_at(0)->reader()->half_edge, 7);
    auto* first = dynamic_cast<grid_height_operation&>(*whole).height_grid_at(0);
    EXPECT_NE(first->reader()->half_edge, 7) << "an operation made before keeps its readers";
    std::mt19937 random(3);
    std::uniform_real_distribution<double> x(0.0, 9.5), y(0.0, 7.0);
    for (int i = 0; i < 200; ++i) {
        const position_item in(std::string(), kind_geographic, {x(random) * kRadians, y(random) * kRadians, 0.0});
        whole->clear_points();
        windowed->clear_points();
        EXPECT_NEAR(windowed->forward(in).point.z, whole->forward(in).point.z, 1e-12);
    }
}

// A geoid model of EGM96 from the registry: h - N forward and h + N back,
// as PROJ's vgridshift, the strip east of the last column included.
TEST(GeoidModelOracle, Egm96AgainstVgridshift) {
    const std::string path = OrvTest::proj_data_file("egm96_15.gtx");
    if (path.empty()) return OrvTest::SkipOrFailUnderCi("no egm96_15.gtx (package proj-data)");
    grid_model_parameters p = grid_record(path, "bilinear");
    p.set_file_unit_by_name("degrees");
    const std::unique_ptr<operation> op = model_operation(p);
    ASSERT_NE(op, nullptr);
    const std::vector<PJ_COORD> points = OrvGridOracle::egm96_sample(20261219);
    const std::vector<PJ_COORD> fwd = through_proj("+proj=vgridshift +grids=" + path, points, PJ_FWD, false);
    const std::vector<PJ_COORD> inv = through_proj("+proj=vgridshift +grids=" + path, points, PJ_INV, false);
    ASSERT_EQ(fwd.size(), points.size());
    ASSERT_EQ(inv.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const position_item in(wgs, 0, kind_geographic, {points[i].lpz.lam, points[i].lpz.phi, points[i].lpz.z});
        SCOPED_TRACE(testing::Message() << in.point.x / kRadians << " " << in.point.y / kRadians);
        const position_item& f = op->forward(in);
        ASSERT_EQ(f.set_mask, mask_point);
        EXPECT_NEAR(f.point.z, fwd[i].lpz.z, 1e-6);
        const position_item& r = op->reverse(in);
        ASSERT_EQ(r.set_mask, mask_point);
        EXPECT_NEAR(r.point.z, inv[i].lpz.z, 1e-6);
    }
}

}  // namespace
