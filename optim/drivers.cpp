#include "optim/drivers.h"

#include <array>

namespace korvane {

std::span<const OptimizerEntry> OptimizerDrivers() {
  static constexpr std::array<OptimizerEntry, 4> kDrivers{{
      {"DownSimp", "Downhill Simplex", nullptr},
      {"Powell", "Powell", nullptr},
      {"DE", "Differential Evolution", nullptr},
      {"SimAnneal", "Simulated Annealing", nullptr},
  }};
  return kDrivers;
}

}  // namespace korvane
