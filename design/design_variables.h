// Design variables: how the option files become the vector an optimizer
// works on.
#pragma once

#include <array>
#include <string_view>

#include "design/design_vector.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"

namespace korvane {

struct RunContext;

// Highest row index of the parameter data file; also the largest table
// index a parameter can land on.
inline constexpr int kParameterRows = 17;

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

// The number of design variables the option files describe; files that
// cannot be read count as nothing. Used to rewrite the DE parameter count.
int CountDesignVariables(const CaseFolder& folder, Console& console);

}  // namespace korvane

namespace korvane {

// Fills the run's design vector (and, for PARSEC and BP3333, its shape
// parameter table) from the option files. Returns 1 on success, 0 after a
// message when the options give nothing to optimize or cannot be read.
int SetUpDesignVariables(const RunContext& context);

// Reads the parameter data file of a run into the table, each row at the
// index its geometry gives it. Returns 0 if the file cannot be opened.
int ReadShapeParameterTable(const CaseFolder& folder, std::string_view dataFile, bool bp3333,
                            ShapeParameterTable* table, Console& console);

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
