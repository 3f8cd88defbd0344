#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/blade.h"
#include "geometry/geometry.h"
#include "base/console.h"

namespace korvane {
namespace {

// Builds cycle through this many designs a little apart, as the designs of
// a run are: the root searches of each build meet parameters, and so
// powers, that the builds before did not.
constexpr int kDesignVariants = 251;

// The factor of variable i in variant k: within 0.2 % of 1.
double Nudge(int k, int i) { return 1.0 + 0.002 * std::sin(1.3 * k + 0.7 * i); }

// One geometry build of the example Bezier blade with the default panel
// length, as every objective evaluation performs it.
void BM_BuildBezierGeometry(benchmark::State& state) {
  const double camber[kBezierCamberVariables] = {0.1, 0.05, 0.3, 0.08, 0.45, 0.6, 0.8, 0.03};
  const double thickness[kBezierThicknessVariables] = {0.02, 0.15, 0.05, 0.35, 0.6, 0.85, 0.02};
  std::vector<std::vector<double>> cambers, thicknesses;
  for (int k = 0; k < kDesignVariants; ++k) {
    cambers.emplace_back(camber, camber + kBezierCamberVariables);
    thicknesses.emplace_back(thickness, thickness + kBezierThicknessVariables);
    for (int i = 0; i < kBezierCamberVariables; ++i) cambers.back()[i] *= Nudge(k, i);
    for (int i = 0; i < kBezierThicknessVariables; ++i) thicknesses.back()[i] *= Nudge(k, i + 8);
  }
  NullConsole console;
  GeometryScratch scratch;
  BladeProfile blade;
  int k = 0;
  for (auto _ : state) {
    const int ok = BuildBezierGeometry(cambers[k].data(), thicknesses[k].data(),
                                       kDefaultMaxPanelLength, scratch, &blade, nullptr, console);
    k = (k + 1) % kDesignVariants;
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(blade);
  }
  state.counters["points"] = blade.count;
}
BENCHMARK(BM_BuildBezierGeometry);

// The initial designs of the PARSEC and BP3333 example cases, 1-based in the
// order of each parameterization.
GeometryRequest Parsec3Request() {
  GeometryRequest request;
  request.kind = GeometryKind::kParsec;
  request.leCamberPoints = 3;
  // alpha_te b15 b17 b8 beta_te dzte gamma_le rle xc xt yc yt zte
  request.shape = {0, 0.25, 0.8, 0.85, 0.03, 0.12, 0.0, 0.3, 0.008, 0.45, 0.35, 0.06, 0.035, 0.0};
  return request;
}

GeometryRequest Parsec4Request() {
  GeometryRequest request;
  request.kind = GeometryKind::kParsec;
  request.leCamberPoints = 4;
  request.freeLeadingParameter = 0;
  request.scaleFlag = 1;
  // alpha_te b0 b15 b17 b2 b8 beta_te dzte gamma_le rle xc xt yc yt zte
  // (the b-parameters as fractions of their ranges)
  request.shape = {0,   0.25, 0.25, 0.6,  0.7,  0.5,  0.7,   0.12,
                   0.0, 0.3,  0.008, 0.45, 0.35, 0.06, 0.035, 0.0};
  return request;
}

GeometryRequest BP3333Request() {
  GeometryRequest request;
  request.kind = GeometryKind::kBP3333;
  // alpha_te beta_te dzte gamma_le rle xc xt yc yt zte kc kt
  request.shape = {0, 0.25, 0.12, 0.0, 0.3, 0.004, 0.45, 0.35, 0.06, 0.035, 0.0, -0.5, -0.5};
  return request;
}

// One build with the shape measures and display lists that an evaluation
// hands to the view.
void BuildShapeGeometry(benchmark::State& state, const GeometryRequest& request) {
  GeometryScratch scratch;
  BladeProfile blade;
  GeometryResult result;
  if (!BuildGeometry(request, scratch, blade, &result)) {
    state.SkipWithError(GeometryFailureText(result.failure));
    return;
  }
  std::vector<GeometryRequest> variants(kDesignVariants, request);
  for (int k = 0; k < kDesignVariants; ++k) {
    for (size_t i = 1; i < request.shape.size(); ++i) {
      variants[static_cast<size_t>(k)].shape[i] *= Nudge(k, static_cast<int>(i));
    }
  }
  int k = 0;
  for (auto _ : state) {
    const int ok = BuildGeometry(variants[static_cast<size_t>(k)], scratch, blade, &result);
    k = (k + 1) % kDesignVariants;
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(blade);
    benchmark::DoNotOptimize(result);
  }
  state.counters["points"] = blade.count;
}

void BM_BuildParsec3Geometry(benchmark::State& state) { BuildShapeGeometry(state, Parsec3Request()); }
BENCHMARK(BM_BuildParsec3Geometry);

void BM_BuildParsec4Geometry(benchmark::State& state) { BuildShapeGeometry(state, Parsec4Request()); }
BENCHMARK(BM_BuildParsec4Geometry);

void BM_BuildBP3333Geometry(benchmark::State& state) { BuildShapeGeometry(state, BP3333Request()); }
BENCHMARK(BM_BuildBP3333Geometry);

}  // namespace
}  // namespace korvane
