// Speed of the cascade flow solution, in its exact and its vector
// arithmetic, beside the plain step-by-step solution (per-pair
// transcendentals, Gauss-Jordan inversion, products with the inverse) for
// blades of about 100, 200 and 400 contour points; and the factorizations
// of the solver's system side by side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "flow/cascade_solver.h"
#include "flow/dense_lu.h"

#ifdef KORVANE_WITH_EIGEN
#include <Eigen/Dense>
#endif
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

// Arguments: stations, then 0 for the exact and 1 for the vector arithmetic.
void BM_SolveCascadeFlow(benchmark::State& state) {
  const Blade blade = MakeBlade(static_cast<int>(state.range(0)));
  korvane::FlowScratch scratch;
  scratch.arithmetic =
      state.range(1) != 0 ? korvane::FlowArithmetic::kVector : korvane::FlowArithmetic::kExact;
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

#ifdef KORVANE_WITH_EIGEN
// Eigen's blocked LU with partial pivoting (the trailing updates as matrix
// products that stay in cache), with the same interface as the solver's.
bool EigenPartialPivLU(double* a, int ld, int N, int* pivot, double* b1, double* b2,
                       double tolerance) {
  (void)pivot;
  using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor>;
  Eigen::Map<Matrix, 0, Eigen::OuterStride<>> matrix(a, N, N, Eigen::OuterStride<>(ld));
  Eigen::Ref<Matrix> view(matrix);
  // Blocked LU with partial pivoting, in place.
  const Eigen::PartialPivLU<Eigen::Ref<Matrix>> lu(view);
  const auto diagonal = lu.matrixLU().diagonal();
  for (int k = 0; k < N; ++k) {
    if (!(std::fabs(diagonal[k]) > tolerance)) return 0;
  }
  Eigen::Matrix<double, Eigen::Dynamic, 2> rhs(N, 2);
  rhs.col(0) = Eigen::Map<Eigen::VectorXd>(b1, N);
  rhs.col(1) = Eigen::Map<Eigen::VectorXd>(b2, N);
  const Eigen::Matrix<double, Eigen::Dynamic, 2> x = lu.solve(rhs);
  Eigen::Map<Eigen::VectorXd>(b1, N) = x.col(0);
  Eigen::Map<Eigen::VectorXd>(b2, N) = x.col(1);
  return 1;
}

#endif

// The factorizations of the solver's system side by side, on a diagonally
// heavy random matrix of N unknowns with two right-hand sides: the exact
// arithmetic's LU, Eigen's PartialPivLU object, and the blocked LU of the
// vector arithmetic (Eigen's kernel in place; the vector arithmetic uses it
// from 140 unknowns on and the exact arithmetic's LU below).
template <bool (*Factor)(double*, int, int, int*, double*, double*, double)>
void BM_Factorization(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<double> matrix(static_cast<size_t>(n) * n), work(matrix.size());
  std::vector<double> b1(static_cast<size_t>(n)), b2(b1.size()), x1(b1.size()), x2(b1.size());
  std::vector<int> pivot(static_cast<size_t>(n));
  unsigned seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
  };
  for (int c = 0; c < n; ++c) {
    for (int r = 0; r < n; ++r) matrix[static_cast<size_t>(c) * n + r] = next() + (r == c ? n : 0);
    b1[static_cast<size_t>(c)] = next();
    b2[static_cast<size_t>(c)] = next();
  }
  for (auto _ : state) {
    work = matrix;
    x1 = b1;
    x2 = b2;
    benchmark::DoNotOptimize(Factor(work.data(), n, n, pivot.data(), x1.data(), x2.data(), 1e-300));
  }
  state.counters["GFLOP/s"] = benchmark::Counter(2.0 / 3.0 * n * n * n * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_TEMPLATE(BM_Factorization, korvane::FactorAndSolve)
    ->Arg(75)->Arg(150)->Arg(200)->Arg(399)->Unit(benchmark::kMicrosecond);
#ifdef KORVANE_WITH_EIGEN
BENCHMARK_TEMPLATE(BM_Factorization, EigenPartialPivLU)
    ->Arg(75)->Arg(150)->Arg(200)->Arg(399)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK_TEMPLATE(BM_Factorization, korvane::BlockedFactorAndSolve)
    ->Arg(75)->Arg(150)->Arg(200)->Arg(399)->Unit(benchmark::kMicrosecond);

// Stations 50, 100 and 200 give contours of 99, 199 and 399 points.
BENCHMARK(BM_SolveCascadeFlow)
    ->ArgNames({"stations", "vector"})
    ->ArgsProduct({{50, 100, 200}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainElimination)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
