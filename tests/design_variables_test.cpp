/*
 * Builds design cases from small data files and checks what becomes of them. The set-up turns
 * curve values or flagged parameter rows into one 1-based design vector, with scaled stagger and
 * pitch/chord as the last two entries when the target needs them. The bounds and scatter tests
 * then carry such a vector back into a parameter table and compare slot by slot. The evaluation
 * tests feed vectors to EvaluateDesign through a fixture that has already loaded a case, so they
 * depend on the load having filled the vector and the stored curve values.
 */
#include "design/design_variables.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/evaluation.h"
#include "run/initial_blade.h"
#include "tests/support/design_case.h"

namespace korvane {
namespace {

using testing::DesignCase;

// The example's options: camber and thickness values, pitch/chord 0.8 and
// stagger 0 degrees.
constexpr double kExampleCamber[8] = {0.1, 0.05, 0.3, 0.08, 0.45, 0.6, 0.8, 0.03};
constexpr double kExampleThickness[7] = {0.02, 0.15, 0.05, 0.35, 0.6, 0.85, 0.02};
constexpr double kScaledStagger = 0.5;  // (0 + 15) / 30
constexpr double kPitchChord = 0.8;

// Initial values of the 17 rows of the parameter data file.
constexpr double kRowValue[18] = {0,    0.15, 0.1,  0.7,  0.75, 0.2,  0.03, 0.1,  0.0,
                                  0.35, 0.01, 0.45, 0.35, 0.06, 0.05, 0.0,  -0.5, -0.5};

// The design vector is 1-based: slot 0 is skipped and exactly n values are copied, so the result
// compares directly with a plain list.
std::vector<double> Entries(const DesignVector& design) {
  return std::vector<double>(design.value.begin() + 1, design.value.begin() + 1 + design.n);
}

// Rows are numbered from 1 as in the data file; element 0 of kRowValue is only filler. Rows({1, 6,
// 15}) gives 0.15, 0.03 and 0.0, in the order asked for.
std::vector<double> Rows(std::initializer_list<int> rows) {
  std::vector<double> values;
  for (int row : rows) values.push_back(kRowValue[row]);
  return values;
}

// Every geometry and target kind: the vector the set-up builds and the
// count the DE parameter file receives.
TEST(SetUpDesignVariables, LaysOutTheVectorOfEachGeometryAndTarget) {
  std::vector<double> bezierBoth(kExampleCamber, kExampleCamber + 8);
  bezierBoth.insert(bezierBoth.end(), kExampleThickness, kExampleThickness + 7);
  const std::vector<double> camber(kExampleCamber, kExampleCamber + 8);
  const std::vector<double> thickness(kExampleThickness, kExampleThickness + 7);
  // Takes its vector by value, so the shared curve lists stay unchanged for later cases. Stagger
  // must go in before pitch/chord, the order in which the set-up appends them.
  const auto withSpacing = [](std::vector<double> v) {
    v.push_back(kScaledStagger);
    v.push_back(kPitchChord);
    return v;
  };

  struct Case {
    const char* name;
    const char* targetWord;  // of "TargType.r"
    int camberFlag;
    int thicknessFlag;
    const char* geometry;  // nullptr = the example's Bezier geometry
    int leCamberPoints;
    // One digit per data row, the first digit for row 1. "11001100000000100" flags rows 1, 2, 5, 6
    // and 15.
    const char* rowFlags;
    std::vector<double> entries;
    // Kept apart from entries.size() because the two can differ: camber flag 2 gives ten entries
    // (8 camber values and 2 spacing values) but a count of 2.
    int counted;  // CountDesignVariables
  };
  const Case cases[] = {
      {"bezier, both curves, PD", "PD", 1, 1, nullptr, 0, "", withSpacing(bezierBoth), 17},
      {"bezier, both curves, profile", "Profile", 1, 1, nullptr, 0, "", bezierBoth, 15},
      {"bezier, camber only, PD", "PD", 1, 0, nullptr, 0, "", withSpacing(camber), 10},
      {"bezier, thickness only, profile", "Profile", 0, 1, nullptr, 0, "", thickness, 7},
      {"bezier, thickness only, PD", "PD", 0, 1, nullptr, 0, "", withSpacing(thickness), 9},
      // flag 2 optimizes the curve, but the DE count ignores it
      {"bezier, camber flag 2", "PD", 2, 0, nullptr, 0, "", withSpacing(camber), 2},
      // rows 2 (b0|b1) and 5 (b2) are flagged but unused with 3 points
      {"parsec 3, PD", "PD", 1, 1, "PARSEC", 3, "11001100000000100", withSpacing(Rows({1, 6, 15})),
       5},
      {"parsec 3, profile", "Profile", 1, 1, "PARSEC", 3, "10100010000000011", Rows({1, 3, 7}), 3},
      {"parsec 4, PD", "PD", 1, 1, "PARSEC", 4, "11001100000000111",
       withSpacing(Rows({1, 2, 5, 6, 15})), 7},
      {"bp3333, PD", "PD", 1, 1, "BP3333", 4, "11000010000000011",
       withSpacing(Rows({1, 7, 16, 17})), 6},
      // a parameter flag of 2 optimizes the row once and counts 2
      {"parsec 4, flag 2", "PD", 1, 1, "PARSEC", 4, "21000000000000000",
       withSpacing(Rows({1, 2})), 5},
      // "LiftDrag" matches a pressure distribution, counted without spacing
      {"parsec 4, LiftDrag", "LiftDrag", 1, 1, "PARSEC", 4, "11000000000000000",
       withSpacing(Rows({1, 2})), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto design = std::make_unique<DesignCase>();
    design->settings.nacaTarget = false;
    design->dir.Write("TargType.r", std::string(c.targetWord) + "\n0");
    design->dir.Write("InitCamb.r", "camber.dat\n" + std::to_string(c.camberFlag));
    design->dir.Write("InitThic.r", "thick.dat\n" + std::to_string(c.thicknessFlag));
    if (c.geometry != nullptr) design->UseParameters(c.geometry, c.leCamberPoints, c.rowFlags);
    ASSERT_TRUE(design->Load());
    // The doubles are compared exactly, so the stagger of 0 degrees must scale to precisely 0.5
    // and the row values must arrive unrounded.
    EXPECT_EQ(Entries(design->state.design), c.entries);
    EXPECT_EQ(CountDesignVariables(design->dir.Folder(), SpacingMode::kClassic, design->console), c.counted);
  }
}

TEST(SetUpDesignVariables, RefusesTwoFixedBezierCurves) {
  auto design = std::make_unique<DesignCase>();
  // The state is filled by hand and Load is not called, so the set-up itself meets the two fixed
  // curves.
  design->state.geometryKind = GeometryKind::kBezier;
  design->state.bezier.optimizeCamber = 0;
  design->state.bezier.optimizeThickness = 0;
  EXPECT_EQ(SetUpDesignVariables(design->Context()), 0);
  EXPECT_EQ(design->services.Messages(),
            std::vector<std::string>{"Camber and Thickness Bezier curves are both fixed.\n"
                                     "You have to optimize something."});
  EXPECT_EQ(design->console.Text(), "\nYou have to optimize something!\n");
  // A refused set-up leaves a vector of one zero entry, not an empty one.
  EXPECT_EQ(design->state.design.n, 1);
  EXPECT_EQ(design->state.design[1], 0.0);
}

// With 3 leading-edge camber points and a profile target, table indices 14
// and 15 hold the kc and kt rows with their flags; they are no design
// variables, so bounds and scatter leave them alone.
TEST(ParameterBounds, AgreeWithTheCollectedVector) {
  struct Case {
    const char* name;
    bool profile;
    int leCamberPoints;
    const char* rowFlags;
  };
  const Case cases[] = {
      {"parsec 3, profile, kc and kt flagged", true, 3, "10100000000000011"},
      {"parsec 3, PD", false, 3, "10100000000000011"},
      {"parsec 4, PD", false, 4, "01000000000000100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto design = std::make_unique<DesignCase>();
    design->settings.nacaTarget = false;
    if (c.profile) design->dir.Write("TargType.r", "Profile\n0");
    design->UseParameters("PARSEC", c.leCamberPoints, c.rowFlags);
    ASSERT_TRUE(design->Load());
    // A copy, taken so that the scatter further down can work on a second table while this one
    // still holds the loaded values for comparison.
    const ShapeParameterTable before = design->state.shapeTable;
    const DesignVector& vector = design->state.design;

    DesignVector upper, lower;
    CollectParameterBounds(before, design->state.targetKind, &upper, &lower);
    ASSERT_EQ(upper.n, vector.n);
    ASSERT_EQ(lower.n, vector.n);
    for (int k = 1; k <= vector.n; ++k) {
      // the data file's bounds are the initial value +-1; the spacing slots
      // have their own
      const bool stagger = !c.profile && k == vector.n - 1;
      const bool pitch = !c.profile && k == vector.n;
      // Shape entries are checked relative to their own value, while the spacing slots have fixed
      // limits: 0 to 1 for the scaled stagger and 0.1 to 2 for pitch/chord.
      EXPECT_DOUBLE_EQ(upper[k], stagger ? 1.0 : pitch ? 2.0 : vector[k] + 1.0) << k;
      EXPECT_DOUBLE_EQ(lower[k], stagger ? 0.0 : pitch ? 0.1 : vector[k] - 1.0) << k;
    }

    DesignVector moved = vector;
    // Each slot gets its own number (101, 102, ...), so an entry scattered to the wrong row shows
    // up as a wrong value.
    for (int k = 1; k <= moved.n; ++k) moved[k] = 100.0 + k;
    ShapeParameterTable table = before;
    ScatterParameterVariables(moved, design->state.targetKind, &table);
    DesignVector collected;
    CollectParameterVariables(table, &collected);
    // Collecting returns the shape rows only, without the spacing. For "parsec 3, PD" rows 1 and 3
    // are in use, so moved.n is 4 and two values come back.
    const int shapeVariables = c.profile ? moved.n : moved.n - 2;
    ASSERT_EQ(collected.n, shapeVariables);
    for (int k = 1; k <= shapeVariables; ++k) EXPECT_EQ(collected[k], 100.0 + k);
    for (int i = 1; i <= table.size; ++i) {
      if (table.flag[static_cast<size_t>(i)] == 0) {
        EXPECT_EQ(table.value[static_cast<size_t>(i)], before.value[static_cast<size_t>(i)]) << i;
      }
    }
    if (c.profile) {
      EXPECT_EQ(table.value[14], kRowValue[16]);
      EXPECT_EQ(table.value[15], kRowValue[17]);
    } else {
      // With a pressure distribution target the two slots just past the table's size receive
      // stagger and pitch/chord: for n = 4 they hold 103 and 104.
      EXPECT_EQ(table.value[static_cast<size_t>(table.size + 1)], 100.0 + moved.n - 1);
      EXPECT_EQ(table.value[static_cast<size_t>(table.size + 2)], 100.0 + moved.n);
    }
  }
}

class EvaluateDesignTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(design->Load()); }

  // The count starts at -1 so that a call which leaves it unset is noticed. A refused design must
  // report 0, an accepted one the number of points in the flow record.
  int Evaluate(const DesignVector& vector) {
    int count = -1;
    const int ok =
        EvaluateDesign(design->Context(), vector, *evaluation, &count, *scratch, design->console);
    EXPECT_EQ(count, ok ? evaluation->flow.count : 0);
    return ok;
  }

  std::unique_ptr<DesignCase> design = std::make_unique<DesignCase>();
  std::unique_ptr<DesignEvaluation> evaluation = std::make_unique<DesignEvaluation>();
  std::unique_ptr<EvaluationScratch> scratch = std::make_unique<EvaluationScratch>();
};

TEST_F(EvaluateDesignTest, RejectsAPitchChordBelowTheSmallest) {
  struct Case {
    double pitchChord;
    double scaledStagger;
    int expected;
  };
  // The limit itself, 0.01, is still accepted. A scaled stagger s stands for 30 s - 15 degrees,
  // which is how 1.2 becomes 21 and -0.2 becomes -21.
  const Case cases[] = {
      {0.01, 0.5, 1},
      {0.0099999, 0.5, 0},
      {0.0, 0.5, 0},
      {-1.0, 0.5, 0},
      // the scaled stagger is not clipped: 21 and -21 degrees
      {0.8, 1.2, 1},
      {0.8, -0.2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pitchChord) + " " + std::to_string(c.scaledStagger));
    DesignVector vector = design->state.design;
    vector[vector.n - 1] = c.scaledStagger;
    vector[vector.n] = c.pitchChord;
    EXPECT_EQ(Evaluate(vector), c.expected);
    if (c.expected == 1) {
      const FlowRecord& flow = evaluation->flow;
      EXPECT_GT(flow.count, 3);
      EXPECT_EQ(flow.solution.pd.count, flow.count - 1);
      // The flow record counts its points from 1 and the blade from 0, so point i of the flow is
      // element i - 1 of the blade.
      EXPECT_EQ(flow.x[1], evaluation->blade.x[0]);
      EXPECT_EQ(flow.y[static_cast<size_t>(flow.count)],
                evaluation->blade.y[static_cast<size_t>(flow.count - 1)]);
    }
  }
  EXPECT_FALSE(design->dir.Exists("Vbles.prn"));
  EXPECT_EQ(design->console.Text(), "");
}

TEST_F(EvaluateDesignTest, FixedCurvesComeFromTheStoredValues) {
  ASSERT_EQ(Evaluate(design->state.design), 1);
  // Copied because the second Evaluate call writes into the same evaluation object.
  const FlowRecord both = evaluation->flow;
  // Only the thickness optimized: entries 1..7 are t0..t6, the camber
  // comes from the stored values, which equal the example's entries 1..8.
  design->state.bezier.optimizeCamber = 0;
  DesignVector vector;
  // Seven thickness values and the two spacing entries; with the camber fixed, the thickness moves
  // up to slot 1.
  vector.n = 9;
  for (int i = 0; i < 7; ++i) vector[i + 1] = kExampleThickness[i];
  vector[8] = kScaledStagger;
  vector[9] = kPitchChord;
  ASSERT_EQ(Evaluate(vector), 1);
  ASSERT_EQ(evaluation->flow.count, both.count);
  EXPECT_EQ(evaluation->flow.x, both.x);
  EXPECT_EQ(evaluation->flow.y, both.y);
  EXPECT_EQ(evaluation->flow.solution.beta2, both.solution.beta2);
}

TEST_F(EvaluateDesignTest, FinalOutputWritesTheVariables) {
  design->state.finalOutput = 1;
  DesignVector vector = design->state.design;
  // Seven significant digits, while the file is written with %g and its six: the line reads
  // 0.123457, so the file does not carry the full value.
  vector[1] = 0.1234567;
  ASSERT_EQ(Evaluate(vector), 1);
  std::string expected;
  char line[64];
  for (int i = 1; i <= vector.n; ++i) {
    std::snprintf(line, sizeof line, "%g\n", vector[i]);
    expected += line;
  }
  EXPECT_EQ(design->dir.Read("Vbles.prn"), expected);
  // 17 is 8 camber values, 7 thickness values and the 2 spacing entries.
  EXPECT_NE(design->console.Text().find("\n17 variables in file 'Vbles.prn'\n"), std::string::npos);
  EXPECT_TRUE(design->dir.Exists("Bdata.prn"));
}

}  // namespace
}  // namespace korvane
