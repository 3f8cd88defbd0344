/*
 * Moves numbers between a case's option data, the 1-based shape parameter table and the flat
 * vector an optimizer changes. For PARSEC and BP3333 the table is filled first and its flagged
 * values are then collected; Bezier variables go straight from the curve data into the vector.
 * Collecting restarts the vector's count while appending extends it, so the spacing variables come
 * last and are later found by counting back from the end. Collecting, bounding and scattering walk
 * the slots in ascending order and skip zero flags, which keeps an entry tied to the same slot in
 * both directions.
 */
#include "design/design_variables.h"

#include <algorithm>

#include "geometry/shape_parameter_table.h"

namespace korvane {
namespace {

// Marks a data file row without a table index; indices start at 1, so 0 is free for this.
constexpr int kNotUsed = 0;

// Bounds of the spacing variables.
constexpr double kScaledStaggerUpper = 1.0;
constexpr double kScaledStaggerLower = 0.0;
constexpr double kPitchChordUpper = 2.0;
constexpr double kPitchChordLower = 0.1;

// The parameterization of a parameter data file: BP3333, or PARSEC with as
// many leading-edge camber points as its header gives.
const ShapeParameterization& ParameterizationOf(const ParameterFile& file, bool bp3333) {
  return *ShapeParameterizationOf(bp3333 ? GeometryKind::kBP3333 : GeometryKind::kParsec,
                                  file.leCamberPoints);
}

}  // namespace

void FillShapeParameterTable(const ParameterFile& file, bool bp3333, ShapeParameterTable* table) {
  table->leCamberPoints = file.leCamberPoints;
  table->freeLeadingParameter = file.freeLeadingParameter;
  table->scaleFlag = file.scaleFlag;
  const ShapeParameterization& parameterization = ParameterizationOf(file, bp3333);
  // AppendSpacingVariables derives its slots from this size, so the table has to be filled first:
  // size 13 puts the spacing at 14 and 15.
  table->size = parameterization.size;
  const auto index = RowIndexMap(parameterization);
  for (int row = 1; row <= kParameterRows; ++row) {
    const int i = index[static_cast<size_t>(row)];
    if (i == kNotUsed) continue;
    // The row number and the index map count from 1, file.rows from 0.
    const ParameterFileRow& r = file.rows[static_cast<size_t>(row - 1)];
    table->flag[static_cast<size_t>(i)] = r.flag;
    table->value[static_cast<size_t>(i)] = r.initial;
    table->upper[static_cast<size_t>(i)] = r.upper;
    table->lower[static_cast<size_t>(i)] = r.lower;
  }
}

int CountParameterVariables(const ParameterFile& file, bool bp3333) {
  // With 3 leading-edge camber points the kc and kt rows land on the
  // spacing slots, beyond the shape parameters: they count as nothing.
  const ShapeParameterization& parameterization = ParameterizationOf(file, bp3333);
  const auto index = RowIndexMap(parameterization);
  const int size = parameterization.size;
  int n = 0;
  for (int row = 1; row <= kParameterRows; ++row) {
    const int i = index[static_cast<size_t>(row)];
    if (i != kNotUsed && i <= size) n += file.rows[static_cast<size_t>(row - 1)].flag;
  }
  return n;
}

void CollectBezierVariables(const BezierDesignData& bezier, DesignVector* design) {
  design->n = 0;
  // BuildDesignBlade reads the entries back in this same order, camber before thickness, so the
  // two must change together.
  if (bezier.optimizeCamber != 0) {
    for (double c : bezier.camber) (*design)[++design->n] = c;
  }
  if (bezier.optimizeThickness != 0) {
    for (double t : bezier.thickness) (*design)[++design->n] = t;
  }
}

namespace {

// The bounds of both spacing slots, free or not: scaled stagger, pitch/chord.
void BothSpacingBounds(const CascadeSpacing& spacing, const SpacingLayout& layout,
                       double upper[2], double lower[2]) {
  if (layout.mode == SpacingMode::kClassic) {
    upper[0] = kScaledStaggerUpper;
    lower[0] = kScaledStaggerLower;
    upper[1] = kPitchChordUpper;
    lower[1] = kPitchChordLower;
    return;
  }
  // The range is a difference of angles, so it is scaled without the offset: stagger 0 with a
  // range of 10 degrees gives 0.5 and 0.333, hence bounds of about 0.167 and 0.833.
  const double scaledStagger = (spacing.stagger + kStaggerOffset) / kStaggerScale;
  const double range = layout.staggerRange / kStaggerScale;
  upper[0] = scaledStagger + range;
  lower[0] = scaledStagger - range;
  upper[1] = spacing.pitchChord * (1.0 + layout.pitchRange);
  // The classic floor holds here too: a ratio of 0.12 with range 0.3 would give 0.084 and is
  // raised to 0.1.
  lower[1] = std::max(kPitchChordLower, spacing.pitchChord * (1.0 - layout.pitchRange));
}

}  // namespace

int SpacingBounds(const CascadeSpacing& spacing, const SpacingLayout& layout, double upper[2],
                  double lower[2]) {
  double up[2];
  double low[2];
  BothSpacingBounds(spacing, layout, up, low);
  // Free variables are packed from index 0: kPitchFixed fills index 0 with the stagger bounds and
  // returns 1, kFixed writes nothing and returns 0.
  int k = 0;
  if (layout.StaggerFree()) {
    upper[k] = up[0];
    lower[k++] = low[0];
  }
  if (layout.PitchFree()) {
    upper[k] = up[1];
    lower[k++] = low[1];
  }
  return k;
}

void AppendSpacingVariables(const CascadeSpacing& spacing, const SpacingLayout& layout,
                            ShapeParameterTable* table, DesignVector* design) {
  const double scaledStagger = (spacing.stagger + kStaggerOffset) / kStaggerScale;
  const auto slot = static_cast<size_t>(table->size + 1);
  double upper[2];
  double lower[2];
  BothSpacingBounds(spacing, layout, upper, lower);
  table->value[slot] = scaledStagger;
  table->value[slot + 1] = spacing.pitchChord;
  for (size_t i = 0; i < 2; ++i) {
    table->upper[slot + i] = upper[i];
    table->lower[slot + i] = lower[i];
  }
  // These flags must agree with the two appends below, since the bounds and the scatter count
  // entries by flag.
  table->flag[slot] = layout.StaggerFree() ? 1 : 0;
  table->flag[slot + 1] = layout.PitchFree() ? 1 : 0;
  if (layout.StaggerFree()) (*design)[++design->n] = scaledStagger;
  if (layout.PitchFree()) (*design)[++design->n] = spacing.pitchChord;
}

CascadeSpacing SpacingOfDesign(const DesignVector& design, const SpacingLayout& layout,
                               const CascadeSpacing& caseSpacing) {
  CascadeSpacing spacing = caseSpacing;
  // First spacing entry: with n = 10 and both free it is 9, with only the stagger free 10. The
  // vector must hold at least Count() entries.
  int at = design.n - layout.Count() + 1;
  if (layout.StaggerFree()) spacing.stagger = kStaggerScale * design[at++] - kStaggerOffset;
  if (layout.PitchFree()) spacing.pitchChord = design[at];
  return spacing;
}

void CollectParameterVariables(const ShapeParameterTable& table, DesignVector* design) {
  design->n = 0;
  // Stops at size, leaving the spacing slots to AppendSpacingVariables, which must run afterwards
  // because n restarts at 0 here.
  for (int i = 1; i <= table.size; ++i) {
    if (table.flag[static_cast<size_t>(i)] != 0) (*design)[++design->n] = table.value[static_cast<size_t>(i)];
  }
}

int LastVariableSlot(const ShapeParameterTable& table, TargetKind target) {
  return target == TargetKind::kPressureDistribution ? table.size + 2 : table.size;
}

void CollectParameterBounds(const ShapeParameterTable& table, TargetKind target, DesignVector* upper,
                            DesignVector* lower) {
  int k = 0;
  const int last = LastVariableSlot(table, target);
  for (int i = 1; i <= last; ++i) {
    const auto at = static_cast<size_t>(i);
    if (table.flag[at] == 0) continue;
    // Advanced only for flagged slots, so bound k belongs to design entry k.
    ++k;
    (*upper)[k] = table.upper[at];
    (*lower)[k] = table.lower[at];
  }
  upper->n = k;
  lower->n = k;
}

void ScatterParameterVariables(const DesignVector& design, TargetKind target,
                               ShapeParameterTable* table) {
  int k = 1;
  const int last = LastVariableSlot(*table, target);
  for (int i = 1; i <= last; ++i) {
    const auto at = static_cast<size_t>(i);
    // Fixed slots keep their value and consume no entry; the stagger slot receives the scaled
    // value, not degrees.
    if (table->flag[at] != 0) table->value[at] = design[k++];
  }
}

}  // namespace korvane
