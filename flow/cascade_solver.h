// Incompressible, inviscid flow through a linear cascade of identical blades
// by Martensen's surface vorticity method.
//
// The closed blade contour is cut into straight surface elements, each
// carrying a vortex sheet whose strength is the surface velocity. A periodic
// kernel couples every element with every other; a trailing-edge Kutta
// condition removes one equation and one unknown; the reduced system is
// solved for unit axial and unit tangential onset flows and the two answers
// are combined for the actual inlet flow.
//
// SolveCascadeFlow is a pure function of its inputs and the caller-owned
// FlowScratch. Once the scratch has grown to the blade's size a call
// allocates nothing (in the vector arithmetic, the blocked LU of systems of
// about 390 unknowns and more takes two working blocks of its own), and any
// number of calls may run at once on different threads as long as each has
// its own scratch and output record.
#pragma once

#include <array>
#include <cstdio>
#include <vector>

#include "geometry/blade.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/window_services.h"

namespace korvane {

// A contour of n points has n - 1 surface elements.
inline constexpr int kMaxFlowElements = kMaxContourPoints - 1;
// Fewest contour points the solver accepts (three elements).
inline constexpr int kMinFlowPoints = 4;
// Above this pitch/chord ratio the isolated-aerofoil kernel replaces the
// cascade kernel (the blades no longer see their neighbours).
inline constexpr double kIsolatedPitchChord = 30.0;

// Per surface element, 1-based: x/c of its midpoint and its pressure
// coefficient, upper surface first. count = number of elements.
struct PressureDistribution {
  int count = 0;
  std::array<double, kMaxContourPoints + 1> xc{};
  std::array<double, kMaxContourPoints + 1> cp{};
};

struct CascadeSolution {
  double circulation = 0.0;  // Gamma, proportional to W1
  double CL = 0.0;           // lift coefficient on the vector-mean velocity
  double beta2 = 0.0;        // outlet flow angle, degrees
  PressureDistribution pd;
};

// Where the console report of a final evaluation goes and who answers its
// questions. The pressure file is written into the folder; the streamline
// dialogue prints its prompts on the console and asks each of them of input
// (WindowServices::AskLine). A null input leaves every question unanswered,
// which counts as "no".
struct FlowReport {
  const CaseFolder* folder = nullptr;
  Console* console = nullptr;
  WindowServices* input = nullptr;
};

// How a solution is computed.
//   kExact: scalar libm for every kernel evaluation and the solver's own LU
//   factorization. Every stored result was made this way, and optimizers
//   that follow a line search depend on its last digits, so it is the
//   default.
//   kVector: the same kernel formulas evaluated on vectors (glibc's vector
//   math, a few ulp from the scalar functions; the nearest pairs as in
//   kExact), vectorized sums, and the faster of the solver's LU and a
//   blocked LU. About twice as fast. Cp and the outlet angle agree with
//   kExact to about 1e-10 relative on ordinary blades; on ill-conditioned
//   systems (a pitch well below the blade thickness) only as closely as
//   another order of the exact arithmetic would. Not to the last digit, so
//   an optimizer may take another path.
enum class FlowArithmetic { kExact, kVector };

// Working lists of one solution. All lists are 0-based by element; the
// matrix is column-major with leading dimension E. Grown by the solver to
// the largest blade seen and then reused. The owner of the scratch chooses
// its arithmetic.
struct FlowScratch {
  FlowArithmetic arithmetic = FlowArithmetic::kExact;
  int capacity = 0;             // elements the lists have room for
  std::vector<double> matrix;   // capacity * capacity
  std::vector<double> ds;       // element lengths
  std::vector<double> xm, ym;   // midpoints, blade coordinates
  std::vector<double> beta;     // slope angles, radians
  std::vector<double> sinPhi, cosPhi;  // of stagger + slope angle
  std::vector<double> gx, gy;   // right-hand sides, then unit solutions
  std::vector<double> v;        // surface velocities
  std::vector<int> pivot;       // row interchanges of the factorization
  std::vector<double> rowBlock;  // kVector: working rows of the coupling
};

// Grows the scratch so that contours of up to `points` points need no
// further allocation. SolveCascadeFlow calls it itself.
void ReserveFlowScratch(FlowScratch& scratch, int points);

// Solves the cascade flow about the closed contour X[1..n], Y[1..n]
// (1-based; leading edge first and last, upper surface first, trailing
// edge at point n/2 rounded up) for pitch/chord ratio pitchChord, stagger
// staggerDeg (degrees), inlet velocity W1 and inlet angle beta1Deg
// (degrees). With finalOutput set it ends with the console report and the
// streamline dialogue.
//
// Returns true and fills *out on success. Returns false (out->pd.count = 0) when
// no sound solution exists: fewer than 4 or more than 400 points, a
// non-finite input, a non-positive pitch, a zero chord, an element of
// (nearly) zero length, a singular or nearly singular system (for instance
// from coincident contour points) or a result that is not finite.
bool SolveCascadeFlow(CascadeSolution* out, int n, const double* X, const double* Y,
                     double pitchChord, double staggerDeg, double W1, double beta1Deg,
                     const FlowReport* finalOutput, FlowScratch& scratch);

}  // namespace korvane
