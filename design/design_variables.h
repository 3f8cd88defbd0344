// Design variables: how the options of a case become the vector an
// optimizer works on, and how that vector goes back into the shape
// parameters. The reading of the option files is the run's
// (run/initial_blade.h); this is the layout of the vector.
#pragma once

#include <array>

#include "design/design_vector.h"
#include "base/option_files.h"
#include "base/records.h"

namespace korvane {

// Highest row index of the parameter data file; also the largest table
// index a parameter can land on.
inline constexpr int kParameterRows = kParameterFileRows;

// The PARSEC / BP3333 parameters of a run with their flags and bounds,
// indexed 1..17. Indices size+1 and size+2 are the spacing slots.
struct ShapeParameterTable {
  int leCamberPoints = 4;        // 3 or 4 control points on the leading-edge camber part
  int freeLeadingParameter = 0;  // 0 = b0 is free, 1 = b1
  int scaleFlag = 0;             // 1 = the bi are percentages between their bounds
  int size = 0;                  // 13, 15 or 12 shape parameters
  std::array<int, kParameterRows + 1> flag{};
  std::array<double, kParameterRows + 1> value{};
  std::array<double, kParameterRows + 1> upper{};
  std::array<double, kParameterRows + 1> lower{};
};

// Puts a parameter data file into the table: the header, the size of the
// geometry, and each row at the index the geometry gives it (rows it does
// not use are dropped). Indices that no row reaches keep their values.
void FillShapeParameterTable(const ParameterFile& file, bool bp3333, ShapeParameterTable* table);

// The design variables that the rows of a parameter data file give: the sum
// of the flags of the rows that land on a shape parameter (1..size). A flag
// other than 0 and 1 still optimizes its row once, but counts as its value.
int CountParameterVariables(const ParameterFile& file, bool bp3333);

// Bezier geometry: design = the variables of each optimized curve (any
// nonzero flag), the camber values c0..c7 first, then the thickness values
// t0..t6. n is 0 when both curves are fixed.
void CollectBezierVariables(const BezierDesignData& bezier, DesignVector* design);

// Which spacing variables of a pressure-distribution case the optimizers
// move, and where Differential Evolution's first population spreads them.
enum class SpacingMode {
  kClassic,     // both free; the first population spans stagger -15..15 degrees, pitch/chord 0.1..2
  kFree,        // both free, the first population around the case's own spacing
  kPitchFixed,  // the pitch/chord ratio is the case's (a given solidity); the stagger is free
  kFixed,       // neither: the blade is designed at the case's own spacing
};

// The spacing variables of a pressure-distribution design and the range of
// the first population around the case's spacing.
struct SpacingLayout {
  SpacingMode mode = SpacingMode::kClassic;
  double staggerRange = 10.0;  // degrees either side (kFree, kPitchFixed)
  double pitchRange = 0.3;     // fraction of the pitch/chord ratio either side (kFree)

  bool StaggerFree() const { return mode != SpacingMode::kFixed; }
  bool PitchFree() const { return mode == SpacingMode::kClassic || mode == SpacingMode::kFree; }
  int Count() const { return (StaggerFree() ? 1 : 0) + (PitchFree() ? 1 : 0); }
};

// The scaled stagger s of the design vector stands for the stagger angle
// 30 s - 15 degrees.
inline constexpr double kStaggerScale = 30.0;
inline constexpr double kStaggerOffset = 15.0;

// Pressure-distribution targets: appends the free spacing variables to the
// design, the scaled stagger (stagger + 15) / 30 and the pitch/chord ratio,
// and puts them with their bounds and flags into the spacing slots size + 1
// and size + 2 of the table. A fixed one gets flag 0 in its slot, and no
// entry. The classic bounds are 0..1 (-15..15 degrees) and 0.1..2; the
// other modes bound them around the case's spacing.
void AppendSpacingVariables(const CascadeSpacing& spacing, const SpacingLayout& layout,
                            ShapeParameterTable* table, DesignVector* design);

// The bounds of the free spacing variables, in the order of the vector
// (the scaled stagger, then the pitch/chord ratio); returns their count.
int SpacingBounds(const CascadeSpacing& spacing, const SpacingLayout& layout, double upper[2],
                  double lower[2]);

// The cascade spacing a pressure-distribution design stands for: its free
// spacing variables from the end of the vector, the fixed ones the case's.
CascadeSpacing SpacingOfDesign(const DesignVector& design, const SpacingLayout& layout,
                               const CascadeSpacing& caseSpacing);

// design = the flagged parameter values of indices 1..size, in order.
void CollectParameterVariables(const ShapeParameterTable& table, DesignVector* design);

// The last table index that can hold a design variable: size + 2 for
// pressure-distribution targets, whose spacing slots follow the shape
// parameters, and size for profile targets. A profile target has no spacing
// variables; with 3 leading-edge camber points indices 14 and 15 then hold
// the kc and kt rows of the data file, which are not design variables.
int LastVariableSlot(const ShapeParameterTable& table, TargetKind target);

// upper and lower = the bounds of every flagged slot 1..LastVariableSlot, in
// order; both get the count as n.
void CollectParameterBounds(const ShapeParameterTable& table, TargetKind target, DesignVector* upper,
                            DesignVector* lower);

// Writes the design's entries back into the flagged slots
// 1..LastVariableSlot, in order.
void ScatterParameterVariables(const DesignVector& design, TargetKind target,
                               ShapeParameterTable* table);

}  // namespace korvane
