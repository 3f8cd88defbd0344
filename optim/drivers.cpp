#include "optim/drivers.h"

#include <array>

#include "optim/de_driver.h"

namespace korvane {

std::span<const OptimizerEntry> OptimizerDrivers() {
  static constexpr std::array<OptimizerEntry, 4> kDrivers{{
      {"DownSimp", "Downhill Simplex", nullptr},
      {"Powell", "Powell", nullptr},
      {"DE", "Differential Evolution", OptimizeDifferentialEvolution},
      {"SimAnneal", "Simulated Annealing", nullptr},
  }};
  return kDrivers;
}

}  // namespace korvane
