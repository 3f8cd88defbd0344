// The user-defined constraints of a run and their penalty.
#pragma once

#include <array>

#include "design/design_variables.h"
#include "base/option_files.h"
#include "base/records.h"
#include "base/run_monitor.h"

namespace korvane {

// Constraints on the shape measures of a blade, after those on its shape
// parameters: camber curvature at xc, camber inflection positions, their
// count, then the same three for the thickness curve.
inline constexpr int kShapeMeasureConstraints = 6;
// Shape parameters (at most 15) plus the six shape measures.
inline constexpr int kMaxConstraints = 15 + kShapeMeasureConstraints;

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

// The table that a constraint data file gives a geometry: the method, the
// three percentages as fractions, and each row at the index the geometry
// gives it (PARSEC with 3 leading-edge camber points and BP3333 drop the rows
// of the parameters they do not have). leCamberPoints matters for PARSEC
// only.
ConstraintTable ConstraintTableFromFile(const ConstraintFile& file, GeometryKind geometry,
                                        int leCamberPoints);

// The penalty of a design's user-defined constraints: every active
// constraint's violation, weighted and divided by the midpoint of its bounds
// when that midpoint is positive, combined as the root of the sum of
// squares. Indices 1..size bound the table values, size+1..size+6 the shape
// measures of the blade just built. Bezier designs are never penalised.
double ConstraintPenalty(GeometryKind geometry, const ConstraintTable& constraints,
                         const ShapeParameterTable& table, const ShapeMeasures& measures);

}  // namespace korvane
