// "Viscous.r" through its writer and reader, the values it refuses, and the
// terms it adds to the objective.
#include "design/viscous_options.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// The settings are stored in the order loss, separation, diffusion factor, each as flag, limit and
// weight. An empty {} takes the setting's own defaults, and the penalty cases at the end count on
// such a term adding nothing.
ViscousOptions Options(double reynolds, double ncrit, ViscousTermSetting loss,
                       ViscousTermSetting separation, ViscousTermSetting diffusion) {
  ViscousOptions options;
  options.reynolds = reynolds;
  options.ncrit = ncrit;
  options.terms = {loss, separation, diffusion};
  return options;
}

void ExpectSame(const ViscousOptions& a, const ViscousOptions& b) {
  // Equality is exact, so a case that goes through the file needs values that six decimals hold in
  // full: 4.0625 comes back as itself, while one third would not.
  EXPECT_EQ(a.reynolds, b.reynolds);
  EXPECT_EQ(a.ncrit, b.ncrit);
  for (int t = 0; t < kViscousTerms; ++t) {
    SCOPED_TRACE(ViscousTermName(static_cast<ViscousTerm>(t)));
    EXPECT_EQ(a.terms[t].flag, b.terms[t].flag);
    EXPECT_EQ(a.terms[t].limit, b.terms[t].limit);
    EXPECT_EQ(a.terms[t].weight, b.terms[t].weight);
  }
}

// What the writer writes the reader gives back, for the defaults, the ends
// of the ranges and every term switched on; the layout is the documented one.
TEST(ViscousOptionsFile, RoundTripsThroughItsWriterAndReader) {
  const ViscousOptions cases[] = {
      ViscousOptions{},
      Options(kMinReynolds, kMinNcrit, {1, 0.02, 250.0}, {1, 0.0, 10.0}, {1, 0.5, 0.125}),
      Options(kMaxReynolds, kMaxNcrit, {0, 0.0, 0.0}, {1, 0.25, 1.5}, {0, 0.45, 1.0}),
      Options(123456.5, 4.0625, {0, 1.0, 2.0}, {0, 0.0, 0.0}, {1, 0.0, 3.0}),
  };
  for (const ViscousOptions& written : cases) {
    TempCase dir;
    StringConsole console;
    ASSERT_TRUE(WriteViscousOptions(dir.Folder(), written, console)) << console.Text();
    // A Reynolds number of 1 is below the smallest the file may hold, so a reader that reported
    // success without filling the options would fail the comparison.
    ViscousOptions read = Options(1.0, 1.0, {}, {}, {});
    ASSERT_TRUE(ReadViscousOptions(dir.Folder(), &read, console)) << console.Text();
    ExpectSame(read, written);
    EXPECT_EQ(console.Text(), "");
  }
  TempCase dir;
  StringConsole console;
  // This case pins the exact text: Reynolds number and N on the first line, then one line of flag,
  // limit and weight per term.
  ASSERT_TRUE(WriteViscousOptions(dir.Folder(), cases[1], console));
  EXPECT_EQ(dir.Read(kViscousFileName),
            "1000.000000 1.000000\n1 0.020000 250.000000\n1 0.000000 10.000000\n"
            "1 0.500000 0.125000\n");
  EXPECT_TRUE(HasViscousOptions(dir.Folder()));
  dir.Remove(kViscousFileName);
  EXPECT_FALSE(HasViscousOptions(dir.Folder()));
}

