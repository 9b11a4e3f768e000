// The WKT lexer beside a plain memchr scan of the same text (the floor of one
// pass), the layout, and the number formatter with each precision policy
// beside the stream formatter it replaces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "geo2/wkt/WktLexer.h"
#include "geo2/wkt/WktNumberFormat.h"
#include "geo2/wkt/WktTextLayout.h"
#include "tests/support/ProjWkt.h"

namespace {

using namespace Orv::geo2::wkt;

// About 1 MB of PROJ-written WKT 1: its samples repeated as top-level nodes.
const std::string& corpus() {
    static const std::string text = [] {
        const std::vector<std::string> samples = OrvTest::ProjWkt1Samples();
        std::string out;
        while (!samples.empty() && out.size() < (1u << 20))
            for (const std::string& s : samples) out += (out.empty() ? "" : ",\n") + s;
        return out;
    }();
    return text;
}

bool have_corpus(benchmark::State& state) {
    if (!corpus().empty()) return true;
    state.SkipWithError("no WKT from projinfo (package proj-bin)");
    return false;
}

void BM_MemchrScan(benchmark::State& state) {
    if (!have_corpus(state)) return;
    const std::string& text = corpus();
    for (auto _ : state) {
        std::size_t brackets = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while ((p = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p)))) != nullptr) {
            ++brackets;
            ++p;
        }
        benchmark::DoNotOptimize(brackets);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemchrScan);

void BM_Tokenize(benchmark::State& state) {
    if (!have_corpus(state)) return;
    const std::string& text = corpus();
    wkt_lexer lexer{wkt_token_kind::whitespace};
    std::size_t tokens = 0;
    for (auto _ : state) {
        const auto list = lexer.tokenize(text);
        tokens = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_Tokenize);

void BM_LayOut(benchmark::State& state) {
    if (!have_corpus(state)) return;
    const std::string& text = corpus();
    const wkt_text_layout layout;
    for (auto _ : state) benchmark::DoNotOptimize(layout.lay_out(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LayOut);

const std::vector<double>& numbers() {
    static const std::vector<double> values = [] {
        std::mt19937_64 random(90);
        std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
        std::uniform_int_distribution<int> exponent(-8, 10);
        std::vector<double> out(4096);
        for (double& x : out) x = mantissa(random) * std::pow(10.0, exponent(random));
        return out;
    }();
    return values;
}

void format_numbers(benchmark::State& state, const precision& policy) {
    for (auto _ : state)
        for (const double x : numbers()) benchmark::DoNotOptimize(format_wkt_number(x, policy));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numbers().size()));
}

void BM_FormatFixed(benchmark::State& state) { format_numbers(state, fixed_precision(4)); }
void BM_FormatBalanced(benchmark::State& state) { format_numbers(state, balanced_precision(2)); }
void BM_FormatUnitMetre(benchmark::State& state) { format_numbers(state, unit_based_precision(1, 1.0, 0)); }
void BM_FormatUnitDegree(benchmark::State& state) {
    format_numbers(state, unit_based_precision(2, 3.141592653589793 / 180, 0));
}
BENCHMARK(BM_FormatFixed);
BENCHMARK(BM_FormatBalanced);
BENCHMARK(BM_FormatUnitMetre);
BENCHMARK(BM_FormatUnitDegree);

// The string stream the formatter would otherwise build for every number.
void BM_StreamBalanced(benchmark::State& state) {
    const balanced_precision policy(2);
    for (auto _ : state)
        for (const double x : numbers()) {
            const number_format f = policy.format_of(x);
            benchmark::DoNotOptimize(Orv::double_to_string_notation(x, f.digits, f.notation));
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numbers().size()));
}
BENCHMARK(BM_StreamBalanced);

}  // namespace
