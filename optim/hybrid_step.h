// The hybrid step: a short Downhill Simplex search on a simplex taken from
// the population (or built around the best vector), whose vertices then go
// back into the population.
//
// Simplex choices (the tens digit of the hybridization code):
//   1 "D+1 best"          the D + 1 members of lowest cost
//   2 "1 best, D random"  the best member and D random others
//   3 "D+1 random"        D + 1 random members
//   4 "mutate on best"    the best vector and D vertices that each move one
//                         variable by that variable's spread in the population
// Replacement choices (the units digit):
//   1 "D+1 best"    every vertex back to the member it came from
//   2 "D+1 worst"   the improved vertices to the worst members, worst first
//   3 "D+1 random"  the improved vertices to random members
//   4 "1 best"      the best vertex to the best member
//   5 "1 of best"   vertex 1 to the member that gave vertex 1
//   6 "none"        no member changes
// Improved vertices are counted only for simplex choices 1 and 3, so with
// choices 2 and 4 replacement choices 2 and 3 hand nothing back. Whatever
// the replacement, the best vector and cmin take the best vertex when it is
// better; cmin may then lie below every member's cost.
//
// Random members are drawn as floor(u (NP - 1)): members 0..NP-2. The
// choices that draw need NP >= D + 2, those that take the D + 1 best or
// worst need NP >= D + 1; the engine's parameter checks refuse smaller
// populations before a run. None of the evaluations here counts in the
// engine's evaluation count.
#pragma once

#include "optim/differential_evolution.h"
#include "optim/objective.h"
#include "base/console.h"

namespace korvane {

// Convergence tolerance of the searches of the hybrid step.
inline constexpr double kHybridSimplexTolerance = 1e-7;

// One hybrid step on `population` (NP members of D variables, the next
// generation with its selection applied) and its costs. best and *cmin are
// improved by a better vertex. Random numbers come from `random`. Returns
// 1; returns 0, changing nothing, when the choices are unknown or the
// population is too small for them (a line on the console says so).
int HybridSimplexStep(int simplexChoice, int replacementChoice, PopulationTable& population,
                      double* cost, double* best, double* cmin, double ftol, Objective& objective,
                      int D, int NP, int simplexIterations, DeRandom& random, Console& console);

}  // namespace korvane
