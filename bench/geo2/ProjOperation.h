#pragma once
// One PROJ operation from a PROJ string in a context of its own, for the
// benchmarks that run PROJ beside our transforms.

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdlib>
#include <vector>

#include <filesystem>
#include <string>

namespace OrvBench {

// The path of a file of PROJ's data folders, or empty when none holds it.
inline std::string proj_file(const char* name) {
    for (const char* folder : {"/usr/share/proj", "/usr/local/share/proj"}) {
        const auto path = std::filesystem::path(folder) / name;
        if (std::filesystem::is_regular_file(path)) return path.string();
    }
    return {};
}

struct proj_op {
    PJ_CONTEXT* context = proj_context_create();
    PJ* op;
    explicit proj_op(const char* definition) : op(proj_create(context, definition)) {}
    ~proj_op() {
        proj_destroy(op);
        proj_context_destroy(context);
    }
    proj_op(const proj_op&) = delete;
    proj_op& operator=(const proj_op&) = delete;
};

// PROJ's EGM96 vgridshift of `points` (x, y in radians, z an ellipsoidal
// height) for each loop of `state`, the points reloaded outside the timing.
template <class Points>
void proj_vgridshift_egm96(benchmark::State& state, const Points& points) {
    const std::string path = proj_file("egm96_15.gtx");
    if (path.empty()) return state.SkipWithError("no egm96_15.gtx (package proj-data)");
    setenv("PROJ_NETWORK", "OFF", 1);
    const std::string definition = "+proj=vgridshift +grids=" + path;
    proj_op op(definition.c_str());
    if (op.op == nullptr) return state.SkipWithError("PROJ pipeline not made");
    std::vector<PJ_COORD> coords(points.size());
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < coords.size(); ++i)
            coords[i] = proj_coord(points[i].x, points[i].y, points[i].z, 0);
        state.ResumeTiming();
        for (PJ_COORD& c : coords) c = proj_trans(op.op, PJ_FWD, c);
        benchmark::DoNotOptimize(coords.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(coords.size()));
    state.SetLabel("proj_trans per point");
}

}  // namespace OrvBench
