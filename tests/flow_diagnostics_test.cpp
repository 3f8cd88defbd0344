#include "flow/flow_diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_case.h"

namespace korvane {
namespace {

// A solved isolated ellipse (chord 1) at 10 degrees.
struct Solved {
  std::vector<double> x{0.0}, y{0.0};
  FlowScratch scratch;
  CascadeSolution solution;
  int n = 61;
  Solved() {
    for (int j = 1; j <= n; ++j) {
      const double eta = std::numbers::pi * (1.0 - 2.0 * (j - 1) / (n - 1));
      x.push_back(0.5 + 0.5 * std::cos(eta));
      y.push_back(0.15 * std::sin(eta));
    }
    x[n] = 0.0;
    y[n] = 0.0;
  }
  int Run(const FlowReport* report) {
    return SolveCascadeFlow(&solution, n, x.data(), y.data(), 2.0, 15.0, 1.0, 30.0, report, scratch);
  }
};

// Input for the dialogue from a string.
struct Input {
  std::string text;
  std::FILE* file = nullptr;
  explicit Input(std::string t) : text(std::move(t)) {
    file = fmemopen(text.data(), text.size(), "r");
  }
  ~Input() {
    if (file != nullptr) std::fclose(file);
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FlowReport, WithoutInputWritesPressureAndSummaryOnly) {
  testing::TempCase tc;
  const CaseFolder folder = tc.Folder();
  StringConsole console;
  const FlowReport report{&folder, &console, nullptr};
  Solved s;
  ASSERT_EQ(s.Run(&report), 1);
  const std::vector<std::string> lines = Lines(tc.Read("PresDist.prn"));
  ASSERT_EQ(static_cast<int>(lines.size()), s.n - 1);
  char expected[128];
  std::snprintf(expected, sizeof expected, "%10.6g %10.6g", s.solution.pd.xc[1], s.solution.pd.cp[1]);
  EXPECT_EQ(lines[0], expected);
  std::snprintf(expected, sizeof expected, "\nbeta1=30; beta2=%g; stagger=15; p/c=2; CL=%g",
                s.solution.beta2, s.solution.CL);
  const std::string text = console.Text();
  EXPECT_EQ(text.rfind("\n60-point pressure distribution in file 'PresDist.prn'", 0), 0u) << text;
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\nCalculate streamlines? (1=y/0=n) ")) << text;
  EXPECT_FALSE(tc.Exists("stream.prn"));
}

TEST(FlowReport, StreamlineDialogueWritesEachStreamline) {
  testing::TempCase tc;
  const CaseFolder folder = tc.Folder();
  StringConsole console;
  // Two rounds: the first asks for 12 streamlines (refused) and then 2, the
  // second traces one streamline with two corrector passes.
  Input input("1\n1\n-1\n2\n12\n2\n0.6\n-0.6\ny\n3\n-1\n2\n1\n0.8\nn\n");
  const FlowReport report{&folder, &console, input.file};
  Solved s;
  ASSERT_EQ(s.Run(&report), 1);
  const std::string text = console.Text();
  EXPECT_NE(text.find("\nThe number of streamlines must be from 1 to 11."), std::string::npos);
  EXPECT_NE(text.find("\nStreamline 2 of 2 "), std::string::npos);
  EXPECT_NE(text.find("\nFurthest data point to left is at x =          0"), std::string::npos) << text;
  EXPECT_NE(text.find("\nFurthest data point to right is at x = "), std::string::npos);
  EXPECT_NE(text.find("\nLeading edge is roughly at y = "), std::string::npos);
  size_t rounds = 0;
  for (size_t at = text.find("The streamline data is now in file stream.prn\n"); at != std::string::npos;
       at = text.find("The streamline data is now in file stream.prn\n", at + 1)) {
    ++rounds;
  }
  EXPECT_EQ(rounds, 2u);
  EXPECT_TRUE(text.ends_with("\nRe-calculate streamlines? (y/n) "));

  // The file holds the second round: one streamline from x = -1 to x = 2.
  const std::vector<std::string> lines = Lines(tc.Read("stream.prn"));
  ASSERT_FALSE(lines.empty());
  int points = 0, count = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d", &points, &count), 2);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(static_cast<int>(lines.size()), points + 1);
  EXPECT_GT(points, 40);
  double x = 0.0, y = 0.0;
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "%lf %lf", &x, &y), 2);
  EXPECT_DOUBLE_EQ(x, -1.0);
  EXPECT_DOUBLE_EQ(y, 0.8);
  ASSERT_EQ(std::sscanf(lines.back().c_str(), "%lf %lf", &x, &y), 2);
  EXPECT_LT(x, 2.0);
}

TEST(FlowReport, FailedReadsAndUnwritableFilesEndQuietly) {
  Solved s;
  {
    // The input ends in the middle of the settings: nothing is traced and
    // no file is written.
    testing::TempCase tc;
    const CaseFolder folder = tc.Folder();
    StringConsole console;
    Input input("1\n1\n-1\n");
    const FlowReport report{&folder, &console, input.file};
    ASSERT_EQ(s.Run(&report), 1);
    EXPECT_FALSE(tc.Exists("stream.prn"));
    EXPECT_TRUE(console.Text().ends_with("Enter x location on right to end streamlines: "));
  }
  {
    // An answer that is not a number means no.
    testing::TempCase tc;
    const CaseFolder folder = tc.Folder();
    StringConsole console;
    Input input("yes\n");
    const FlowReport report{&folder, &console, input.file};
    ASSERT_EQ(s.Run(&report), 1);
    EXPECT_TRUE(console.Text().ends_with("Calculate streamlines? (1=y/0=n) "));
  }
  {
    // Both output files are folders here: each is reported and skipped.
    testing::TempCase tc;
    std::filesystem::create_directory(tc.Path("PresDist.prn"));
    std::filesystem::create_directory(tc.Path("stream.prn"));
    const CaseFolder folder = tc.Folder();
    StringConsole console;
    Input input("1\n1\n-1\n2\n1\n0.5\ny\n");
    const FlowReport report{&folder, &console, input.file};
    ASSERT_EQ(s.Run(&report), 1);
    const std::string text = console.Text();
    EXPECT_NE(text.find("\nError opening " + tc.Path("PresDist.prn").string()), std::string::npos);
    EXPECT_NE(text.find("\nbeta1=30;"), std::string::npos);
    EXPECT_NE(text.find("\nError opening " + tc.Path("stream.prn").string()), std::string::npos);
    EXPECT_EQ(text.find("The streamline data is now"), std::string::npos);
  }
}

TEST(TraceStreamline, StepRulesAndLimits) {
  // One point vortex of strength 2 pi at the origin in a uniform stream.
  const double x0[] = {0.0}, y0[] = {0.0}, ds[] = {1.0}, v[] = {2.0 * std::numbers::pi};
  const FlowField vortex{1, x0, y0, ds, v, 1.0, 0.2};
  double xs[kMaxStreamlinePoints], ys[kMaxStreamlinePoints];

  double u = 0.0, w = 0.0;
  FlowVelocity(vortex, 1.0, 2.0, &u, &w);
  EXPECT_NEAR(u, 1.0 + 2.0 / 5.0, 1e-15);
  EXPECT_NEAR(w, 0.2 - 1.0 / 5.0, 1e-15);

  // Forward differences: point 2 = point 1 + dt * velocity at point 1.
  const double dt = (3.0 - (-2.0)) / 50.0 / 1.0;
  ASSERT_GT(TraceStreamline(vortex, -2.0, 3.0, 0.5, 1, xs, ys), 1);
  FlowVelocity(vortex, -2.0, 0.5, &u, &w);
  EXPECT_NEAR(xs[1], -2.0 + dt * u, 1e-14);
  EXPECT_NEAR(ys[1], 0.5 + dt * w, 1e-14);

  // Three iterations: two corrector passes with the averaged velocity.
  ASSERT_GT(TraceStreamline(vortex, -2.0, 3.0, 0.5, 3, xs, ys), 1);
  double px = -2.0 + dt * u, py = 0.5 + dt * w;
  for (int pass = 0; pass < 2; ++pass) {
    double un = 0.0, wn = 0.0;
    FlowVelocity(vortex, px, py, &un, &wn);
    px = -2.0 + dt * (u + un) / 2.0;
    py = 0.5 + dt * (w + wn) / 2.0;
  }
  EXPECT_NEAR(xs[1], px, 1e-14);
  EXPECT_NEAR(ys[1], py, 1e-14);

  // A start beyond the right end writes nothing; a stream that never gets
  // there stops at 200 points and writes 199.
  EXPECT_EQ(TraceStreamline(vortex, 4.0, 3.0, 0.5, 1, xs, ys), 0);
  const FlowField uniform{0, x0, y0, ds, v, 1.0, 0.0};
  EXPECT_EQ(TraceStreamline(uniform, 0.0, 1.0, 0.0, 1, xs, ys), 50);
  const double slowX[] = {0.0}, slowY[] = {100.0};
  const double strong[] = {2.0 * std::numbers::pi * 100.0 * 2.0};
  // The vortex far above turns the stream backwards: it never arrives.
  const FlowField backwards{1, slowX, slowY, ds, strong, 1.0, 0.0};
  EXPECT_EQ(TraceStreamline(backwards, 0.0, 1.0, 0.0, 1, xs, ys), kMaxStreamlinePoints - 1);
}

}  // namespace
}  // namespace korvane
