/*
 * Exposes a fixed table of optimizers, each entry pairing two strings with the function that runs
 * it.
 */
#include "optim/drivers.h"

#include <array>

#include "optim/classic_drivers.h"
#include "optim/de_driver.h"

namespace korvane {

std::span<const OptimizerEntry> OptimizerDrivers() {
  // Static storage keeps the returned span valid after the call.
  static constexpr std::array<OptimizerEntry, 4> kDrivers{{
      {"DownSimp", "Downhill Simplex", OptimizeDownhillSimplex},
      {"Powell", "Powell", OptimizePowell},
      {"DE", "Differential Evolution", OptimizeDifferentialEvolution},
      {"SimAnneal", "Simulated Annealing", OptimizeAnnealing},
  }};
  return kDrivers;
}

}  // namespace korvane
