// The shape parameters of each parameterization, described in one place:
// per parameter its name, the row of the parameter data file that holds it,
// its index in the 1-based shape-parameter vector, its unit, what it means,
// and the values a new case starts it from.
//
// Everything else that names, orders or places a parameter is generated
// from these tables: the row maps of the design variables and of the
// constraints, the named parameters of the geometry build, the rows of a
// new case, the summary listing "PARxcel.prn", the window's listings,
// dialogs and glossary, and the Python description.
//
// Each table is in display order: the thickness parameters from the leading
// edge to the trailing edge, then the camber parameters likewise. The
// listings, the dialogs and "PARxcel.prn" show them in this order.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/option_files.h"
#include "base/records.h"
#include "geometry/blade.h"

namespace korvane {

enum class ShapeCurve { kThickness, kCamber };

// The named quantities of the PARSEC and BP3333 parameterizations.
enum class ShapeName {
  kRle, kB8, kXt, kYt, kKt, kB15, kDzte, kBetaTe,
  kGammaLe, kB0, kB1, kB2, kXc, kYc, kKc, kB17, kZte, kAlphaTe,
};

// One named quantity as the data file holds it: the file's layout is the
// same for every parameterization, which uses some of its rows.
struct ShapeQuantity {
  ShapeName id;
  std::string_view name;         // as the listings and dialogs show it
  ShapeCurve curve;
  int row;                       // row of the parameter data file, 1..17
  std::string_view unit;         // "radians", "chord fractions", "per chord"
  std::string_view description;  // one line: what the quantity is
  // With the scale flag of the data file set, the value is the fraction of
  // the way through this range that the geometry takes; empty for the
  // quantities the flag leaves as they are.
  std::string_view scaledRange;
  // The row of a case made for a least-squares fit (new with --fit): free
  // between bounds wide enough for the standard sections.
  ParameterFileRow fit;
};

// One parameter of a parameterization.
struct ShapeParameter {
  ShapeQuantity quantity;
  int index;                 // in the shape-parameter vector, 1..size
  ParameterFileRow example;  // flag, initial, upper, lower of a new case
  // The row's other reading (b1 for the b0 row, when the data file's
  // b0/b1 choice is set); id == quantity.id when there is none.
  ShapeQuantity alternate;
  // The window lists the value after a minus sign in its label (the
  // leading-edge radius of BP3333, "rle = -").
  bool minusInListing = false;

  bool HasAlternate() const { return alternate.id != quantity.id; }
  // The quantity the row stands for under the data file's b0/b1 choice.
  const ShapeQuantity& Shown(int freeLeadingParameter) const {
    return freeLeadingParameter != 0 && HasAlternate() ? alternate : quantity;
  }
};

struct ShapeParameterization {
  std::string_view word;   // as new spells it: "parsec3", "parsec4", "bp3333"
  std::string_view title;  // "PARSEC with 3 leading-edge camber points"
  GeometryKind kind;
  int leCamberPoints;      // the header field of the data file (BP3333: 4)
  int size;                // number of shape parameters
  std::span<const ShapeParameter> parameters;  // display order
  // Data-file rows that are read although the parameterization has no such
  // parameter: they land on the spacing slots size + 1 and size + 2, which
  // a pressure-distribution set-up overwrites (0 = none).
  std::array<int, 2> spacingSlotRows;
};

// The three parameterizations, in the order PARSEC-3, PARSEC-4, BP3333.
std::span<const ShapeParameterization> ShapeParameterizations();
const ShapeParameterization& Parsec3Parameterization();
const ShapeParameterization& Parsec4Parameterization();
const ShapeParameterization& Bp3333Parameterization();

// The parameterization of a geometry: BP3333, or PARSEC with 3 leading-edge
// camber points when the header field is 3 and with 4 otherwise. Bezier
// geometries have none (nullptr).
const ShapeParameterization* ShapeParameterizationOf(GeometryKind kind, int leCamberPoints);
// By the word new spells it with; nullptr for any other word.
const ShapeParameterization* ShapeParameterizationNamed(std::string_view word);

// Every quantity of the data file, in display order (b0 and b1 both, on
// row 2).
std::span<const ShapeQuantity> ShapeQuantities();
const ShapeQuantity& QuantityOf(ShapeName id);
// The quantity of a data-file row (1..17); for row 2, b0.
const ShapeQuantity& QuantityOfRow(int row);

// The parameter of a parameterization on a data-file row; nullptr when the
// parameterization does not use the row.
const ShapeParameter* ParameterOnRow(const ShapeParameterization& p, int row);
// The parameter of a parameterization with a name; nullptr when it has none.
const ShapeParameter* ParameterNamed(const ShapeParameterization& p, ShapeName id);

// Index in the shape-parameter vector of each data-file row 1..17 (entry 0
// unused); 0 = the row is read and discarded. The spacing-slot rows land on
// size + 1 and size + 2.
std::array<int, kParameterFileRows + 1> RowIndexMap(const ShapeParameterization& p);

// The rows of the parameter data file of a new case: each parameter's
// example, zeros on the rows the parameterization does not use.
std::array<ParameterFileRow, kParameterFileRows> ExampleRows(const ShapeParameterization& p);

// The parameterizations that use a data-file row, when not all do: "PARSEC",
// "PARSEC with 4 leading-edge camber points", "BP3333"; empty when every
// parameterization uses it.
std::string RowUsers(int row);

// The glossary line of a quantity: "name: description, unit".
std::string QuantityMeaning(const ShapeQuantity& q);

// The Bezier design variables: the camber values c0..c7 and the thickness
// values t0..t6, in the order of the design vector.
struct BezierVariable {
  std::string_view name;         // "c0"
  ShapeCurve curve;
  int index;                     // in its curve's values, 0-based
  std::string_view unit;
  std::string_view description;
  double example;                // the value of a new case
};
std::span<const BezierVariable> BezierCamberVariables();
std::span<const BezierVariable> BezierThicknessVariables();

}  // namespace korvane
