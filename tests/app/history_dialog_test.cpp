// The convergence-history replay: its messages, the design it selects, its
// stepping, and the files it leaves closed.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/history_dialog.h"
#include "app/app_state.h"
#include "run/run_driver.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ScriptedServices;
using testing::TempCase;

using Points = std::vector<std::pair<int, double>>;

// Copies the regular files lying directly in `from` and skips subfolders. A file of the same name
// in the target is replaced, and any other file already there stays, so a clean copy needs a fresh
// TempCase.
void CopyFolder(const std::filesystem::path& from, const TempCase& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), to.Path(entry.path().filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

void CopyExample(const TempCase& folder, const char* name) {
  CopyFolder(std::filesystem::path(KORVANE_SOURCE_DIR) / "examples" / name, folder);
}

// Counts the entries of /proc/self/fd, which exists on Linux. Walking that directory opens a
// descriptor of its own, which is counted too, so a single result means little. Two calls add the
// same extra one, and their difference shows whether a file was left open between them.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// One line of ConvHistory.prn (nfe and error) joined with the parameters recorded for it in
// animPVbl.prn. `values` counts from 0, while MonitorState::bestShapeParameters is compared from
// index 1, so values[0] belongs to bestShapeParameters[1].
struct Improvement {
  int nfe = 0;
  double error = 0.0;
  std::vector<double> values;
};

// The history as the replay reads it, with `values` parameters a line.
std::vector<Improvement> ReadImprovements(const TempCase& folder, int values) {
  std::vector<Improvement> list;
  std::FILE* history = std::fopen(folder.Path("ConvHistory.prn").c_str(), "r");
  std::FILE* parameters = std::fopen(folder.Path("animPVbl.prn").c_str(), "r");
  Improvement entry;
  // The history file drives the loop: each pair read from it takes the next `values` numbers from
  // the parameter file. The two stay in step only if `values` is right, because a wrong count
  // shifts every later record. Without a history file the list comes back empty.
  while (history != nullptr && std::fscanf(history, "%d %lf", &entry.nfe, &entry.error) == 2) {
    // Zeros stand in for the parameters when animPVbl.prn could not be opened.
    entry.values.assign(static_cast<size_t>(values), 0.0);
    for (double& value : entry.values) {
      if (parameters != nullptr) {
        // The blank after %lf swallows any white space, line breaks included, so records are told
        // apart by counting numbers and not by line ends.
        EXPECT_EQ(std::fscanf(parameters, "%lf ", &value), 1);
      }
    }
    list.push_back(entry);
  }
  // fclose must not be given a null pointer, hence the check for a file that did not open.
  if (history != nullptr) std::fclose(history);
  if (parameters != nullptr) std::fclose(parameters);
  return list;
}

// One finished PARSEC run (three leading-edge camber points, pressure
// target) for the whole suite; every test replays a copy of it. Its counts
// are moved up by 100 so that a count below the first improvement exists.
class HistoryDialogTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, so the optimization runs a
  // single time. An ASSERT that fails here returns from this function only.
  static void SetUpTestSuite() {
    finished_ = new TempCase;
    CopyExample(*finished_, "pd-parsec3-de");
    // The lines are strategy, generations, refresh interval, D, NP, upper and lower bound, F, CR,
    // seed, BR, and the immune flag with its three fractions. Eight generations of 60 members keep
    // the run short, but it must still give the three improvements that several tests ask for.
    finished_->Write("InterDE.r", "6\n8\n10\n17\n60\n1.0\n0.0\n0.7\n0.9\n3\n0.0\n0 0.0 0.0 0.0\n");
    RunState run;
    RunMonitor monitor;
    ScriptedServices services;
    SessionSettings settings;
    SessionGenerators generators;
    NullConsole console;
    monitor.Update([](MonitorState& m) { m.newRun = true; });
    const RunContext context{finished_->Folder(), run, monitor, services, settings, generators,
                             console,             nullptr, 1};
    ASSERT_EQ(RunOptimization(context), RunOutcome::kCompleted);
    std::istringstream in(finished_->Read("ConvHistory.prn"));
    std::string shifted;
    int nfe = 0;
    double error = 0.0;
    char line[64];
    // Rebuilds the history with shifted counts: a line "12 0.273509" becomes "112   0.273509". The
    // errors go back with six decimals, and animPVbl.prn needs no change because its records are
    // matched by position, not by count.
    while (in >> nfe >> error) {
      std::snprintf(line, sizeof line, "%d %10.6f\n", nfe + 100, error);
      shifted += line;
    }
    finished_->Write("ConvHistory.prn", shifted);
  }
  static void TearDownTestSuite() {
    delete finished_;
    // With the pointer cleared, a later use cannot reach the deleted case, and a repeated suite
    // sets it up anew.
    finished_ = nullptr;
  }

  // `state` takes its folder from `folder`, so `folder` has to be declared before it. The finished
  // run is copied in before a dialog exists, which lets a test alter its own copy without touching
  // the shared one.
  HistoryDialogTest() : state(folder.Folder()) {
    CopyFolder(finished_->Dir(), folder);
    // The replay flag is set during the rebuild and is false again when the view returns, as
    // ExpectShown checks. Sampling it inside the repaint is how the tests get to see it set.
    services.OnRepaint([this] {
      const MonitorState m = state.monitor.Snapshot();
      replayShownAtRepaint.push_back(m.replayShown);
    });
  }

  // Builds the dialog on first use, so a test can change the files or the monitor beforehand. Each
  // history the dialog sends for plotting is appended to `plots`.
  CHistoryDlg& Dialog() {
    if (dialog == nullptr) {
      dialog = std::make_unique<CHistoryDlg>(state, services, [this](Points points) {
        plots.push_back(std::move(points));
      });
    }
    return *dialog;
  }

  // Views the design at count; returns the messages it showed.
  std::vector<std::string> View(int count) {
    const size_t before = services.Messages().size();
    Dialog().SetChosenCount(count);
    Dialog().ViewButton()->click();
    // The services keep every message since the fixture was built, so only the tail after `before`
    // belongs to this click. Both iterators must come from the same vector, which the local copy
    // ensures.
    const std::vector<std::string> all = services.Messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }
  // Like View, but leaves the chosen count alone, so the step starts from the design already
  // shown.
  std::vector<std::string> Step(QPushButton* button) {
    const size_t before = services.Messages().size();
    button->click();
    const std::vector<std::string> all = services.Messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }

  // The replayed design must be improvement `index` of the history.
  void ExpectShown(const std::vector<Improvement>& history, int index) {
    const Improvement& want = history[static_cast<size_t>(index)];
    // `index` counts from 0 and ShownImprovement from 1, where 0 means that no improvement is
    // shown.
    EXPECT_EQ(Dialog().ShownImprovement(), index + 1);
    EXPECT_EQ(Dialog().ChosenCount(), want.nfe);
    const MonitorState m = state.monitor.Snapshot();
    EXPECT_EQ(m.nfe, want.nfe);
    // Exact comparison of doubles is meant here: both sides were parsed from the same text in the
    // file.
    EXPECT_EQ(m.bestDeviation, want.error);
    for (size_t k = 0; k < want.values.size(); ++k) {
      EXPECT_EQ(m.bestShapeParameters[k + 1], want.values[k]) << "parameter " << k + 1;
    }
    // A failed ASSERT leaves this helper but not the calling test, so it protects back() and the
    // indexing below and nothing more.
    ASSERT_FALSE(plots.empty());
    const Points& plot = plots.back();
    // The plotted history ends at the design shown: for index 2 it holds the three points 0, 1 and
    // 2, not the rest of the run.
    ASSERT_EQ(plot.size(), static_cast<size_t>(index + 1));
    for (int k = 0; k <= index; ++k) {
      EXPECT_EQ(plot[static_cast<size_t>(k)].first, history[static_cast<size_t>(k)].nfe);
      EXPECT_EQ(plot[static_cast<size_t>(k)].second, history[static_cast<size_t>(k)].error);
    }
    EXPECT_FALSE(m.replayShown);
    EXPECT_TRUE(m.runStarted);
    EXPECT_TRUE(state.shell.targetLoaded);
    EXPECT_GT(m.bladeCount, 0);
    EXPECT_GT(m.pressureCount, 0);
  }

  static TempCase* finished_;
  TempCase folder;
  AppState state;
  ScriptedServices services;
  std::vector<bool> replayShownAtRepaint;
  std::vector<Points> plots;
  // Declared last and therefore destroyed first, while the state, the services and the vector its
  // callback writes to still exist.
  std::unique_ptr<CHistoryDlg> dialog;
};

