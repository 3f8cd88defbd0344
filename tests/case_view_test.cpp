// Reading a finished run back from its case folder: what the run left, the
// outlet angle of its final design solved again, and the folders that hold
// no finished run.
#include "run/case_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "optim/de_report.h"
#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

// Runs the example in the folder; returns the outlet angle of the best
// design as the run published it.
double RunExample(const TempCase& folder, const char* name, bool naca = true) {
  folder.CopyExample(name);
  auto state = std::make_unique<RunState>();
  RunMonitor monitor;
  ScriptedServices services;  // every question answered "no"
  SessionSettings settings;
  settings.nacaTarget = naca;
  SessionGenerators generators;
  NullConsole console;
  const RunContext context{folder.Folder(), *state, monitor, services, settings,
                           generators,      console, nullptr, 4};
  monitor.Update([](MonitorState& m) { m.newRun = true; });
  EXPECT_EQ(RunOptimization(context), RunOutcome::kCompleted) << name;
  return monitor.Snapshot().bestBetaOut;
}

int LineCount(const TempCase& folder, const char* file) {
  const std::string text = folder.Read(file);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The number on line `line` (1-based) of a file.
double NumberOnLine(const TempCase& folder, const char* file, int line) {
  std::istringstream in(folder.Read(file));
  std::string text;
  for (int i = 0; i < line; ++i) std::getline(in, text);
  return std::strtod(text.c_str(), nullptr);
}

// Every file of the folder with its content.
std::map<std::string, std::string> Contents(const TempCase& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    const std::string name = entry.path().filename().string();
    files[name] = folder.Read(name);
  }
  return files;
}

std::unique_ptr<CaseView> Read(const TempCase& folder) {
  auto view = std::make_unique<CaseView>();
  std::string error;
  EXPECT_TRUE(ReadCaseView(folder.Dir(), view.get(), &error)) << error;
  return view;
}

TEST(CaseViewTest, WordsAreReadAsARunReadsThem) {
  EXPECT_EQ(TargetKindOfWord("Profile"), TargetKind::kProfile);
  for (const char* word : {"PD", "LiftDrag", "profile", ""}) {
    EXPECT_EQ(TargetKindOfWord(word), TargetKind::kPressureDistribution) << word;
  }
  EXPECT_EQ(GeometryKindOfWord("PARSEC"), GeometryKind::kParsec);
  EXPECT_EQ(GeometryKindOfWord("BP3333"), GeometryKind::kBP3333);
  for (const char* word : {"BEZIER", "parsec", ""}) {
    EXPECT_EQ(GeometryKindOfWord(word), GeometryKind::kBezier) << word;
  }
}

