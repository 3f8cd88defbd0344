/*
 * Holds the constant tables that tie the parameters of three blade parameterizations to the
 * numbered rows of a parameter file, and answers lookups in them. One table of quantities gives
 * each name its row, unit and description; a table per parameterization picks from it and adds an
 * index and an example row; kParameterizations gathers these three under a word and a title. Row
 * and index are separate numberings, both counted from 1, and RowIndexMap leads from the first to
 * the second. The Bezier variables form two further tables that take no part in these lookups. The
 * tables are constexpr, so they need no set-up call, and references and spans to them stay valid
 * for the whole run.
 */
#include "geometry/shape_parameter_table.h"

namespace korvane {
namespace {

using Row = ParameterFileRow;
// Stands for the trailing-edge quantities dzte and zte in the quantity table and in all three
// parameterizations.
constexpr Row kZero{0, 0.0, 0.0, 0.0};

constexpr std::string_view kRadians = "radians";
constexpr std::string_view kChord = "chord fractions";
// Curvature is a second derivative of height over x, so with both in chord fractions it scales as
// one over the chord.
constexpr std::string_view kPerChord = "per chord";

// Every quantity of the data file, in display order.
constexpr std::array<ShapeQuantity, 18> kQuantities = {{
    {ShapeName::kRle, "rle", ShapeCurve::kThickness, 10, kChord, "leading-edge radius", "",
     {1, 0.008, 0.05, 0.001}},
    {ShapeName::kB8, "b8", ShapeCurve::kThickness, 6, kChord,
     "height of the thickness curve's second control point, which shapes the leading edge",
     "0 to sqrt(2 rle xt / 3)", {1, 0.7, 0.95, 0.05}},
    {ShapeName::kXt, "xt", ShapeCurve::kThickness, 12, kChord,
     "chordwise position of the thickness crest (maximum thickness)", "", {1, 0.35, 0.7, 0.15}},
    {ShapeName::kYt, "yt", ShapeCurve::kThickness, 14, kChord,
     "half-thickness at the thickness crest", "", {1, 0.035, 0.1, 0.01}},
    {ShapeName::kKt, "kt", ShapeCurve::kThickness, 17, kPerChord,
     "curvature of the thickness curve at its crest", "", {1, -0.5, -0.05, -3.0}},
    {ShapeName::kB15, "b15", ShapeCurve::kThickness, 3, kChord,
     "x of the fourth control point of the thickness curve's trailing-edge part", "xt to 1",
     {1, 0.6, 0.95, 0.05}},
    // The fit keeps the trailing edge closed on the chord line.
    {ShapeName::kDzte, "dzte", ShapeCurve::kThickness, 8, kChord, "trailing-edge half-thickness",
     "", kZero},
    {ShapeName::kBetaTe, "beta_te", ShapeCurve::kThickness, 7, kRadians,
     "trailing-edge thickness angle", "", {1, 0.12, 0.4, 0.01}},
    {ShapeName::kGammaLe, "gamma_le", ShapeCurve::kCamber, 9, kRadians, "leading-edge camber angle",
     "", {1, 0.3, 1.0, 0.05}},
    {ShapeName::kB0, "b0", ShapeCurve::kCamber, 2, kChord,
     "x of the camber line's second control point, on the leading-edge camber direction",
     "0 to xc", {1, 0.25, 0.8, 0.05}},
    {ShapeName::kB1, "b1", ShapeCurve::kCamber, 2, kChord,
     "height of the camber line's second control point, on the leading-edge camber direction",
     "0 to yc", {1, 0.25, 0.8, 0.05}},
    {ShapeName::kB2, "b2", ShapeCurve::kCamber, 5, kChord,
     "x of the camber line's third control point (leading-edge part)", "0 to xc",
     {1, 0.5, 0.95, 0.05}},
    {ShapeName::kXc, "xc", ShapeCurve::kCamber, 11, kChord,
     "chordwise position of the camber crest (maximum camber)", "", {1, 0.45, 0.8, 0.2}},
    {ShapeName::kYc, "yc", ShapeCurve::kCamber, 13, kChord, "camber at the crest (maximum camber)",
     "", {1, 0.06, 0.15, 0.0}},
    {ShapeName::kKc, "kc", ShapeCurve::kCamber, 16, kPerChord,
     "curvature of the camber line at its crest", "", {1, -0.5, -0.05, -3.0}},
    {ShapeName::kB17, "b17", ShapeCurve::kCamber, 4, kChord,
     "x of the fourth control point of the camber line's trailing-edge part", "xc to 1",
     {1, 0.7, 0.95, 0.05}},
    {ShapeName::kZte, "zte", ShapeCurve::kCamber, 15, kChord, "trailing-edge camber height", "",
     kZero},
    {ShapeName::kAlphaTe, "alpha_te", ShapeCurve::kCamber, 1, kRadians,
     "trailing-edge camber angle", "", {1, 0.25, 0.8, 0.0}},
}};

// Linear search over the quantity table. It has to be constexpr because P and LeadingPair call it
// while the constexpr tables below are being built.
constexpr const ShapeQuantity& Q(ShapeName id) {
  for (const ShapeQuantity& q : kQuantities) {
    if (q.id == id) return q;
  }
  // A reference must refer to something, so an id without an entry yields the first one, rle. A
  // new ShapeName therefore needs its own entry in kQuantities, or it silently reads as rle.
  return kQuantities[0];
}

// Builds the usual entry, a parameter with a single name: the alternate repeats the quantity
// itself, so ParameterNamed can test both fields without a special case. The index belongs to the
// parameterization and the row to the quantity: rle is on row 10 everywhere but has index 8 in
// kParsec3, 10 in kParsec4 and 5 in kBp3333.
constexpr ShapeParameter P(ShapeName id, int index, Row example) {
  return {Q(id), index, example, Q(id), false};
}

// PARSEC with 3 leading-edge camber points: the camber leading-edge part is
// quadratic and follows from gamma_le alone.
constexpr std::array<ShapeParameter, 13> kParsec3 = {{
    P(ShapeName::kRle, 8, {1, 0.008, 0.012, 0.005}),
    P(ShapeName::kB8, 4, {1, 0.03, 0.035, 0.02}),
    P(ShapeName::kXt, 10, {1, 0.35, 0.45, 0.3}),
    P(ShapeName::kYt, 12, {1, 0.035, 0.045, 0.03}),
    P(ShapeName::kB15, 2, {0, 0.8, 0.9, 0.7}),
    P(ShapeName::kDzte, 6, kZero),
    P(ShapeName::kBetaTe, 5, {0, 0.12, 0.2, 0.05}),
    P(ShapeName::kGammaLe, 7, {1, 0.3, 0.4, 0.2}),
    P(ShapeName::kXc, 9, {1, 0.45, 0.55, 0.35}),
    P(ShapeName::kYc, 11, {1, 0.06, 0.08, 0.04}),
    P(ShapeName::kB17, 3, {0, 0.85, 0.95, 0.75}),
    P(ShapeName::kZte, 13, kZero),
    P(ShapeName::kAlphaTe, 1, {1, 0.25, 0.35, 0.15}),
}};

// PARSEC with 4 leading-edge camber points: the cubic camber leading-edge
// part adds b0 (or b1) and b2.
constexpr ShapeParameter LeadingPair(int index, Row example) {
  // One parameter that answers to two names. Both b0 and b1 are on row 2 in kQuantities, so a
  // search by row finds this entry whichever name is meant.
  return {Q(ShapeName::kB0), index, example, Q(ShapeName::kB1), false};
}
// The indices are a permutation of 1 to 15, not in listing order. Example rows are not
// interchangeable with those of kParsec3: b8 starts with 0.7 here and with 0.03 there.
constexpr std::array<ShapeParameter, 15> kParsec4 = {{
    P(ShapeName::kRle, 10, {1, 0.008, 0.012, 0.005}),
    P(ShapeName::kB8, 6, {1, 0.7, 0.9, 0.5}),
    P(ShapeName::kXt, 12, {1, 0.35, 0.45, 0.3}),
    P(ShapeName::kYt, 14, {1, 0.035, 0.045, 0.03}),
    P(ShapeName::kB15, 3, {0, 0.6, 0.8, 0.4}),
    P(ShapeName::kDzte, 8, kZero),
    P(ShapeName::kBetaTe, 7, {0, 0.12, 0.2, 0.05}),
    P(ShapeName::kGammaLe, 9, {1, 0.3, 0.4, 0.2}),
    LeadingPair(2, {0, 0.25, 0.5, 0.1}),
    P(ShapeName::kB2, 5, {0, 0.5, 0.7, 0.3}),
    P(ShapeName::kXc, 11, {1, 0.45, 0.55, 0.35}),
    P(ShapeName::kYc, 13, {1, 0.06, 0.08, 0.04}),
    P(ShapeName::kB17, 4, {1, 0.7, 0.9, 0.5}),
    P(ShapeName::kZte, 15, kZero),
    P(ShapeName::kAlphaTe, 1, {1, 0.25, 0.35, 0.15}),
}};

// BP3333: four cubics, whose control points follow from the crest
// curvatures instead of the b-parameters. The window lists its rle after a
// minus sign.
constexpr ShapeParameter Bp3333Rle() {
  // P leaves the minus flag false, so this one entry is made by P and then altered.
  ShapeParameter p = P(ShapeName::kRle, 5, {1, 0.004, 0.005, 0.003});
  p.minusInListing = true;
  return p;
}
// Here kt and kc are real parameters with indices 12 and 11, on rows 17 and 16, the same rows that
// parsec3 uses as spacing slots.
constexpr std::array<ShapeParameter, 12> kBp3333 = {{
    Bp3333Rle(),
    P(ShapeName::kXt, 7, {1, 0.35, 0.45, 0.3}),
    P(ShapeName::kYt, 9, {1, 0.035, 0.045, 0.03}),
    P(ShapeName::kKt, 12, {1, -0.5, -0.3, -0.8}),
    P(ShapeName::kDzte, 3, kZero),
    P(ShapeName::kBetaTe, 2, {0, 0.12, 0.2, 0.05}),
    P(ShapeName::kGammaLe, 4, {1, 0.3, 0.4, 0.2}),
    P(ShapeName::kXc, 6, {1, 0.45, 0.55, 0.35}),
    P(ShapeName::kYc, 8, {1, 0.06, 0.08, 0.04}),
    P(ShapeName::kKc, 11, {1, -0.5, -0.3, -0.8}),
    P(ShapeName::kZte, 10, kZero),
    P(ShapeName::kAlphaTe, 1, {1, 0.25, 0.35, 0.15}),
}};

// These two must agree with the rows of kc and kt in kQuantities. The parsec3 set has neither
// parameter, which leaves both rows free for its spacing slots.
constexpr int kKcRow = 16;
constexpr int kKtRow = 17;

// The order matters: the three accessors below and RowUsers pick entries by position. The counts
// 13, 15 and 12 are written by hand and must equal the lengths of the parameter tables, because
// RowIndexMap numbers the spacing slots from the count onwards. A slot row of 0 means no slot.
constexpr std::array<ShapeParameterization, 3> kParameterizations = {{
    {"parsec3", "PARSEC with 3 leading-edge camber points", GeometryKind::kParsec, 3, 13, kParsec3,
     {kKcRow, kKtRow}},
    {"parsec4", "PARSEC with 4 leading-edge camber points", GeometryKind::kParsec, 4, 15, kParsec4,
     {0, 0}},
    {"bp3333", "BP3333", GeometryKind::kBP3333, 4, 12, kBp3333, {0, 0}},
}};

// The example values are those of the example cases: a moderately cambered
// blade of about 7 % thickness that every target family can be matched from.
constexpr std::array<BezierVariable, kBezierCamberVariables> kBezierCamber = {{
    {"c0", ShapeCurve::kCamber, 0, kChord,
     "x of the camber line's second control point (leading-edge part)", 0.1},
    {"c1", ShapeCurve::kCamber, 1, kChord,
     "height of the camber line's second control point (leading-edge part)", 0.05},
    {"c2", ShapeCurve::kCamber, 2, kChord,
     "x of the camber line's third control point (leading-edge part)", 0.3},
    {"c3", ShapeCurve::kCamber, 3, kChord, "maximum camber, the height of the camber crest", 0.08},
    {"c4", ShapeCurve::kCamber, 4, kChord, "x of the camber crest (maximum camber)", 0.45},
    {"c5", ShapeCurve::kCamber, 5, kChord,
     "x of the camber line's second control point of the trailing-edge part", 0.6},
    {"c6", ShapeCurve::kCamber, 6, kChord,
     "x of the camber line's third control point of the trailing-edge part", 0.8},
    {"c7", ShapeCurve::kCamber, 7, kChord,
     "height of the camber line's third control point of the trailing-edge part", 0.03},
}};
// Numbering starts again at 0, so a number identifies a variable only together with its curve. In
// both Bezier tables the number equals the position in the array.
constexpr std::array<BezierVariable, kBezierThicknessVariables> kBezierThickness = {{
    {"t0", ShapeCurve::kThickness, 0, kChord,
     "height of the thickness curve's second control point, which rounds the leading edge", 0.02},
    {"t1", ShapeCurve::kThickness, 1, kChord,
     "x of the thickness curve's third control point (leading-edge part)", 0.15},
    {"t2", ShapeCurve::kThickness, 2, kChord,
     "maximum half-thickness, the height of the thickness crest", 0.05},
    {"t3", ShapeCurve::kThickness, 3, kChord, "x of the thickness crest (maximum thickness)", 0.35},
    {"t4", ShapeCurve::kThickness, 4, kChord,
     "x of the thickness curve's second control point of the trailing-edge part", 0.6},
    {"t5", ShapeCurve::kThickness, 5, kChord,
     "x of the thickness curve's third control point of the trailing-edge part", 0.85},
    {"t6", ShapeCurve::kThickness, 6, kChord,
     "height of that control point, the half-thickness near the trailing edge", 0.02},
}};

}  // namespace

std::span<const ShapeParameterization> ShapeParameterizations() { return kParameterizations; }
const ShapeParameterization& Parsec3Parameterization() { return kParameterizations[0]; }
const ShapeParameterization& Parsec4Parameterization() { return kParameterizations[1]; }
const ShapeParameterization& Bp3333Parameterization() { return kParameterizations[2]; }

// The point count matters only for PARSEC, where 3 selects parsec3 and any other value selects
// parsec4. Kinds other than PARSEC and BP3333 give null, which the caller has to check.
const ShapeParameterization* ShapeParameterizationOf(GeometryKind kind, int leCamberPoints) {
  if (kind == GeometryKind::kBP3333) return &Bp3333Parameterization();
  if (kind == GeometryKind::kParsec) {
    return leCamberPoints == 3 ? &Parsec3Parameterization() : &Parsec4Parameterization();
  }
  return nullptr;
}

// Matches the short word exactly, including case: "parsec4" is found, while "PARSEC4" or the title
// gives null.
const ShapeParameterization* ShapeParameterizationNamed(std::string_view word) {
  for (const ShapeParameterization& p : kParameterizations) {
    if (p.word == word) return &p;
  }
  return nullptr;
}

std::span<const ShapeQuantity> ShapeQuantities() { return kQuantities; }

const ShapeQuantity& QuantityOf(ShapeName id) { return Q(id); }

// The first match in table order wins, so the shared row 2 returns b0 and never b1. A row outside
// 1 to 17 falls back to the rle entry; use ParameterOnRow where absence has to be noticed.
const ShapeQuantity& QuantityOfRow(int row) {
  for (const ShapeQuantity& q : kQuantities) {
    if (q.row == row) return q;
  }
  return kQuantities[0];
}

// Null means that the parameterization has no parameter on this row. That includes rows 16 and 17
// for parsec3, since spacing slots are not parameters.
const ShapeParameter* ParameterOnRow(const ShapeParameterization& p, int row) {
  for (const ShapeParameter& parameter : p.parameters) {
    if (parameter.quantity.row == row) return &parameter;
  }
  return nullptr;
}

// Asking parsec4 for b1 returns the shared entry, whose quantity is still b0, so a caller that
// needs the name asked for must keep it. For parsec3, b0, b1 and b2 all give null.
const ShapeParameter* ParameterNamed(const ShapeParameterization& p, ShapeName id) {
  for (const ShapeParameter& parameter : p.parameters) {
    if (parameter.quantity.id == id || parameter.alternate.id == id) return &parameter;
  }
  return nullptr;
}

// The array has one element more than there are rows, so it can be subscripted by the row number
// directly. Element 0 stays 0, and a 0 elsewhere means the row has no index in this
// parameterization, as for row 2 in parsec3.
std::array<int, kParameterFileRows + 1> RowIndexMap(const ShapeParameterization& p) {
  std::array<int, kParameterFileRows + 1> map{};
  for (const ShapeParameter& parameter : p.parameters) {
    map[static_cast<size_t>(parameter.quantity.row)] = parameter.index;
  }
  // Spacing slots take the indices right after the parameters: for parsec3, of size 13, row 16
  // becomes 14 and row 17 becomes 15.
  for (size_t k = 0; k < p.spacingSlotRows.size(); ++k) {
    const int row = p.spacingSlotRows[k];
    // Without the test, the empty slots of parsec4 would write 16 and then 17 into element 0.
    if (row != 0) map[static_cast<size_t>(row)] = p.size + 1 + static_cast<int>(k);
  }
  return map;
}

// Unlike RowIndexMap, the result counts from 0, so row 10 is in element 9. Rows without a
// parameter keep the value-initialized row, and so do the spacing slots of parsec3.
std::array<ParameterFileRow, kParameterFileRows> ExampleRows(const ShapeParameterization& p) {
  std::array<ParameterFileRow, kParameterFileRows> rows{};
  for (const ShapeParameter& parameter : p.parameters) {
    rows[static_cast<size_t>(parameter.quantity.row - 1)] = parameter.example;
  }
  return rows;
}

// Names the parameterizations that have a parameter on the row. Row 3 (b15) gives "PARSEC", row 2
// gives the parsec4 title and row 16 gives "BP3333", because the spacing slots of parsec3 do not
// count.
std::string RowUsers(int row) {
  std::string users;
  int count = 0;
  bool parsec3 = false;
  bool parsec4 = false;
  for (const ShapeParameterization& p : kParameterizations) {
    if (ParameterOnRow(p, row) == nullptr) continue;
    ++count;
    // Comparing addresses works because the loop variable is a reference into the table itself;
    // with a copy it would never match.
    parsec3 = parsec3 || &p == &kParameterizations[0];
    parsec4 = parsec4 || &p == &kParameterizations[1];
  }
  // A row used by all needs no remark, so the text is empty. A row used by none also ends up
  // empty, so the caller cannot tell the two apart.
  if (count == static_cast<int>(kParameterizations.size())) return {};
  // Both PARSEC variants and nothing else: "PARSEC".
  if (parsec3 && parsec4 && count == 2) return "PARSEC";
  for (const ShapeParameterization& p : kParameterizations) {
    if (ParameterOnRow(p, row) == nullptr) continue;
    if (!users.empty()) users += " and ";
    users += p.title;
  }
  return users;
}

// Gives, for example, "rle: leading-edge radius, chord fractions". The range text, such as "0 to
// xc" for b0, is not included.
std::string QuantityMeaning(const ShapeQuantity& q) {
  std::string text(q.name);
  text += ": ";
  text += q.description;
  if (!q.unit.empty()) {
    text += ", ";
    text += q.unit;
  }
  return text;
}

std::span<const BezierVariable> BezierCamberVariables() { return kBezierCamber; }
std::span<const BezierVariable> BezierThicknessVariables() { return kBezierThickness; }

}  // namespace korvane
