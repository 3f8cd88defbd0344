// The parameter tables against the file layout they stand for: the row and
// index of every parameter as the parameter data file and the shape-parameter
// vector of each parameterization lay them out, written out here
// independently of the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "design/constraints.h"
#include "design/design_variables.h"
#include "geometry/shape_parameter_table.h"

namespace korvane {
namespace {

// The data file's rows 1..17, and the vector index of each row per
// parameterization (0 = not read; PARSEC with 3 points reads kc and kt into
// the spacing slots 14 and 15).
struct Layout {
  const char* row;  // the row's name(s)
  int parsec3, parsec4, bp3333;
};
constexpr Layout kFileLayout[kParameterFileRows] = {
    {"alpha_te", 1, 1, 1},  {"b0 b1", 0, 2, 0},     {"b15", 2, 3, 0},    {"b17", 3, 4, 0},
    {"b2", 0, 5, 0},        {"b8", 4, 6, 0},        {"beta_te", 5, 7, 2}, {"dzte", 6, 8, 3},
    {"gamma_le", 7, 9, 4},  {"rle", 8, 10, 5},      {"xc", 9, 11, 6},    {"xt", 10, 12, 7},
    {"yc", 11, 13, 8},      {"yt", 12, 14, 9},      {"zte", 13, 15, 10}, {"kc", 14, 0, 11},
    {"kt", 15, 0, 12},
};

int Expected(const Layout& layout, const ShapeParameterization& p) {
  if (&p == &Parsec3Parameterization()) return layout.parsec3;
  if (&p == &Parsec4Parameterization()) return layout.parsec4;
  return layout.bp3333;
}

TEST(ShapeParameterTableTest, EveryParameterizationMatchesTheFileLayout) {
  for (const ShapeParameterization& p : ShapeParameterizations()) {
    SCOPED_TRACE(std::string(p.word));
    EXPECT_EQ(ShapeParameterizationOf(p.kind, p.leCamberPoints), &p);
    EXPECT_EQ(ShapeParameterizationNamed(p.word), &p);
    EXPECT_EQ(static_cast<int>(p.parameters.size()), p.size);

    // The row map the design variables are read with is the layout.
    const auto map = RowIndexMap(p);
    for (int row = 1; row <= kParameterFileRows; ++row) {
      const Layout& layout = kFileLayout[row - 1];
      EXPECT_EQ(map[static_cast<size_t>(row)], Expected(layout, p)) << "row " << row;
      const ShapeParameter* parameter = ParameterOnRow(p, row);
      // A row is a parameter exactly when it lands on 1..size.
      EXPECT_EQ(parameter != nullptr, Expected(layout, p) >= 1 && Expected(layout, p) <= p.size)
          << "row " << row;
      if (parameter == nullptr) continue;
      std::string names(parameter->quantity.name);
      if (parameter->HasAlternate()) names += " " + std::string(parameter->alternate.name);
      EXPECT_EQ(names, layout.row);
      EXPECT_EQ(parameter->alternate.row, row);
    }

    // Each index 1..size is used once; thickness comes before camber in the
    // display order; the named parameters of each curve are found by name.
    std::set<int> indices;
    bool camberSeen = false;
    for (const ShapeParameter& parameter : p.parameters) {
      EXPECT_TRUE(indices.insert(parameter.index).second) << parameter.quantity.name;
      EXPECT_GE(parameter.index, 1);
      EXPECT_LE(parameter.index, p.size);
      if (parameter.quantity.curve == ShapeCurve::kCamber) camberSeen = true;
      EXPECT_FALSE(camberSeen && parameter.quantity.curve == ShapeCurve::kThickness)
          << parameter.quantity.name << " listed among the camber parameters";
      EXPECT_EQ(ParameterNamed(p, parameter.quantity.id), &parameter);
      EXPECT_FALSE(parameter.quantity.description.empty());
      EXPECT_FALSE(parameter.quantity.unit.empty());
      // A flagged example is a usable initial population.
      if (parameter.example.flag != 0) {
        EXPECT_LE(parameter.example.lower, parameter.example.initial) << parameter.quantity.name;
        EXPECT_LE(parameter.example.initial, parameter.example.upper) << parameter.quantity.name;
      }
    }
    EXPECT_EQ(static_cast<int>(indices.size()), p.size);

    // The new case's rows: each parameter's example on its row, zeros
    // elsewhere; its design variables are the flagged rows.
    ParameterFile file;
    file.leCamberPoints = p.leCamberPoints;
    file.rows = ExampleRows(p);
    int flagged = 0;
    for (int row = 1; row <= kParameterFileRows; ++row) {
      const ParameterFileRow& r = file.rows[static_cast<size_t>(row - 1)];
      if (ParameterOnRow(p, row) == nullptr) {
        EXPECT_EQ(r.flag, 0);
        EXPECT_EQ(r.initial, 0.0);
        EXPECT_EQ(r.upper, 0.0);
        EXPECT_EQ(r.lower, 0.0);
      }
      flagged += r.flag;
    }
    EXPECT_EQ(CountParameterVariables(file, p.kind == GeometryKind::kBP3333), flagged);
  }

  // Every quantity of the file is someone's parameter, and every name the
  // glossary explains is unique.
  std::set<std::string> names;
  for (const ShapeQuantity& q : ShapeQuantities()) {
    EXPECT_TRUE(names.insert(std::string(q.name)).second) << q.name;
    bool used = false;
    for (const ShapeParameterization& p : ShapeParameterizations()) {
      const ShapeParameter* parameter = ParameterOnRow(p, q.row);
      used = used || (parameter != nullptr && ParameterNamed(p, q.id) == parameter);
    }
    EXPECT_TRUE(used) << q.name;
    EXPECT_EQ(QuantityMeaning(q).rfind(std::string(q.name) + ": ", 0), 0u);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kParameterFileRows) + 1);  // b0 and b1 share row 2
  EXPECT_EQ(RowUsers(1), "");
  EXPECT_EQ(RowUsers(6), "PARSEC");
  EXPECT_EQ(RowUsers(2), "PARSEC with 4 leading-edge camber points");
  EXPECT_EQ(RowUsers(16), "BP3333");