TEST(CaseViewTest, ReadsWhatTheRunLeft) {
  struct Case {
    const char* example;
    bool naca;
    TargetKind target;
    GeometryKind geometry;
    int leCamberPoints;  // of the parameter header; 4 (no header) for Bezier
  };
  const Case cases[] = {
      {"pd-bezier-de", true, TargetKind::kPressureDistribution, GeometryKind::kBezier, 4},
      {"pd-parsec3-de", true, TargetKind::kPressureDistribution, GeometryKind::kParsec, 3},
      {"pd-bp3333-de", true, TargetKind::kPressureDistribution, GeometryKind::kBP3333, 4},
      {"profile-naca-de", true, TargetKind::kProfile, GeometryKind::kParsec, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    TempCase folder;
    const double bestBetaOut = RunExample(folder, c.example, c.naca);
    const std::unique_ptr<CaseView> view = Read(folder);
    const bool pressure = c.target == TargetKind::kPressureDistribution;
    const bool parameterized = c.geometry != GeometryKind::kBezier;

    EXPECT_EQ(view->targetKind, c.target);
    EXPECT_EQ(view->geometryKind, c.geometry);
    EXPECT_EQ(view->options.leCamberPoints, c.leCamberPoints);
    EXPECT_TRUE(view->targetLoaded);
    EXPECT_GT(view->target.count, 10);
    EXPECT_EQ(view->optimizerName, "Differential Evolution");
    EXPECT_GT(view->deSettings.NP, 0);
    EXPECT_EQ(static_cast<int>(view->history.size()), LineCount(folder, "ConvHistory.prn"));
    EXPECT_GT(view->blade.size(), 10u);
    EXPECT_EQ(view->pressure.empty(), !pressure);
    EXPECT_EQ(view->camberLine.empty(), !parameterized);
    EXPECT_EQ(view->thicknessDistribution.empty(), !parameterized);
    EXPECT_EQ(view->shapeParameters[1] != 0.0, parameterized);
    ASSERT_TRUE(view->deSummary.has_value());
    EXPECT_GT(view->deSummary->generation, 0);
    EXPECT_GT(view->deSummary->evaluations, 0);
    EXPECT_EQ(view->deSummary->best.size(), static_cast<size_t>(view->deSettings.D));
    if (pressure) {
      EXPECT_EQ(static_cast<int>(view->deSummary->best.size()), LineCount(folder, "Vbles.prn"));
      EXPECT_EQ(view->initialPitchChord, 0.8);
      // The final design solved again has the outlet angle the run found.
      ASSERT_TRUE(view->outletAngle.has_value());
      EXPECT_NEAR(*view->outletAngle, bestBetaOut, 1.0e-6);
    } else {
      EXPECT_FALSE(view->outletAngle.has_value());
    }

    // The summary of a parameter run gives the deviation without the
    // penalty; the history's error is the sum.
    const double recorded = view->history.back().second;
    if (parameterized) {
      EXPECT_EQ(view->deviation, NumberOnLine(folder, "PARxcel.prn", 5));
      EXPECT_NEAR(view->deviation + view->penalty, recorded, 1.0e-5);
    } else {
      EXPECT_EQ(view->deviation, recorded);
      EXPECT_EQ(view->penalty, 0.0);
    }
  }
}

TEST(CaseViewTest, OutletAngleComesFromTheFinalDesignNotTheConsoleLog) {
  TempCase folder;
  const double bestBetaOut = RunExample(folder, "pd-parsec4-de");
  // Solving the design again writes nothing into the folder.
  const std::map<std::string, std::string> before = Contents(folder);
  const double angle = *Read(folder)->outletAngle;
  EXPECT_NEAR(angle, bestBetaOut, 1.0e-6);
  EXPECT_TRUE(Contents(folder) == before);

  // A log that is gone or tells another angle changes nothing.
  folder.Write(kConsoleLogName, "beta1=30; beta2=12.5; stagger=1; p/c=1; CL=1\n");
  EXPECT_EQ(*Read(folder)->outletAngle, angle);
  folder.Remove(kConsoleLogName);
  EXPECT_EQ(*Read(folder)->outletAngle, angle);

  // Without the DE log the six digits of "Vbles.prn" still give the angle
  // to a few decimals.
  {
    TempCase copy;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
      std::filesystem::copy_file(entry.path(), copy.Path(entry.path().filename().string()));
    }
    copy.Remove("DEout.txt");
    const std::unique_ptr<CaseView> view = Read(copy);
    ASSERT_TRUE(view->outletAngle.has_value());
    EXPECT_NEAR(*view->outletAngle, angle, 1.0e-3);
  }

  // Where the final design cannot be solved again as the blade the run
  // left, no angle is given rather than another design's.
  const std::string variables = folder.Read("Vbles.prn");
  const std::string flow = folder.Read("InterDes.r");
  struct Edit {
    const char* name;
    const char* file;
    const char* content;  // nullptr: the file is removed
  };
  const Edit edits[] = {
      {"no design variables", "Vbles.prn", nullptr},
      {"a variable short", "Vbles.prn", "0.25\n0.5\n"},
      {"another design", "Vbles.prn", "0.2\n0.25\n0.6\n0.7\n0.5\n0.7\n0.12\n0.0\n0.3\n0.01\n0.45\n"},
      {"no flow conditions", "InterDes.r", nullptr},
  };
  for (const Edit& e : edits) {
    if (e.content == nullptr) {
      folder.Remove(e.file);
    } else {
      folder.Write(e.file, e.content);
    }
    const std::unique_ptr<CaseView> view = Read(folder);
    EXPECT_FALSE(view->outletAngle.has_value()) << e.name;
    EXPECT_FALSE(view->blade.empty()) << e.name;  // the rest of the run is still shown
    folder.Write("Vbles.prn", variables);
    folder.Write("InterDes.r", flow);
  }
  EXPECT_EQ(*Read(folder)->outletAngle, angle);
}

