// The time-dependent Helmert transformation (ITRF2014 to ITRF2008's set of
// proj-data, position vector with rates) over 10^5 geocentric points, beside
// PROJ's helmert with the same string on 4-D input: every point at its own
// epoch (ours moves the definition to the epoch and builds the affine for
// each point, PROJ re-evaluates its parameters), and all points at one epoch
// (ours builds one affine). And the geographic offsets beside PROJ's
// geogoffset. Each peer reports its largest difference from our results
// (max_diff, metres or radians).

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "bench/geo2/ProjOperation.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/GeographicOffset.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/Geocentric.h"

namespace {

using Orv::vertex;
using namespace Orv::geo2;

constexpr std::size_t kPoints = 100000;
constexpr double kArcsec = std::numbers::pi / (180.0 * 3600.0);
constexpr double kReference = 2010.0;

const char* const kProjHelmert =
    "+proj=helmert +x=0.0016 +y=0.0019 +z=0.0024 +s=-0.00002 +dz=-0.0001 +ds=0.00003 +t_epoch=2010.0 "
    "+convention=position_vector";

transformation_matrix_epoch definition() {
    return transformation_matrix_epoch(1, kReference, kReference, {0.0016, 0.0019, 0.0024}, {}, -0.00002,
                                       {0, 0, -0.0001}, {}, 0.00003, unit_of_measure::meter(),
                                       unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 1);
}

struct sample {
    std::vector<vertex<double>> geocentric;
    std::vector<vertex<double>> geographic;
    std::vector<double> epochs;
};

const sample& points() {
    static const sample s = [] {
        std::mt19937_64 random(100000);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        const geographic_to_geocentric surface(datum_ellipsoid::wgs_84());
        sample out;
        for (std::size_t i = 0; i < kPoints; ++i) {
            const vertex<double> llh{unit(random) * std::numbers::pi, unit(random) * std::numbers::pi / 2,
                                     5000.0 * unit(random)};
            vertex<double> xyz;
            surface.apply(xyz, llh);
            out.geographic.push_back(llh);
            out.geocentric.push_back(xyz);
            out.epochs.push_back(kReference + 10.0 * unit(random));
        }
        return out;
    }();
    return s;
}

// Our results, computed once, that the peers are compared with.
std::vector<vertex<double>> ours_per_epoch(bool one_epoch) {
    transformation_matrix_epoch m = definition();
    std::vector<vertex<double>> out(kPoints);
    const sample& s = points();
    std::unique_ptr<transform> t;
    for (std::size_t i = 0; i < kPoints; ++i) {
        if (!one_epoch || i == 0) {
            m.set_coordinate_epoch(one_epoch ? s.epochs[0] : s.epochs[i]);
            m.make_transform(t);
        }
        t->apply(out[i], s.geocentric[i]);
    }
    return out;
}

void report(benchmark::State& state, const std::vector<vertex<double>>& got, const std::vector<vertex<double>>& ours) {
    double worst = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i)
        worst = std::max({worst, std::fabs(got[i].x - ours[i].x), std::fabs(got[i].y - ours[i].y),
                          std::fabs(got[i].z - ours[i].z)});
    state.counters["max_diff"] = worst;
}

// range(0): 1 every point at its own epoch, 0 all at the first point's.
void BM_TimeDependentHelmert(benchmark::State& state) {
    const bool each = state.range(0) != 0;
    transformation_matrix_epoch m = definition();
    const sample& s = points();
    std::vector<vertex<double>> out(kPoints);
    std::unique_ptr<transform> t;
    for (auto _ : state) {
        if (!each) {
            m.set_coordinate_epoch(s.epochs[0]);
            m.make_transform(t);
        }
        for (std::size_t i = 0; i < kPoints; ++i) {
            if (each) {
                m.set_coordinate_epoch(s.epochs[i]);
                m.make_transform(t);
            }
            t->apply(out[i], s.geocentric[i]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
}

using OrvBench::proj_op;

void BM_ProjTimeDependentHelmert(benchmark::State& state) {
    const bool each = state.range(0) != 0;
    const proj_op p(kProjHelmert);
    const sample& s = points();
    std::vector<vertex<double>> out(kPoints);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPoints; ++i) {
            const vertex<double>& in = s.geocentric[i];
            const PJ_COORD c = proj_trans(p.op, PJ_FWD, proj_coord(in.x, in.y, in.z, each ? s.epochs[i] : s.epochs[0]));
            out[i] = {c.v[0], c.v[1], c.v[2]};
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
    report(state, out, ours_per_epoch(!each));
}

const vertex<double> kOffset{-5.25 * kArcsec, 10.5 * kArcsec, 25.5};

void BM_GeographicOffset(benchmark::State& state) {
    const geographic_offset t(kOffset);
    const sample& s = points();
    std::vector<vertex<double>> out(kPoints);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPoints; ++i) t.apply(out[i], s.geographic[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
}

void BM_ProjGeogoffset(benchmark::State& state) {
    const proj_op p("+proj=geogoffset +dlon=-5.25 +dlat=10.5 +dh=25.5");
    const sample& s = points();
    std::vector<vertex<double>> out(kPoints);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPoints; ++i) {
            const vertex<double>& in = s.geographic[i];
            const PJ_COORD c = proj_trans(p.op, PJ_FWD, proj_coord(in.x, in.y, in.z, 0));
            out[i] = {c.v[0], c.v[1], c.v[2]};
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPoints));
    std::vector<vertex<double>> ours(kPoints);
    const geographic_offset t(kOffset);
    for (std::size_t i = 0; i < kPoints; ++i) t.apply(ours[i], s.geographic[i]);
    report(state, out, ours);
}

}  // namespace

BENCHMARK(BM_TimeDependentHelmert)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjTimeDependentHelmert)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeographicOffset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjGeogoffset)->Unit(benchmark::kMillisecond);
