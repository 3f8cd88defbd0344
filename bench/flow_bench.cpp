// Speed of the cascade flow solution beside the plain step-by-step
// solution (per-pair transcendentals, Gauss-Jordan inversion, products with
// the inverse) for blades of about 100, 200 and 400 contour points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "flow/cascade_solver.h"
#include "tests/cascade_reference.h"

namespace {

struct Blade {
  std::vector<double> x{0.0};  // 1-based
  std::vector<double> y{0.0};
  int Count() const { return static_cast<int>(x.size()) - 1; }
};

// A cambered NACA-like section of 2 stations - 1 points, cosine spacing.
Blade MakeBlade(int stations) {
  const double pi = std::numbers::pi;
  std::vector<double> xu, yu, xl, yl;
  for (int k = 0; k < stations; ++k) {
    const double x = (1.0 - std::cos(pi * k / (stations - 1))) / 2.0;
    const double half = 0.5 * (0.2969 * std::sqrt(x) - 0.1260 * x - 0.3516 * x * x +
                               0.2843 * x * x * x - 0.1036 * x * x * x * x);
    const double yc = 0.2 * x * (1.0 - x);
    const double theta = std::atan(0.2 * (1.0 - 2.0 * x));
    xu.push_back(x - half * std::sin(theta));
    yu.push_back(yc + half * std::cos(theta));
    xl.push_back(x + half * std::sin(theta));
    yl.push_back(yc - half * std::cos(theta));
  }
  Blade b;
  for (int k = 0; k < stations; ++k) {
    b.x.push_back(xu[k]);
    b.y.push_back(yu[k]);
  }
  for (int k = stations - 2; k >= 0; --k) {
    b.x.push_back(xl[k]);
    b.y.push_back(yl[k]);
  }
  return b;
}

constexpr double kPitchChord = 0.9;
constexpr double kStagger = 25.0;
constexpr double kW1 = 1.0;
constexpr double kBeta1 = 45.0;

void BM_SolveCascadeFlow(benchmark::State& state) {
  const Blade blade = MakeBlade(static_cast<int>(state.range(0)));
  korvane::FlowScratch scratch;
  korvane::CascadeSolution solution;
  for (auto _ : state) {
    const int ok = korvane::SolveCascadeFlow(&solution, blade.Count(), blade.x.data(), blade.y.data(),
                                             kPitchChord, kStagger, kW1, kBeta1, nullptr, scratch);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(solution.CL);
  }
  state.counters["points"] = blade.Count();
}

void BM_PlainElimination(benchmark::State& state) {
  const Blade blade = MakeBlade(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto solution = korvane::testing::ReferenceCascadeFlow(blade.Count(), blade.x.data(), blade.y.data(),
                                                           kPitchChord, kStagger, kW1, kBeta1);
    benchmark::DoNotOptimize(solution.CL);
  }
  state.counters["points"] = blade.Count();
}

// Stations 50, 100 and 200 give contours of 99, 199 and 399 points.
BENCHMARK(BM_SolveCascadeFlow)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainElimination)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
