/*
 * Minimizes an objective without derivatives by nested one-dimensional searches. powell takes the
 * columns of its direction matrix in turn; LineMinimize turns each into a function of the step t,
 * BracketMinimum encloses a minimum of that function and brent narrows the bracket down. Each
 * trial step costs one Evaluate of a full design. The point, its error and the direction are
 * passed down by reference and changed together, so after a line search *fret belongs to the p it
 * leaves behind. Vectors and matrices are indexed from 1.
 */
#include "optim/powell.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvane {
namespace {

constexpr double kGoldenRatio = 1.618034;       // growth of successive bracket steps
constexpr double kParabolicStepLimit = 100.0;   // farthest parabolic step, in bracket widths
constexpr double kTinyDenominator = 1.0e-20;
constexpr double kGoldenSection = 0.381966;     // 1 - 1 / golden ratio
constexpr double kAbsoluteTolerance = 1.0e-10;  // guards a tolerance relative to x = 0

// |magnitude| with the sign of `sign` (a sign of 0 counts as positive).
double WithSign(double magnitude, double sign) {
  return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

}  // namespace

LineFunction::LineFunction(const DesignVector& start, const NumVector<double>& direction, int n,
                           Objective& objective)
    : n_(n), start_(start), direction_(dvector(1, n)), objective_(objective) {
  for (int j = 1; j <= n; ++j) direction_[j] = direction[j];
}

double LineFunction::operator()(double t) const {
  DesignVector point;
  point.n = n_;
  for (int j = 1; j <= n_; ++j) point[j] = start_[j] + t * direction_[j];
  return objective_.Evaluate(point);
}

void LineMinimize(DesignVector& p, NumVector<double>& direction, int n, double* fret,
                  Objective& objective) {
  const LineFunction line(p, direction, n, objective);
  const ScalarFunction f = [&line](double t) { return line(t); };
  double ax = 0.0;
  double bx = 1.0;
  double cx = 0.0;
  double fa = 0.0;
  double fb = 0.0;
  double fc = 0.0;
  BracketMinimum(&ax, &bx, &cx, &fa, &fb, &fc, f);
  double xmin = 0.0;
  *fret = brent(ax, bx, cx, f, kLineTolerance, &xmin);
  // The direction is scaled first because p moves by the scaled value: with direction 2 and xmin
  // 0.5 the direction becomes 1 and p moves by 1. powell stores this displacement as a new
  // direction.
  for (int j = 1; j <= n; ++j) {
    direction[j] *= xmin;
    p[j] += direction[j];
  }
}

void BracketMinimum(double* ax, double* bx, double* cx, double* fa, double* fb, double* fc,
                    const ScalarFunction& f) {
  *fa = f(*ax);
  *fb = f(*bx);
  // The search must run downhill from ax to bx. If f(1) > f(0), the pair becomes ax = 1, bx = 0,
  // and the first cx is -1.618.
  if (*fb > *fa) {
    std::swap(*ax, *bx);
    std::swap(*fa, *fb);
  }
  *cx = *bx + kGoldenRatio * (*bx - *ax);
  *fc = f(*cx);
  while (*fb > *fc) {
    const double r = (*bx - *ax) * (*fb - *fc);
    const double q = (*bx - *cx) * (*fb - *fa);
    const double s = WithSign(std::max(std::fabs(q - r), kTinyDenominator), q - r);
    // The vertex of the parabola through the three points. For (t - 3)^2 at 0, 1 and 2.618, r =
    // 3.854, q = 8.090 and u = 3. WithSign keeps the denominator from being 0 when the points lie
    // on a line.
    double u = *bx - ((*bx - *cx) * q - (*bx - *ax) * r) / (2.0 * s);
    const double ulim = *bx + kParabolicStepLimit * (*cx - *bx);
    double fu = 0.0;
    if ((*bx - u) * (u - *cx) > 0.0) {
      // The parabola's minimum lies between bx and cx.
      fu = f(u);
      // The loop condition gives fb > fc, so fu < fc makes u lower than both neighbours and bx, u,
      // cx a bracket.
      if (fu < *fc) {
        *ax = *bx;
        *bx = u;
        *fa = *fb;
        *fb = fu;
        return;
      }
      if (fu > *fb) {
        *cx = u;
        *fc = fu;
        return;
      }
      u = *cx + kGoldenRatio * (*cx - *bx);
      fu = f(u);
    } else if ((*cx - u) * (u - ulim) > 0.0) {
      // Beyond cx, but within the limit.
      fu = f(u);
      // Still falling: the points move on once here and again below the branches, so the golden
      // step starts from u.
      if (fu < *fc) {
        *bx = *cx;
        *cx = u;
        u = *cx + kGoldenRatio * (*cx - *bx);
        *fb = *fc;
        *fc = fu;
        fu = f(u);
      }
    } else if ((u - ulim) * (ulim - *cx) >= 0.0) {
      u = ulim;
      fu = f(u);
    } else {
      u = *cx + kGoldenRatio * (*cx - *bx);
      fu = f(u);
    }
    *ax = *bx;
    *bx = *cx;
    *cx = u;
    *fa = *fb;
    *fb = *fc;
    *fc = fu;
  }
}

double brent(double ax, double bx, double cx, const ScalarFunction& f, double tol, double* xmin) {
  double a = std::min(ax, cx);
  double b = std::max(ax, cx);
  double x = bx;
  double w = bx;
  double v = bx;
  double fx = f(x);
  double fw = fx;
  double fv = fx;
  double d = 0.0;
  double e = 0.0;  // the step before last
  for (int iteration = 1; iteration <= kBrentIterationLimit; ++iteration) {
    const double xm = 0.5 * (a + b);
    const double tol1 = tol * std::fabs(x) + kAbsoluteTolerance;
    const double tol2 = 2.0 * tol1;
    // Holds once the farther end of [a, b] is at most tol2 from x.
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
      *xmin = x;
      return fx;
    }
    bool golden = true;
    if (std::fabs(e) > tol1) {
      // A parabola through x, w and v.
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      // The parabolic step p / q counts only if it is shorter than half the step before last and
      // lands strictly inside (a, b); otherwise the golden section takes over.
      if (!(std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x))) {
        golden = false;
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = WithSign(tol1, xm - x);
      }
    }
    if (golden) {
      // The golden step goes into the larger part: with a = -1, x = 0, b = 2, e is 2 and d is
      // 0.764.
      e = x >= xm ? a - x : b - x;
      d = kGoldenSection * e;
    }
    const double u = std::fabs(d) >= tol1 ? x + d : x + WithSign(tol1, d);
    const double fu = f(u);
    if (fu <= fx) {
      if (u >= x) {
        a = x;
      } else {
        b = x;
      }
      v = w;
      w = x;
      x = u;
      fv = fw;
      fw = fx;
      fx = fu;
    } else {
      if (u < x) {
        a = u;
      } else {
        b = u;
      }
      // x holds the lowest value, w the second lowest and v the previous w; the next parabola
      // needs all three.
      if (fu <= fw || w == x) {
        v = w;
        w = u;
        fv = fw;
        fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u;
        fv = fu;
      }
    }
  }
  FatalNumericError("Too many iterations in brent");
}

