// The user-defined constraints of a run and their penalty.
#pragma once

#include <array>
#include <string_view>

namespace korvane {

struct RunContext;

// Shape parameters (at most 15) plus the six shape measures.
inline constexpr int kMaxConstraints = 21;

struct ConstraintTable {
  int method = 1;  // 0 = immune system, 1 = penalty function
  double PG = 0.0;  // fractions, not percentages
  double PB = 0.0;
  double PE = 0.0;
  std::array<int, kMaxConstraints + 1> flag{};  // indices 1..size+6
  std::array<double, kMaxConstraints + 1> upper{};
  std::array<double, kMaxConstraints + 1> lower{};
  std::array<double, kMaxConstraints + 1> weight{};
};

// Reads the constraint data file of the run into context.state.constraints,
// each row at the index its geometry gives it. Returns 0 if the file cannot
// be opened.
int ReadRunConstraints(const RunContext& context, std::string_view dataFile);

}  // namespace korvane