  // The Bezier variables: c0..c7 then t0..t6, each curve's in order.
  std::vector<std::string> bezier;
  for (const auto variables : {BezierCamberVariables(), BezierThicknessVariables()}) {
    for (size_t i = 0; i < variables.size(); ++i) {
      EXPECT_EQ(variables[i].index, static_cast<int>(i));
      bezier.push_back(std::string(variables[i].name));
    }
  }
  EXPECT_EQ(bezier, (std::vector<std::string>{"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "t0",
                                              "t1", "t2", "t3", "t4", "t5", "t6"}));
}

// The constraint file's rows 2..16 bound the parameters of data-file rows
// 1..15 at their indices; the six shape-measure rows follow the last of
// them (for BP3333, whose kc and kt have no rows, from index 11).
TEST(ShapeParameterTableTest, ConstraintRowsFollowTheParameterIndices) {
  ConstraintFile file;
  for (int r = 0; r < kConstraintFileRows; ++r) {
    file.rows[static_cast<size_t>(r)] = {1, 100.0 + r, -1.0 - r, 1.0};
  }
  for (const ShapeParameterization& p : ShapeParameterizations()) {
    SCOPED_TRACE(std::string(p.word));
    const ConstraintTable table = ConstraintTableFromFile(file, p.kind, p.leCamberPoints);
    int last = 0;
    for (int row = 1; row <= kConstraintFileRows - kShapeMeasureConstraints; ++row) {
      const int index = Expected(kFileLayout[row - 1], p);
      if (index == 0) continue;
      EXPECT_EQ(table.upper[static_cast<size_t>(index)], 100.0 + (row - 1)) << "row " << row;
      last = std::max(last, index);
    }
    EXPECT_EQ(last, p.kind == GeometryKind::kBP3333 ? 10 : p.size);
    for (int k = 0; k < kShapeMeasureConstraints; ++k) {
      const int r = kConstraintFileRows - kShapeMeasureConstraints + k;
      EXPECT_EQ(table.upper[static_cast<size_t>(last + 1 + k)], 100.0 + r) << "measure " << k;
    }
  }
}

}  // namespace
}  // namespace korvane
