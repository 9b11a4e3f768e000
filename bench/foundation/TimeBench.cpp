// The clock readings the driver makes per datagram and per sample: the UTC
// SYSTEMTIME of the clock (GetSystemTime, the channels' "now"), the same from
// a given POSIX time on one day and on a new day each call (the calendar
// worked out again), CORVTime::SetNowUtc (the framers' stamp) and
// CORVTimeToSystemTime.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "foundation/time/OrvTime.h"
#include "platform/SystemTime.h"

namespace {

void BM_GetSystemTime(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Orv::Platform::GetSystemTime());
}
BENCHMARK(BM_GetSystemTime);

// Argument 0: times a millisecond apart, on one day; 1: a day apart.
void BM_SystemTimeFromUnix(benchmark::State& state) {
    const std::int64_t step = state.range(0) == 0 ? 0 : 86400;
    std::int64_t seconds = 1766016000;  // 2025-12-18
    std::int64_t nanoseconds = 0;
    for (auto _ : state) {
        nanoseconds = nanoseconds >= 999000000 ? 0 : nanoseconds + 1000000;
        seconds += step;
        benchmark::DoNotOptimize(Orv::Platform::SystemTimeFromUnix(seconds, nanoseconds));
    }
}
BENCHMARK(BM_SystemTimeFromUnix)->Arg(0)->Arg(1);

void BM_SetNowUtc(benchmark::State& state) {
    CORVTime now;
    for (auto _ : state) {
        now.SetNowUtc();
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_SetNowUtc);

void BM_CORVTimeToSystemTime(benchmark::State& state) {
    CORVTime t(2025, 12, 18, 10, 0, 0.0);
    for (auto _ : state) {
        t = t + 0.001;
        benchmark::DoNotOptimize(CORVTimeToSystemTime(t));
    }
}
BENCHMARK(BM_CORVTimeToSystemTime);

}  // namespace
