#include "flow/flow_diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "run/headless_services.h"
#include "tests/support/scripted_services.h"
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

// Answers for the dialogue, one line each, from a string.
struct Input {
  testing::ScriptedServices services;
  explicit Input(std::string_view text) { services.ScriptLines(text); }
  WindowServices* get() { return &services; }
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
  const FlowReport report{&folder, &console, input.get()};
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

  // Each question carries what the console printed since the last answer.
  const auto asked = input.services.LineQuestions();
  ASSERT_EQ(asked.size(), 15u);
  EXPECT_EQ(asked[0].prompt, "Calculate streamlines? (1=y/0=n) ");
  EXPECT_EQ(asked[0].yesAnswer, "1");
  EXPECT_EQ(asked[0].noAnswer, "0");
  EXPECT_EQ(asked[1].prompt,
            "For forward difference enter 1.\nFor central difference enter number of iterations");
  EXPECT_EQ(asked[2].prompt.rfind("Furthest data point to left is at x = ", 0), 0u);
  EXPECT_TRUE(asked[2].prompt.ends_with("\nEnter x location on left to begin streamlines: "));
  EXPECT_EQ(asked[5].prompt,
            "The number of streamlines must be from 1 to 11.\nNumber of streamlines to be plotted: ");
  EXPECT_EQ(asked[8].prompt,
            "The streamline data is now in file stream.prn\n\nRe-calculate streamlines? (y/n) ");
  EXPECT_EQ(asked[8].yesAnswer, "n");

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

// A temporary stream whose whole content can be read back.
std::string ReadBack(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[256];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

// Where nobody types, the answer mode decides: no traces nothing; yes
// traces one round of the proposed streamlines and does not ask again.
TEST(FlowReport, UnattendedAnswersShowEachQuestionWithItsAnswer) {
  Solved s;
  for (const AnswerMode mode : {AnswerMode::kNo, AnswerMode::kYes}) {
    const bool yes = mode == AnswerMode::kYes;
    SCOPED_TRACE(yes ? "yes" : "no");
    testing::TempCase tc;
    const CaseFolder folder = tc.Folder();
    StringConsole console;
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    HeadlessServices services(mode, err, nullptr);
    const FlowReport report{&folder, &console, &services};
    ASSERT_EQ(s.Run(&report), 1);
    const std::string shown = ReadBack(err);
    std::fclose(err);
    EXPECT_EQ(shown.rfind(std::string("Calculate streamlines? (1=y/0=n)\n[answer] ") + (yes ? "1" : "0") +
                              "\n",
                          0),
              0u)
        << shown;
    if (!yes) {
      EXPECT_EQ(shown, "Calculate streamlines? (1=y/0=n)\n[answer] 0\n");
      EXPECT_FALSE(tc.Exists("stream.prn"));
      continue;
    }
    EXPECT_NE(shown.find("For central difference enter number of iterations\n[answer] 2\n"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(shown.ends_with("Re-calculate streamlines? (y/n)\n[answer] n\n")) << shown;
    EXPECT_EQ(shown.find("Re-calculate"), shown.rfind("Re-calculate"));

    // kMaxStreamlines streamlines from half a chord ahead of the blade, their
    // starts spread over one pitch (2 chords) around the leading edge.
    const std::vector<std::string> lines = Lines(tc.Read("stream.prn"));
    std::vector<double> starts;
    for (size_t at = 0; at < lines.size();) {
      int points = 0, count = 0;
      ASSERT_EQ(std::sscanf(lines[at].c_str(), "%d %d", &points, &count), 2) << lines[at];
      EXPECT_EQ(count, kMaxStreamlines);
      ASSERT_GT(points, 1);
      ASSERT_LE(at + 1 + static_cast<size_t>(points), lines.size());
      double x = 0.0, y = 0.0;
      ASSERT_EQ(std::sscanf(lines[at + 1].c_str(), "%lf %lf", &x, &y), 2);
      EXPECT_DOUBLE_EQ(x, -0.5);
      starts.push_back(y);
      at += 1 + static_cast<size_t>(points);
    }
    ASSERT_EQ(static_cast<int>(starts.size()), kMaxStreamlines);
    EXPECT_NEAR(starts.back() - starts.front(), 2.0, 1e-5);
    EXPECT_NEAR((starts.back() + starts.front()) / 2.0, 0.0, 0.05);
  }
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
    const FlowReport report{&folder, &console, input.get()};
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
    const FlowReport report{&folder, &console, input.get()};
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
    const FlowReport report{&folder, &console, input.get()};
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
