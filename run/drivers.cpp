#include "run/drivers.h"

#include <array>

#include "run/classic_drivers.h"
#include "run/de_driver.h"

namespace korvane {

std::span<const OptimizerEntry> OptimizerDrivers() {
  static constexpr std::array<OptimizerEntry, 4> kDrivers{{
      {"DownSimp", "Downhill Simplex", OptimizeDownhillSimplex},
      {"Powell", "Powell", OptimizePowell},
      {"DE", "Differential Evolution", OptimizeDifferentialEvolution},
      {"SimAnneal", "Simulated Annealing", OptimizeAnnealing},
  }};
  return kDrivers;
}

}  // namespace korvane
