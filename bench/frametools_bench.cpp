// Benchmarks of the frame tools' loops over frames held in memory, one
// section a tool.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
