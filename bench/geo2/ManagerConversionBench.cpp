// Conversions through the coordinate manager beside PROJ on the same 10,000
// distinct points: ED50 UTM 31N to WGS 84 (three translations) and DHDN to
// ETRS89 through BETA2007.gsb, each as set_source and get_result against
// proj_trans of the equivalent pipeline; the manager's cache hit (the same
// point again) is timed apart and has no PROJ counterpart.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kRadians = 0.017453292519943295;
constexpr std::uint16_t kProjected = 0x1014;
constexpr std::uint16_t kGeographic = 0x0112;

struct conversion_case {
    std::unique_ptr<coordinate_manager> manager;
    std::uint16_t source_kind = 0;
    std::string pipeline;
    std::vector<vertex<double>> points;
};

std::vector<vertex<double>> random_points(double x0, double x1, double y0, double y1, double scale) {
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1), uz(0.0, 500.0);
    std::vector<vertex<double>> points(10000);
    for (auto& p : points) p = {ux(random) * scale, uy(random) * scale, uz(random)};
    return points;
}

conversion_case ed50_utm() {
    conversion_case c;
    c.manager = std::make_unique<coordinate_manager>();
    c.manager->add_datum_as_current(geodetic_datum("ED50", datum_ellipsoid::international_1924(), datum_meridian()));
    c.manager->add_datum(geodetic_datum());
    const transformation_matrix helmert(-87.0, -98.0, -121.0, unit_of_measure::meter());
    c.manager->add_transformation_definition("ED50", "WGS 84", &helmert, 0);
    c.manager->set_utm_zone(31, true);
    c.manager->rebuild();
    c.source_kind = kProjected;
    c.pipeline =
        "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=intl +step +proj=cart +ellps=intl "
        "+step +proj=helmert +x=-87 +y=-98 +z=-121 +step +inv +proj=cart +ellps=WGS84";
    c.points = random_points(300000.0, 700000.0, 4000000.0, 6000000.0, 1.0);
    return c;
}

conversion_case dhdn_beta2007(const std::string& path) {
    conversion_case c;
    if (path.empty()) return c;
    c.manager = std::make_unique<coordinate_manager>();
    c.manager->add_datum_as_current(geodetic_datum("DHDN", datum_ellipsoid::bessel_1841(), datum_meridian()));
    c.manager->add_datum(geodetic_datum("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian()));
    const auto grid = make_ntv2_transformation(path);
    c.manager->add_transformation_definition("DHDN", "ETRS89", grid.get(), 0);
    c.manager->rebuild();
    c.source_kind = kGeographic;
    c.pipeline = "+proj=hgridshift +grids=" + path;
    c.points = random_points(6.0, 14.5, 47.5, 54.5, kRadians);
    return c;
}

const conversion_case& case_of(int which) {
    static const conversion_case ed50 = ed50_utm();
    static const conversion_case dhdn = dhdn_beta2007(OrvBench::proj_file("BETA2007.gsb"));
    return which == 0 ? ed50 : dhdn;
}

const char* label_of(int which) { return which == 0 ? "ED50 UTM to WGS 84" : "DHDN to ETRS89 BETA2007"; }

// Arg: 0 ED50 UTM, 1 DHDN.
void BM_ManagerConversion(benchmark::State& state) {
    const conversion_case& c = case_of(static_cast<int>(state.range(0)));
    if (!c.manager) return state.SkipWithError("BETA2007.gsb not found (package proj-data)");
    coordinate_manager& m = *c.manager;
    vertex<double> out;
    for (const vertex<double>& p : c.points) {  // grids read before timing
        m.set_source(p, 0, c.source_kind);
        m.get_result(out, 1, kGeographic);
    }
    for (auto _ : state) {
        for (const vertex<double>& p : c.points) {
            m.set_source(p, 0, c.source_kind);
            benchmark::DoNotOptimize(m.get_result(out, 1, kGeographic));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(c.points.size()));
    state.SetLabel(label_of(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ManagerConversion)->Arg(0)->Arg(1);

// The same point again: the manager's result cache, not a conversion.
void BM_ManagerConversionCacheHit(benchmark::State& state) {
    const conversion_case& c = case_of(static_cast<int>(state.range(0)));
    if (!c.manager) return state.SkipWithError("BETA2007.gsb not found (package proj-data)");
    coordinate_manager& m = *c.manager;
    vertex<double> out;
    const vertex<double> p = c.points.front();
    for (auto _ : state) {
        m.set_source(p, 0, c.source_kind);
        benchmark::DoNotOptimize(m.get_result(out, 1, kGeographic));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(label_of(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ManagerConversionCacheHit)->Arg(0)->Arg(1);

void BM_ProjEquivalentPipeline(benchmark::State& state) {
    const conversion_case& c = case_of(static_cast<int>(state.range(0)));
    if (!c.manager) return state.SkipWithError("BETA2007.gsb not found (package proj-data)");
    setenv("PROJ_NETWORK", "OFF", 1);
    OrvBench::proj_op op(c.pipeline.c_str());
    if (op.op == nullptr) return state.SkipWithError("PROJ pipeline not made");
    for (auto _ : state) {
        for (const vertex<double>& p : c.points)
            benchmark::DoNotOptimize(proj_trans(op.op, PJ_FWD, proj_coord(p.x, p.y, p.z, 0)));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(c.points.size()));
    state.SetLabel(label_of(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ProjEquivalentPipeline)->Arg(0)->Arg(1);

}  // namespace
