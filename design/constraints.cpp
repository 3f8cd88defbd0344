#include "design/constraints.h"

#include <algorithm>
#include <cmath>

#include "geometry/shape_parameter_table.h"

namespace korvane {
namespace {

// Constraint index of each data-file row 2..22 (position 0 = row 2);
// 0 = the row is read and discarded.
using RowIndices = std::array<int, kConstraintFileRows>;

// The first rows of the data file bound the parameters of data-file rows
// 1..15 (row r + 1 bounds parameter row r), the last six the shape measures.
constexpr int kParameterConstraintRows = kConstraintFileRows - kShapeMeasureConstraints;

// A parameter row lands at the parameter's index, a row of a parameter the
// geometry does not have is discarded, and the shape measures follow the
// last index the parameter rows reach. BP3333's kc and kt have no rows of
// their own, so its shape measures start at index 11.
RowIndices ConstraintRowIndices(const ShapeParameterization& parameterization) {
  const auto parameterIndex = RowIndexMap(parameterization);
  RowIndices rows{};
  int last = 0;
  for (int r = 0; r < kParameterConstraintRows; ++r) {
    const int i = parameterIndex[static_cast<size_t>(r + 1)];
    rows[static_cast<size_t>(r)] = i;
    last = std::max(last, i);
  }
  for (int k = 0; k < kShapeMeasureConstraints; ++k) {
    rows[static_cast<size_t>(kParameterConstraintRows + k)] = last + 1 + k;
  }
  return rows;
}

constexpr double kPercent = 0.01;

// Bounds whose midpoint is at most this are not normalised by it.
constexpr double kSmallestMidpoint = 1e-6;

// Violation of a bounded quantity: how far it lies beyond the bound it
// breaks; with crossed bounds the upper one wins.
double BoundViolation(double x, double lower, double upper) {
  // The result is negative below the range and positive above it: with bounds 0.2 and 0.4, x = 0.1
  // gives -0.1 and x = 0.5 gives 0.1. The sign drops out when ConstraintPenalty squares it.
  double v = 0.0;
  if (x < lower) v = x - lower;
  if (x > upper) v = x - upper;
  return v;
}

// Curvature: the bounds limit its magnitude, the violation keeps its sign.
double CurvatureViolation(double kappa, double lower, double upper) {
  double v = 0.0;
  if (std::fabs(kappa) < lower) v = kappa - lower;
  if (std::fabs(kappa) > upper) v = kappa - upper;
  return v;
}

// Inflection positions: the root of the summed squared excursions.
double PositionsViolation(const double* x, int count, double lower, double upper) {
  // With bounds 0.2 and 0.8, inflections at 0.1 and 0.9 give sqrt(0.01 + 0.01), about 0.14. A
  // curve without inflections leaves the sum at 0 and violates nothing.
  double v = 0.0;
  for (int j = 0; j < count; ++j) {
    if (x[j] < lower) v += (x[j] - lower) * (x[j] - lower);
    if (x[j] > upper) v += (x[j] - upper) * (x[j] - upper);
  }
  return std::sqrt(v);
}

}  // namespace

ConstraintTable ConstraintTableFromFile(const ConstraintFile& file, GeometryKind geometry,
                                        int leCamberPoints) {
  ConstraintTable table;
  table.method = file.method;
  table.PB = file.pb * kPercent;
  table.PE = file.pe * kPercent;
  table.PG = file.pg * kPercent;
  // Bezier geometries are never penalised; their rows are read as PARSEC's
  // with 4 leading-edge camber points.
  const ShapeParameterization* parameterization = ShapeParameterizationOf(geometry, leCamberPoints);
  if (parameterization == nullptr) parameterization = &Parsec4Parameterization();
  const RowIndices rows = ConstraintRowIndices(*parameterization);
  for (size_t r = 0; r < rows.size(); ++r) {
    const int i = rows[r];
    if (i == 0) continue;
    const auto at = static_cast<size_t>(i);
    table.flag[at] = file.rows[r].flag;
    table.upper[at] = file.rows[r].upper;
    table.lower[at] = file.rows[r].lower;
    table.weight[at] = file.rows[r].weight;
  }
  return table;
}

double ConstraintPenalty(GeometryKind geometry, const ConstraintTable& constraints,
                         const ShapeParameterTable& table, const ShapeMeasures& measures) {
  if (geometry == GeometryKind::kBezier) return 0.0;
  const int size = table.size;
  const int last = size + kShapeMeasureConstraints;
  // The largest size that fits is 15, giving last = 21 = kMaxConstraints. Anything beyond would
  // index past the constraint arrays, so it scores no penalty.
  if (size < 0 || last > kMaxConstraints) return 0.0;

  // Inactive constraints keep the 0 set here, which is why the final sum can run over all indices
  // without testing the flags again. Entry 0 is unused.
  std::array<double, kMaxConstraints + 1> violation{};
  const auto active = [&](int i) { return constraints.flag[static_cast<size_t>(i)] != 0; };
  const auto lower = [&](int i) { return constraints.lower[static_cast<size_t>(i)]; };
  const auto upper = [&](int i) { return constraints.upper[static_cast<size_t>(i)]; };
  const auto v = [&](int i) -> double& { return violation[static_cast<size_t>(i)]; };

  for (int i = 1; i <= size; ++i) {
    if (active(i)) v(i) = BoundViolation(table.value[static_cast<size_t>(i)], lower(i), upper(i));
  }

  // Each curve has three measures: crest curvature, inflection positions
  // and inflection count.
  struct CurveMeasures {
    double curvature;
    const double* inflectionX;
    int inflections;
  };
  const CurveMeasures curves[2] = {
      {measures.camberCurvature, measures.camberInflectionX.data(), measures.camberInflections},
      {measures.thicknessCurvature, measures.thicknessInflectionX.data(),
       measures.thicknessInflections},
  };
  for (int c = 0; c < 2; ++c) {
    const CurveMeasures& m = curves[c];
    // With size 13 the camber measures take indices 14, 15 and 16 and the thickness measures 17,
    // 18 and 19.
    const int curvature = size + 3 * c + 1;
    const int positions = curvature + 1;
    const int number = curvature + 2;
    // The clamp keeps the loop over the positions inside their array; the count constraint below
    // still gets the unclamped number, so a curve with more inflections than can be listed is
    // judged by its full count.
    const int listed = std::clamp(m.inflections, 0, kMaxInflectionPoints);
    if (active(curvature)) {
      v(curvature) = CurvatureViolation(m.curvature, lower(curvature), upper(curvature));
    }
    if (active(positions)) {
      v(positions) = PositionsViolation(m.inflectionX, listed, lower(positions), upper(positions));
    }
    if (active(number)) {
      v(number) = BoundViolation(static_cast<double>(m.inflections), lower(number), upper(number));
    }
  }

  double sum = 0.0;
  for (int i = 1; i <= last; ++i) {
    const double mid = (upper(i) + lower(i)) / 2.0;
    double scaled = v(i) * constraints.weight[static_cast<size_t>(i)];
    // Dividing by the midpoint makes quantities of different size comparable: value 0.5, bounds
    // 0.2 and 0.4 and weight 2 give 0.1 * 2 / 0.3, about 0.67. Bounds such as -1 and 1 have
    // midpoint 0, so their weighted violation is used undivided.
    if (mid > kSmallestMidpoint) scaled /= mid;
    sum += scaled * scaled;
  }
  return std::sqrt(sum);
}

}  // namespace korvane
