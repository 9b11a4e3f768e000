// Position queries against one section: uncached (every position new), the
// cached repeat navigation relies on, and Boost.Geometry's point-to-segment
// distance over the same positions and segment as the yardstick.

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <random>
#include <vector>

#include "survey_lines/lines/Section.h"

namespace {

// Each benchmark here makes full passes over one shared list of random positions, and the section
// queries run against either a straight or an arc section. The list and both sections are
// function-local statics, built on first use and then reused, so the runs compare like with like.
// That first use comes before the timed loop, which keeps the set-up out of the figures.
constexpr std::size_t kPositions = 1000000;

struct Position {
    double x, y;
};

const std::vector<Position>& Positions() {
    static const std::vector<Position> positions = [] {
        // The fixed seed repeats the same positions from run to run, so timings stay comparable.
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> u(-200.0, 300.0);
        std::vector<Position> p(kPositions);
        for (Position& q : p) {
            q = {u(rng), u(rng)};
        }
        return p;
    }();
    return positions;
}

const CSection& Straight() {
    static const CSection s(0, 0, 0, 30, 100, 5, 0, 100, 0, 0, 0, false, false);
    return s;
}

const CSection& Arc() {
    static const CSection s(0, 0, 0, 100, 0, 5, 0, 100, 100, 0, 0, false, false);
    return s;
}

void Uncached(benchmark::State& state, const CSection& section) {
    const std::vector<Position>& p = Positions();
    double sum = 0.0;
    for (auto _ : state) {
        for (const Position& q : p) {
            // The free function gets the section's ends and geometry anew for each position, and
            // the section itself stays const.
            const SectionQuery r = ComputeSectionQuery(q.x, q.y, 0.0, 0.0, section.Start(), section.End(),
                                                       section.Geometry(), false, false);
            sum += r.across;
        }
    }
    // Without this use of the sum the optimiser could drop the queries as dead code.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.size()));
}

void BM_SectionQueryStraight(benchmark::State& state) { Uncached(state, Straight()); }
void BM_SectionQueryArc(benchmark::State& state) { Uncached(state, Arc()); }

// Several values asked per fix at one position: one computation, then the cache.
void BM_SectionQueryCachedRepeats(benchmark::State& state) {
    // A copy of its own, as Arc() hands out the shared section only as const.
    CSection section = Arc();
    const std::vector<Position>& p = Positions();
    double sum = 0.0;
    for (auto _ : state) {
        // Taking every 100th position and asking 100 times keeps the call count level: 1000000 /
        // 100 * 100 = 1000000 rounds of two calls, hence the factor 2 in the item count.
        for (std::size_t i = 0; i < p.size(); i += 100) {
            for (int k = 0; k < 100; ++k) {
                sum += section.GetOffset(p[i].x, p[i].y) + section.GetKp(p[i].x, p[i].y);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.size()) * 2);
}

void BM_BoostPointToSegmentDistance(benchmark::State& state) {
    namespace bg = boost::geometry;
    using Point = bg::model::d2::point_xy<double>;
    const CSection& s = Straight();
    // Built once outside the timed loop, from x and y alone, so only the distance is measured.
    const bg::model::segment<Point> segment(Point(s.Start().x, s.Start().y), Point(s.End().x, s.End().y));
    const std::vector<Position>& p = Positions();
    double sum = 0.0;
    for (auto _ : state) {
        for (const Position& q : p) {
            sum += bg::distance(Point(q.x, q.y), segment);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(p.size()));
}

BENCHMARK(BM_BoostPointToSegmentDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionQueryStraight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionQueryArc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionQueryCachedRepeats)->Unit(benchmark::kMillisecond);

}  // namespace
