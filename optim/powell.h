// Powell's direction-set method: successive line minimizations along n
// directions, the direction of largest decrease giving way to the overall
// displacement of an iteration when the extrapolated point allows it. Each
// line minimization brackets a minimum (golden-section expansion with
// parabolic extrapolation) and refines it with Brent's method.
#pragma once

#include <cstddef>  // design_vector.h uses size_t
#include <functional>

#include "design/design_vector.h"
#include "optim/numerics.h"
#include "optim/objective.h"

namespace korvane {

// A function of one variable, as BracketMinimum and brent minimize it.
using ScalarFunction = std::function<double(double)>;

// Iterations of powell before its fatal error.
inline constexpr int kPowellIterationLimit = 200;
// Iterations of brent before its fatal error.
inline constexpr int kBrentIterationLimit = 100;
// Relative tolerance of the line minimizations.
inline constexpr double kLineTolerance = 2.0e-4;

// Minimizes the objective from p (n variables), which ends at the best
// point found, with the direction set xi (column i is direction i; rows and
// columns 1..n), which is updated in place. Stops when an iteration lowers
// the error by at most ftol relative to it: 2 |fp - fret| <= ftol (|fp| +
// |fret|). *iter receives the iterations made, *fret the error at p.
// Exceeding kPowellIterationLimit iterations is a fatal numeric error
// ("powell exceeding maximum iterations.").
void powell(DesignVector& p, NumMatrix<double>& xi, int n, double ftol, int* iter, double* fret,
            Objective& objective);

// The objective along the line start + t * direction, t being the only
// variable. Holds copies of the start point and the direction.
class LineFunction {
 public:
  LineFunction(const DesignVector& start, const NumVector<double>& direction, int n,
               Objective& objective);

  double operator()(double t) const;

 private:
  int n_;
  DesignVector start_;
  NumVector<double> direction_;
  Objective& objective_;
};

// Moves p to the minimum of the objective along `direction` (1..n) and
// replaces the direction by the displacement actually made. The bracket
// starts at t = 0 and t = 1. *fret receives the error at the new p.
void LineMinimize(DesignVector& p, NumVector<double>& direction, int n, double* fret,
                  Objective& objective);

// From the initial *ax and *bx, searches downhill for a bracket
// ax < bx < cx or ax > bx > cx with f(bx) below f(ax) and f(cx); the
// function values are left in *fa, *fb, *fc. Stops as well when the
// function stops decreasing or is not a number.
void BracketMinimum(double* ax, double* bx, double* cx, double* fa, double* fb, double* fc,
                    const ScalarFunction& f);

// Brent's method on the bracket (ax, bx, cx) with relative tolerance tol:
// returns the minimum value and leaves its abscissa in *xmin. More than
// kBrentIterationLimit iterations are a fatal numeric error ("Too many
// iterations in brent").
double brent(double ax, double bx, double cx, const ScalarFunction& f, double tol, double* xmin);

}  // namespace korvane