// The DE log's best vector reads back as its writer wrote it, with ten
// digits. Ten digits round the largest doubles up past the largest one
// (-DBL_MAX is written -1.797693135e+308): those read back as the largest
// double, not as an infinity; a written infinity stays one.
TEST(CaseViewTest, TheBestVectorOfTheDeLogReadsBackAsWritten) {
  TempCase folder;
  folder.Write("ConvHistory.prn", "12   0.500000\n");
  folder.Write("GeomType.r", "BEZIER\n0");
  folder.Write("Optimizr.r", "DE\n1000");
  folder.Write("Bdata.prn", "0 0\n0.5 0.05\n1 0\n0.5 -0.01\n0 0\n");
  constexpr double kLargest = std::numeric_limits<double>::max();
  const std::vector<double> best = {-kLargest,  kLargest, 1.79769313485e308, -1.7976931346e308,
                                    0.25,       -1.5e-310, std::numeric_limits<double>::infinity()};
  ScriptedServices services;
  RunMonitor monitor;
  NullConsole console;
  DeWindowReporter reporter(services, monitor, console, folder.Path("DEout.txt"));
  reporter.SettingsRead(DeSettings{});
  ASSERT_TRUE(reporter.OpenLog());
  DeProgress progress;
  progress.gen = 3;
  progress.nfeval = 120;
  progress.cmin = 0.5;
  progress.cvar = 0.01;
  progress.best = best;
  reporter.Finished(progress);

  const std::unique_ptr<CaseView> view = Read(folder);
  ASSERT_TRUE(view->deSummary.has_value()) << folder.Read("DEout.txt");
  ASSERT_EQ(view->deSummary->best.size(), best.size());
  for (size_t j = 0; j < best.size(); ++j) {
    const double read = view->deSummary->best[j];
    if (std::isinf(best[j])) {
      EXPECT_EQ(read, best[j]) << j;
    } else {
      EXPECT_TRUE(std::isfinite(read)) << j << ": " << read;
      EXPECT_LE(std::abs(read - best[j]), 1e-9 * std::abs(best[j]) + 1e-300) << j << ": " << read;
    }
  }
}

TEST(CaseViewTest, FolderWithoutAFinishedRunSaysWhy) {
  TempCase folder;
  struct Step {
    const char* file;  // written before the read; nullptr for none
    const char* content;
    const char* reason;  // expected after "No finished run in DIR: "; nullptr: the read succeeds
  };
  const Step steps[] = {
      {nullptr, nullptr, "ConvHistory.prn is missing."},
      {"ConvHistory.prn", "", "ConvHistory.prn holds no improvement."},
      {"ConvHistory.prn", "12   0.500000\n40   0.250000\n", "GeomType.r is missing."},
      {"GeomType.r", "PARSEC\n0", "the shape parameters named by PARSInfo.r cannot be read."},
      {"GeomType.r", "BEZIER\n0", "Bdata.prn is missing."},
      {"Bdata.prn", "", "Bdata.prn holds no blade."},
      {"Bdata.prn", "0 0\n0.5 0.05\n1 0\n0.5 -0.01\n0 0\n", nullptr},
  };
  for (const Step& step : steps) {
    if (step.file != nullptr) folder.Write(step.file, step.content);
    CaseView view;
    std::string error;
    const bool read = ReadCaseView(folder.Dir(), &view, &error);
    if (step.reason == nullptr) {
      EXPECT_TRUE(read) << error;
      continue;
    }
    EXPECT_FALSE(read) << step.reason;
    EXPECT_EQ(error, "No finished run in " + folder.Dir().string() + ": " + step.reason);
  }

  // The minimal case: the last improvement and the blade, options at their
  // defaults, no angle without a design to solve.
  const std::unique_ptr<CaseView> view = Read(folder);
  EXPECT_EQ(view->history.back(), std::make_pair(40, 0.25));
  EXPECT_EQ(view->deviation, 0.25);
  EXPECT_EQ(view->blade.size(), 5u);
  EXPECT_EQ(view->targetKind, TargetKind::kPressureDistribution);
  EXPECT_FALSE(view->targetLoaded);
  EXPECT_TRUE(view->optimizerName.empty());
  EXPECT_FALSE(view->deSummary.has_value());
  EXPECT_FALSE(view->outletAngle.has_value());

  std::string error;
  CaseView none;
  EXPECT_FALSE(ReadCaseView(folder.Path("no-such-folder"), &none, &error));
  EXPECT_NE(error.find("the folder does not exist."), std::string::npos) << error;
}

}  // namespace
}  // namespace korvane
