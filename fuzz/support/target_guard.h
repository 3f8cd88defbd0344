// Target arrays with guard entries beyond the room a target reader may use.
#pragma once

#include <array>

#include "fuzz/support/fuzz_support.h"
#include "base/records.h"

namespace korvane::fuzz {

struct GuardedTarget {
  static constexpr double kUntouched = -777.0;
  static constexpr int kGuards = 4;

  GuardedTarget() {
    x.fill(kUntouched);
    y.fill(kUntouched);
  }
  void CheckGuards() const {
    for (size_t i = kMaxTargetPoints + 1; i < x.size(); ++i) {
      Check(x[i] == kUntouched && y[i] == kUntouched, "target point stored beyond the arrays");
    }
  }

  std::array<double, kMaxTargetPoints + 1 + kGuards> x;
  std::array<double, kMaxTargetPoints + 1 + kGuards> y;
  int count = -1;
};

}  // namespace korvane::fuzz
