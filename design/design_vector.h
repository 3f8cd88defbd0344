// The vector an optimizer sees: one entry per design variable, 1-based.
#pragma once

#include <array>
#include <cstddef>

#include "base/limits.h"

namespace korvane {

struct DesignVector {
  int n = 0;
  std::array<double, kMaxDesignVariables + 1> value{};  // value[1..n]

  double& operator[](int i) { return value[static_cast<size_t>(i)]; }
  double operator[](int i) const { return value[static_cast<size_t>(i)]; }
  double* data1() { return value.data(); }  // base for 1-based indexing
  const double* data1() const { return value.data(); }
};

}  // namespace korvane
