#include <benchmark/benchmark.h>

// One main for the geo2 benchmarks.
BENCHMARK_MAIN();
