/*
 * Times single calls of two uniform generators and of four-point interpolation, with set-up kept
 * outside the timed loops and rates reported as items per second.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "optim/numerics.h"
#include "base/console.h"

namespace {

void BM_UniformCombined(benchmark::State& state) {
  korvane::UniformCombinedState shared;
  std::int32_t word = -12345;
  for (auto _ : state) benchmark::DoNotOptimize(korvane::UniformCombined(&word, shared));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UniformCombined);

void BM_UniformMinimal(benchmark::State& state) {
  korvane::UniformMinimalState shared;
  std::int32_t word = -59746541;
  for (auto _ : state) benchmark::DoNotOptimize(korvane::UniformMinimal(&word, shared));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UniformMinimal);

// Four-point interpolation.
void BM_PolintFour(benchmark::State& state) {
  // Element 0 is padding for 1-based access: the four nodes are 0.0, 0.5, 1.5 and 2.0, and x = 0.3
  // falls between the first two.
  const double xa[] = {0.0, 0.0, 0.5, 1.5, 2.0};
  const double ya[] = {0.0, 1.0, 0.75, 3.2, 7.0};
  korvane::NullConsole console;
  double x = 0.3;
  for (auto _ : state) {
    double y = 0.0, dy = 0.0;
    benchmark::DoNotOptimize(korvane::polint(xa, ya, 4, x, &y, &dy, console));
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(dy);
    // Makes the compiler treat memory as read and written here, so stores are not optimized away.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PolintFour);

}  // namespace
