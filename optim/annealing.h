// Simulated annealing as a downhill simplex with thermal fluctuations:
// every comparison sees the vertex errors raised and the trial errors
// lowered by random amounts of the size of the temperature, so that uphill
// moves are accepted with a probability that falls as the temperature
// falls. The search remembers the best point it has ever tried.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "design/design_vector.h"
#include "optim/numerics.h"
#include "optim/objective.h"
#include "base/console.h"

namespace korvane {

// Uniform deviates for the fluctuations: UniformMinimal on a state word and
// shared record that the caller keeps (the sequence continues from one run
// to the next).
struct AnnealingRandom {
  std::int32_t* word;
  UniformMinimalState* shared;

  double Next() const { return UniformMinimal(word, *shared); }
};

// Error a rejected design scores at least; initial vertices above it are
// pulled back toward the start design.
inline constexpr double kAnnealingRejectedError = 5000.0;
// The best error before anything was tried (three times the rejected error).
inline constexpr double kAnnealingNoBestError = 3.0 * kAnnealingRejectedError;

// The best point ever tried and its error. Only trial points update it (not
// the initial vertices, not the vertices moved by a shrink).
struct AnnealingBest {
  explicit AnnealingBest(int n) : point(dvector(1, n)) {}

  NumVector<double> point;              // pb[1..n]
  double error = kAnnealingNoBestError;  // yb
  bool recorded = false;                // some trial point has been kept
};

// Moves the simplex (rows 1..n+1, columns 1..n; y the true errors of the
// vertices) at the given temperature until the spread of the fluctuated
// errors, 2 |yhi - ylo| / (|yhi| + |ylo|), falls below ftol (the lowest
// vertex is then exchanged into row 1) or the evaluation budget *budget
// drops below 0. Counts as the downhill simplex does: 2 per iteration, 1
// back when only the reflection was evaluated, n more for a shrink. When
// the search converged with budget left, prints "\niter = %d; rtol = %g"
// to `console`. n is at most kMaxDesignVariables; for n < 1 nothing moves.
void AnnealingSimplex(NumMatrix<double>& simplex, NumVector<double>& y, int n, AnnealingBest& best,
                      double ftol, Objective& objective, int* budget, double temperature,
                      const AnnealingRandom& random, Console& console);

// Evaluates the point at `factor` on the line through vertex ihi and the
// centroid of the others (as the downhill simplex trial does) and keeps it
// in `best` when its error is at most best.error. Its fluctuated error
// (error - temperature * -ln u) replaces vertex ihi, y[ihi] (with the true
// error), *yhi (with the fluctuated one) and psum when it is below *yhi.
// Returns the fluctuated error.
double AnnealingTrial(NumMatrix<double>& simplex, NumVector<double>& y, NumVector<double>& psum,
                      int n, AnnealingBest& best, Objective& objective, int ihi, double* yhi,
                      double factor, double temperature, const AnnealingRandom& random);

// The starting simplex around x: vertex n + 1 is x, vertex i is x with
// variable i increased by 0.1. Vertex n + 1 is evaluated first, then the
// vertices 1..n in order; a vertex whose design the objective rejects
// (error above kAnnealingRejectedError) is pulled back toward x in steps of
// 0.01 and evaluated again until it is accepted or its displacement is at
// most 0.011.
void BuildAnnealingSimplex(const DesignVector& x, Objective& objective, NumMatrix<double>* simplex,
                           NumVector<double>* y);

// The cooling schedule of the annealing data file.
struct AnnealingSchedule {
  int m = 0;             // evaluation budget of one temperature stage
  double epsilon = 0.0;  // each stage multiplies the temperature by 1 - epsilon
  double k = 0.0;        // start temperature = k * lowest initial error (at most 5000)

  bool operator==(const AnnealingSchedule&) const = default;
};

// What the stage loop needs from the run around it.
struct AnnealingHost {
  // The run's flow-calculation count (for the milestones every 5000).
  std::function<int()> flowCalculations;
  // The designs rejected before a flow calculation (milestones every 5000
  // of them too); may be empty.
  std::function<int()> rejectedDesigns;
  // Asks a question and returns the key the user pressed.
  std::function<char(std::string_view question)> askKey;
  // Told the temperature of every stage before it runs; may be empty.
  std::function<void(double temperature)> stageStarted;
};

// Cools the simplex stage by stage: each stage lowers the temperature and
// runs AnnealingSimplex with a budget of m. A stage that converged asks
// whether to decrease ftol tenfold and go on; the loop ends when that is
// declined, when the best error falls below 0.05, or when a milestone
// question (each time the flow calculations, or the rejected designs,
// pass another 5000) is declined. A stage that converged before its first
// trial counts as converged also when m = 0. Only "y" and "Y" continue. The prompts are printed to
// `console` as well.
void AnnealStages(NumMatrix<double>& simplex, NumVector<double>& y, int n, AnnealingBest& best,
                  const AnnealingSchedule& schedule, double ftol, Objective& objective,
                  const AnnealingRandom& random, Console& console, const AnnealingHost& host);

// The design that annealing found: the best point tried, or when no trial
// point was ever kept, the lowest vertex of the simplex. Also gives its
// error.
DesignVector AnnealingResult(const NumMatrix<double>& simplex, const NumVector<double>& y, int n,
                             const AnnealingBest& best, double* error);

}  // namespace korvane
