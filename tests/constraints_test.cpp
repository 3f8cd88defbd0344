/*
 * Checks two steps of constraint handling: turning the rows of a constraint file into a table
 * indexed from 1, and turning that table into a single penalty for a design. The first test
 * numbers the rows so that a misplaced one shows up by value. The penalty tests skip the file and
 * fill the table directly, with parameters fixed at 1.0 and shape measures set by hand. The
 * parameter count ties the two kinds of constraint together, because the shape-measure constraints
 * start right after the last parameter.
 */
#include "design/constraints.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A constraint file whose row r (2..22) holds flag 1, upper r, lower -r and
// weight r / 100, so that every index shows its row.
ConstraintFile NumberedConstraintRows() {
  ConstraintFile file;
  file.method = 1;
  file.pb = 10.0;
  file.pe = 20.0;
  file.pg = 30.0;
  for (int row = 2; row <= 22; ++row) {
    // The array starts at 0 and file rows at 2, so row 8 lands in element 6 as {1, 8.0, -8.0,
    // 0.08}. The upper bound comes before the lower.
    file.rows[static_cast<size_t>(row - 2)] = {1, static_cast<double>(row),
                                               static_cast<double>(-row), row / 100.0};
  }
  return file;
}

TEST(ConstraintTableFromFile, EachGeometryPlacesTheRowsAtTheirIndices) {
  struct Case {
    const char* name;
    GeometryKind geometry;
    int leCamberPoints;
    std::vector<int> rowOfIndex;  // rowOfIndex[i - 1] = file row of index i
  };
  // With 3 points rows 3 and 6 drop out, and for BP3333 rows 3 to 7. The rows behind them close up
  // without a gap, so index 2 holds row 3, 4 or 8.
  const Case cases[] = {
      {"PARSEC, 4 points", GeometryKind::kParsec, 4,
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {"PARSEC, 3 points", GeometryKind::kParsec, 3,
       {2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {"BP3333", GeometryKind::kBP3333, 4,
       {2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConstraintTable table =
        ConstraintTableFromFile(NumberedConstraintRows(), c.geometry, c.leCamberPoints);
    EXPECT_EQ(table.method, 1);
    // The three values are divided by 100 on the way from the file to the table.
    EXPECT_DOUBLE_EQ(table.PB, 0.10);
    EXPECT_DOUBLE_EQ(table.PE, 0.20);
    EXPECT_DOUBLE_EQ(table.PG, 0.30);
    for (size_t i = 1; i <= static_cast<size_t>(kMaxConstraints); ++i) {
      SCOPED_TRACE("index " + std::to_string(i));
      if (i <= c.rowOfIndex.size()) {
        const int row = c.rowOfIndex[i - 1];
        EXPECT_EQ(table.flag[i], 1);
        EXPECT_DOUBLE_EQ(table.upper[i], row);
        EXPECT_DOUBLE_EQ(table.lower[i], -row);
        EXPECT_DOUBLE_EQ(table.weight[i], row / 100.0);
      } else {
        // Indices past the last placed row must be inactive, for instance from 20 on with 3
        // points. Their bounds and weight are left unchecked.
        EXPECT_EQ(table.flag[i], 0);
      }
    }
  }
}

// A PARSEC table of 13 parameters, all at 1.0, with no constraint active.
struct PenaltyInputs {
  PenaltyInputs() {
    table.size = 13;
    // With every parameter at 1.0, a violation is simply 1 minus the bound that is crossed.
    table.value.fill(1.0);
  }
  // Takes the lower bound first, unlike a file row. Other indices stay as they are, so repeated
  // calls build up several active constraints.
  void Constrain(int i, double lower, double upper, double weight = 1.0) {
    const auto at = static_cast<size_t>(i);
    constraints.flag[at] = 1;
    constraints.lower[at] = lower;
    constraints.upper[at] = upper;
    constraints.weight[at] = weight;
  }
  GeometryKind geometry = GeometryKind::kParsec;
  ConstraintTable constraints;
  ShapeParameterTable table;
  ShapeMeasures measures;
};

// A violated constraint adds |v| * weight / mid, where v is the value minus the crossed bound and
// mid the average of both bounds. The division is left out unless mid is above 1e-6. The terms are
// then joined as the root of their summed squares.
TEST(ConstraintPenalty, FollowsTheViolationRules) {
  // Must equal the table size set by PenaltyInputs, or the six indices below would point at other
  // constraints.
  constexpr int kSize = 13;
  constexpr int kCamberCurvature = kSize + 1;
  constexpr int kCamberPositions = kSize + 2;
  constexpr int kCamberCount = kSize + 3;
  constexpr int kThicknessCurvature = kSize + 4;
  constexpr int kThicknessPositions = kSize + 5;
  constexpr int kThicknessCount = kSize + 6;
  struct Case {
    const char* name;
    std::function<void(PenaltyInputs&)> set;
    double expected;
  };
  const Case cases[] = {
      {"no active constraint", [](PenaltyInputs&) {}, 0.0},
      {"exactly on the lower bound", [](PenaltyInputs& p) { p.Constrain(3, 1.0, 3.0); }, 0.0},
      {"exactly on the upper bound", [](PenaltyInputs& p) { p.Constrain(3, -1.0, 1.0); }, 0.0},
      // v = 1 - 1.5 = -0.5, mid = 2
      {"below the lower bound", [](PenaltyInputs& p) { p.Constrain(3, 1.5, 2.5); }, 0.25},
      // v = 1 - 0.5 = 0.5, mid = 0.35, weight 2
      {"above the upper bound",
       [](PenaltyInputs& p) { p.Constrain(5, 0.2, 0.5, 2.0); }, 0.5 * 2.0 / 0.35},
      // both tests fire; the upper wins: v = 1 - 0.5, mid = 1
      {"crossed bounds", [](PenaltyInputs& p) { p.Constrain(1, 1.5, 0.5); }, 0.5},
      // mid = 0: the violation is only weighted
      {"bounds symmetric about zero",
       [](PenaltyInputs& p) { p.Constrain(2, -0.5, 0.5, 3.0); }, 1.5},
      // mid = 5e-7 is not above 1e-6
      {"tiny midpoint is not normalised",
       [](PenaltyInputs& p) { p.Constrain(2, -0.5, 0.500001); }, 1.0 - 0.500001},
      {"weight zero", [](PenaltyInputs& p) { p.Constrain(4, 2.0, 3.0, 0.0); }, 0.0},
      // two violations combine as the root of the summed squares
      {"two constraints",
       [](PenaltyInputs& p) {
         p.Constrain(1, 0.25, 0.4, 0.3);   // v = 0.6, mid 0.325 -> 0.6 * 0.3 / 0.325
         // Index 13 equals the table size, so it is the last one still read as a parameter.
         p.Constrain(13, -0.8, 0.0, 1.0);  // v = 1.0, mid -0.4 -> not normalised
       },
       std::hypot(0.6 * 0.3 / 0.325, 1.0)},
      // |kappa| = 3 > 2: v = kappa - upper with the signed curvature
      {"camber curvature magnitude above",
       [](PenaltyInputs& p) {
         p.measures.camberCurvature = -3.0;
         // Taking the distance from the magnitude would give 1 / 1.5 here.
         p.Constrain(kCamberCurvature, 1.0, 2.0);
       },
       5.0 / 1.5},
      // |kappa| = 0.5 < 1: v = -0.5 - 1
      {"camber curvature magnitude below",
       [](PenaltyInputs& p) {
         p.measures.camberCurvature = -0.5;
         p.Constrain(kCamberCurvature, 1.0, 2.0);
       },
       1.5 / 1.5},
      {"camber curvature magnitude inside",
       [](PenaltyInputs& p) {
         p.measures.camberCurvature = -1.5;
         // A range test on the signed value would report -1.5 as below 1.
         p.Constrain(kCamberCurvature, 1.0, 2.0);
       },
       0.0},
      // sqrt(0.1^2 + 0.1^2), mid 0.55; the middle position is inside
      {"camber inflection positions",
       [](PenaltyInputs& p) {
         p.measures.camberInflections = 3;
         // Only the first three entries count. Each 7.0 would add a violation of 6.2 if the
         // inflection count were ignored.
         p.measures.camberInflectionX = {0.2, 0.5, 0.9, 7.0, 7.0};
         p.Constrain(kCamberPositions, 0.3, 0.8);
       },
       std::sqrt(0.02) / 0.55},
      {"camber inflection count",
       [](PenaltyInputs& p) {
         p.measures.camberInflections = 3;
         p.Constrain(kCamberCount, 0.0, 1.0);
       },
       2.0 / 0.5},
      {"thickness curvature",
       [](PenaltyInputs& p) {
         p.measures.thicknessCurvature = 4.0;
         p.Constrain(kThicknessCurvature, 1.0, 3.0);
       },
       1.0 / 2.0},
      {"thickness inflection positions",
       [](PenaltyInputs& p) {
         p.measures.thicknessInflections = 1;
         p.measures.thicknessInflectionX = {0.1, 0.0, 0.0, 0.0, 0.0};
         p.Constrain(kThicknessPositions, 0.5, 0.9);
       },
       0.4 / 0.7},
      {"thickness inflection count below",
       [](PenaltyInputs& p) {
         p.measures.thicknessInflections = 0;
         // Having no inflections still counts as a violation: 0 lies 2 below the lower bound, and
         // mid is 3.
         p.Constrain(kThicknessCount, 2.0, 4.0);
       },
       2.0 / 3.0},
      {"bezier geometry is never penalised",
       [](PenaltyInputs& p) {
         p.geometry = GeometryKind::kBezier;
         p.Constrain(1, 5.0, 6.0);
         p.measures.camberCurvature = 10.0;
         // Both constraints are violated, by 4 and by 9, so the zero comes from the geometry
         // alone.
         p.Constrain(kCamberCurvature, 0.0, 1.0);
       },
       0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh inputs for each case keep constraints from carrying over to the next.
    PenaltyInputs p;
    c.set(p);
    EXPECT_NEAR(ConstraintPenalty(p.geometry, p.constraints, p.table, p.measures), c.expected,
                1e-12);
  }
}

// The shape-measure constraints follow the shape parameters of each
// geometry: a BP3333 table of 12 parameters reads its camber curvature at
// index 13.
TEST(ConstraintPenalty, ShapeMeasuresFollowTheParametersOfTheGeometry) {
  PenaltyInputs p;
  p.geometry = GeometryKind::kBP3333;
  p.table.size = 12;
  p.measures.camberCurvature = 2.0;
  // Index 13 is 12 + 1, the camber curvature: 2.0 exceeds 1.0 by 1, and dividing by mid 0.5 gives
  // 2.
  p.Constrain(13, 0.0, 1.0);
  EXPECT_NEAR(ConstraintPenalty(p.geometry, p.constraints, p.table, p.measures), 2.0, 1e-12);
  // The constraint and the curvature stay in place, but index 13 now reads a parameter of 1.0,
  // which lies exactly on the upper bound and costs nothing.
  p.table.size = 15;  // PARSEC, 4 points: index 13 is the parameter yc
  p.geometry = GeometryKind::kParsec;
  EXPECT_NEAR(ConstraintPenalty(p.geometry, p.constraints, p.table, p.measures), 0.0, 1e-12);
}

}  // namespace
}  // namespace korvane