TempCase* HistoryDialogTest::finished_ = nullptr;

// PARSEC with three leading-edge camber points: 13 parameters and the two
// spacing variables per line.
constexpr int kParsec3Values = 15;

TEST_F(HistoryDialogTest, DialogTextsAndControls) {
  CHistoryDlg& dialog = Dialog();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Convergence History");
  EXPECT_EQ(dialog.ViewButton()->text().toStdString(), "&View blade and p.d.");
  EXPECT_EQ(dialog.NextButton()->text().toStdString(), "&Next design");
  EXPECT_EQ(dialog.PreviousButton()->text().toStdString(), "&Previous design");
  std::vector<std::string> texts;
  for (QLabel* label : dialog.findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
  const std::vector<std::string> expected = {
      "To view components of the previous convergence history, ensure that output files and "
      "geometry options have not been changed.",
      "View the best blade design at NFE:"};
  // Comparing the whole vector also fixes the number of labels and their order, so an added label
  // fails here.
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(dialog.ShownImprovement(), 0);
}

TEST_F(HistoryDialogTest, EveryEarlyStopShowsItsMessageAndLeavesNoFileOpen) {
  const std::vector<Improvement> history = ReadImprovements(*finished_, kParsec3Values);
  ASSERT_GE(history.size(), 3u);
  const int last = history.back().nfe;
  struct Case {
    const char* name;
    std::function<void(const TempCase&)> change;
    int chosen;
    std::string message;
  };
  // A null change leaves the copy as the run wrote it. The last two rows expect the same text:
  // asking for exactly the last count is reported just like asking for 1000 more.
  const std::vector<Case> cases = {
      {"count zero", nullptr, 0, "Choose NFE > 0"},
      {"negative count", nullptr, -3, "Choose NFE > 0"},
      {"no convergence history", [](const TempCase& c) { c.Remove("ConvHistory.prn"); }, 150,
       "File ConvHistory.prn does not exist"},
      {"no parameter history", [](const TempCase& c) { c.Remove("animPVbl.prn"); }, 150,
       "File animPVbl.prn does not exist"},
      // A Bezier run is replayed from its frames, which must be there.
      {"Bezier geometry without blade frames",
       [](const TempCase& c) {
         c.Write("GeomType.r", "BEZIER\n0");
         c.Remove("animGEOM.prn");
       },
       150, "File animGEOM.prn does not exist"},
      {"Bezier geometry without pressure frames",
       [](const TempCase& c) {
         c.Write("GeomType.r", "BEZIER\n0");
         c.Remove("animPD.prn");
       },
       150, "File animPD.prn does not exist"},
      {"no geometry type", [](const TempCase& c) { c.Remove("GeomType.r"); }, 150,
       "This option is currently available only for PARSEC geometry"},
      {"count beyond the last", nullptr, last + 1000, "Last NFE is " + std::to_string(last)},
      {"count of the last", nullptr, last, "Last NFE is " + std::to_string(last)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempCase replay;
    CopyFolder(finished_->Dir(), replay);
    if (test.change) test.change(replay);
    AppState appState(replay.Folder());
    ScriptedServices messages;
    CHistoryDlg dialog(appState, messages, nullptr);
    // Taken after the dialog is built, so the comparison covers what OnView opens and nothing the
    // constructor may hold.
    const int open = OpenDescriptors();
    dialog.SetChosenCount(test.chosen);
    dialog.OnView();
    EXPECT_EQ(OpenDescriptors(), open);
    // front() on an empty vector is undefined, so this has to stop the test first. The size check
    // below then shows that a stop reports one problem and not a series.
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().front(), test.message);
    EXPECT_EQ(messages.Messages().size(), 1u);
  }
}

TEST_F(HistoryDialogTest, ViewSelectsTheLastImprovementAtOrBeforeTheChosenCount) {
  const std::vector<Improvement> history = ReadImprovements(folder, kParsec3Values);
  ASSERT_GE(history.size(), 3u);
  // With at least three improvements, middle + 1 is still a valid index: size 3 gives 1, size 5
  // gives 2. The middle one is thus never the last, whose count would show a message and fail the
  // check for none.
  const int middle = static_cast<int>(history.size()) / 2;
  struct Case {
    int chosen;
    int index;
  };
  std::vector<Case> cases = {{history[0].nfe, 0}, {history[static_cast<size_t>(middle)].nfe, middle}};
  // A count between two improvements selects the earlier one.
  const Improvement& before = history[static_cast<size_t>(middle)];
  // The row needs a gap in the counts. With improvements at 130 and 134, a count of 131 must
  // select the one at 130; with 130 and 131 there is nothing between them and the row is left out.
  if (history[static_cast<size_t>(middle) + 1].nfe > before.nfe + 1) cases.push_back({before.nfe + 1, middle});
  for (const Case& test : cases) {
    SCOPED_TRACE(test.chosen);
    EXPECT_TRUE(View(test.chosen).empty());
    ExpectShown(history, test.index);
  }
  // Every rebuild repainted with the replay flag set.
  ASSERT_EQ(replayShownAtRepaint.size(), cases.size());
  for (bool shown : replayShownAtRepaint) EXPECT_TRUE(shown);
}

TEST_F(HistoryDialogTest, CountBelowTheFirstImprovementReadsNoHistoryLine) {
  const std::vector<Improvement> history = ReadImprovements(folder, kParsec3Values);
  ASSERT_GT(history.front().nfe, 1);
  // A recognizable count: when no line is read, nothing overwrites it, and the dialog takes its
  // chosen count from the monitor. If the first improvement is at 103, the view below asks for 102
  // and the field ends up at 77.
  state.monitor.Update([](MonitorState& m) { m.nfe = 77; });
  View(history.front().nfe - 1);
  EXPECT_EQ(Dialog().ShownImprovement(), 0);
  EXPECT_EQ(Dialog().ChosenCount(), 77);
  ASSERT_EQ(plots.size(), 1u);
  // The plot callback still runs, with no points, so an earlier curve would not be left standing.
  EXPECT_TRUE(plots.back().empty());
}

TEST_F(HistoryDialogTest, NextAndPreviousStepFromTheDesignShown) {
  const std::vector<Improvement> history = ReadImprovements(folder, kParsec3Values);
  ASSERT_GE(history.size(), 3u);
  const int count = static_cast<int>(history.size());
  EXPECT_TRUE(View(history[1].nfe).empty());
  ExpectShown(history, 1);

  EXPECT_TRUE(Step(Dialog().NextButton()).empty());
  ExpectShown(history, 2);
  EXPECT_TRUE(Step(Dialog().PreviousButton()).empty());
  ExpectShown(history, 1);
  EXPECT_TRUE(Step(Dialog().PreviousButton()).empty());
  ExpectShown(history, 0);

  // Improvement 0 reads no line; before it there is nothing.
  EXPECT_TRUE(Step(Dialog().PreviousButton()).empty());
  EXPECT_EQ(Dialog().ShownImprovement(), 0);
  EXPECT_EQ(Step(Dialog().PreviousButton()),
            (std::vector<std::string>{"There are no previous designs."}));
  EXPECT_EQ(Dialog().ShownImprovement(), 0);

  // From the last design, Next stays on it.
  EXPECT_EQ(View(history.back().nfe),
            (std::vector<std::string>{"Last NFE is " + std::to_string(history.back().nfe)}));
  ExpectShown(history, count - 1);
  EXPECT_EQ(Step(Dialog().NextButton()),
            (std::vector<std::string>{"Last NFE is " + std::to_string(history.back().nfe)}));
  ExpectShown(history, count - 1);
}

// The number of values per recorded design follows the geometry and the
// target; a profile target fills the two spacing slots itself.
TEST(HistoryReplayValuesTest, ValuesPerLineFollowGeometryAndTarget) {
  struct Case {
    const char* example;
    int values;
    bool profile;
    int geometryType;  // as the view reads it
  };
  const Case cases[] = {
      {"pd-parsec3-de", 15, false, 0},
      {"pd-parsec4-de", 17, false, 0},
      {"pd-bp3333-de", 14, false, 2},
      {"profile-naca-de", 15, true, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.example);
    TempCase replay;
    CopyExample(replay, test.example);
    std::string history;
    std::string parameters;
    char text[64];
    for (int line = 0; line < 2; ++line) {
      // Writes two records, at counts 10 and 20 with errors 1.0 and 0.9. Parameter k of the second
      // is 0.01 k + 0.5, so k = 3 gives 0.5300, and a replay that takes the wrong number of values
      // per record lands on different numbers.
      std::snprintf(text, sizeof text, "%d %10.6f\n", 10 * (line + 1), 1.0 - 0.1 * line);
      history += text;
      for (int k = 1; k <= test.values; ++k) {
        std::snprintf(text, sizeof text, "%6.4f ", 0.01 * k + 0.5 * line);
        parameters += text;
      }
      parameters += "\n";
    }
    replay.Write("ConvHistory.prn", history);
    replay.Write("animPVbl.prn", parameters);

    AppState state(replay.Folder());
    // The kind starts as the opposite of the one expected, and the geometry type as 1, which no
    // row expects. The checks below therefore pass only if the view reads both from the case.
    state.shell.targetKind = test.profile ? 0 : 1;
    state.shell.geometryType = 1;
    // -7 marks slots the replay has not written. Where the target is no profile, the slot after
    // the last value must still hold it.
    state.monitor.Update([](MonitorState& m) { m.bestShapeParameters.fill(-7.0); });
    ScriptedServices services;
    CHistoryDlg dialog(state, services, nullptr);
    dialog.SetChosenCount(20);
    dialog.OnView();
    EXPECT_EQ(dialog.ShownImprovement(), 2);
    EXPECT_EQ(state.shell.targetKind, test.profile ? 1 : 0);
    EXPECT_EQ(state.shell.geometryType, test.geometryType);
    EXPECT_TRUE(state.shell.targetLoaded);
    EXPECT_GT(state.shell.target.count, 0);
    const MonitorState m = state.monitor.Snapshot();
    EXPECT_EQ(m.nfe, 20);
    for (int k = 1; k <= test.values; ++k) {
      // Printing with the format used for the file and parsing it back gives the very double the
      // replay reads, so EXPECT_EQ needs no tolerance.
      std::snprintf(text, sizeof text, "%6.4f", 0.01 * k + 0.5);
      EXPECT_EQ(m.bestShapeParameters[static_cast<size_t>(k)], std::stod(text)) << k;
    }
    if (test.profile) {
      // The profile row records 15 values, so slots 16 and 17 are the two that the view fills
      // itself, with 0 and 1.
      EXPECT_EQ(m.bestShapeParameters[static_cast<size_t>(test.values + 1)], 0.0);
      EXPECT_EQ(m.bestShapeParameters[static_cast<size_t>(test.values + 2)], 1.0);
    } else {
      EXPECT_EQ(m.bestShapeParameters[static_cast<size_t>(test.values + 1)], -7.0);
    }
  }
}

}  // namespace
}  // namespace korvane
