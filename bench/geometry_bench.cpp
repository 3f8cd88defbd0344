#include <benchmark/benchmark.h>

#include "geometry/blade.h"
#include "run/console.h"

namespace korvane {
namespace {

// One geometry build of the example Bezier blade with the default panel
// length, as every objective evaluation performs it.
void BM_BuildBezierGeometry(benchmark::State& state) {
  const double camber[kBezierCamberVariables] = {0.1, 0.05, 0.3, 0.08, 0.45, 0.6, 0.8, 0.03};
  const double thickness[kBezierThicknessVariables] = {0.02, 0.15, 0.05, 0.35, 0.6, 0.85, 0.02};
  NullConsole console;
  GeometryScratch scratch;
  BladeProfile blade;
  for (auto _ : state) {
    const int ok = BuildBezierGeometry(camber, thickness, kDefaultMaxPanelLength, scratch, &blade,
                                       nullptr, console);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(blade);
  }
  state.counters["points"] = blade.count;
}
BENCHMARK(BM_BuildBezierGeometry);

}  // namespace
}  // namespace korvane