// Every refusal says "Error reading Viscous.r", names the value (and where
// it is known its line), prints the message on the console and leaves the
// options as they were.
TEST(ViscousOptionsFile, RefusesValuesOutsideTheirRangesByName) {
  struct Case {
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"0 9\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 1: Reynolds number 0 is outside 1000..1e+09"},
      {"-5e5 9\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 1: Reynolds number -500000 is outside 1000..1e+09"},
      {"2e10 9\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 1: Reynolds number 2e+10 is outside 1000..1e+09"},
      {"5e5\n0.5\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 2: critical amplification N = 0.5 is outside 1..20"},
      {"5e5 21\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 1: critical amplification N = 21 is outside 1..20"},
      {"5e5 9\n0 0 1\n2 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 3: the separation flag 2 is neither 0 (off) nor 1 (on)"},
      {"5e5 9\n0 0 1\n1 -0.1 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 3: the separation limit -0.1 is not a number >= 0"},
      {"5e5 9\n0 0 1\n1 0 10\n1 0.45 -2\n",
       "Error reading Viscous.r, line 4: the diffusion factor weight -2 is not a number >= 0"},
      {"5e5 9\n0 0 1\n1 0\n", "Error reading Viscous.r: the separation weight is missing"},
      {"", "Error reading Viscous.r: the Reynolds number is missing"},
      {"5e5 many\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 1: the critical amplification N 'many' is not a number"},
      {"nan 9\n0 0 1\n1 0 10\n0 0.45 1\n",
       "Error reading Viscous.r, line 1: the Reynolds number 'nan' is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    TempCase dir;
    dir.Write(kViscousFileName, c.content);
    const ViscousOptions before = Options(7e5, 5.0, {1, 0.1, 2.0}, {0, 0.0, 1.0}, {1, 0.4, 3.0});
    ViscousOptions options = before;
    StringConsole console;
    const Status read = ReadViscousOptions(dir.Folder(), &options, console);
    EXPECT_FALSE(read.ok);
    EXPECT_FALSE(read.cannotOpen);
    EXPECT_EQ(read.message, c.message);
    EXPECT_EQ(console.Text(), std::string(c.message) + "\n");
    ExpectSame(options, before);
  }

  TempCase empty;
  ViscousOptions options;
  StringConsole console;
  const Status missing = ReadViscousOptions(empty.Folder(), &options, console);
  EXPECT_TRUE(missing.cannotOpen);
  EXPECT_EQ(missing.message, "Error opening Viscous.r");
  // An absent file sets cannotOpen, and its console text is laid out differently from a refused
  // value's: the newline comes before the message, with none after it.
  EXPECT_EQ(console.Text(), "\nError opening Viscous.r");
}

TEST(ViscousOptionsFile, TheWriterRefusesWhatTheReaderWouldRefuse) {
  // One value is out of range in each row: Reynolds number 0, N = 0, a loss flag of 3 and a
  // separation weight of -1.
  const ViscousOptions refused[] = {
      Options(0.0, 9.0, {}, {}, {}),
      Options(5e5, 0.0, {}, {}, {}),
      Options(5e5, 9.0, {3, 0.0, 1.0}, {}, {}),
      Options(5e5, 9.0, {}, {1, 0.0, -1.0}, {}),
  };
  for (const ViscousOptions& options : refused) {
    TempCase dir;
    StringConsole console;
    const Status written = WriteViscousOptions(dir.Folder(), options, console);
    EXPECT_FALSE(written.ok);
    // rfind from position 0 tests for a prefix, so the reason that follows is left open. The
    // console gets the short form without the reason.
    EXPECT_EQ(written.message.rfind("Error writing Viscous.r: ", 0), 0u) << written.message;
    EXPECT_EQ(console.Text(), "\nError writing Viscous.r");
    EXPECT_FALSE(dir.Exists(kViscousFileName));
  }
}

