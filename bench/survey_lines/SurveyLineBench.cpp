// Fixes along a long line: the section search with the KP and the offset
// per fix, windowed and with the whole line scanned, beside a Boost.Geometry
// R-tree nearest-segment query for the same fixes.

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cmath>
#include <random>
#include <vector>

#include "survey_lines/lines/SurveyLine.h"

namespace {

// Lays out a long winding line and a run of fixes along it, then times how fast the section under
// each fix is found. The line and the fixes are built once and shared, and RunLine works on a copy
// of the line that it can configure. The R-tree benchmark indexes the same sections as straight
// segments between their ends.
constexpr int kSections = 10000;
constexpr int kFixes = 100000;

struct Fix {
    double x, y;
};

const CSurveyLine& LongLine() {
    static const CSurveyLine line = [] {
        CSurveyLine l;
        double x = 0, y = 0;
        l.AddPoint(x, y, 0, 0, 0, 0);
        for (int i = 0; i < kSections; ++i) {
            // The heading swings at most 0.6 rad either side of the y axis, so y grows by at least
            // 10 * cos(0.6), about 8.25, per step and the line never crosses itself.
            const double heading = 0.6 * std::sin(i / 7.0);
            x += 10 * std::sin(heading);
            y += 10 * std::cos(heading);
            l.AddPoint(x, y, 0, 0, 0, 0);
        }
        return l;
    }();
    return line;
}

// A vessel running the line, a few metres off it.
const std::vector<Fix>& Fixes() {
    static const std::vector<Fix> fixes = [] {
        CSurveyLine line = LongLine();
        std::mt19937_64 rng(3);
        std::uniform_real_distribution<double> off(-5, 5);
        std::vector<Fix> f(kFixes);
        // Sections 10 long make about 100000 in all, so a step is about 1, some ten fixes fall on
        // each section, and the last lies about 0.5 before the end.
        const double step = line.TotalLength() / kFixes;
        for (int i = 0; i < kFixes; ++i) {
            line.PointAtKp(i * step + 0.5, off(rng), f[i].x, f[i].y);
        }
        return f;
    }();
    return fixes;
}

void RunLine(benchmark::State& state, bool windowed) {
    // The copy keeps the option and range changes below out of the shared line.
    CSurveyLine line = LongLine();
    if (windowed) {
        line.options &= ~CSurveyLine::kOptionFullSearch;
        line.searchRange = 50;
    } else {
        line.options |= CSurveyLine::kOptionFullSearch;
    }
    const std::vector<Fix>& fixes = Fixes();
    double sum = 0;
    for (auto _ : state) {
        for (const Fix& f : fixes) {
            // Must come before the two reads: its return value is not used, so what it finds can
            // reach them only through the line's own state.
            line.FindSection(f.x, f.y);
            sum += line.GetKpAt(f.x, f.y) + line.GetOffsetAt(f.x, f.y);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kFixes);
}

void BM_FindSectionWindowed(benchmark::State& state) { RunLine(state, true); }
void BM_FindSectionWholeLine(benchmark::State& state) { RunLine(state, false); }

void BM_BoostRtreeNearestSegment(benchmark::State& state) {
    namespace bg = boost::geometry;
    namespace bgi = boost::geometry::index;
    using Point = bg::model::d2::point_xy<double>;
    using Segment = bg::model::segment<Point>;
    std::vector<Segment> segments;
    for (const CSection& s : LongLine().Sections()) {
        segments.emplace_back(Point(s.Start().x, s.Start().y), Point(s.End().x, s.End().y));
    }
    // Built before timing starts, so only the queries count.
    const bgi::rtree<Segment, bgi::rstar<16>> tree(segments);
    const std::vector<Fix>& fixes = Fixes();
    double sum = 0;
    for (auto _ : state) {
        for (const Fix& f : fixes) {
            Segment found;
            // Asking for one neighbour writes at most one value, so a pointer to a single segment
            // is enough as the output iterator.
            tree.query(bgi::nearest(Point(f.x, f.y), 1), &found);
            sum += bg::get<0, 0>(found);
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kFixes);
}

BENCHMARK(BM_BoostRtreeNearestSegment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindSectionWindowed)->Unit(benchmark::kMillisecond);
// One pass only: scanning 10000 sections for each of 100000 fixes is about a billion section
// checks.
BENCHMARK(BM_FindSectionWholeLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