void powell(DesignVector& p, NumMatrix<double>& xi, int n, double ftol, int* iter, double* fret,
            Objective& objective) {
  NumVector<double> xit = dvector(1, n);
  DesignVector extrapolated;
  extrapolated.n = n;
  *fret = objective.Evaluate(p);
  DesignVector start = p;  // the point where the current iteration began
  for (*iter = 1;; ++*iter) {
    // A stop request ends the search with the point reached.
    if (objective.StopRequested()) return;
    const double fp = *fret;
    int ibig = 0;
    double del = 0.0;  // largest decrease along one direction
    for (int i = 1; i <= n; ++i) {
      // A copy, because LineMinimize overwrites the direction it is given.
      for (int j = 1; j <= n; ++j) xit[j] = xi[j][i];
      const double before = *fret;
      LineMinimize(p, xit, n, fret, objective);
      if (std::fabs(before - *fret) > del) {
        del = std::fabs(before - *fret);
        ibig = i;
      }
    }
    if (2.0 * std::fabs(fp - *fret) <= ftol * (std::fabs(fp) + std::fabs(*fret))) return;
    if (*iter == kPowellIterationLimit) FatalNumericError("powell exceeding maximum iterations.");
    for (int j = 1; j <= n; ++j) {
      extrapolated[j] = 2.0 * p[j] - start[j];
      xit[j] = p[j] - start[j];
      start[j] = p[j];
    }
    const double fptt = objective.Evaluate(extrapolated);
    // Without any decrease there is no direction to give way (ibig 0).
    if (fptt < fp && ibig > 0) {
      // Negative when replacing a direction pays off. With fp = 10, fret = 4, fptt = 3 and del =
      // 5, t = 10 - 245 = -235, so the displacement is taken up as a direction.
      const double t = 2.0 * (fp - 2.0 * *fret + fptt) * (fp - *fret - del) * (fp - *fret - del) -
                       del * (fp - fptt) * (fp - fptt);
      if (t < 0.0) {
        LineMinimize(p, xit, n, fret, objective);
        for (int j = 1; j <= n; ++j) {
          xi[j][ibig] = xi[j][n];
          xi[j][n] = xit[j];
        }
      }
    }
  }
}

}  // namespace korvane