// A march result with the figures set by hand: the terms are
// weight * max(0, figure - limit), summed over the terms that are on.
TEST(ViscousTerms, AddWhatExceedsTheirLimitsWeighted) {
  BoundaryLayerResult attached;
  attached.lossAvailable = true;
  attached.lossCoefficient = 0.03;
  attached.dragCoefficient = 0.008;
  attached.loading.diffusionFactor = 0.5;

  BoundaryLayerResult separated = attached;
  // Without an available loss the figure must be kSeparatedLossFigure. Both coefficients are
  // zeroed so that falling back to either would give 0 and fail.
  separated.lossAvailable = false;
  separated.lossCoefficient = separated.dragCoefficient = 0.0;
  separated.surfaces[kUpperSurface].separated = true;
  separated.surfaces[kUpperSurface].separationXc = 0.8;
  separated.surfaces[kUpperSurface].trailingEdge.xc = 0.975;
  // A separation on the march's last station still counts up to the
  // trailing edge.
  separated.surfaces[kLowerSurface].separated = true;
  separated.surfaces[kLowerSurface].separationXc = 0.975;
  separated.surfaces[kLowerSurface].trailingEdge.xc = 0.975;

  BoundaryLayerResult isolated = attached;
  isolated.isolated = true;

  EXPECT_DOUBLE_EQ(ViscousFigure(ViscousTerm::kLoss, attached), 0.03);
  // An isolated section is judged by its drag coefficient. The loss is still set to 0.03 here, so
  // 0.008 shows which one was taken.
  EXPECT_DOUBLE_EQ(ViscousFigure(ViscousTerm::kLoss, isolated), 0.008);
  EXPECT_DOUBLE_EQ(ViscousFigure(ViscousTerm::kLoss, separated), kSeparatedLossFigure);
  EXPECT_DOUBLE_EQ(ViscousFigure(ViscousTerm::kSeparation, attached), 0.0);
  // Each separated surface adds its distance from separation to x/c = 1, not to the last station
  // at 0.975: 1 - 0.8 = 0.2 above and 1 - 0.975 = 0.025 below. Measured to the last station, the
  // lower surface would add nothing.
  EXPECT_DOUBLE_EQ(ViscousFigure(ViscousTerm::kSeparation, separated), 0.2 + 0.025);
  EXPECT_DOUBLE_EQ(ViscousFigure(ViscousTerm::kDiffusionFactor, attached), 0.5);

  struct Case {
    const char* what;
    ViscousOptions options;
    const BoundaryLayerResult* layers;
    double penalty;
  };
  // The first row has weights of 5 with the flags at 0, so the flag alone switches a term off. A
  // loss of 0.03 under a limit of 0.04 gives 0, not the -0.1 of an unclamped difference. The
  // separated loss figure is 1, so weight 2 gives 2; separation gives 4 * 0.225 = 0.9. The last
  // row adds 9.8 + 0.5 + 1 = 11.3, its diffusion factor of 0.5 having been copied from the
  // attached result.
  const Case cases[] = {
      {"no term on", Options(5e5, 9.0, {0, 0.0, 5.0}, {0, 0.0, 5.0}, {0, 0.0, 5.0}), &separated,
       0.0},
      {"loss", Options(5e5, 9.0, {1, 0.0, 10.0}, {}, {}), &attached, 0.3},
      {"loss below its limit", Options(5e5, 9.0, {1, 0.04, 10.0}, {}, {}), &attached, 0.0},
      {"separated loss", Options(5e5, 9.0, {1, 0.0, 2.0}, {}, {}), &separated, 2.0},
      {"separation", Options(5e5, 9.0, {}, {1, 0.0, 4.0}, {}), &separated, 0.9},
      {"separation, attached", Options(5e5, 9.0, {}, {1, 0.0, 4.0}, {}), &attached, 0.0},
      {"diffusion factor", Options(5e5, 9.0, {}, {}, {1, 0.45, 20.0}), &attached, 1.0},
      {"all three", Options(5e5, 9.0, {1, 0.02, 10.0}, {1, 0.1, 4.0}, {1, 0.45, 20.0}),
       &separated, 10.0 * (1.0 - 0.02) + 4.0 * (0.225 - 0.1) + 20.0 * 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(ViscousPenalty(c.options, *c.layers), c.penalty, 1e-12);
    // AnyTerm follows the flags and not the penalty: it is true for the attached separation row,
    // whose penalty is 0. The expectation is keyed to the first row's label, so the two strings
    // must change together.
    EXPECT_EQ(c.options.AnyTerm(), std::string(c.what) != "no term on");
  }
}

}  // namespace
}  // namespace korvane
