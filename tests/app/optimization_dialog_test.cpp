// The optimization options dialog and command: filling from the optimizer
// option files, the drop-down lists, the exchange with its range checks,
// and the files written on OK.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/korvane_doc.h"
#include "app/optimization_dialog.h"
#include "app/app_state.h"
#include "app/optimization_command.h"
#include "optim/annealing.h"
#include "base/option_files.h"
#include "design/settings_file.h"
#include "run/classic_drivers.h"
#include "run/drivers.h"
#include "run/initial_blade.h"
#include "tests/support/scripted_services.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::ReadWholeFile;
using testing::ScriptedServices;
using testing::TempCase;
using Dlg = COptimizationDlg;

// Points into the source tree, so these tests need the examples folder at run time and not just at
// build time.
const std::filesystem::path kExamples = std::filesystem::path(KORVANE_SOURCE_DIR) / "examples";

void CopyExample(const TempCase& folder, const std::string& name) { folder.CopyExample(name); }

// Directory iteration has no defined order, so the names are sorted to make two folders
// comparable. Subfolders are listed by name as well.
std::vector<std::string> FileNames(const TempCase& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Items(const QComboBox* combo) {
  std::vector<std::string> items;
  for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  return items;
}

// A DE data file with line 4 (D) replaced: the command always writes the
// case's design-variable count, as a run does.
std::string WithParameterCount(const std::string& text, int d) {
  std::string result;
  size_t start = 0;
  // Lines count from 1. With d = 15, "6\n100\n10\n17\n60\n" becomes "6\n100\n10\n15\n60\n".
  for (int line = 1; start < text.size(); ++line) {
    const size_t end = text.find('\n', start);
    // On a last line without a line break, `end` is npos and substr clips the length to the end of
    // the text. No line break is added then, so the result ends the way the input did.
    const std::string content = text.substr(start, end - start);
    result += (line == 4 ? std::to_string(d) : content) + (end == std::string::npos ? "" : "\n");
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return result;
}

// A full set of values with every field different from its default.
OptimizationDialogValues SampleValues() {
  OptimizationDialogValues v;
  v.strategyName = "DE/rand/1/bin";
  v.hybridize = true;
  v.de.frequency = 5;
  v.de.simplexIterations = 25;
  v.replacementName = "1 random";
  v.simplexName = "D+1 random";
  v.optimizerName = "Differential Evolution";
  v.toleranceInverse = 500;
  v.de.CR = 0.85;
  v.de.BR = 0.25;
  v.de.D = 17;
  v.de.F = 0.65;
  v.de.genmax = 300;
  v.de.inibound_h = 1.5;
  v.de.inibound_l = -0.5;
  v.de.NP = 80;
  v.de.refresh = 4;
  v.de.seed = 11;
  // These three are percentages, while InterDE.r holds fractions: 20, 10 and 50 are written as
  // 0.2, 0.1 and 0.5.
  v.PBA = 20.0;
  v.PEA = 10.0;
  v.PGA = 50.0;
  v.de.iade = true;
  v.minimumValue = 0.002;
  v.annealingStageEvaluations = 150;
  v.annealingCooling = 0.05;
  v.annealingStartFactor = 2.5;
  return v;
}

// Every edit is wide enough for a long number (or, for the file name, its
// longest name), and every list for its longest item.
void ExpectFieldsShowTheirContents(QWidget& d) {
  for (QLineEdit* edit : d.findChildren<QLineEdit*>()) {
    // A line edit without a limit of its own reports a maximum length of 32767, so a value below
    // 100 marks a field that was given one. That field is measured with as many x's as it takes,
    // the others with a long number.
    const QString longest = edit->maxLength() < 100 ? QString(edit->maxLength(), QChar('x'))
                                                    : QStringLiteral("-0.000123456");
    EXPECT_GT(edit->width(), edit->fontMetrics().horizontalAdvance(longest))
        << edit->objectName().toStdString();
  }
  for (const QComboBox* combo : d.findChildren<QComboBox*>()) {
    EXPECT_GE(combo->width(), combo->sizeHint().width()) << combo->objectName().toStdString();
  }
}

// Gives each test an empty case folder, an application state on it, and services and a console
// that record what is reported. Tests that need a real case copy an example in first.
class OptimizationTest : public ::testing::Test {
 protected:
  OptimizationTest() : state(folder.Folder()) {}

  // Replaces the dialog of an earlier call, so references obtained from that call must not be used
  // afterwards. show() matters: the tests look at widths, visibility and focus, which need a
  // laid-out window.
  Dlg& Open(const OptimizationDialogValues& values) {
    dialog = std::make_unique<Dlg>(services);
    dialog->SetValues(values);
    dialog->show();
    return *dialog;
  }

  OptimizationOptions Read() { return ReadOptimizationOptions(state, console); }

  TempCase folder;
  AppState state;
  ScriptedServices services;
  StringConsole console;
  // Declared after `services`, to which the dialog is tied, so that it is destroyed before them.
  std::unique_ptr<Dlg> dialog;
};

// Filling -------------------------------------------------------------------

TEST_F(OptimizationTest, FillsFromTheCaseFiles) {
  CopyExample(folder, "pd-bezier-iade");
  // The code 23 is read digit by digit: the tens give the simplex choice (2 is "1 best, D random")
  // and the units the replacement (3 is "D+1 random"). The other lines are the frequency and the
  // simplex iterations.
  folder.Write("InterHDE.r", "23\n7\n40\n");
  // The minimum value is taken from the session settings and not from an optimizer file.
  state.settings.minimumValue = 0.004;
  const OptimizationOptions options = Read();
  const OptimizationDialogValues& v = options.values;
  EXPECT_EQ(v.optimizerName, "Differential Evolution");
  EXPECT_EQ(v.toleranceInverse, 1000);
  EXPECT_EQ(v.minimumValue, 0.004);
  EXPECT_EQ(v.strategyName, "DE/best/1/bin");  // strategy 6
  EXPECT_EQ(v.de.genmax, 100);
  EXPECT_EQ(v.de.refresh, 10);
  // D is counted from the case's design, whatever the fourth line of InterDE.r says.
  EXPECT_EQ(v.de.D, CountDesignVariables(folder.Folder(), SpacingMode::kClassic, console));
  EXPECT_EQ(v.de.NP, 60);
  EXPECT_DOUBLE_EQ(v.de.inibound_h, 1.0);
  EXPECT_DOUBLE_EQ(v.de.inibound_l, 0.0);
  EXPECT_DOUBLE_EQ(v.de.F, 0.7);
  EXPECT_DOUBLE_EQ(v.de.CR, 0.9);
  EXPECT_EQ(v.de.seed, 3);
  EXPECT_DOUBLE_EQ(v.de.BR, 0.0);
  EXPECT_TRUE(v.de.iade);
  EXPECT_DOUBLE_EQ(v.PBA, 10.0);  // the file holds fractions
  EXPECT_DOUBLE_EQ(v.PEA, 50.0);
  EXPECT_DOUBLE_EQ(v.PGA, 20.0);
  EXPECT_TRUE(v.hybridize);
  EXPECT_EQ(v.simplexName, "1 best, D random");
  EXPECT_EQ(v.replacementName, "D+1 random");
  EXPECT_EQ(v.de.frequency, 7);
  EXPECT_EQ(v.de.simplexIterations, 40);
  // Besides the names for the lists, the raw codes are kept. WriteOptimizationOptions falls back
  // on them when a list shows no choice.
  EXPECT_EQ(options.read.strategy, 6);
  EXPECT_EQ(options.read.hybridization, 23);
  EXPECT_EQ(options.read.optimizerKeyword, "DE");
  EXPECT_EQ(console.Text(), "");
}

TEST_F(OptimizationTest, KeywordsAndCodesGiveTheListNames) {
  const struct {
    const char* keyword;
    const char* name;
  } keywords[] = {{"DE", "Differential Evolution"},
                  {"DownSimp", "Downhill Simplex"},
                  {"SimAnneal", "Simulated Annealing"},
                  {"Powell", "Powell"},
                  {"de", ""}};
  for (const auto& k : keywords) {
    folder.Write("Optimizr.r", std::string(k.keyword) + "\n250");
    const OptimizationOptions options = Read();
    // Keywords are matched with their case: "de" gives no name, yet the tolerance on the next line
    // is still read.
    EXPECT_EQ(options.values.optimizerName, k.name) << k.keyword;
    EXPECT_EQ(options.values.toleranceInverse, 250);
  }

  // DSin.r only names the file that holds the hybridization values, so the loop below needs to
  // rewrite just InterHDE.r.
  folder.Write("DSin.r", "InterHDE.r\n0");
  // Each digit is decoded on its own, so a bad one blanks its own list and no other: 54 has no
  // simplex choice 5 but still gives "1 best", and 17 keeps "D+1 best" without a replacement. Only
  // 0 turns hybridization off in these rows.
  const struct {
    const char* code;
    bool hybridize;
    const char* simplex;
    const char* replacement;
  } codes[] = {{"0", false, "", ""},
               {"11", true, "D+1 best", "D+1 best"},
               {"14", true, "D+1 best", "1 best"},
               {"46", true, "mutate on best", "none"},
               {"25", true, "1 best, D random", "1 random"},
               {"54", true, "", "1 best"},
               {"30", true, "D+1 random", ""},
               {"17", true, "D+1 best", ""}};
  for (const auto& c : codes) {
    folder.Write("InterHDE.r", std::string(c.code) + "\n3\n9\n");
    const OptimizationDialogValues v = Read().values;
    EXPECT_EQ(v.hybridize, c.hybridize) << c.code;
    EXPECT_EQ(v.simplexName, c.simplex) << c.code;
    EXPECT_EQ(v.replacementName, c.replacement) << c.code;
    EXPECT_EQ(v.de.frequency, 3) << c.code;  // kept with hybridization off too
    EXPECT_EQ(v.de.simplexIterations, 9) << c.code;
  }

  // Runs one step past both ends of the valid numbers 1 to 10, so 0 and 11 must give an empty
  // name. Within the range, name and number have to convert both ways.
  for (int number = 0; number <= 11; ++number) {
    const std::string name = StrategyNameOf(number);
    EXPECT_EQ(name.empty(), number < 1 || number > 10) << number;
    if (!name.empty()) {
      EXPECT_EQ(StrategyNumberOf(name), number);
      const auto& list = StrategyListNames();
      // Membership is all that can be asked, because the list has an order of its own: its first
      // item is strategy 3. A list index must not be taken for a strategy number.
      EXPECT_NE(std::find(list.begin(), list.end(), name), list.end());
    }
  }
  EXPECT_EQ(StrategyNameOf(1), std::string("DE/best/1/exp"));
  EXPECT_EQ(StrategyNameOf(3), std::string("DE/rand-to-best/1/exp (try F=.85, CR=1)"));
  EXPECT_EQ(StrategyNameOf(10), std::string("DE/rand/2/bin"));
}

TEST_F(OptimizationTest, MissingFilesLeaveTheDefaults) {
  CopyExample(folder, "pd-bezier-de");
  for (const char* name : {"Optimizr.r", "DEin.r", "DSin.r"}) folder.Remove(name);
  OptimizationOptions options = Read();
  EXPECT_EQ(options.values.optimizerName, "");
  // The example still has its InterDE.r, but without DEin.r nothing points to it, so the fields
  // stay at 0.
  EXPECT_EQ(options.values.de.NP, 0);
  EXPECT_EQ(options.values.strategyName, "");
  EXPECT_FALSE(options.values.hybridize);
  EXPECT_EQ(options.values.de.frequency, 0);
  EXPECT_EQ(options.values.de.D, 17);  // from the case, not a file
  EXPECT_EQ(console.Text().find("Error opening InterDE.r"), std::string::npos);

  // Pointers to data files that are missing: reported, fields stay 0.
  folder.Write("DEin.r", "NoDE.r\n0");
  folder.Write("DSin.r", "NoDS.r\n0");
  folder.Write("SimAnnIn.r", "NoSA.r\n0");
  // Drops what the first reading may have reported, so that the exact comparison below covers the
  // second one alone.
  console.Clear();
  options = Read();
  // Every report begins with a line break and does not end with one. The order is the order of
  // reading: differential evolution, hybridization, annealing.
  EXPECT_EQ(console.Text(), "\nError opening NoDE.r\nError opening NoDS.r\nError opening NoSA.r");
  EXPECT_EQ(options.values.de.NP, 0);
  EXPECT_EQ(options.values.de.genmax, 0);
  EXPECT_EQ(options.values.de.frequency, 0);
  EXPECT_EQ(options.values.annealingStageEvaluations, 0);
  EXPECT_EQ(options.values.de.D, 17);
}

// Writing ---------------------------------------------------------------------

TEST_F(OptimizationTest, DifferentialEvolutionWritesEveryFileInItsLayout) {
  // Nothing was read before, so there is no earlier strategy, code or keyword to fall back on, and
  // everything written comes from the dialog's values.
  OptimizationFilesRead read;
  EXPECT_TRUE(WriteOptimizationOptions(state, read, SampleValues(), console));
  EXPECT_EQ(folder.Read("Optimizr.r"), "DE\n500");
  EXPECT_EQ(folder.Read("DEin.r"), "InterDE.r\n0");
  // DE/rand/1/bin is strategy 7. The last line holds the immune flag followed by PBA, PEA and PGA
  // as fractions, in that order.
  EXPECT_EQ(folder.Read("InterDE.r"),
            "7\n300\n4\n17\n80\n1.500000\n-0.500000\n0.650000\n0.850000\n11\n0.250000\n"
            "1 0.200000 0.100000 0.500000\n");
  EXPECT_EQ(folder.Read("DSin.r"), "InterHDE.r\n0");
  // "D+1 random" is simplex choice 3 and "1 random" is replacement choice 5, which together make
  // 35.
  EXPECT_EQ(folder.Read("InterHDE.r"), "35\n5\n25\n");
  // The annealing values are set in the sample too, but they are written only if annealing is the
  // chosen optimizer.
  EXPECT_FALSE(folder.Exists("SimAnnIn.r"));
  EXPECT_FALSE(folder.Exists(kAnnealingDataFile));
  // The minimum value goes into the session and not into one of the files written here.
  EXPECT_EQ(state.settings.minimumValue, 0.002);
  EXPECT_EQ(console.Text(), "");
}

TEST_F(OptimizationTest, OtherOptimizersLeaveTheDeFilesAlone) {
  const struct {
    const char* name;
    const char* optimizerFile;
    bool annealing;
  } cases[] = {{"Downhill Simplex", "DownSimp\n500", false},
               {"Simulated Annealing", "SimAnneal\n500", true}};
  for (const auto& c : cases) {
    TempCase dir;
    AppState caseState(dir.Folder());
    // A pointer to a file other than the default shows that DEin.r is really left alone: had it
    // been rewritten, it would name InterDE.r.
    dir.Write("DEin.r", "Mine.r\n0");
    dir.Write("InterDE.r", "untouched");
    OptimizationDialogValues v = SampleValues();
    v.optimizerName = c.name;
    v.hybridize = false;
    EXPECT_TRUE(WriteOptimizationOptions(caseState, {}, v, console));
    EXPECT_EQ(dir.Read("Optimizr.r"), c.optimizerFile);
    EXPECT_EQ(dir.Read("DEin.r"), "Mine.r\n0");
    EXPECT_EQ(dir.Read("InterDE.r"), "untouched");
    // The hybridization file is written for these optimizers too. Its code is 0 because
    // hybridization is off, while the frequency 5 and the 25 iterations are kept for the next time
    // it is switched on.
    EXPECT_EQ(dir.Read("InterHDE.r"), "0\n5\n25\n");
    EXPECT_EQ(dir.Exists("SimAnnIn.r"), c.annealing) << c.name;
    if (c.annealing) {
      EXPECT_EQ(dir.Read("SimAnnIn.r"), "InterSA.r\n0");
      EXPECT_EQ(dir.Read("InterSA.r"), "150 0.050000 2.500000\n");
      // The annealing driver reads the schedule back.
      AnnealingSchedule schedule;
      std::string dataFile;
      // Follows SimAnnIn.r to the data file it names, so this covers the pointer as well as the
      // three numbers in the order m, epsilon, k.
      ASSERT_TRUE(ReadAnnealingSchedule(dir.Folder(), console, &schedule, &dataFile));
      EXPECT_EQ(dataFile, "InterSA.r");
      EXPECT_EQ(schedule.m, 150);
      EXPECT_DOUBLE_EQ(schedule.epsilon, 0.05);
      EXPECT_DOUBLE_EQ(schedule.k, 2.5);
    }
  }
}

TEST_F(OptimizationTest, NoOptimizerChosenWritesOnlyTheTolerance) {
  OptimizationDialogValues v = SampleValues();
  v.optimizerName = "";
  EXPECT_TRUE(WriteOptimizationOptions(state, {}, v, console));
  EXPECT_EQ(console.Text(), "\nNo optimizer chosen");
  // With neither a chosen name nor a keyword read earlier, the keyword line is left out altogether
  // and the tolerance becomes the first line.
  EXPECT_EQ(folder.Read("Optimizr.r"), "500");
  EXPECT_FALSE(folder.Exists("InterDE.r"));
  EXPECT_TRUE(folder.Exists("InterHDE.r"));

  // A keyword the list does not offer stays as it was read.
  folder.Write("Optimizr.r", "Genetic\n1000");
  const OptimizationOptions options = Read();
  EXPECT_EQ(options.values.optimizerName, "");
  console.Clear();
  // options.read carries the keyword "Genetic", which the list could not show. That is why this
  // write is silent, while the one above, with nothing read, reported that no optimizer was
  // chosen.
  EXPECT_TRUE(WriteOptimizationOptions(state, options.read, options.values, console));
  EXPECT_EQ(folder.Read("Optimizr.r"), "Genetic\n1000");
  EXPECT_EQ(console.Text(), "");
}

TEST_F(OptimizationTest, UnmatchedChoicesFallBackOnWhatWasRead) {
  OptimizationFilesRead read;
  // These are the codes the empty names below fall back on. Without them the file would lose a
  // strategy and a hybridization that the lists could not display.
  read.strategy = 9;
  read.hybridization = 24;
  OptimizationDialogValues v = SampleValues();
  v.strategyName = "";
  v.simplexName = "";
  v.replacementName = "";
  EXPECT_TRUE(WriteOptimizationOptions(state, read, v, console));
  EXPECT_EQ(folder.Read("InterDE.r").substr(0, 2), "9\n");
  EXPECT_EQ(folder.Read("InterHDE.r"), "24\n5\n25\n");

  // The code is 10 times the simplex digit plus the replacement digit, and a digit without a name
  // is taken from the code read. With 35 read, an empty simplex and "D+1 worst" keep the 3 and set
  // a 2, giving 32. Hybridization switched off gives 0 whatever the names are.
  const struct {
    bool hybridize;
    const char* simplex;
    const char* replacement;
    int readCode;
    int code;
  } cases[] = {
      {false, "D+1 best", "D+1 best", 11, 0},
      {true, "D+1 best", "D+1 worst", 0, 12},
      {true, "mutate on best", "none", 11, 46},
      {true, "", "", 35, 35},
      {true, "", "D+1 worst", 35, 32},  // each digit on its own
      {true, "1 best, D random", "", 35, 25},
      {true, "", "", 0, 0},
      {true, "", "", 54, 54},
  };
  for (const auto& c : cases) {
    OptimizationFilesRead r;
    r.hybridization = c.readCode;
    OptimizationDialogValues values;
    values.hybridize = c.hybridize;
    values.simplexName = c.simplex;
    values.replacementName = c.replacement;
    EXPECT_EQ(HybridizationCode(r, values), c.code)
        << c.simplex << " / " << c.replacement << " / " << c.readCode;
  }
}

TEST_F(OptimizationTest, FilesThatCannotBeCreatedAreReported) {
  for (const char* name : {"Optimizr.r", "InterDE.r", "InterHDE.r", "InterSA.r"}) {
    // A folder under the file's name makes opening it for writing fail, and unlike a permission
    // bit it does so for every user.
    std::filesystem::create_directory(folder.Path(name));
  }
  OptimizationDialogValues v = SampleValues();
  EXPECT_FALSE(WriteOptimizationOptions(state, {}, v, console));
  // InterSA.r is blocked as well but is not mentioned, because annealing is not chosen here. It
  // turns up in the last case, where InterDE.r in turn drops out.
  EXPECT_EQ(console.Text(), "\nError opening Optimizr.r\nError opening InterDE.r\nError opening InterHDE.r");
  EXPECT_EQ(folder.Read("DSin.r"), "InterHDE.r\n0");  // the command goes on

  // `console` gathers text over the whole test, so it is emptied before each exact comparison.
  console.Clear();
  v.optimizerName = "";
  EXPECT_FALSE(WriteOptimizationOptions(state, {}, v, console));
  EXPECT_EQ(console.Text(), "\nNo optimizer chosen\nError opening Optimizr.r\nError opening InterHDE.r");
  console.Clear();
  v.optimizerName = "Simulated Annealing";
  EXPECT_FALSE(WriteOptimizationOptions(state, {}, v, console));
  EXPECT_EQ(console.Text(), "\nError opening Optimizr.r\nError opening InterHDE.r\nError opening InterSA.r");
}

TEST_F(OptimizationTest, UnchangedOkRewritesEveryExampleByteForByte) {
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (!entry.is_directory()) continue;
    // Case folders only: examples/python holds scripts.
    if (!std::filesystem::exists(entry.path() / "Optimizr.r")) continue;
    const std::string name = entry.path().filename().string();
    // Two copies of the same example: one passes through reading, dialog and writing, and the
    // other stays as the yardstick.
    TempCase original;
    TempCase rewritten;
    CopyExample(original, name);
    CopyExample(rewritten, name);
    AppState caseState(rewritten.Folder());
    // The window holds the case's own settings from the moment it opens it.
    bool found = false;
    // Without this the dialog would open with default settings instead of those of the case.
    ASSERT_TRUE(static_cast<bool>(
        ReadCaseSettings(rewritten.Folder(), &caseState.settings, &found, console)))
        << name;

    const OptimizationOptions options = ReadOptimizationOptions(caseState, console);
    Dlg opened(services);
    opened.SetValues(options.values);
    opened.show();
    opened.OkButton()->click();
    ASSERT_EQ(opened.result(), QDialog::Accepted) << name;
    EXPECT_TRUE(WriteOptimizationOptions(caseState, options.read, opened.Values(), console));

    std::vector<std::string> expectedNames = FileNames(original);
    if (original.Exists("SimAnnIn.r")) {
      // The annealing schedule moves to the command's own data file.
      EXPECT_EQ(rewritten.Read("SimAnnIn.r"), "InterSA.r\n0") << name;
      // The numbers are those of SAdata.r, printed again with six decimals: "0.1" becomes
      // "0.100000". SAdata.r itself stays in the folder, so the expected names gain one and lose
      // none.
      EXPECT_EQ(rewritten.Read("InterSA.r"), "200 0.100000 1.000000\n") << name;
      EXPECT_EQ(original.Read("SAdata.r"), "200 0.1 1.0\n");
      expectedNames.push_back("InterSA.r");
      std::sort(expectedNames.begin(), expectedNames.end());
    }
    for (const std::string& file : FileNames(original)) {
      if (file == "SimAnnIn.r") continue;
      std::string want = original.Read(file);
      // D is the one value that an unchanged OK may alter, since it is written as counted from the
      // design.
      if (file == "InterDE.r") want = WithParameterCount(want, options.values.de.D);
      EXPECT_EQ(rewritten.Read(file), want) << name << ": " << file;
    }
    // The loop above compares contents; this comparison of names also catches a file that was
    // added.
    EXPECT_EQ(FileNames(rewritten), expectedNames) << name;
  }
  // Services and console are shared by all examples, so one check after the loop covers them all.
  EXPECT_TRUE(services.Messages().empty());
  EXPECT_EQ(console.Text(), "");
}

// The dialog ------------------------------------------------------------------

TEST_F(OptimizationTest, ListsHoldOnlyTheirItems) {
  Dlg& d = Open({});
  EXPECT_EQ(d.windowTitle(), "Optimization options");
  // The items are compared in order as well, so a new entry has to be added here at the place
  // where the list shows it.
  const struct {
    int id;
    std::vector<std::string> items;
  } lists[] = {
      {Dlg::kOptimizerId,
       {"Differential Evolution", "Downhill Simplex", "Least-Squares Fit", "Powell",
        "Simulated Annealing"}},
      {Dlg::kStrategyId,
       {"DE/rand-to-best/1/exp (try F=.85, CR=1)", "DE/rand/1/exp (try F=.7, CR=.5)",
        "DE/best/1/exp", "DE/rand/2/exp", "DE/best/2/exp", "DE/rand-to-best/1/bin",
        "DE/rand/1/bin", "DE/best/1/bin", "DE/rand/2/bin", "DE/best/2/bin"}},
      {Dlg::kSimplexChoiceId, {"D+1 best", "1 best, D random", "D+1 random", "mutate on best"}},
      {Dlg::kReplacementChoiceId,
       {"D+1 best", "D+1 worst", "D+1 random", "1 best", "1 random", "none"}},
  };
  for (const auto& list : lists) {
    QComboBox* combo = d.Combo(list.id);
    ASSERT_NE(combo, nullptr) << list.id;
    EXPECT_EQ(Items(combo), list.items) << list.id;
    EXPECT_FALSE(combo->isEditable()) << list.id;
    // Empty values select nothing. An index of -1 keeps "no choice" apart from the first item.
    EXPECT_EQ(combo->currentIndex(), -1) << list.id;
  }
  // D follows from the design and is shown for information; nobody can type into it.
  EXPECT_FALSE(d.Edit(Dlg::kDId)->isEnabled());
  EXPECT_TRUE(d.OkButton()->isDefault());
}

TEST_F(OptimizationTest, ShowsEveryTextOfTheDialog) {
  Dlg& d = Open({});
  // Labels, group titles and button texts go into one vector, because the same wording must not
  // turn up in two places, whatever kind of widget shows it.
  std::vector<std::string> texts;
  for (const QLabel* label : d.findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
  for (const QGroupBox* group : d.findChildren<QGroupBox*>()) texts.push_back(group->title().toStdString());
  for (const QAbstractButton* button : d.findChildren<QAbstractButton*>()) {
    texts.push_back(button->text().toStdString());
  }
  for (const char* want :
       {"Optimizer:", "Choose optimizer", "N = 1/Tol:", "DE: Differential Evolution parameters",
        "Strategy: DE/perturbed/# difference/crossover", "Number of parameters D:",
        "Population size NP (~=10D):", "Parameter upper bound:", "Parameter lower bound:",
        "weighting factor F:", "Crossover factor CR:", "Random number seed:",
        "HDE: Hybridized Differential Evolution", "Simplex choice:", "Replacement choice:",
        "Frequency:      Every", "# simplex iterations:", "Max # of generations:",
        "Refresh output every", "VBDE: Variable Birthrate Differential Evolution",
        "(NB: for fixed birthrate, set BR = 0)", "Birthrate, BR:",
        "IADE: Immune Accelerated Differential Evolution", "Percent antiGen for Accel, PGA:",
        "Percent antiBody for Accel, PBA:", "Percent Exposure for Accel, PEA:",
        "Minimum function value", "&Hybridize DE with Downhill Simplex",
        "&Accelerate DE with simulated immune system", "OK", "Cancel"}) {
    EXPECT_EQ(std::count(texts.begin(), texts.end(), want), 1) << want;
  }
  // Both the frequency and the refresh interval end in this word, so it is counted apart from the
  // texts that must occur once.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "generations."), 2);
  for (const QLabel* label : d.findChildren<QLabel*>()) {
    // A widget narrower than its size hint would cut its text. The check needs the layout that
    // show() has carried out.
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  }
  for (const QAbstractButton* button : d.findChildren<QAbstractButton*>()) {
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
  }
  ExpectFieldsShowTheirContents(d);
}

TEST_F(OptimizationTest, ValuesPassThroughTheControlsUnchanged) {
  const OptimizationDialogValues sample = SampleValues();
  Dlg& d = Open(sample);
  EXPECT_EQ(d.Combo(Dlg::kStrategyId)->currentText(), "DE/rand/1/bin");
  EXPECT_EQ(d.Combo(Dlg::kOptimizerId)->currentText(), "Differential Evolution");
  // Numbers appear in short form, "50" and not "50.000000" as the files would have it.
  EXPECT_EQ(d.Edit(Dlg::kPGAId)->text(), "50");
  EXPECT_EQ(d.Edit(Dlg::kMinimumValueId)->text(), "0.002");
  EXPECT_TRUE(d.Check(Dlg::kIadeId)->isChecked());
  d.OkButton()->click();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  const OptimizationDialogValues& v = d.Values();
  EXPECT_EQ(v.strategyName, sample.strategyName);
  EXPECT_EQ(v.hybridize, sample.hybridize);
  EXPECT_EQ(v.de.frequency, sample.de.frequency);
  EXPECT_EQ(v.de.simplexIterations, sample.de.simplexIterations);
  EXPECT_EQ(v.replacementName, sample.replacementName);
  EXPECT_EQ(v.simplexName, sample.simplexName);
  EXPECT_EQ(v.optimizerName, sample.optimizerName);
  EXPECT_EQ(v.toleranceInverse, sample.toleranceInverse);
  // The sample's decimals are short enough to survive being shown as text and read back, so exact
  // comparison holds. A sample value with more digits than the edit displays would fail here.
  EXPECT_EQ(v.de.CR, sample.de.CR);
  EXPECT_EQ(v.de.BR, sample.de.BR);
  // D comes back unchanged although its field is disabled and cannot be edited.
  EXPECT_EQ(v.de.D, sample.de.D);
  EXPECT_EQ(v.de.F, sample.de.F);
  EXPECT_EQ(v.de.genmax, sample.de.genmax);
  EXPECT_EQ(v.de.inibound_h, sample.de.inibound_h);
  EXPECT_EQ(v.de.inibound_l, sample.de.inibound_l);
  EXPECT_EQ(v.de.NP, sample.de.NP);
  EXPECT_EQ(v.de.refresh, sample.de.refresh);
  EXPECT_EQ(v.de.seed, sample.de.seed);
  EXPECT_EQ(v.PBA, sample.PBA);
  EXPECT_EQ(v.PEA, sample.PEA);
  EXPECT_EQ(v.PGA, sample.PGA);
  EXPECT_EQ(v.de.iade, sample.de.iade);
  EXPECT_EQ(v.minimumValue, sample.minimumValue);
  EXPECT_EQ(v.annealingStageEvaluations, sample.annealingStageEvaluations);
  EXPECT_EQ(v.annealingCooling, sample.annealingCooling);
  EXPECT_EQ(v.annealingStartFactor, sample.annealingStartFactor);

  // A name the lists do not hold shows no choice and reads back as none.
  OptimizationDialogValues unknown = sample;
  unknown.strategyName = "DE/other/1/exp";
  unknown.optimizerName = "Newton's method";
  // Open replaces the dialog, so `d` and `v` above are no longer valid from here on.
  Dlg& other = Open(unknown);
  EXPECT_EQ(other.Combo(Dlg::kStrategyId)->currentIndex(), -1);
  EXPECT_EQ(other.Combo(Dlg::kOptimizerId)->currentIndex(), -1);
  other.OkButton()->click();
  EXPECT_EQ(other.Values().strategyName, "");
  EXPECT_EQ(other.Values().optimizerName, "");
}

TEST_F(OptimizationTest, OutOfRangeValueKeepsTheDialogOpenOnIt) {
  struct Case {
    int id;
    const char* text;
    const char* message;  // nullptr: accepted
    // Most rows test fields that are enabled with differential evolution. The annealing rows name
    // their optimizer, because otherwise their fields would be disabled and the message would
    // carry an extra sentence.
    const char* optimizer = "Differential Evolution";
  };
  // The rows "1" and "100" with no message show that the limits themselves are allowed. A
  // whole-number field refuses "6.5" as well as an empty text, and a field without a range is only
  // asked for a number.
  const Case cases[] = {
      {Dlg::kBRId, "1.5", "Birthrate BR: enter a number between 0 and 1."},
      {Dlg::kBRId, "-0.1", "Birthrate BR: enter a number between 0 and 1."},
      {Dlg::kBRId, "1", nullptr},
      {Dlg::kPBAId, "100.5", "PBA: enter a number between 0 and 100."},
      {Dlg::kPEAId, "-1", "PEA: enter a number between 0 and 100."},
      {Dlg::kPGAId, "101", "PGA: enter a number between 0 and 100."},
      {Dlg::kPGAId, "100", nullptr},
      {Dlg::kAnnealingEpsilonId, "1.01", "Cooling rate epsilon: enter a number between 0 and 1.",
       "Simulated Annealing"},
      {Dlg::kAnnealingMId, "-1",
       "Evaluations per temperature m: enter a whole number between 0 and 1000000.",
       "Simulated Annealing"},
      {Dlg::kNPId, "6.5", "Population size NP: enter a whole number."},
      {Dlg::kSeedId, "", "Random number seed: enter a whole number."},
      {Dlg::kCRId, "high", "Crossover factor CR: enter a number."},
      {Dlg::kMinimumValueId, "1e-4", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    // Fresh services for each row, so the message list can be compared as a whole.
    ScriptedServices answers;
    Dlg d(answers);
    OptimizationDialogValues values = SampleValues();
    values.optimizerName = c.optimizer;
    d.SetValues(values);
    d.show();
    // setText works on the control directly and passes over whatever would limit typing, so the
    // refusal has to come from OK.
    d.Edit(c.id)->setText(c.text);
    d.OkButton()->click();
    if (c.message == nullptr) {
      EXPECT_TRUE(answers.Messages().empty());
      EXPECT_EQ(d.result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(answers.Messages(), std::vector<std::string>{c.message});
      EXPECT_TRUE(d.isVisible());
      // focusWidget() gives the child that last received the focus within the dialog, even if the
      // window itself is not active on the screen.
      EXPECT_EQ(d.focusWidget(), d.Edit(c.id));
    }
  }

  // A field of an option not chosen is still exchanged; a value it cannot
  // hold is refused with a word on why it cannot take the focus.
  ScriptedServices answers;
  Dlg d(answers);
  d.SetValues(SampleValues());
  d.show();
  // The sample uses differential evolution, so the annealing field is disabled and cannot take the
  // focus. Its text is still converted and checked against its range.
  d.Edit(Dlg::kAnnealingEpsilonId)->setText("2");
  d.OkButton()->click();
  EXPECT_EQ(answers.Messages(),
            std::vector<std::string>{"Cooling rate epsilon: enter a number between 0 and 1.\nThe "
                                     "field is disabled for the current choice."});
  EXPECT_TRUE(d.isVisible());
}

// The checks between fields at OK: each names its field with what it
// accepts, and keeps the dialog open with the focus on that field.
TEST_F(OptimizationTest, ChecksBetweenFieldsKeepTheDialogOpenOnTheField) {
  struct Case {
    const char* name;
    std::function<void(OptimizationDialogValues&)> change;
    int field;            // the control that gets the focus
    const char* message;  // nullptr: accepted
  };
  // NP has two lower limits. The strategy needs the members it combines plus the one replaced: 3 +
  // 1 = 4 for DE/rand/1/bin and 5 + 1 = 6 for DE/rand/2. Hybridization draws D + 1 members from
  // all but one, so D = 17 needs 18 + 1 = 19. The larger one applies, and 500 is the upper limit.
  const std::vector<Case> cases = {
      {"the sample", [](OptimizationDialogValues&) {}, 0, nullptr},
      {"negative NP", [](OptimizationDialogValues& v) { v.de.NP = -4; v.hybridize = false; },
       Dlg::kNPId,
       "Population size NP: enter a whole number between 4 and 500. DE/rand/1/bin combines 3 "
       "members besides the one it replaces, drawn one after the other."},
      {"NP of 5 for rand/2", [](OptimizationDialogValues& v) {
         v.strategyName = "DE/rand/2/exp";
         v.de.NP = 5;
         // With hybridization on, the limit of 19 would apply and hide the strategy's own limit of
         // 6.
         v.hybridize = false;
         v.de.iade = false;
       },
       Dlg::kNPId,
       "Population size NP: enter a whole number between 6 and 500. DE/rand/2/exp combines 5 "
       "members besides the one it replaces, drawn one after the other."},
      {"NP of 6 for rand/2", [](OptimizationDialogValues& v) {
         // The limit itself: 6 members are just enough for the strategy that refused 5.
         v.strategyName = "DE/rand/2/bin";
         v.de.NP = 6;
         v.hybridize = false;
         v.de.iade = false;
       },
       0, nullptr},
      {"NP of 3 for rand-to-best/1", [](OptimizationDialogValues& v) {
         // The minimum depends on the strategy: 3 members pass here, though DE/rand/1/bin asks for
         // 4.
         v.strategyName = "DE/rand-to-best/1/bin";
         v.de.NP = 3;
         v.hybridize = false;
       },
       0, nullptr},
      {"NP above the storage", [](OptimizationDialogValues& v) { v.de.NP = 501; }, Dlg::kNPId,
       "Population size NP: enter a whole number between 19 and 500."},
      {"NP too small for the simplex", [](OptimizationDialogValues& v) { v.de.NP = 18; }, Dlg::kNPId,
       "Population size NP: enter a whole number between 19 and 500. The hybridization draws "
       "the D + 1 = 18 members of its simplex from all members but one."},
      {"lower bound above upper", [](OptimizationDialogValues& v) { v.de.inibound_l = 2.0; },
       Dlg::kLowerBoundId,
       "Parameter lower bound: enter a number of at most 1.5. The lower bound may not lie above "
       "the upper bound."},
      {"CR above 1", [](OptimizationDialogValues& v) { v.de.CR = 1.5; }, Dlg::kCRId,
       "Crossover factor CR: enter a number between 0 and 1."},
      {"seed 0", [](OptimizationDialogValues& v) { v.de.seed = 0; }, Dlg::kSeedId,
       "Random number seed: enter a whole number of at least 1."},
      {"no generations", [](OptimizationDialogValues& v) { v.de.genmax = 0; }, Dlg::kGenmaxId,
       "Max # of generations: enter a whole number of at least 1."},
      {"no refresh", [](OptimizationDialogValues& v) { v.de.refresh = 0; }, Dlg::kRefreshId,
       "Refresh interval: enter a whole number of at least 1."},
      {"no strategy", [](OptimizationDialogValues& v) { v.strategyName = ""; }, Dlg::kStrategyId,
       "Strategy: choose one of the ten strategies."},
      {"hybridization without a simplex choice",
       [](OptimizationDialogValues& v) { v.simplexName = ""; }, Dlg::kSimplexChoiceId,
       "Simplex choice: choose which members span the simplex. Hybridization needs a simplex "
       "choice."},
      {"hybridization without a replacement choice",
       [](OptimizationDialogValues& v) { v.replacementName = ""; }, Dlg::kReplacementChoiceId,
       "Replacement choice: choose which members the simplex replaces. Hybridization needs a "
       "replacement choice."},
      {"mutate on best returning to D+1 best",
       [](OptimizationDialogValues& v) {
         v.simplexName = "mutate on best";
         v.replacementName = "D+1 best";
       },
       Dlg::kReplacementChoiceId,
       "Replacement choice: choose \"D+1 worst\", \"D+1 random\", \"1 best\" or \"none\". "
       "\"mutate on best\" takes no members that could take back the simplex's vertices."},
      {"mutate on best replacing none",
       [](OptimizationDialogValues& v) {
         v.simplexName = "mutate on best";
         // The same simplex choice passes with "none", so the refusal above concerns the pair and
         // not "mutate on best" alone.
         v.replacementName = "none";
       },
       0, nullptr},
      {"no hybrid step", [](OptimizationDialogValues& v) { v.de.frequency = 0; }, Dlg::kFrequencyId,
       "Frequency: enter a whole number of at least 1."},
      {"hybridization off ignores its choices",
       [](OptimizationDialogValues& v) {
         // Both values would be refused with hybridization on, as earlier rows show. Switched off,
         // they are not checked.
         v.hybridize = false;
         v.simplexName = "";
         v.de.frequency = 0;
       },
       0, nullptr},
      {"tolerance 0", [](OptimizationDialogValues& v) { v.toleranceInverse = 0; }, Dlg::kToleranceId,
       "N = 1/Tol: enter a whole number of at least 1. The optimizer's tolerance is 1/N."},
      {"simplex with tolerance 0",
       [](OptimizationDialogValues& v) {
         v.optimizerName = "Downhill Simplex";
         v.toleranceInverse = 0;
       },
       Dlg::kToleranceId,
       "N = 1/Tol: enter a whole number of at least 1. The optimizer's tolerance is 1/N."},
      {"simplex ignores the DE fields",
       [](OptimizationDialogValues& v) {
         // Each of these three values is refused under differential evolution. The checks between
         // fields apply to the chosen optimizer only.
         v.optimizerName = "Downhill Simplex";
         v.de.NP = -4;
         v.de.inibound_l = 5.0;
         v.simplexName = "";
       },
       0, nullptr},
      {"no optimizer, no tolerance",
       [](OptimizationDialogValues& v) {
         // A tolerance of 0 is refused for the optimizers tried above, but with no optimizer
         // chosen nothing would use it.
         v.optimizerName = "";
         v.toleranceInverse = 0;
       },
       0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServices answers;
    Dlg d(answers);
    OptimizationDialogValues values = SampleValues();
    c.change(values);
    d.SetValues(values);
    d.show();
    d.OkButton()->click();
    if (c.message == nullptr) {
      // The streamed part is evaluated only if the check fails, which is exactly when there is a
      // message for front() to return.
      EXPECT_TRUE(answers.Messages().empty()) << answers.Messages().front();
      EXPECT_EQ(d.result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(answers.Messages(), std::vector<std::string>{c.message});
      EXPECT_TRUE(d.isVisible());
      // Edit() gives null for the id of a list, and then the list is looked up instead. The casts
      // give both branches the common type that the conditional needs.
      QWidget* field = d.Edit(c.field) != nullptr ? static_cast<QWidget*>(d.Edit(c.field))
                                                  : static_cast<QWidget*>(d.Combo(c.field));
      EXPECT_EQ(d.focusWidget(), field);
    }
  }
}

TEST_F(OptimizationTest, PowellIsOfferedAndWrittenAsTheRunReadsIt) {
  CopyExample(folder, "pd-bezier-de");
  const OptimizationOptions options = Read();
  Dlg& d = Open(options.values);
  QComboBox* optimizer = d.Combo(Dlg::kOptimizerId);
  // Chosen by its text, because the position in the list may change. The check below guards
  // against findText having found nothing, which gives -1.
  optimizer->setCurrentIndex(optimizer->findText("Powell"));
  ASSERT_GE(optimizer->currentIndex(), 0);
  // Powell's method uses the tolerance alone.
  EXPECT_TRUE(d.Edit(Dlg::kToleranceId)->isEnabled());
  EXPECT_FALSE(d.Edit(Dlg::kNPId)->isEnabled());
  d.OkButton()->click();
  ASSERT_EQ(d.result(), QDialog::Accepted);
  const std::string deFile = folder.Read("InterDE.r");
  EXPECT_TRUE(WriteOptimizationOptions(state, options.read, d.Values(), console));
  EXPECT_EQ(folder.Read("InterDE.r"), deFile);  // not the DE optimizer: left alone

  // The keyword is the one the run dispatches on, as the Powell example has it.
  std::string keyword;
  int n = 0;
  ASSERT_TRUE(ReadNameAndFlag(folder.Folder(), "Optimizr.r", &keyword, &n, console));
  // Byte equality with the Powell example ties keyword, tolerance and layout to a file made for
  // the run.
  EXPECT_EQ(folder.Read("Optimizr.r"), ReadWholeFile(kExamples / "pd-bezier-powell" / "Optimizr.r"));
  bool dispatched = false;
  for (const OptimizerEntry& entry : OptimizerDrivers()) {
    // A known keyword is not enough: the entry must also lead to OptimizePowell and not to some
    // other driver.
    if (keyword == entry.keyword) dispatched = entry.driver == &OptimizePowell;
  }
  EXPECT_TRUE(dispatched) << keyword;
}

TEST_F(OptimizationTest, ValuesBeforeTheRefusedOneKeepTheirNewContents) {
  Dlg& d = Open(SampleValues());
  d.Combo(Dlg::kOptimizerId)->setCurrentIndex(1);
  d.Edit(Dlg::kCRId)->setText("0.3");
  d.Edit(Dlg::kBRId)->setText("2");  // refused
  d.Edit(Dlg::kFId)->setText("0.9");
  d.Edit(Dlg::kPGAId)->setText("10");
  // The exchange goes through the fields in a fixed order and stops at the first it refuses. The
  // optimizer and CR come before BR and are already taken over; F and PGA come after it and keep
  // 0.65 and 50, although the controls show 0.9 and 10. Moving a field in the exchange changes
  // these expectations.
  EXPECT_FALSE(d.UpdateData(true));
  EXPECT_EQ(d.Values().optimizerName, "Downhill Simplex");
  EXPECT_EQ(d.Values().de.CR, 0.3);
  EXPECT_EQ(d.Values().de.BR, 0.25);
  EXPECT_EQ(d.Values().de.F, 0.65);
  EXPECT_EQ(d.Values().PGA, 50.0);
  EXPECT_TRUE(d.isVisible());
}

// Only the fields of the chosen options are enabled.
TEST_F(OptimizationTest, FieldsOfOptionsNotChosenAreDisabled) {
  Dlg& d = Open(SampleValues());
  // The groups below follow the choice that opens them. A new field belongs in the group of its
  // option, or nothing here will notice it staying enabled.
  const std::vector<int> deFields = {Dlg::kStrategyId, Dlg::kNPId,       Dlg::kUpperBoundId,
                                     Dlg::kLowerBoundId, Dlg::kFId,      Dlg::kCRId,
                                     Dlg::kSeedId,     Dlg::kGenmaxId,   Dlg::kRefreshId,
                                     Dlg::kHybridizeId, Dlg::kBRId,      Dlg::kIadeId,
                                     Dlg::kMinimumValueId};
  const std::vector<int> simplexFields = {Dlg::kSimplexChoiceId, Dlg::kReplacementChoiceId,
                                          Dlg::kFrequencyId, Dlg::kSimplexIterationsId};
  const std::vector<int> immuneFields = {Dlg::kPGAId, Dlg::kPBAId, Dlg::kPEAId};
  const std::vector<int> annealingFields = {Dlg::kAnnealingMId, Dlg::kAnnealingEpsilonId,
                                            Dlg::kAnnealingKId};
  // Edit, Combo and Check give null for an id of another kind, so they are tried in turn. The
  // explicit return type is needed because the three return different pointer types.
  auto control = [&](int id) -> QWidget* {
    if (QLineEdit* edit = d.Edit(id)) return edit;
    if (QComboBox* combo = d.Combo(id)) return combo;
    return d.Check(id);
  };
  auto expectEnabled = [&](const std::vector<int>& ids, bool enabled) {
    for (int id : ids) EXPECT_EQ(control(id)->isEnabled(), enabled) << id;
  };

  struct Case {
    const char* optimizer;
    bool hybridize;
    bool iade;
    // What each group should be. The simplex and immune groups need their own check box and
    // differential evolution as well: with Downhill Simplex both boxes are ticked and the fields
    // stay closed.
    bool de, simplex, immune, annealing;
  };
  const Case cases[] = {
      {"Differential Evolution", true, true, true, true, true, false},
      {"Differential Evolution", false, true, true, false, true, false},
      {"Differential Evolution", true, false, true, true, false, false},
      {"Downhill Simplex", true, true, false, false, false, false},
      {"Powell", true, true, false, false, false, false},
      {"Simulated Annealing", true, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.optimizer) + (c.hybridize ? " hybrid" : "") + (c.iade ? " iade" : ""));
    QComboBox* optimizer = d.Combo(Dlg::kOptimizerId);
    // The same dialog serves all rows, so the fields must also close again when a choice is taken
    // back, not just open.
    optimizer->setCurrentIndex(optimizer->findText(c.optimizer));
    d.Check(Dlg::kHybridizeId)->setChecked(c.hybridize);
    d.Check(Dlg::kIadeId)->setChecked(c.iade);
    // These two do not depend on the choice: the tolerance stays open and D stays closed in all
    // rows.
    EXPECT_TRUE(d.Edit(Dlg::kToleranceId)->isEnabled());
    EXPECT_FALSE(d.Edit(Dlg::kDId)->isEnabled());
    expectEnabled(deFields, c.de);
    expectEnabled(simplexFields, c.simplex);
    expectEnabled(immuneFields, c.immune);
    expectEnabled(annealingFields, c.annealing);
  }
  // With no optimizer chosen only the choice and the tolerance are open.
  Dlg& none = Open({});
  EXPECT_TRUE(none.Combo(Dlg::kOptimizerId)->isEnabled());
  EXPECT_TRUE(none.Edit(Dlg::kToleranceId)->isEnabled());
  EXPECT_FALSE(none.Edit(Dlg::kNPId)->isEnabled());
  EXPECT_FALSE(none.Edit(Dlg::kAnnealingMId)->isEnabled());
}

// Every field says in its tooltip what it means, and goes by a name in
// messages.
TEST_F(OptimizationTest, EveryFieldHasANameAndATooltip) {
  Dlg& d = Open({});
  // The search goes down through all levels, so it also finds the line edit inside a spin box.
  // That inner edit needs a name and a tooltip like any other field.
  for (QWidget* field : d.findChildren<QWidget*>()) {
    if (qobject_cast<QLineEdit*>(field) == nullptr && qobject_cast<QComboBox*>(field) == nullptr &&
        qobject_cast<QCheckBox*>(field) == nullptr) {
      continue;
    }
    EXPECT_FALSE(field->accessibleName().isEmpty()) << field->objectName().toStdString();
    EXPECT_FALSE(field->toolTip().isEmpty()) << field->objectName().toStdString();
  }
}

TEST_F(OptimizationTest, TabOrderFollowsTheArrangement) {
  Dlg& d = Open({});
  // The controls in the order in which Tab should reach them. A field missing from this list is
  // skipped by the walk below, so a new one has to be added to be checked.
  const std::vector<QWidget*> want = {
      d.Combo(Dlg::kOptimizerId),       d.Edit(Dlg::kToleranceId),   d.Edit(Dlg::kMinimumValueId),
      d.Combo(Dlg::kStrategyId),        d.Edit(Dlg::kNPId),          d.Edit(Dlg::kUpperBoundId),
      d.Edit(Dlg::kLowerBoundId),       d.Edit(Dlg::kFId),           d.Edit(Dlg::kCRId),
      d.Edit(Dlg::kSeedId),             d.Edit(Dlg::kGenmaxId),      d.Edit(Dlg::kRefreshId),
      d.Edit(Dlg::kAnnealingMId),       d.Edit(Dlg::kAnnealingEpsilonId), d.Edit(Dlg::kAnnealingKId),
      d.Check(Dlg::kHybridizeId),       d.Combo(Dlg::kSimplexChoiceId), d.Combo(Dlg::kReplacementChoiceId),
      d.Edit(Dlg::kFrequencyId),        d.Edit(Dlg::kSimplexIterationsId), d.Edit(Dlg::kBRId),
      d.Check(Dlg::kIadeId),            d.Edit(Dlg::kPGAId),         d.Edit(Dlg::kPBAId),
      d.Edit(Dlg::kPEAId),              d.OkButton(),                d.CancelButton()};
  std::vector<QWidget*> chain;
  QWidget* w = want.front();
  do {
    if (std::find(want.begin(), want.end(), w) != want.end()) chain.push_back(w);
    w = w->nextInFocusChain();
  } while (w != want.front() && chain.size() < 100);
  EXPECT_EQ(chain, want);
}

// The document command --------------------------------------------------------

void WithModalDialog(const std::function<void()>& command,
                     const std::function<void(Dlg*)>& act) {
  bool acted = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<Dlg*>(QApplication::activeModalWidget());
    // Inside the lambda a failed ASSERT returns from the lambda alone. `acted` then stays false
    // and is reported at the end.
    ASSERT_NE(d, nullptr);
    acted = true;
    act(d);
  });
  command();
  EXPECT_TRUE(acted);
}

TEST_F(OptimizationTest, DocumentCommandWritesOnOkOnly) {
  CopyExample(folder, "pd-bezier-de");
  CKorvaneDoc document(state, services);
  const std::string deFile = folder.Read("InterDE.r");
  WithModalDialog([&] { document.OnOptimizationOptions(); }, [](Dlg* d) {
    EXPECT_EQ(d->Edit(Dlg::kNPId)->text(), "60");
    d->Edit(Dlg::kNPId)->setText("90");
    d->Edit(Dlg::kMinimumValueId)->setText("0.5");
    d->CancelButton()->click();
  });
  EXPECT_EQ(folder.Read("InterDE.r"), deFile);
  // 0.01 is the value the session started with; the 0.5 typed before Cancel is gone.
  EXPECT_EQ(state.settings.minimumValue, 0.01);

  // With the file missing, the hybridization fields read as 0, and OK creates it again from those:
  // "0\n0\n0\n".
  folder.Remove("InterHDE.r");
  WithModalDialog([&] { document.OnOptimizationOptions(); }, [](Dlg* d) {
    d->Edit(Dlg::kNPId)->setText("90");
    d->Edit(Dlg::kMinimumValueId)->setText("0.5");
    d->OkButton()->click();
  });
  // Apart from NP, which went from 60 to 90, these are the example's values, written with six
  // decimals.
  EXPECT_EQ(folder.Read("InterDE.r"),
            "6\n100\n10\n17\n90\n1.000000\n0.000000\n0.700000\n0.900000\n3\n0.000000\n"
            "0 0.000000 0.000000 0.000000\n");
  EXPECT_EQ(folder.Read("InterHDE.r"), "0\n0\n0\n");
  EXPECT_EQ(state.settings.minimumValue, 0.5);
}

// The design search ------------------------------------------------------------

// A case opened as the window opens it: its own settings in the session.
void OpenCase(AppState& state) {
  bool found = false;
  NullConsole quiet;
  ASSERT_TRUE(static_cast<bool>(ReadCaseSettings(state.folder, &state.settings, &found, quiet)));
}

TEST_F(OptimizationTest, DesignSearchShowsSettingsAndOkWritesWhatTheDialogHolds) {
  CopyExample(folder, "naca65-cascade");
  OpenCase(state);
  const int freeD = CountDesignVariables(state.folder, SpacingMode::kFree, console);
  const int pitchFixedD = CountDesignVariables(state.folder, SpacingMode::kPitchFixed, console);
  // With a fixed pitch there is one variable less to search for than with free spacing. The
  // dialog's D must follow this difference further down.
  ASSERT_EQ(pitchFixedD, freeD - 1);
  // Differs from what the case file gave, so that the third line of Settings.r shows that the
  // session's value is written.
  state.settings.minimumValue = 0.005;  // lowered by an earlier run

  WithModalDialog([&] { EditOptimizationOptions(state, services, nullptr); }, [&](Dlg* d) {
    // What Settings.r holds.
    EXPECT_EQ(d->Combo(Dlg::kSpacingId)->currentText(), "free");
    EXPECT_EQ(d->Edit(Dlg::kStaggerRangeId)->text(), "10");
    EXPECT_EQ(d->Edit(Dlg::kPitchRangeId)->text(), "0.3");
    EXPECT_EQ(d->Edit(Dlg::kBezierRangeId)->text(), "0.2");
    EXPECT_TRUE(d->Check(Dlg::kPolishId)->isChecked());
    EXPECT_EQ(d->Spin(Dlg::kFurtherRoundsId)->value(), 0);
    EXPECT_EQ(d->Edit(Dlg::kOutletWeightId)->text(), "10");
    EXPECT_EQ(d->Edit(Dlg::kDId)->text(), QString::number(freeD));
    EXPECT_TRUE(d->Edit(Dlg::kStaggerRangeId)->isEnabled());
    EXPECT_TRUE(d->Edit(Dlg::kPitchRangeId)->isEnabled());

    // The choice of spacing opens the ranges it uses and gives D its count.
    QComboBox* spacing = d->Combo(Dlg::kSpacingId);
    spacing->setCurrentIndex(spacing->findText("pitch-fixed"));
    EXPECT_TRUE(d->Edit(Dlg::kStaggerRangeId)->isEnabled());
    EXPECT_FALSE(d->Edit(Dlg::kPitchRangeId)->isEnabled());
    // The count is renewed as soon as the spacing is chosen, without waiting for OK.
    EXPECT_EQ(d->Edit(Dlg::kDId)->text(), QString::number(pitchFixedD));
    d->Edit(Dlg::kStaggerRangeId)->setText("5");
    d->Edit(Dlg::kPitchRangeId)->setText("not used");  // a range the spacing does not use
    d->Check(Dlg::kPolishId)->setChecked(false);
    d->Spin(Dlg::kFurtherRoundsId)->setValue(3);
    d->Edit(Dlg::kOutletWeightId)->setText("2.5");
    d->OkButton()->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
  });
  EXPECT_TRUE(services.Messages().empty());

  // Settings.r whole, with the window's other session settings; the
  // case's nose-fold walk, which the dialog does not show, stays.
  EXPECT_EQ(folder.Read("Settings.r"),
            "1\n0.04\n0.005\nspacing pitch-fixed 5\nbezier-range 0.2\nrestarts 3\n"
            "nose-fold 1\noutlet-weight 2.5\n");
  // The pitch range is still 0.3: the text "not used" sat in a disabled field and was not read.
  // Polish keeps its default, which is off.
  CaseDesignSettings want;
  want.spacing = SpacingMode::kPitchFixed;
  want.staggerRange = 5.0;
  want.pitchRange = 0.3;
  want.bezierRange = 0.2;
  want.restarts = 3;
  want.outletWeight = 2.5;
  want.noseFold = true;
  EXPECT_EQ(state.settings.design, want);
  // Reading the file into fresh settings shows that what was written means the same to the reader
  // as to the session.
  SessionSettings reread;
  bool found = false;
  ASSERT_TRUE(static_cast<bool>(ReadCaseSettings(state.folder, &reread, &found, console)));
  EXPECT_EQ(reread.design, want);
  EXPECT_EQ(reread.minimumValue, 0.005);
  // The DE data file counts the variables of the new spacing.
  std::string de = folder.Read("InterDE.r");
  // Cuts off strategy, generations and refresh interval, so that the text starts with the fourth
  // line, which holds D.
  for (int line = 1; line < 4; ++line) de = de.substr(de.find('\n') + 1);
  EXPECT_EQ(de.substr(0, de.find('\n')), std::to_string(pitchFixedD));

  // Opened again, the dialog shows what OK wrote.
  WithModalDialog([&] { EditOptimizationOptions(state, services, nullptr); }, [](Dlg* d) {
    EXPECT_EQ(d->Combo(Dlg::kSpacingId)->currentText(), "pitch-fixed");
    EXPECT_EQ(d->Edit(Dlg::kStaggerRangeId)->text(), "5");
    EXPECT_EQ(d->Spin(Dlg::kFurtherRoundsId)->value(), 3);
    EXPECT_FALSE(d->Check(Dlg::kPolishId)->isChecked());
    d->CancelButton()->click();
  });
}

TEST_F(OptimizationTest, BadDesignValuesAreRefusedByName) {
  // The limits differ in whether they are allowed themselves: 0 is refused for the stagger range,
  // and 1 for the pitch range. Each range is tried under a spacing that uses it, as otherwise it
  // would not be read.
  const struct {
    const char* spacing;
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {"free", Dlg::kStaggerRangeId, "0", "Stagger range: enter a number above 0 and at most 90."},
      {"pitch-fixed", Dlg::kStaggerRangeId, "91", "Stagger range: enter a number above 0 and at most 90."},
      {"free", Dlg::kStaggerRangeId, "ten", "Stagger range: enter a number above 0 and at most 90."},
      {"free", Dlg::kPitchRangeId, "1", "Pitch/chord range: enter a number above 0 and below 1."},
      {"free", Dlg::kPitchRangeId, "-0.2", "Pitch/chord range: enter a number above 0 and below 1."},
      {"classic", Dlg::kBezierRangeId, "-0.1", "Bezier range: enter a number between 0 and 1."},
      {"fixed", Dlg::kOutletWeightId, "0", "Outlet-angle weight: enter a number above 0."},
      {"classic", Dlg::kOutletWeightId, "", "Outlet-angle weight: enter a number above 0."},
  };
  for (const auto& c : cases) {
    // The fixture's services are shared by all rows, so each row counts from the messages shown
    // before it.
    const size_t shown = services.Messages().size();
    Dlg& d = Open(SampleValues());
    QComboBox* spacing = d.Combo(Dlg::kSpacingId);
    spacing->setCurrentIndex(spacing->findText(c.spacing));
    d.Edit(c.id)->setText(c.text);
    d.OkButton()->click();
    EXPECT_NE(d.result(), QDialog::Accepted) << c.message;
    const std::vector<std::string> messages = services.Messages();
    ASSERT_EQ(messages.size(), shown + 1) << c.message;
    EXPECT_EQ(messages.back(), c.message) << c.text;
    // A refused value leaves the whole design group as it was, including the spacing that had just
    // been chosen in the list.
    EXPECT_EQ(d.Values().design, CaseDesignSettings{}) << c.message;
    EXPECT_EQ(d.focusWidget(), d.Edit(c.id)) << c.message;
  }
  // A range the spacing does not use is not read at all.
  const size_t shown = services.Messages().size();
  // The sample leaves the design settings at their defaults, under which neither range is used.
  // Texts that were refused by name above are ignored here.
  Dlg& classic = Open(SampleValues());
  classic.Edit(Dlg::kStaggerRangeId)->setText("0");
  classic.Edit(Dlg::kPitchRangeId)->setText("x");
  classic.OkButton()->click();
  EXPECT_EQ(classic.result(), QDialog::Accepted);
  EXPECT_EQ(services.Messages().size(), shown);
  EXPECT_EQ(classic.Values().design, CaseDesignSettings{});
}

TEST_F(OptimizationTest, DefaultsWriteNoSettingsFileAndAFileIsKeptUpToDate) {
  CopyExample(folder, "pd-bezier-de");
  ASSERT_FALSE(folder.Exists("Settings.r"));
  WithModalDialog([&] { EditOptimizationOptions(state, services, nullptr); },
                  [](Dlg* d) { d->OkButton()->click(); });
  // Default settings are not written to a case that has no file, so a plain OK adds nothing to the
  // folder.
  EXPECT_FALSE(folder.Exists("Settings.r"));

  WithModalDialog([&] { EditOptimizationOptions(state, services, nullptr); }, [](Dlg* d) {
    d->Check(Dlg::kPolishId)->setChecked(true);
    d->OkButton()->click();
  });
  EXPECT_EQ(folder.Read("Settings.r"), "1\n0.04\n0.01\npolish 1\n");

  // Back to the classic set-up: the case has a file, which says so now.
  WithModalDialog([&] { EditOptimizationOptions(state, services, nullptr); }, [](Dlg* d) {
    d->Check(Dlg::kPolishId)->setChecked(false);
    d->OkButton()->click();
  });
  // The file exists now, so returning to the defaults rewrites it without the polish line. Leaving
  // it alone would bring polish back when the case is opened again.
  EXPECT_EQ(folder.Read("Settings.r"), "1\n0.04\n0.01\n");
  EXPECT_EQ(state.settings.design, CaseDesignSettings{});
  EXPECT_TRUE(services.Messages().empty());
}

TEST_F(OptimizationTest, SettingsFileThatCannotBeWrittenKeepsTheDialogOpen) {
  CopyExample(folder, "pd-bezier-de");
  // A folder of this name makes opening the file for writing fail.
  std::filesystem::create_directory(folder.Path("Settings.r"));
  const std::string optimizer = folder.Read("Optimizr.r");
  bool stayedOpen = false;
  WithModalDialog([&] { EXPECT_FALSE(EditOptimizationOptions(state, services, nullptr)); },
                  [&](Dlg* d) {
                    d->Edit(Dlg::kToleranceId)->setText("777");
                    // A setting that differs from the default makes the file necessary; with all
                    // defaults there might be nothing to write and so nothing to fail.
                    d->Check(Dlg::kPolishId)->setChecked(true);
                    d->OkButton()->click();
                    // Noted here because the dialog has to be cancelled before the command
                    // returns, and afterwards there is nothing left to ask.
                    stayedOpen = d->isVisible() && d->result() != QDialog::Accepted;
                    d->CancelButton()->click();
                  });
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_EQ(services.Messages()[0].rfind("Error opening Settings.r: the options are not saved.", 0),
            0u)
      << services.Messages()[0];
  // Nothing changed: neither the session nor the option files.
  EXPECT_EQ(state.settings.design, CaseDesignSettings{});
  // The tolerance of 777 did not reach Optimizr.r, so the settings file has to be written before
  // the option files. In the reverse order a failure would leave half of the options saved.
  EXPECT_EQ(folder.Read("Optimizr.r"), optimizer);
}

TEST_F(OptimizationTest, DesignSearchStaysWhileARunWorks) {
  CopyExample(folder, "naca65-cascade");
  OpenCase(state);
  const std::string settings = folder.Read("Settings.r");
  const CaseDesignSettings before = state.settings.design;
  // Marks a run as working before the dialog opens, which is what closes the design controls. No
  // run is really started.
  state.runActive.store(true);
  WithModalDialog([&] { EditOptimizationOptions(state, services, nullptr); }, [](Dlg* d) {
    EXPECT_FALSE(d->Combo(Dlg::kSpacingId)->isEnabled());
    EXPECT_FALSE(d->Check(Dlg::kPolishId)->isEnabled());
    EXPECT_EQ(d->Combo(Dlg::kSpacingId)->currentText(), "free");
    // A disabled check box can still be changed by code. The design must come out unchanged all
    // the same, so OK may not take over these controls while the run works.
    d->Check(Dlg::kPolishId)->setChecked(false);
    d->Edit(Dlg::kMinimumValueId)->setText("0.25");
    d->OkButton()->click();
  });
  state.runActive.store(false);
  EXPECT_EQ(state.settings.design, before);
  // The minimum value is not part of the design and still reaches the session during a run, but
  // Settings.r is not rewritten for it.
  EXPECT_EQ(state.settings.minimumValue, 0.25);
  EXPECT_EQ(folder.Read("Settings.r"), settings);
}

}  // namespace
}  // namespace korvane
