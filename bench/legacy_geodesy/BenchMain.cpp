#include <benchmark/benchmark.h>

// One main for the legacy geodesy benchmarks.
BENCHMARK_MAIN();
