/*
 * Maps each optimizer keyword to its display name and driver function in one fixed table.
 */
#include "run/drivers.h"

#include <array>

#include "run/classic_drivers.h"
#include "run/de_driver.h"
#include "run/fit_driver.h"

namespace korvane {

std::span<const OptimizerEntry> OptimizerDrivers() {
  // Static storage keeps the table alive after the return, as the span only points to it.
  static constexpr std::array<OptimizerEntry, 5> kDrivers{{
      {"DownSimp", "Downhill Simplex", OptimizeDownhillSimplex},
      {"Powell", "Powell", OptimizePowell},
      {"DE", "Differential Evolution", OptimizeDifferentialEvolution},
      {"SimAnneal", "Simulated Annealing", OptimizeAnnealing},
      {kLeastSquaresFitKeyword, "Least-Squares Fit", FitProfileLeastSquares},
  }};
  return kDrivers;
}

}  // namespace korvane
