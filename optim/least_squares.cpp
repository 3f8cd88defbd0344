/*
 * Minimizes a sum of squared residuals by repeated damped linear solves, keeping the best point so
 * far together with its residuals and sum. Each iteration builds a difference Jacobian at that
 * point, forms the normal equations, and tries steps under rising damping until one lowers the sum
 * or the damping passes its ceiling. The bounds, the callbacks and the evaluation counter sit in
 * one helper, so clamping and failure handling are the same for trial steps and difference points.
 * The damping carries over from one iteration to the next.
 */
#include "optim/least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace korvane {
namespace {

constexpr double kInitialDamping = 1.0e-3;
// Damping starts at 1e-3, is multiplied by 4 on failure and divided by 3 on success. From the
// start value, 22 raises in a row give about 1.8e10, which passes the ceiling and ends the search.
constexpr double kSmallestDamping = 1.0e-12;
constexpr double kLargestDamping = 1.0e10;
constexpr double kDampingUp = 4.0;
constexpr double kDampingDown = 3.0;
// Least damping scale of a variable, relative to the best-seen one.
constexpr double kDiagonalFloor = 1.0e-4;

double SumOfSquares(std::span<const double> r) {
  double sum = 0.0;
  for (const double v : r) sum += v * v;
  return sum;
}

// Solves the symmetric positive definite system a x = b (n by n, row-major)
// by Cholesky's method; a is overwritten by its factor. Returns false when
// a is not positive definite.
bool CholeskySolve(std::vector<double>& a, std::vector<double>& b, int n) {
  // Only the lower triangle of a is read and written; the upper one keeps its old entries.
  for (int j = 0; j < n; ++j) {
    double d = a[j * n + j];
    for (int k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
    // Written as a negated comparison so that a NaN pivot is refused as well.
    if (!(d > 0.0)) return false;
    d = std::sqrt(d);
    a[j * n + j] = d;
    for (int i = j + 1; i < n; ++i) {
      double s = a[i * n + j];
      for (int k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
      a[i * n + j] = s / d;
    }
  }
  // Forward substitution with the factor, then back substitution with its transpose, both in
  // place: b ends up holding the solution.
  for (int i = 0; i < n; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= a[i * n + k] * b[k];
    b[i] = s / a[i * n + i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int k = i + 1; k < n; ++k) s -= a[k * n + i] * b[k];
    b[i] = s / a[i * n + i];
  }
  return true;
}

// Holds spans and references, not copies, so the bounds and callables must outlive it.
class Problem {
 public:
  Problem(int n, int m, std::span<const double> lower, std::span<const double> upper,
          const ResidualFunction& residuals, const ResidualFunction& differences)
      : n_(n),
        m_(m),
        lower_(lower),
        upper_(upper),
        residuals_(residuals),
        differences_(differences ? differences : residuals) {}

  double Clamp(int j, double v) const {
    // Only lower_ is tested, so both spans must be empty or both hold n entries.
    if (lower_.empty()) return v;
    return std::clamp(v, lower_[j], upper_[j]);
  }

  bool Evaluate(std::span<const double> x, std::span<double> r) { return Call(residuals_, x, r); }

  // jacobian (m by n, column j at [j * m]) of the residuals r at x.
  void Jacobian(std::vector<double>& x, std::span<const double> r, const LeastSquaresOptions& options,
                std::vector<double>& jacobian) {
    std::vector<double> plus(static_cast<size_t>(m_));
    std::vector<double> minus(static_cast<size_t>(m_));
    for (int j = 0; j < n_; ++j) {
      const double xj = x[j];
      // With the default options, xj = 5 gives h = 5e-6, while xj = 0 falls back on the floor and
      // gives 1e-8 instead of a zero step.
      const double h = options.relativeStep * std::max(std::fabs(xj), options.stepFloor);
      const double high = Clamp(j, xj + h);
      const double low = Clamp(j, xj - h);
      x[j] = high;
      // At a bound the clamped point equals xj, so that side is skipped without spending an
      // evaluation.
      const bool hasPlus = high != xj && Call(differences_, x, plus);
      x[j] = low;
      const bool hasMinus = low != xj && Call(differences_, x, minus);
      // The caller's point is perturbed in place, so the coordinate must be restored before the
      // next column.
      x[j] = xj;
      double* column = jacobian.data() + static_cast<size_t>(j) * m_;
      for (int i = 0; i < m_; ++i) {
        if (hasPlus && hasMinus) {
          // Divides by the distance really spanned, since clamping can leave the two sides
          // unequal.
          column[i] = (plus[i] - minus[i]) / (high - low);
        } else if (hasPlus) {
          column[i] = (plus[i] - r[i]) / (high - xj);
        } else if (hasMinus) {
          column[i] = (r[i] - minus[i]) / (xj - low);
        } else {
          column[i] = 0.0;
        }
      }
    }
  }

  int evaluations() const { return evaluations_; }

 private:
  bool Call(const ResidualFunction& f, std::span<const double> x, std::span<double> r) {
    // Counted before the call, so failed evaluations are included; a non-finite residual counts as
    // a failure too.
    ++evaluations_;
    if (!f(x, r)) return false;
    for (const double v : r) {
      if (!std::isfinite(v)) return false;
    }
    return true;
  }

  int n_;
  int m_;
  std::span<const double> lower_;
  std::span<const double> upper_;
  const ResidualFunction& residuals_;
  const ResidualFunction& differences_;
  int evaluations_ = 0;
};

}  // namespace

LeastSquaresResult LevenbergMarquardt(std::span<double> x, int m, std::span<const double> lower,
                                      std::span<const double> upper, const ResidualFunction& residuals,
                                      const LeastSquaresOptions& options,
                                      const std::function<bool()>& stopRequested,
                                      const ResidualFunction& differences) {
  const int n = static_cast<int>(x.size());
  // Bounds apply only when both spans have n entries; otherwise the fit runs unbounded.
  const bool bounded = lower.size() == x.size() && upper.size() == x.size();
  Problem problem(n, m, bounded ? lower : std::span<const double>{},
                  bounded ? upper : std::span<const double>{}, residuals, differences);
  LeastSquaresResult result;

  // Work happens on a copy; x stays untouched when the start has no residuals.
  std::vector<double> point(x.begin(), x.end());
  for (int j = 0; j < n; ++j) point[j] = problem.Clamp(j, point[j]);
  std::vector<double> r(static_cast<size_t>(m));
  if (!problem.Evaluate(point, r)) {
    result.evaluations = problem.evaluations();
    result.stop = LeastSquaresStop::kNoStart;
    return result;
  }
  double sum = SumOfSquares(r);

  std::vector<double> jacobian(static_cast<size_t>(m) * n);
  std::vector<double> normal(static_cast<size_t>(n) * n);
  std::vector<double> gradient(static_cast<size_t>(n));
  std::vector<double> system(static_cast<size_t>(n) * n);
  std::vector<double> step(static_cast<size_t>(n));
  std::vector<double> trial(static_cast<size_t>(n));
  std::vector<double> trialR(static_cast<size_t>(m));
  double damping = kInitialDamping;
  // Stands only if the loop runs out, as every break sets its own reason.
  result.stop = LeastSquaresStop::kIterationLimit;

  for (int iteration = 0; iteration < options.maxIterations; ++iteration) {
    if (stopRequested && stopRequested()) {
      result.stop = LeastSquaresStop::kStopped;
      break;
    }
    if (sum == 0.0) {
      result.stop = LeastSquaresStop::kConverged;
      break;
    }
    problem.Jacobian(point, r, options, jacobian);
    double largestDiagonal = 0.0;
    for (int a = 0; a < n; ++a) {
      const double* ca = jacobian.data() + static_cast<size_t>(a) * m;
      double g = 0.0;
      for (int i = 0; i < m; ++i) g += ca[i] * r[i];
      gradient[a] = g;
      for (int b = 0; b <= a; ++b) {
        const double* cb = jacobian.data() + static_cast<size_t>(b) * m;
        double s = 0.0;
        for (int i = 0; i < m; ++i) s += ca[i] * cb[i];
        normal[a * n + b] = s;
        normal[b * n + a] = s;
      }
      largestDiagonal = std::max(largestDiagonal, normal[a * n + a]);
    }
    // All columns are zero here, so the damping floor would be zero too and no damping could make
    // the system solvable.
    if (largestDiagonal == 0.0) {
      result.stop = LeastSquaresStop::kNoDescent;
      break;
    }

    bool accepted = false;
    bool moved = false;
    while (damping <= kLargestDamping) {
      // The solver overwrites both system and step, so each retry rebuilds them from normal and
      // gradient.
      system = normal;
      for (int a = 0; a < n; ++a) {
        // Marquardt's scaling by the diagonal, with a floor so that a
        // variable the residuals do not see stays put instead of making
        // the system singular.
        const double d = std::max(normal[a * n + a], kDiagonalFloor * largestDiagonal);
        // With a largest diagonal of 100 and an unseen variable's 0, d is 0.01, and damping 1e-3
        // adds 1e-5.
        system[a * n + a] += damping * d;
        step[a] = -gradient[a];
      }
      if (!CholeskySolve(system, step, n)) {
        damping *= kDampingUp;
        continue;
      }
      moved = false;
      for (int j = 0; j < n; ++j) {
        trial[j] = problem.Clamp(j, point[j] + step[j]);
        moved = moved || trial[j] != point[j];
      }
      // More damping only shortens the step, so one that clamping or rounding already cancels ends
      // the search as converged.
      if (!moved) break;
      if (problem.Evaluate(trial, trialR)) {
        const double trialSum = SumOfSquares(trialR);
        if (trialSum < sum) {
          const double reduction = sum - trialSum;
          point.swap(trial);
          r.swap(trialR);
          const double before = sum;
          sum = trialSum;
          damping = std::max(damping / kDampingDown, kSmallestDamping);
          accepted = true;
          ++result.iterations;
          // Reuses moved as the signal to finish: with a sum of 100 and the default 1e-6, a drop
          // of 1e-4 or less is kept but is the last step.
          if (reduction <= options.relativeReduction * before) moved = false;
          break;
        }
      }
      damping *= kDampingUp;
    }
    if (!accepted) {
      // If moved is still set, steps did change the point but none lowered the sum before the
      // damping ran out.
      result.stop = moved ? LeastSquaresStop::kNoDescent : LeastSquaresStop::kConverged;
      break;
    }
    if (!moved) {
      result.stop = LeastSquaresStop::kConverged;
      break;
    }
  }

  std::copy(point.begin(), point.end(), x.begin());
  result.sumSquares = sum;
  result.residuals = std::move(r);
  result.evaluations = problem.evaluations();
  return result;
}

}  // namespace korvane
