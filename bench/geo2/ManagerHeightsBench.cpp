// Ellipsoidal to gravity-related heights through a coordinate manager on
// WGS 84 whose vertical datum holds the EGM96 geoid model, for 10,000
// distinct points, beside proj_trans of the equivalent vgridshift pipeline.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvBench::proj_file;

constexpr double kRadians = 0.017453292519943295;

const std::vector<vertex<double>>& height_points() {
    static const std::vector<vertex<double>> all = [] {
        std::mt19937 random(20261221);
        std::uniform_real_distribution<double> lon(-180, 180), lat(-89, 89), h(-100, 3000);
        std::vector<vertex<double>> out(10000);
        for (auto& p : out) p = {lon(random) * kRadians, lat(random) * kRadians, h(random)};
        return out;
    }();
    return all;
}

std::unique_ptr<coordinate_manager> egm96_manager(const std::string& path) {
    grid_model_parameters p;
    p.set_orv_id(96);
    p.set_name("EGM96");
    p.set_file_format_by_name("gtx");
    p.set_file_unit_by_name("degrees");
    p.set_interpolation_by_name("bilinear");
    p.set_folder(std::filesystem::path(path).parent_path().string());
    p.set_file_name(std::filesystem::path(path).filename().string());
    const std::unique_ptr<geoid> g = geoid_cache::get(p);
    if (g == nullptr) return nullptr;
    auto m = std::make_unique<coordinate_manager>();
    m->add_datum_as_current(geodetic_datum());
    if (m->add_geoid_model(m->current_datum_name(), g.get(), m->current_datum_name(), model_geoid_height) == nullptr)
        return nullptr;
    return m;
}

void ManagerGravityHeightsEgm96(benchmark::State& state) {
    const std::string path = proj_file("egm96_15.gtx");
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    const std::unique_ptr<coordinate_manager> m = egm96_manager(path);
    if (m == nullptr) return state.SkipWithError("no geoid model");
    vertex<double> out;
    for (const vertex<double>& p : height_points()) {  // the grid read before timing
        m->set_source(p, 0, kind_geographic);
        m->get_result(out, 0, 0x0122);
    }
    for (auto _ : state) {
        for (const vertex<double>& p : height_points()) {
            m->set_source(p, 0, kind_geographic);
            m->get_result(out, 0, 0x0122);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(height_points().size()));
    state.SetLabel("set_source + get_result per point");
}
BENCHMARK(ManagerGravityHeightsEgm96)->Unit(benchmark::kMillisecond);

void ProjVgridshiftEgm96Heights(benchmark::State& state) { OrvBench::proj_vgridshift_egm96(state, height_points()); }
BENCHMARK(ProjVgridshiftEgm96Heights)->Unit(benchmark::kMillisecond);

}  // namespace
