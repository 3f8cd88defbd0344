// The reader of a designer's pressure target: every layout a designer may
// have is put into the solver's order (with a note), and every file it
// cannot read without doubt is refused with the line that stops it.
#include "flow/pressure_target_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/contour_file.h"
#include "geometry/profiles.h"

namespace korvane {
namespace {

// The solver's distribution of a section in cascade.
CascadeSolution Solve(const char* name, double pitchChord, double stagger, double beta1) {
  ProfileDefinition definition;
  EXPECT_TRUE(ParseProfileName(name, &definition));
  BladeProfile blade;
  EXPECT_TRUE(GenerateProfile(definition, ProfileOptions{}, &blade));
  ContourPoints contour;
  contour.count = blade.count;
  for (int i = 0; i < blade.count; ++i) {
    contour.x[static_cast<size_t>(i) + 1] = blade.x[static_cast<size_t>(i)];
    contour.y[static_cast<size_t>(i) + 1] = blade.y[static_cast<size_t>(i)];
  }
  CascadeSolution solution;
  FlowScratch scratch;
  EXPECT_TRUE(SolveCascadeFlow(&solution, contour.count, contour.x.data(), contour.y.data(),
                               pitchChord, stagger, 1.0, beta1, nullptr, scratch));
  return solution;
}

struct Pair {
  double x;
  double cp;
};

std::vector<Pair> Pairs(const PressureTarget& target) {
  std::vector<Pair> pairs;
  for (size_t i = 0; i < target.x.size(); ++i) pairs.push_back({target.x[i], target.cp[i]});
  return pairs;
}

std::string Text(const std::vector<Pair>& pairs) {
  PressureTarget target;
  for (const Pair& p : pairs) {
    target.x.push_back(p.x);
    target.cp.push_back(p.cp);
  }
  return PressureTargetText(target);
}

// The NACA 65-(12)10 at pitch/chord 1, stagger 30, beta1 45: the solver's
// order as "PresDist.prn" holds it, read back to six digits.
struct Reference {
  PressureTarget target;
  std::vector<Pair> first, second;  // as in the file
};

Reference MakeReference() {
  Reference r;
  const CascadeSolution solution = Solve("naca65-(12)10", 1.0, 30.0, 45.0);
  EXPECT_TRUE(ParsePressureTarget(PressureTargetText(PressureTargetOfSolution(solution.pd)),
                                  "PresDist.prn", &r.target));
  const std::vector<Pair> all = Pairs(r.target);
  r.first.assign(all.begin(), all.begin() + r.target.firstSurface);
  r.second.assign(all.begin() + r.target.firstSurface, all.end());
  return r;
}

std::vector<Pair> Reversed(std::vector<Pair> pairs) {
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

std::vector<Pair> Joined(const std::vector<Pair>& a, const std::vector<Pair>& b) {
  std::vector<Pair> all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

bool SamePoints(const PressureTarget& a, const PressureTarget& b) {
  return a.x == b.x && a.cp == b.cp && a.firstSurface == b.firstSurface;
}

TEST(PressureTargetFileTest, TheSolversFileIsReadAsItStands) {
  const Reference r = MakeReference();
  EXPECT_TRUE(r.target.notes.empty());
  // The first surface ends at the trailing-edge element: 80 elements each.
  EXPECT_EQ(r.target.firstSurface, 80);
  EXPECT_EQ(r.target.x.size(), 160u);
  // Read again from its own text: the same points to the digit.
  PressureTarget again;
  ASSERT_TRUE(ParsePressureTarget(PressureTargetText(r.target), "t", &again));
  EXPECT_TRUE(SamePoints(again, r.target));
}

TEST(PressureTargetFileTest, OtherLayoutsArePutIntoTheSolversOrderWithANote) {
  const Reference r = MakeReference();
  struct Layout {
    const char* what;
    std::string text;
    const char* note;  // a word the note holds
  };
  const Layout layouts[] = {
      {"a header line", "x/c  Cp\n" + Text(Joined(r.first, r.second)), "line 1 (\"x/c  Cp\") is a header"},
      {"both surfaces from the leading edge", Text(Joined(r.first, Reversed(r.second))),
       "both surfaces run from the leading edge"},
      {"both surfaces from the trailing edge", Text(Joined(Reversed(r.first), r.second)),
       "both surfaces run from the trailing edge"},
      {"from the trailing edge round the nose", Text(Joined(Reversed(r.first), Reversed(r.second))),
       "starts at the trailing edge"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    PressureTarget read;
    ASSERT_TRUE(ParsePressureTarget(layout.text, "t", &read));
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_NE(read.notes[0].find(layout.note), std::string::npos) << read.notes[0];
    EXPECT_TRUE(SamePoints(read, r.target));
  }
  // Separators of a spreadsheet's export, comments and blank lines.
  std::string csv = "# exported\n";
  for (const Pair& p : Joined(r.first, r.second)) csv += std::to_string(p.x) + ";" + std::to_string(p.cp) + "\r\n\n";
  PressureTarget read;
  ASSERT_TRUE(ParsePressureTarget(csv, "t", &read));
  EXPECT_TRUE(read.notes.empty());
  EXPECT_EQ(read.firstSurface, r.target.firstSurface);
}

TEST(PressureTargetFileTest, SurfacesInTheOtherOrderAreSwappedByTheTurning) {
  const Reference r = MakeReference();
  // The pressure side first, both surfaces from the leading edge.
  PressureTarget read;
  ASSERT_TRUE(ParsePressureTarget(Text(Joined(Reversed(r.second), r.first)), "t", &read));
  OrderSurfacesByTurning(45.0, 18.7, &read);
  ASSERT_EQ(read.notes.size(), 2u);
  EXPECT_NE(read.notes[1].find("swapped"), std::string::npos);
  EXPECT_TRUE(SamePoints(read, r.target));
  // The solver's own order is kept, and so is any order without turning.
  PressureTarget kept = r.target;
  OrderSurfacesByTurning(45.0, 18.7, &kept);
  EXPECT_TRUE(kept.notes.empty());
  PressureTarget unturned;
  ASSERT_TRUE(ParsePressureTarget(Text(Joined(Reversed(r.second), r.first)), "t", &unturned));
  OrderSurfacesByTurning(45.0, 45.0, &unturned);
  EXPECT_EQ(unturned.notes.size(), 1u);
}

// Kutta-Joukowski in cascade: the loading of the solver's own distributions
// (the second surface's Cp less the first's, over x/c) has the sign of the
// turning beta1 - beta2, for turning either way.
TEST(PressureTargetFileTest, TheLoadingHasTheSignOfTheTurning) {
  struct Cascade {
    const char* section;
    double pitchChord, stagger, beta1;
  };
  const Cascade cascades[] = {
      {"naca65-(12)10", 1.0, 30.0, 45.0}, {"naca65-(18)10", 0.8, 20.0, 50.0},
      {"naca65-010", 1.0, 30.0, 40.0},    {"naca65-(12)10", 1.0, -30.0, -45.0},
      {"naca4412", 1.2, 10.0, 20.0},
  };
  for (const Cascade& c : cascades) {
    SCOPED_TRACE(c.section + std::string(" beta1 ") + std::to_string(c.beta1));
    const CascadeSolution solution = Solve(c.section, c.pitchChord, c.stagger, c.beta1);
    const double loading = SurfaceLoading(PressureTargetOfSolution(solution.pd));
    EXPECT_EQ(loading > 0.0, c.beta1 > solution.beta2) << loading << " " << solution.beta2;
  }
}

// The contour of a section in the Selig layout, as korvane-cli profile writes it.
std::vector<Pair> ProfileOrdinates() {
  ProfileDefinition definition;
  EXPECT_TRUE(ParseProfileName("naca65-(12)10", &definition));
  BladeProfile blade;
  EXPECT_TRUE(GenerateProfile(definition, ProfileOptions{}, &blade));
  std::vector<Pair> pairs;
  for (int i = 0; i < blade.count; ++i) {
    pairs.push_back({blade.x[static_cast<size_t>(i)], blade.y[static_cast<size_t>(i)]});
  }
  return pairs;
}

TEST(PressureTargetFileTest, DoubtfulFilesAreRefusedWithTheLine) {
  const Reference r = MakeReference();
  const std::string good = Text(Joined(r.first, r.second));
  // The text with line n (1-based) replaced.
  const auto replaced = [&good](int n, const std::string& line) {
    std::string text;
    int at = 0;
    size_t from = 0;
    while (from < good.size()) {
      const size_t end = good.find('\n', from);
      ++at;
      text += (at == n ? line : good.substr(from, end - from)) + "\n";
      from = end + 1;
    }
    return text;
  };
  // Five points round the nose, then the trailing edge.
  std::vector<Pair> short_first(r.first.begin(), r.first.begin() + 5);
  short_first.push_back(r.first.back());
  std::vector<Pair> bumpy = r.first;
  bumpy[40].x = bumpy[38].x;  // steps back on the first surface
  struct Bad {
    const char* what;
    std::string text;
    const char* message;
  };
  const Bad cases[] = {
      {"empty", "", "too few points (0"},
      {"too few points", Text(Joined(std::vector<Pair>(r.first.begin(), r.first.begin() + 6),
                                     std::vector<Pair>(r.second.end() - 6, r.second.end()))),
       "too few points (12"},
      {"a short surface", Text(Joined(short_first, r.second)), "t line 1: the first surface has 5 points"},
      {"a word among the numbers", replaced(30, "0.3 high"), "t line 30: 'high' is not a number"},
      {"a second header", "x Cp\n" + replaced(3, "upper lower"), "t line 4: 'upper' is not a number"},
      {"not finite", replaced(12, "0.2 nan"), "t line 12: 'nan' is not a finite number"},
      {"three columns", replaced(7, "0.1 -0.5 0.2"), "t line 7: holds 3 numbers"},
      {"percent of chord", replaced(20, "45 -0.5"), "t line 20: x/c = 45 is outside"},
      {"Cp above stagnation", replaced(9, "0.05 1.8"), "t line 9: Cp = 1.8 is above 1"},
      {"a surface that steps back", Text(Joined(bumpy, r.second)), "t line 41: x/c ="},
      {"one surface only", Text(r.first), "the second surface"},
      {"a profile's coordinates", "naca0012\n" + Text(ProfileOrdinates()), "a profile's coordinates"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.what);
    PressureTarget read;
    read.firstSurface = -7;
    const Status status = ParsePressureTarget(bad.text, "t", &read);
    ASSERT_FALSE(status);
    EXPECT_NE(status.message.find(bad.message), std::string::npos) << status.message;
    EXPECT_EQ(read.firstSurface, -7);  // left as it was
  }
}

}  // namespace
}  // namespace korvane
