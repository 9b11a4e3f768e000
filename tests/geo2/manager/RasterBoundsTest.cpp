// The raster bounds projection over the process-wide transform manager,
// each case in a process of its own over the test dataset: the refusals
// that write nothing, the identity raster with its log lines read from the
// captured standard output and error, the antimeridian, the polar bands,
// points whose transform fails, and the walked box against PROJ.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "geo2/manager/CrsHandle.h"
#include "geo2/manager/CrsTransform.h"
#include "geo2/manager/CrsTransformManager.h"
#include "geo2/manager/RasterBounds.h"
#include "tests/geo2/manager/TransformManagerFixture.h"
#include "tests/geo2/predefined/FreshProcess.h"

namespace Orv::geo2 {
namespace {

using test::in_process_with_dataset;
using test::problems;
using test::utm31n_wkt;
using test::wgs84_geogcs;

constexpr double largest = std::numeric_limits<double>::max();

std::string number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

RasterBounds box(double xmin, double xmax, double ymin, double ymax, const std::string& wkt) {
    RasterBounds b;
    b.xmin = xmin;
    b.xmax = xmax;
    b.ymin = ymin;
    b.ymax = ymax;
    b.zmin = -5.0;
    b.zmax = 7.0;
    b.wkt = wkt;
    return b;
}

// Outputs preset to values no result has.
struct outputs {
    RasterBounds out;
    int rows = -77;
    int cols = -77;
    double cell = -77.0;
    explicit outputs(const std::string& target) {
        out = box(-77.0, -77.0, -77.0, -77.0, target);
        out.zmin = out.zmax = -77.0;
    }
    bool untouched() const {
        return rows == -77 && cols == -77 && cell == -77.0 && out.xmin == -77.0 && out.xmax == -77.0 &&
               out.ymin == -77.0 && out.ymax == -77.0 && out.zmin == -77.0 && out.zmax == -77.0;
    }
};

struct run_result {
    bool ok;
    std::string out;
    std::string err;
};

run_result project(outputs& o, const RasterBounds& in, int rows, int cols) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool ok = project_raster_bounds(&o.out, &in, rows, cols, &o.rows, &o.cols, &o.cell);
    std::fflush(stdout);
    std::fflush(stderr);
    run_result r{ok, testing::internal::GetCapturedStdout(), {}};
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

void near(problems& p, double got, double want, double tolerance, const std::string& what) {
    p.check(std::fabs(got - want) <= tolerance, what + ": " + number(got) + " instead of " + number(want));
}

TEST(RasterBounds, TooFewRowsOrColumnsWriteNothing) {
    in_process_with_dataset([] {
        problems p;
        const RasterBounds in = box(0.0, 20.0, 0.0, 20.0, utm31n_wkt);
        const struct {
            int rows, cols;
        } cases[] = {{1, 3}, {3, 1}, {1, 1}, {0, 5}, {5, -2}};
        for (const auto& c : cases) {
            outputs o(utm31n_wkt);
            const run_result r = project(o, in, c.rows, c.cols);
            const std::string label = std::to_string(c.rows) + " x " + std::to_string(c.cols);
            p.check(!r.ok, label + ": refused");
            p.check(o.untouched(), label + ": nothing written");
            p.check(r.out.empty() && r.err.empty(), label + ": nothing logged");
        }
        return p.text();
    });
}

TEST(RasterBounds, IdentityRasterWithItsLogLines) {
    in_process_with_dataset([] {
        problems p;
        const RasterBounds in = box(0.0, 20.0, 0.0, 20.0, utm31n_wkt);
        outputs o(utm31n_wkt);
        const run_result r = project(o, in, 3, 3);
        p.check(r.ok, "projected");
        p.check(o.rows == 3 && o.cols == 3, "3 x 3: " + std::to_string(o.rows) + " x " + std::to_string(o.cols));
        p.check(o.cell == 10.0, "cell 10: " + number(o.cell));
        p.check(o.out.xmin == 0.0 && o.out.xmax == 20.0 && o.out.ymin == 0.0 && o.out.ymax == 20.0,
                "centre-to-centre 0 to 20: " + number(o.out.xmin) + " " + number(o.out.xmax) + " " +
                    number(o.out.ymin) + " " + number(o.out.ymax));
        p.check(o.out.zmin == 0.0 && o.out.zmax == 0.0, "no height range");
        p.check(o.out.wkt == utm31n_wkt, "the target's text kept");
        const std::string err = "RBP: inCellSize x,y = [10.000000, 10.000000]\n";
        const std::string out =
            "RBP: initial outCellSize x,y = [10.000000, 10.000000]\n"
            "RBP: final uniform outCellSize x,y = [10.000000, 10.000000]\n"
            "RBP: center-center bounds xmin, xmax, ymin, ymax = {0.000000, 20.000000, 0.000000, 20.000000}\n"
            "RBP: edge-to-edge bounds  xmin, xmax, ymin, ymax = {-5.000000, 25.000000, -5.000000, 25.000000}\n"
            "RBP: edge-to-edge projected bounds  xmin, xmax, ymin, ymax = {-5.000000, 25.000000, -5.000000, "
            "25.000000}\n"
            "1st Corner -> {-5.000000, -5.000000}\n"
            "RBP: edge-to-edge bounds for computation xmin, xmax, ymin, ymax = {-5.000000, 25.000000, -5.000000, "
            "25.000000}\n"
            "RBP: edge-to-edge projected bounds after edge walk xmin, xmax, ymin, ymax = {-5.000000, 25.000000, "
            "-5.000000, 25.000000}\n"
            "RBP: center-to-center projected bounds xmin, xmax, ymin, ymax = {0.000000, 20.000000, 0.000000, "
            "20.000000}\n"
            "RBP: outputUniformCellSize = {10.000000f}\n"
            "RBP: final center-to-center projected bounds xmin, xmax, ymin, ymax = {0.000000, 20.000000, 0.000000, "
            "20.000000}\n"
            "Final Surf Dims r,c = {3, 3}, original surf dims = {3, 3}\n";
        p.check(r.err == err, "standard error:\n" + r.err);
        p.check(r.out == out, "standard output:\n" + r.out);
        return p.text();
    });
}

TEST(RasterBounds, AcrossTheAntimeridianToGeographic) {
    in_process_with_dataset([] {
        problems p;
        // Zone 60 north: eastings 250 to 950 km reach past 180 degrees east.
        const std::string zone60 = test::utm_projcs("WGS 84 / UTM zone 60N", 177.0, 0.0);
        const RasterBounds in = box(300000.0, 900000.0, 100000.0, 1000000.0, zone60);
        outputs o(wgs84_geogcs);
        const run_result r = project(o, in, 10, 7);
        p.check(r.ok, "projected");
        p.check(o.out.xmin > 174.0 && o.out.xmin < 176.0, "west edge east of 174: " + number(o.out.xmin));
        p.check(o.out.xmax > 180.0 && o.out.xmax < 182.0, "east edge past 180, not wrapped: " + number(o.out.xmax));
        p.check(o.out.ymin > 0.0 && o.out.ymax < 9.5, "latitudes of the zone: " + number(o.out.ymin) + " " +
                                                          number(o.out.ymax));
        p.check(o.cols > 0 && o.cols < 1000 && o.rows > 0 && o.rows < 1000,
                "a band, not the world: " + std::to_string(o.rows) + " x " + std::to_string(o.cols));
        return p.text();
    });
}

TEST(RasterBounds, PolarBands) {
    in_process_with_dataset([] {
        problems p;
        TransformManager* manager = TransformManager::instance();
        const CrsHandle wgs84 = crs_from_wkt(wgs84_geogcs);
        const struct {
            const char* label;
            double pole;
            double corner_latitude;
            double ymin, ymax;
            int rows;
        } cases[] = {
            {"south", -90.0, -59.99, -90.0, -59.99, 240},
            {"north", 90.0, 50.49, 50.49, 90.0, 316},
        };
        for (const auto& c : cases) {
            const std::string polar = test::polar_stereographic(std::string("Test ") + c.label + " polar", c.pole);
            const CrsHandle source = crs_from_wkt(polar);
            p.check(source.is_valid() && source.is_polar(), std::string(c.label) + ": a polar CRS");
            // The distance from the pole of the corner latitude.
            CrsTransform* forward = manager->transform_between(wgs84, source, 0);
            if (forward == nullptr) return p.text() + c.label + ": no transform to the polar CRS\n";
            double x = 45.0, y = c.corner_latitude;
            forward->transform_2d(x, y);
            const double half = std::hypot(x, y) / std::sqrt(2.0);
            const RasterBounds in = box(-half, half, -half, half, polar);
            outputs o(wgs84_geogcs);
            const run_result r = project(o, in, 50, 60);
            const std::string label = c.label;
            p.check(r.ok, label + ": projected");
            p.check(o.rows == c.rows && o.cols == 2880 && o.cell == 0.125,
                    label + ": " + std::to_string(o.rows) + " x " + std::to_string(o.cols) + " of " + number(o.cell));
            p.check(o.out.xmin == -180.0 && o.out.xmax == 180.0, label + ": every longitude");
            near(p, o.out.ymin, c.ymin, 1e-6, label + " ymin");
            near(p, o.out.ymax, c.ymax, 1e-6, label + " ymax");
            p.check(o.out.zmin == -5.0 && o.out.zmax == 7.0, label + ": the input's heights");
            p.check(r.out.empty() && r.err.empty(), label + ": nothing logged");

            // The band alone from handles.
            RasterBounds alone = box(0.0, 0.0, 0.0, 0.0, "");
            p.check(polar_geographic_bounds(&alone, &in, &wgs84, &source), label + ": band from handles");
            p.check(alone.xmin == o.out.xmin && alone.ymin == o.out.ymin && alone.ymax == o.out.ymax &&
                        alone.zmax == 7.0,
                    label + ": the same band");
        }

        // Corners without a latitude: the band is empty, so there is no row
        // count to give; the band alone is the empty range.
        {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const std::string polar = test::polar_stereographic("Test south polar", -90.0);
            outputs o(wgs84_geogcs);
            const run_result r = project(o, box(nan, nan, nan, nan, polar), 50, 60);
            p.check(!r.ok && o.untouched(), "NaN corners: refused, nothing written");
            const CrsHandle source = crs_from_wkt(polar);
            const RasterBounds in = box(nan, nan, nan, nan, "");
            RasterBounds alone = box(0.0, 0.0, 0.0, 0.0, "");
            p.check(polar_geographic_bounds(&alone, &in, &wgs84, &source), "NaN corners: a band from handles");
            p.check(alone.ymin == largest && alone.ymax == -largest && alone.xmin == -180.0,
                    "NaN corners: the empty latitude range " + number(alone.ymin) + " " + number(alone.ymax));
        }

        // Refusals leave the output alone.
        const CrsHandle utm = crs_from_wkt(utm31n_wkt);
        const CrsHandle south = crs_from_wkt(test::polar_stereographic("Test south polar", -90.0));
        const RasterBounds in = box(-1e6, 1e6, -1e6, 1e6, "");
        const struct {
            const char* label;
            const CrsHandle* target;
            const CrsHandle* source;
        } refused[] = {{"a source that is not polar", &wgs84, &utm},
                       {"a projected target", &utm, &south},
                       {"no target", nullptr, &south},
                       {"an empty source", &wgs84, nullptr}};
        const CrsHandle empty;
        for (const auto& c : refused) {
            RasterBounds out = box(-77.0, -77.0, -77.0, -77.0, "");
            const bool ok = polar_geographic_bounds(&out, &in, c.target, c.source != nullptr ? c.source : &empty);
            p.check(!ok && out.xmin == -77.0 && out.ymax == -77.0,
                    std::string(c.label) + ": refused, nothing written");
        }
        return p.text();
    });
}

TEST(RasterBounds, CellsThatCannotDivideAreRefused) {
    in_process_with_dataset([] {
        problems p;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const struct {
            const char* label;
            RasterBounds in;
        } cases[] = {
            {"a zero cell: one place for every centre", box(10.0, 10.0, 20.0, 20.0, utm31n_wkt)},
            {"a NaN cell", box(nan, 10.0, 0.0, 20.0, utm31n_wkt)},
            {"an infinite cell", box(-largest, largest, 0.0, 20.0, utm31n_wkt)},
        };
        for (const auto& c : cases) {
            outputs o(utm31n_wkt);
            const run_result r = project(o, c.in, 3, 3);
            p.check(!r.ok, std::string(c.label) + ": refused");
            p.check(o.untouched(), std::string(c.label) + ": nothing written");
        }
        return p.text();
    });
}

TEST(RasterBounds, FailingPointsArePassedOver) {
    in_process_with_dataset([] {
        problems p;
        // Geographic centres 3, 39 and 75 degrees east to UTM zone 31N: the
        // east edge lies 90 degrees from the central meridian, where the
        // projection has no value and the pipeline answers (0, 0) with a
        // failure.
        const RasterBounds in = box(3.0, 75.0, 10.0, 30.0, wgs84_geogcs);
        const CrsHandle source = crs_from_wkt(wgs84_geogcs), target = crs_from_wkt(utm31n_wkt);
        CrsTransform* t = TransformManager::instance()->transform_between(source, target, 0);
        if (t == nullptr) return std::string("no transform\n");
        double fx = 93.0, fy = 20.0;
        t->transform_2d(fx, fy);
        p.check(t->status() != CrsTransform::status_ok && fx == 0.0 && fy == 0.0,
                "93 east fails at the origin: " + number(fx) + " " + number(fy));

        // The box of the edge points that do transform.
        const double dx = 36.0, dy = 10.0, left = -15.0, right = 93.0, bottom = 5.0, top = 35.0;
        double west = largest, east = -largest, south = largest, north = -largest;
        auto take = [&](double x, double y) {
            t->transform_2d(x, y);
            if (t->status() != CrsTransform::status_ok) return;
            west = std::min(west, x);
            east = std::max(east, x);
            south = std::min(south, y);
            north = std::max(north, y);
        };
        for (int i = 0; i <= 3; ++i) {
            take(left, bottom + i * dy);
            take(right, bottom + i * dy);
        }
        for (int i = 0; i <= 3; ++i) {
            take(left + i * dx, bottom);
            take(left + i * dx, top);
        }

        p.check(west > 0.0 || south > 0.0, "the origin lies outside the others' box");
        outputs o(utm31n_wkt);
        const run_result r = project(o, in, 3, 3);
        p.check(r.ok, "projected");
        const double half = o.cell * 0.5;
        near(p, o.out.xmin, west + half, 1e-6, "west from the points that transformed");
        near(p, o.out.ymin, south + half, 1e-6, "south from the points that transformed");
        p.check(o.out.xmax <= east - half + 1e-6 && o.out.ymax <= north - half + 1e-6, "within the others' box");
        return p.text();
    });
}

// The walked box of UTM rasters to WGS 84 against PROJ over the same edge
// points (one PROJ call per raster), and the output box that derives from it.
TEST(RasterBounds, WalkedBoxAgainstProj) {
    in_process_with_dataset([] {
        problems p;
        const struct {
            const char* label;
            std::string wkt;
            const char* proj;
            double xmin, xmax, ymin, ymax;
            int rows, cols;
            bool wrap;
        } cases[] = {
            {"zone 31N", utm31n_wkt, "+proj=utm +zone=31 +datum=WGS84", 320000.0, 680000.0, 5500000.0, 6200000.0,
             37, 19, false},
            {"zone 60N across 180", test::utm_projcs("WGS 84 / UTM zone 60N", 177.0, 0.0),
             "+proj=utm +zone=60 +datum=WGS84", 300000.0, 900000.0, 100000.0, 1000000.0, 10, 7, true},
        };
        const CrsHandle wgs84 = crs_from_wkt(wgs84_geogcs);
        for (const auto& c : cases) {
            const std::string label = c.label;
            const CrsHandle source = crs_from_wkt(c.wkt);
            CrsTransform* t = TransformManager::instance()->transform_between(source, wgs84, 0);
            if (t == nullptr) return p.text() + label + ": no transform\n";
            const double dx = (c.xmax - c.xmin) / (c.cols - 1), dy = (c.ymax - c.ymin) / (c.rows - 1);
            const double edges[4] = {c.xmin - dx * 0.5, c.xmax + dx * 0.5, c.ymin - dy * 0.5, c.ymax + dy * 0.5};
            double walked[4];
            p.check(detail::walk_raster_edges(*t, edges, dx, dy, c.rows, c.cols, c.wrap, walked), label + ": walked");

            std::vector<PJ_COORD> points;
            for (int i = 0; i <= c.rows; ++i) {
                points.push_back(proj_coord(edges[0], edges[2] + i * dy, 0.0, 0.0));
                points.push_back(proj_coord(edges[1], edges[2] + i * dy, 0.0, 0.0));
            }
            for (int i = 0; i <= c.cols; ++i) {
                points.push_back(proj_coord(edges[0] + i * dx, edges[2], 0.0, 0.0));
                points.push_back(proj_coord(edges[0] + i * dx, edges[3], 0.0, 0.0));
            }
            PJ* utm = proj_create(PJ_DEFAULT_CTX, c.proj);
            if (utm == nullptr) return p.text() + label + ": PROJ has no " + c.proj + "\n";
            proj_trans_array(utm, PJ_INV, points.size(), points.data());
            proj_destroy(utm);
            double proj_box[4] = {largest, -largest, largest, -largest};
            for (const PJ_COORD& q : points) {
                double lon = proj_todeg(q.lp.lam);
                const double lat = proj_todeg(q.lp.phi);
                if (c.wrap && lon < 0.0) lon += 360.0;
                proj_box[0] = std::min(proj_box[0], lon);
                proj_box[1] = std::max(proj_box[1], lon);
                proj_box[2] = std::min(proj_box[2], lat);
                proj_box[3] = std::max(proj_box[3], lat);
            }
            const char* sides[4] = {" xmin", " xmax", " ymin", " ymax"};
            for (int k = 0; k < 4; ++k) near(p, walked[k], proj_box[k], 1e-9, label + sides[k]);
            p.check(c.wrap == (walked[1] > 180.0), label + ": wrapped as expected");

            outputs o(wgs84_geogcs);
            const run_result r = project(o, box(c.xmin, c.xmax, c.ymin, c.ymax, c.wkt), c.rows, c.cols);
            p.check(r.ok, label + ": projected");
            near(p, o.out.xmin, proj_box[0] + o.cell * 0.5, 1e-9, label + " output xmin");
            near(p, o.out.ymin, proj_box[2] + o.cell * 0.5, 1e-9, label + " output ymin");
            p.check(o.out.xmax <= proj_box[1] - o.cell * 0.5 + 1e-9 &&
                        o.out.xmax > proj_box[1] - o.cell * 1.5 - 1e-9,
                    label + ": xmax snapped within a cell");
        }
        return p.text();
    });
}

}  // namespace
}  // namespace Orv::geo2
