/*
 * Searches for a low error with a downhill simplex whose comparisons are blurred by random
 * amounts, scaled by a temperature that falls from stage to stage. BuildAnnealingSimplex evaluates
 * the starting vertices, AnnealStages runs AnnealingSimplex once per temperature, and
 * AnnealingResult picks the design at the end. The simplex, its errors and the best record pass by
 * reference through the stages, so each stage goes on where the last one stopped. y holds true
 * errors throughout; the fluctuated ones live in local variables.
 */
#include "optim/annealing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/text_format.h"
#include "optim/downhill_simplex.h"

namespace korvane {
namespace {

constexpr double kInitialStep = 0.1;
constexpr double kPullBackStep = 0.01;
constexpr double kSmallestPulledStep = 0.011;
constexpr double kErrorThreshold = 0.05;
constexpr int kMilestoneFlowCalculations = 5000;
constexpr double kToleranceDecrease = 0.1;

// A positive fluctuation of mean `temperature`.
double Fluctuation(double temperature, const AnnealingRandom& random) {
  // For a uniform u, -ln u is exponentially distributed with mean 1: u = 0.5 at temperature 10
  // gives about 6.93.
  return temperature * -std::log(random.Next());
}

bool Continues(char key) { return key == 'y' || key == 'Y'; }

}  // namespace

double AnnealingTrial(NumMatrix<double>& simplex, NumVector<double>& y, NumVector<double>& psum,
                      int n, AnnealingBest& best, Objective& objective, int ihi, double* yhi,
                      double factor, double temperature, const AnnealingRandom& random) {
  const DesignVector trial = SimplexTrialPoint(simplex, psum, n, ihi, factor);
  const double ytry = objective.Evaluate(trial);
  if (ytry <= best.error) {
    for (int j = 1; j <= n; ++j) best.point[j] = trial[j];
    best.error = ytry;
    best.recorded = true;
  }
  // Lowering the trial, while the vertices were raised, is what lets uphill moves through: with
  // *yhi = 12, a true error of 13 less a fluctuation of 2 gives 11 and is accepted. y then stores
  // 13 and *yhi 11.
  const double yflu = ytry - Fluctuation(temperature, random);
  if (yflu < *yhi) {
    ReplaceVertex(simplex, y, psum, n, ihi, trial, ytry);
    *yhi = yflu;
  }
  return yflu;
}

void AnnealingSimplex(NumMatrix<double>& simplex, NumVector<double>& y, int n, AnnealingBest& best,
                      double ftol, Objective& objective, int* budget, double temperature,
                      const AnnealingRandom& random, Console& console) {
  // The ranking below reads y[2], so at least two vertices are needed.
  if (n < 1) return;
  const int vertices = n + 1;
  NumVector<double> psum = dvector(1, n);
  SimplexColumnSums(simplex, n, psum);
  double rtol = 0.0;
  for (;;) {
    if (objective.StopRequested()) return;
    // Fluctuated errors of the vertices, drawn in vertex order.
    int ilo = 1;
    int ihi = 2;
    double ylo = y[1] + Fluctuation(temperature, random);
    double ynhi = ylo;
    double yhi = y[2] + Fluctuation(temperature, random);
    // ynhi serves as the swap variable and ends as the lower of the two, the second highest so
    // far.
    if (ylo > yhi) {
      ihi = 1;
      ilo = 2;
      ynhi = yhi;
      yhi = ylo;
      ylo = ynhi;
    }
    for (int i = 3; i <= vertices; ++i) {
      const double yt = y[i] + Fluctuation(temperature, random);
      if (yt <= ylo) {
        ilo = i;
        ylo = yt;
      }
      if (yt > yhi) {
        ynhi = yhi;
        ihi = i;
        yhi = yt;
      } else if (yt > ynhi) {
        ynhi = yt;
      }
    }
    rtol = 2.0 * std::fabs(yhi - ylo) / (std::fabs(yhi) + std::fabs(ylo));
    // As in the downhill simplex, 0 / 0 counts as converged.
    if (!(rtol >= ftol) || *budget < 0) {
      // The vertex moved is the lowest after fluctuation, which need not be the one with the
      // lowest true error.
      MoveVertexToFront(simplex, y, n, ilo);
      break;
    }
    *budget -= 2;
    double ytry =
        AnnealingTrial(simplex, y, psum, n, best, objective, ihi, &yhi, -1.0, temperature, random);
    if (ytry <= ylo) {
      AnnealingTrial(simplex, y, psum, n, best, objective, ihi, &yhi, 2.0, temperature, random);
    } else if (ytry >= ynhi) {
      // The contraction may lower yhi, so the old value is kept to tell whether it helped; if not,
      // the whole simplex shrinks around ilo.
      const double ysave = yhi;
      ytry =
          AnnealingTrial(simplex, y, psum, n, best, objective, ihi, &yhi, 0.5, temperature, random);
      if (ytry >= ysave) {
        ShrinkSimplex(simplex, y, psum, n, ilo, objective);
        *budget -= n;
      }
    } else {
      ++*budget;  // only the reflection was evaluated
    }
  }
  if (*budget > 0) console.Print("\niter = %d; rtol = %g", *budget, rtol);
}

void BuildAnnealingSimplex(const DesignVector& x, Objective& objective, NumMatrix<double>* simplex,
                           NumVector<double>* y) {
  const int n = x.n;
  *simplex = double_matrix(1, n + 1, 1, n);
  *y = dvector(1, n + 1);
  NumMatrix<double>& p = *simplex;
  for (int i = 1; i <= n + 1; ++i) {
    for (int j = 1; j <= n; ++j) p[i][j] = x[j];
  }
  // One offset per variable makes the edges from x independent, so the simplex spans every
  // direction.
  for (int i = 1; i <= n; ++i) p[i][i] += kInitialStep;

  (*y)[n + 1] = objective.Evaluate(SimplexVertex(p, n + 1, n));
  for (int i = 1; i <= n; ++i) {
    (*y)[i] = objective.Evaluate(SimplexVertex(p, i, n));
    while ((*y)[i] > kAnnealingRejectedError && std::fabs(p[i][i] - x[i]) > kSmallestPulledStep) {
      p[i][i] -= kPullBackStep;
      (*y)[i] = objective.Evaluate(SimplexVertex(p, i, n));
    }
  }
}

void AnnealStages(NumMatrix<double>& simplex, NumVector<double>& y, int n, AnnealingBest& best,
                  const AnnealingSchedule& schedule, double ftol, Objective& objective,
                  const AnnealingRandom& random, Console& console, const AnnealingHost& host) {
  // Starting from 5000 caps the start temperature when every initial vertex is worse: k = 0.5
  // gives at most 2500.
  double lowest = kAnnealingRejectedError;
  for (int i = 1; i <= n + 1; ++i) lowest = std::min(lowest, y[i]);
  double temperature = schedule.k * lowest;
  int milestone = 1;
  int rejectedMilestone = 1;
  for (;;) {
    // Cooling comes before the stage, so the first one already runs below k * lowest: 200 with
    // epsilon = 0.1 gives 180, then 162.
    temperature *= 1.0 - schedule.epsilon;
    if (host.stageStarted) host.stageStarted(temperature);
    int budget = schedule.m;
    AnnealingSimplex(simplex, y, n, best, ftol, objective, &budget, temperature, random, console);
    // A stop request ends the annealing with the best design so far.
    if (objective.StopRequested()) break;
    // A budget left over means the stage converged. With m = 0 nothing is
    // left over even then; a stage that converged before its first trial
    // (budget untouched) has converged all the same, or the stages would
    // follow one another without evaluating anything.
    if (budget > 0 || budget == schedule.m) {
      // The stage ended by convergence.
      console.Write("\n\aftol reached.  Do you want to decrease ftol and continue? (y/n)\n");
      if (!Continues(host.askKey("ftol reached.  Do you want to decrease ftol and continue? (y/n)"))) {
        break;
      }
      ftol *= kToleranceDecrease;
    }
    if (best.error < kErrorThreshold) break;
    // Every 5000 flow calculations, and every 5000 designs rejected before
    // their flow calculation (which do not count towards the first; a run
    // that rejects every design would otherwise never be asked), the user
    // decides whether to go on.
    const auto milestoneReached = [&](int count, int* reached, const char* what) {
      // The count must exceed the milestone, so 5000 does not ask and 5001 does. Each call moves
      // on by one milestone at most: a count of 12000 at the first one asks now and again after
      // the next stage.
      if (count <= *reached * kMilestoneFlowCalculations) return false;
      ++*reached;
      console.Print("\n\aAfter %d %s, the lowest error is %g.", count, what, best.error);
      console.Write("\nDo you want to continue? (y/n)\n");
      const std::string question = StringPrintf(
          "After %d %s, the lowest error is %g.\nDo you want to continue? (y/n)", count, what,
          best.error);
      return !Continues(host.askKey(question));
    };
    if (milestoneReached(host.flowCalculations(), &milestone, "flow calculations")) break;
    const int rejected = host.rejectedDesigns ? host.rejectedDesigns() : 0;
    if (milestoneReached(rejected, &rejectedMilestone, "rejected designs")) break;
  }
}

DesignVector AnnealingResult(const NumMatrix<double>& simplex, const NumVector<double>& y, int n,
                             const AnnealingBest& best, double* error) {
  // Without a recorded trial best.point holds no tried design, so the true vertex errors decide
  // instead.
  if (best.recorded) {
    DesignVector result;
    result.n = n;
    for (int j = 1; j <= n; ++j) result[j] = best.point[j];
    *error = best.error;
    return result;
  }
  const int lowest = LowestVertex(y, n + 1);
  *error = y[lowest];
  return SimplexVertex(simplex, lowest, n);
}

}  // namespace korvane
