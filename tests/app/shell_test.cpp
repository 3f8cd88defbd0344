// The main window on the offscreen platform: its commands, status bar,
// document, and runs started from it.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QSlider>
#include <QListWidget>
#include <QPushButton>
#include <QProcessEnvironment>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "app/about_dialog.h"
#include "app/korvane_doc.h"
#include "app/korvane_view.h"
#include "app/view_stack.h"
#include "app/view_render.h"
#include "app/work_view.h"
#include "run/case_view.h"
#include "run/history_files.h"
#include "base/text_format.h"
#include "app/log_panel.h"
#include "app/question_bar.h"
#include "app/main_frame.h"
#include "app/app_state.h"
#include "app/qt_window_services.h"
#include "run/run_driver.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// Five minutes in milliseconds. QTest::qWaitFor returns as soon as its condition holds, so the
// full time is spent only when a test is about to fail.
constexpr int kWaitMs = 300000;  // a safety net only; nothing is timed

void CopyExample(const TempCase& folder, const char* name) {
  folder.CopyExample(name);
}

// Rewrites genmax and refresh (lines 2 and 3) of the case's DE data file.
void SetDeLimits(const TempCase& folder, int genmax, int refresh) {
  std::istringstream in(folder.Read("InterDE.r"));
  std::string line;
  std::string text;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n == 2) line = std::to_string(genmax);
    if (n == 3) line = std::to_string(refresh);
    // getline drops the line end, so it is put back here. The last line therefore ends in a
    // newline even if it had none before.
    text += line + "\n";
  }
  folder.Write("InterDE.r", text);
}

// Answers every message on the window thread: Yes for the questions the
// test names, No for all others; records what was asked and shown.
class Answers {
 public:
  // The installed function keeps a pointer to this object, so the object must live as long as the
  // services can still ask. In the fixture this holds because the answers are declared before the
  // window and are destroyed after it.
  void Install(QtWindowServices& services) {
    services.SetAnswerer([this](std::string_view text, MessageButtons buttons) {
      std::lock_guard lock(mutex_);
      // Questions raised by a run's worker thread must have been handed over to the window thread
      // by the time they arrive here. A direct call from the worker fails this check.
      EXPECT_EQ(QThread::currentThread(), qApp->thread());
      messages_.emplace_back(text);
      // A plain notice has no Yes or No to choose. It has been recorded above, so tests can still
      // look for it.
      if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
      // The whole text must match, not a part of it. A test that knows only a fragment must first
      // fetch the full message from Messages() and pass that to SayYesTo.
      for (const std::string& yes : yes_) {
        if (text == yes) return MessageAnswer::kYes;
      }
      return MessageAnswer::kNo;
    });
  }
  void SayYesTo(std::string text) {
    std::lock_guard lock(mutex_);
    yes_.push_back(std::move(text));
  }
  // Forgets the questions to be answered Yes but keeps the record of messages, so counts taken
  // before this call stay comparable.
  void SayNoToAll() {
    std::lock_guard lock(mutex_);
    yes_.clear();
  }
  // Returns a copy made under the lock, so a caller can walk through it while new messages are
  // still being added.
  std::vector<std::string> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  // Mutable so that the const Messages() can lock it too.
  mutable std::mutex mutex_;
  std::vector<std::string> yes_;
  std::vector<std::string> messages_;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Count() const { return count_; }

 protected:
  // Returning false lets the event go on to the widget, so counting does not stop it from
  // painting. What is counted is paint events delivered, not calls to update(), which Qt may merge
  // into one paint.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count_;
    return false;
  }

 private:
  int count_ = 0;
};

// Splits a text at its newlines. A newline at the very end adds no empty line: "a\nb\n" gives two
// lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives a test its own case folder, the state built on it, and a window made on request. Tests put
// their files into the folder first and then call Frame() or BareFrame(), so that the window finds
// them when it is built.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() : state(folder.Folder()) {}

  // A window on a copy of the Bezier DE example.
  CMainFrame& Frame() {
    // The window is built at the first call and later calls return the same one. Anything that
    // must be in place before the window exists, such as case files or a changed state, has to be
    // prepared before that call.
    if (frame == nullptr) {
      frame = std::make_unique<CMainFrame>(state);
      // One thread, the same number the headless program is given in the test that compares the
      // result files of both.
      frame->SetRunThreads(1);
      answers.Install(frame->Services());
      frame->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    return *frame;
  }

  // A window whose run messages go to its question bar (no answerer).
  CMainFrame& BareFrame() {
    // Builds a new window at each call and installs no answerer, so a question from the run stays
    // open until the test clicks a button or closes the window.
    frame = std::make_unique<CMainFrame>(state);
    frame->SetRunThreads(1);
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    return *frame;
  }

  // Waits until the question bar asks something; returns its text.
  std::string WaitForQuestion(CMainFrame& window) {
    // The wait also ends when the run ends, so a run that finishes without asking does not hold
    // the test until the time limit. The caller has to check the text or runActive to know which
    // of the two happened.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.QuestionBar()->isVisible() || !state.runActive.load(); }, kWaitMs));
    return window.QuestionBar()->Text().toStdString();
  }

  void WaitForRunEnd() {
    // A failed ASSERT leaves only this helper, not the test that called it. The checks after the
    // call still run and may then report follow-on failures.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.runActive.load(); }, kWaitMs));
  }

  // The order of these members matters. The state is built from the folder, and destruction runs
  // backwards: the window goes first, while the answers, the state and the folder it uses still
  // exist.
  TempCase folder;
  AppState state;
  Answers answers;
  std::unique_ptr<CMainFrame> frame;
};

// Menus, items, command identifiers and accelerators.
TEST_F(ShellTest, MenusHoldTheirItemsInOrder) {
  struct Item {
    const char* text;  // nullptr: separator
    int id;
    const char* shortcut;
  };
  struct Menu {
    const char* title;
    std::vector<Item> items;
  };
  using namespace command;
  const std::vector<Menu> expected = {
      {"&File",
       {{"&New", kFileNew, "Ctrl+N"},
        {"New Case from a Standard Pro&file...", kFileNewFromProfile, ""},
        {"&Open Case...", kFileOpen, "Ctrl+O"},
        {"Recent &Cases", 0, ""},
        {"&Save", kFileSave, "Ctrl+S"},
        {"Save Case &As...", kFileSaveAs, "Ctrl+Shift+S"},
        {nullptr, 0, ""},
        {"Export P&icture...", kFileExportPicture, ""},
        {"Export &Data...", kFileExportData, ""},
        {"Export &Blade...", kFileExportBlade, ""},
        {nullptr, 0, ""},
        {"&Print...", kFilePrint, "Ctrl+P"},
        {"Print Pre&view", kFilePrintPreview, ""},
        {"P&rint Setup...", kFilePrintSetup, ""},
        {nullptr, 0, ""},
        {"E&xit", kAppExit, "Ctrl+Q"}}},
      {"&Edit",
       {{"&Undo", kEditUndo, "Ctrl+Z"},
        {nullptr, 0, ""},
        {"Cu&t", kEditCut, "Ctrl+X"},
        {"&Copy", kEditCopy, "Ctrl+C"},
        {"&Paste", kEditPaste, "Ctrl+V"}}},
      {"&View",
       {{"&Working View", kViewWorkspace, ""},
        {"&Classic Picture", kViewClassic, ""},
        {nullptr, 0, ""},
        {"&Log", kViewLog, ""},
        {"&Toolbar", kViewToolbar, ""},
        {"&Status Bar", kViewStatusBar, ""}}},
      {"&Options",
       {{"Aerodynamic &target...", kTargetOptions, ""},
        {"&Geometry options...", kGeometryOptions, ""},
        {"O&ptimization options...", kOptimizationOptions, ""},
        {"&Constraints...", kConstraints, ""},
        {"&Boundary layers...", kViscousOptions, ""},
        {nullptr, 0, ""},
        {"Convergence &History...", kConvergenceHistory, ""}}},
      {"&Analysis", {{"&Incidence Sweep...", kIncidenceSweep, ""}}},
      {"&Run",
       {{"&Run", kRun, "Ctrl+R"},
        {"&Stop Run", kQuit, "Esc"},
        {nullptr, 0, ""},
        {"Answer Continue Questions with &No", kAnswerNo, ""}}},
      {"&Help", {{"&About Korvane...", kAppAbout, ""}}},
  };
  // Commands with nothing to work on are shown dimmed; Stop run only while
  // a run works.
  const std::vector<int> dimmed = {kEditUndo, kEditCut, kEditPaste, kQuit};

  // On a case: a folder that is none dims Run.
  CopyExample(folder, "pd-bezier-de");
  CMainFrame& window = Frame();
  const QList<QAction*> menus = window.menuBar()->actions();
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
  for (size_t m = 0; m < expected.size(); ++m) {
    SCOPED_TRACE(expected[m].title);
    QMenu* menu = menus[static_cast<qsizetype>(m)]->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title().toStdString(), expected[m].title);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].items.size()));
    for (size_t i = 0; i < expected[m].items.size(); ++i) {
      const Item& want = expected[m].items[i];
      QAction* item = items[static_cast<qsizetype>(i)];
      if (want.text == nullptr) {
        EXPECT_TRUE(item->isSeparator()) << i;
        continue;
      }
      SCOPED_TRACE(want.text);
      EXPECT_EQ(item->text().toStdString(), want.text);
      // Every item of every menu has a mnemonic.
      EXPECT_NE(item->text().indexOf(QLatin1Char('&')), -1);
      if (want.id == 0) {
        EXPECT_NE(item->menu(), nullptr);  // a submenu
        continue;
      }
      EXPECT_EQ(item->data().toInt(), want.id);
      EXPECT_EQ(item->shortcut().toString().toStdString(), want.shortcut);
      EXPECT_EQ(window.Action(want.id), item);
      EXPECT_FALSE(item->statusTip().isEmpty());
      const bool dim = std::find(dimmed.begin(), dimmed.end(), want.id) != dimmed.end();
      EXPECT_EQ(item->isEnabled(), !dim);
    }
  }
}

TEST_F(ShellTest, AcceleratorsReachTheirCommands) {
  struct Accelerator {
    const char* keys;
    int id;
  };
  using namespace command;
  const Accelerator accelerators[] = {
      {"Ctrl+N", kFileNew},       {"Ctrl+O", kFileOpen},      {"Ctrl+S", kFileSave},
      {"Ctrl+Shift+S", kFileSaveAs}, {"Ctrl+P", kFilePrint},  {"Ctrl+Q", kAppExit},
      {"Ctrl+Z", kEditUndo},      {"Ctrl+X", kEditCut},       {"Ctrl+C", kEditCopy},
      {"Ctrl+V", kEditPaste},     {"Alt+Backspace", kEditUndo}, {"Shift+Del", kEditCut},
      {"Ctrl+Ins", kEditCopy},    {"Shift+Ins", kEditPaste},  {"Ctrl+R", kRun},
      {"F5", kRun},               {"Esc", kQuit},             {"F6", kNextPane},
      {"Shift+F6", kPreviousPane},
  };
  CMainFrame& window = Frame();
  // The search goes through the window's children at all depths, so it finds actions of menus and
  // tool bars as well as those added to the window alone.
  const QList<QAction*> all = window.findChildren<QAction*>();
  for (const Accelerator& accelerator : accelerators) {
    SCOPED_TRACE(accelerator.keys);
    const QKeySequence keys = QKeySequence::fromString(QString::fromLatin1(accelerator.keys));
    int owners = 0;
    for (QAction* action : all) {
      // The full list of shortcuts is searched because a command may have several. Run answers to
      // both Ctrl+R and F5, while shortcut() would give just the first of them.
      if (!action->shortcuts().contains(keys)) continue;
      ++owners;
      EXPECT_EQ(action->data().toInt(), accelerator.id);
    }
    // Exactly one owner is needed. With none the key does nothing, and when two active actions
    // share a key, Qt reports it as ambiguous and triggers neither.
    EXPECT_EQ(owners, 1);
  }
  // The pane commands belong to the window, not to a menu.
  EXPECT_TRUE(window.actions().contains(window.Action(kNextPane)));
  EXPECT_TRUE(window.actions().contains(window.Action(kPreviousPane)));
  // The option dialogs open from their menu only.
  for (int id : {kTargetOptions, kGeometryOptions, kOptimizationOptions, kConvergenceHistory,
                 kConstraints, kViscousOptions}) {
    EXPECT_TRUE(window.Action(id)->shortcuts().isEmpty()) << id;
  }
}

TEST_F(ShellTest, ToolbarButtonsCarryTheirPrompts) {
  CMainFrame& window = Frame();
  QToolBar* bar = window.ToolBar();
  ASSERT_NE(bar, nullptr);
  using namespace command;
  // Zero stands for a separator. The list fixes the order of the buttons as well as which commands
  // are on the bar.
  const std::vector<int> order = {kFileNew, kFileOpen, 0,          kRun,      kQuit,
                                  0,        kEditCopy, kFilePrint, kAppAbout};
  const QList<QAction*> buttons = bar->actions();
  ASSERT_EQ(buttons.size(), static_cast<qsizetype>(order.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    QAction* button = buttons[static_cast<qsizetype>(i)];
    if (order[i] == 0) {
      EXPECT_TRUE(button->isSeparator()) << i;
    } else {
      EXPECT_EQ(button->data().toInt(), order[i]) << i;
      EXPECT_FALSE(button->icon().isNull()) << i;
    }
  }
  EXPECT_EQ(bar->iconSize(), QSize(16, 15));
  EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
  EXPECT_EQ(window.toolBarArea(bar), Qt::TopToolBarArea);
  struct Prompt {
    int id;
    const char* statusTip;
    const char* toolTip;
  };
  const Prompt prompts[] = {
      {kFileNew, "Clear the results shown and start the case afresh", "New"},
      {kFileOpen, "Open a case folder (choosing a file in it opens the folder)", "Open case"},
      {kRun, "Start the optimization", "Run"},
      {kQuit, "Stop the optimization at the end of the current generation", "Stop run"},
      {kEditCopy, "Copy the view shown to the Clipboard as a picture", "Copy"},
      {kFilePrint, "Print the active document", "Print"},
      {kAppAbout, "Display program information, version number and copyright", "About"},
  };
  for (const Prompt& prompt : prompts) {
    EXPECT_EQ(window.Action(prompt.id)->statusTip().toStdString(), prompt.statusTip);
    EXPECT_EQ(window.Action(prompt.id)->toolTip().toStdString(), prompt.toolTip);
  }
}

TEST_F(ShellTest, ViewCommandsToggleToolbarAndStatusBar) {
  CMainFrame& window = Frame();
  struct Toggle {
    int id;
    QWidget* bar;
  };
  for (const Toggle& toggle : {Toggle{59392, window.ToolBar()}, Toggle{59393, window.statusBar()}}) {
    SCOPED_TRACE(toggle.id);
    QAction* action = window.Action(toggle.id);
    // Asserted first because an action that is not checkable stays unchecked, and the checks below
    // would then fail for a misleading reason.
    ASSERT_TRUE(action->isCheckable());
    EXPECT_TRUE(action->isChecked());
    // isVisible() is true only when the window around the bar is shown too, so this test needs a
    // window that is already on the screen, which Frame() provides.
    EXPECT_TRUE(toggle.bar->isVisible());
    action->trigger();
    EXPECT_FALSE(toggle.bar->isVisible());
    EXPECT_FALSE(action->isChecked());
    // The second trigger has to bring back the starting state, which shows that the command
    // toggles and does not merely hide.
    action->trigger();
    EXPECT_TRUE(toggle.bar->isVisible());
    EXPECT_TRUE(action->isChecked());
  }
}

TEST_F(ShellTest, StatusBarShowsTheRunStateAndTheFlowCalculations) {
  CMainFrame& window = Frame();
  EXPECT_EQ(window.RunStatePane()->text().toStdString(), "Idle");
  EXPECT_FALSE(window.RunProgress()->isVisible());
  QLabel* pane = window.FlowCalculationsPane();
  EXPECT_GE(pane->minimumWidth(), 140);
  // No dimmed keyboard indicators.
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    // Looks the labels up by object name, "indicatorCAP" for instance. A null result means that
    // the status bar has no such label at all, not that it is hidden.
    EXPECT_EQ(window.statusBar()->findChild<QLabel*>(QStringLiteral("indicator") +
                                                     QString::fromLatin1(indicator)),
              nullptr)
        << indicator;
  }
  // The status timer refreshes the pane from the monitor by itself.
  state.monitor.Update([](MonitorState& m) { m.nfe = 4217; });
  // Nothing here tells the window that the count has changed. qWaitFor runs the event loop, which
  // gives the window's timer its chance to read the monitor and set the text.
  EXPECT_TRUE(QTest::qWaitFor([&] { return pane->text() == "Flow calculations: 4217"; }, kWaitMs))
      << pane->text().toStdString();
  EXPECT_TRUE(pane->isEnabled());
}

TEST_F(ShellTest, StatusPaneStartsWithItsDefaultText) {
  // Built directly and not shown. The event loop does not run between the constructor and the
  // check, so no timer can have replaced the first text yet.
  CMainFrame window(state);
  EXPECT_EQ(window.FlowCalculationsPane()->text().toStdString(), "NFEs");
}

TEST_F(ShellTest, AboutBoxLines) {
  CAboutDlg about;
  EXPECT_EQ(about.windowTitle().toStdString(), "About Korvane");
  const std::vector<std::string> expected = {
      "Korvane Version 3.3",
      "Target: match PD or profile (linear interpolation)",
      "Geometry: Bezier; PARSEC including BP 3333.",
      "Optimization: DE; HDE; VBDE; IADE.",
      "Constraints: 1-1 by Penalty function; Immune system",
      "Optimization is viewed in real time.",
      "Options are input using dialog windows.",
  };
  std::vector<std::string> shown;
  // The labels are found by a shared object name and compared as one list. A line that is added,
  // dropped or moved therefore fails the test, as does a changed word.
  for (QLabel* label : about.findChildren<QLabel*>(QStringLiteral("aboutLine"))) {
    shown.push_back(label->text().toStdString());
  }
  EXPECT_EQ(shown, expected);
  EXPECT_NE(about.findChild<QLabel*>(QStringLiteral("aboutIcon")), nullptr);
}

TEST_F(ShellTest, TitleNamesTheCaseFolder) {
  CMainFrame& window = Frame();
  // toStdString() gives UTF-8, so the dash in the expected text must be encoded as UTF-8 by the
  // compiler as well.
  EXPECT_EQ(window.windowTitle().toStdString(),
            folder.Dir().filename().string() + " \u2014 Korvane");
}

// Opening a file opens its folder; nothing the program does through File
// writes over a file of the case.
TEST_F(ShellTest, OpenAndSaveLeaveTheCaseFilesAsTheyWere) {
  CopyExample(folder, "pd-parsec4-de");
  TempCase other;
  CopyExample(other, "pd-bezier-de");
  CMainFrame& window = Frame();
  const std::string design = other.Read("Design.r");
  // Guards the comparison further down: if the example file were missing or empty, two empty texts
  // would match and prove nothing.
  ASSERT_FALSE(design.empty());
  // A file is passed here, not a folder. The folder checked next must be the one that contains it.
  ASSERT_TRUE(window.SwitchCaseFolder(QString::fromStdString(other.Path("Design.r").string())));
  // The expected path goes through QFileInfo because the state holds the absolute path that Qt
  // forms, which can be spelled differently from the one the test folder reports.
  EXPECT_EQ(state.folder.Dir(), std::filesystem::path(QFileInfo(QString::fromStdString(
                                                          other.Dir().string()))
                                                          .absoluteFilePath()
                                                          .toStdString()));
  EXPECT_EQ(window.windowTitle().toStdString(), other.Dir().filename().string() + " \u2014 Korvane");
  // Save writes only the case's own settings, and only when they are not
  // the defaults: every option was written when its dialog closed.
  window.Action(command::kFileSave)->trigger();
  EXPECT_EQ(other.Read("Design.r"), design);
  EXPECT_FALSE(other.Exists("Settings.r"));
  // The target of the opened case is shown at once.
  EXPECT_TRUE(state.shell.targetLoaded);
  EXPECT_GT(state.shell.target.count, 0);
  EXPECT_EQ(window.RecentCases().front().toStdString(),
            QFileInfo(QString::fromStdString(other.Dir().string())).absoluteFilePath().toStdString());
}

// Recent cases and the window's size survive a restart; the list holds the
// newest eight, each once.
TEST_F(ShellTest, RecentCasesAndGeometrySurviveARestart) {
  std::vector<std::unique_ptr<TempCase>> cases;
  QSize size;
  {
    CMainFrame& window = Frame();
    for (int i = 0; i < kRecentCases + 2; ++i) {
      cases.push_back(std::make_unique<TempCase>());
      // Only cases are remembered.
      cases.back()->Write("TargType.r", "PD\n0\n");
      ASSERT_TRUE(window.SwitchCaseFolder(QString::fromStdString(cases.back()->Dir().string())));
    }
    ASSERT_TRUE(window.SwitchCaseFolder(QString::fromStdString(cases[kRecentCases]->Dir().string())));
    // A size the window's layout allows, away from its first size.
    size = window.size() + QSize(37, 23);
    window.resize(size);
    ASSERT_TRUE(window.close());
    frame.reset();
  }
  AppState again(CaseFolder(cases.back()->Dir()));
  CMainFrame window(again);
  EXPECT_EQ(window.size(), size);
  const QStringList recent = window.RecentCases();
  ASSERT_EQ(recent.size(), kRecentCases);
  const auto shown = [](const TempCase& c) {
    return QFileInfo(QString::fromStdString(c.Dir().string())).absoluteFilePath();
  };
  // The folder this window opened, then the one switched to last, then the
  // ones before it, newest first.
  EXPECT_EQ(recent[0], shown(*cases.back()));
  EXPECT_EQ(recent[1], shown(*cases[kRecentCases]));
  EXPECT_EQ(recent[2], shown(*cases[kRecentCases - 1]));
  EXPECT_EQ(recent.count(recent[1]), 1);
  // The File menu offers them with their numbers.
  const QList<QAction*> items = window.RecentMenu()->actions();
  ASSERT_EQ(items.size(), kRecentCases);
  EXPECT_EQ(items[1]->text(), QStringLiteral("&2 ") + recent[1]);
}

// A case carries its own settings: Save writes them when they differ from
// the defaults, and opening the case applies them again.
TEST_F(ShellTest, SaveKeepsTheCaseSettingsWithTheCase) {
  CopyExample(folder, "pd-bezier-de");
  TempCase other;
  CMainFrame& window = Frame();
  state.settings.nacaTarget = false;
  state.settings.maxPanelLength = 0.03;
  ASSERT_TRUE(window.SaveCaseSettings());
  // The first two lines are the values just changed, the option as 0 and the length as 0.03. The
  // third value was not changed but is written all the same: the file holds the full set, not only
  // the differences.
  EXPECT_EQ(folder.Read("Settings.r"), "0\n0.03\n0.01\n");

  ASSERT_TRUE(window.SwitchCaseFolder(QString::fromStdString(other.Dir().string())));
  EXPECT_TRUE(state.settings.nacaTarget);  // a case without the file: the defaults
  EXPECT_EQ(state.settings.maxPanelLength, 0.04);
  // Between the two switches the state held the defaults, so the values found after this one must
  // have been read from the file.
  ASSERT_TRUE(window.SwitchCaseFolder(QString::fromStdString(folder.Dir().string())));
  EXPECT_FALSE(state.settings.nacaTarget);
  EXPECT_EQ(state.settings.maxPanelLength, 0.03);

  // A file that cannot be read: the defaults, and the reason in the log.
  folder.Write("Settings.r", "2\n0.03\n0.01\n");
  ASSERT_TRUE(window.SwitchCaseFolder(QString::fromStdString(folder.Dir().string())));
  EXPECT_TRUE(state.settings.nacaTarget);
  EXPECT_NE(window.LogPanel()->PlainText().toStdString().find("Error reading Settings.r"),
            std::string::npos);
}

// Export blade writes the blade shown, or before any run the initial one,
// in the format its name asks for, and nothing into the case.
TEST_F(ShellTest, ExportBladeWritesTheBladeShownAsItsNameAsks) {
  CopyExample(folder, "pd-bezier-de");
  CMainFrame& window = Frame();
  TempCase out;
  // Counts the entries of the case folder, to be compared after the exports. This notices files
  // that are added or removed, not a change inside a file.
  const auto before = std::distance(std::filesystem::directory_iterator(folder.Dir()),
                                    std::filesystem::directory_iterator());
  // The monitor holds no blade at this point, so the export has to take its points from the case
  // itself.
  ASSERT_TRUE(window.ExportBlade(QString::fromStdString(out.Path("initial.dat").string())));
  ASSERT_TRUE(window.ExportBlade(QString::fromStdString(out.Path("initial.dxf").string())));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Dir()),
                          std::filesystem::directory_iterator()),
            before);
  const std::string selig = out.Read("initial.dat");
  EXPECT_EQ(selig.substr(0, selig.find('\n')), folder.Dir().filename().string());
  EXPECT_NE(out.Read("initial.dxf").find("POLYLINE"), std::string::npos);

  // With a design shown, that design.
  state.monitor.Update([](MonitorState& m) {
    m.bladeCount = 5;
    const double x[] = {0.0, 0.5, 1.0, 0.5, 0.0};
    const double y[] = {0.0, 0.06, 0.0, -0.01, 0.0};
    for (int i = 1; i <= 5; ++i) {
      // The monitor's blade arrays are filled from index 1, so point i comes from x[i - 1]. The
      // five points go to indices 1 to 5, and index 0 is left alone.
      m.bladeX[size_t(i)] = x[i - 1];
      m.bladeY[size_t(i)] = y[i - 1];
    }
  });
  ASSERT_TRUE(window.ExportBlade(QString::fromStdString(out.Path("best.csv").string())));
  EXPECT_EQ(Lines(out.Read("best.csv")).size(), 6u);  // the header and five points
  answers.SayNoToAll();
  // The ending names none of the formats, so the export must report failure and not fall back to
  // one of them.
  EXPECT_FALSE(window.ExportBlade(QString::fromStdString(out.Path("best.txt").string())));
}

TEST_F(ShellTest, SaveAsCopiesTheCaseAndWorksInTheCopy) {
  CopyExample(folder, "pd-bezier-de");
  // Planted by hand so that the folder is sure to hold a lock file. The loop below can then check
  // that it is left out of the copy.
  folder.Write(".korvane-lock", "");
  CMainFrame& window = Frame();
  TempCase parent;
  // The name contains spaces and the folder does not exist yet, so SaveCaseAs has to create it.
  const std::filesystem::path copy = parent.Dir() / "copy of the case";
  ASSERT_TRUE(window.SaveCaseAs(QString::fromStdString(copy.string())));
  // Walks through the source folder, so a file that is missing from the copy or differs is found.
  // Extra files in the copy would not be noticed.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
    const std::string name = entry.path().filename().string();
    if (name == ".korvane-lock") {
      EXPECT_FALSE(std::filesystem::exists(copy / name));
      continue;
    }
    std::ifstream a(entry.path(), std::ios::binary), b(copy / name, std::ios::binary);
    // Without this check a missing copy would read as an empty text and would pass as equal to an
    // empty source file.
    ASSERT_TRUE(b.good()) << name;
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}))
        << name;
  }
  EXPECT_EQ(state.folder.Dir().filename().string(), "copy of the case");

  // A folder that holds files already is refused, and nothing is written.
  answers.SayNoToAll();
  const size_t before = answers.Messages().size();
  // The window works in the copy by now, so the first folder is just another folder with files in
  // it. The refusal must show exactly one message, counted from the number taken before.
  EXPECT_FALSE(window.SaveCaseAs(QString::fromStdString(folder.Dir().string())));
  ASSERT_EQ(answers.Messages().size(), before + 1);
  EXPECT_NE(answers.Messages().back().find("is not empty"), std::string::npos);
}

TEST_F(ShellTest, DocumentCreationAndNewResetTheRunState) {
  // Moves the fields that the reset is checked on away from their reset values, so that a field
  // the reset forgets shows up as a failure.
  const auto dirty = [&] {
    state.monitor.Update([](MonitorState& m) {
      m.pressureCount = 100;
      m.bladeCount = 101;
      m.optimizationComplete = true;
      m.deVariableCount = 17;
      m.nfe = 500;
      m.runStarted = true;
      m.newBest = true;
      m.bestPenalty = 0.5;
    });
    state.monitor.RequestStop();
    state.shell.targetLoaded = true;
    state.settings.minimumValue = 0.0001;
    state.settings.maxPanelLength = 0.07;
    state.settings.nacaTarget = false;
  };
  // Holds what creating the document and New have in common. The panel length and the NACA option
  // are left out because creation resets them and New keeps them; they are checked after each
  // call.
  const auto expectReset = [&] {
    const MonitorState m = state.monitor.Snapshot();
    EXPECT_EQ(m.pressureCount, 0);
    EXPECT_EQ(m.bladeCount, 0);
    EXPECT_FALSE(m.optimizationComplete);
    EXPECT_EQ(m.deVariableCount, 0);
    EXPECT_EQ(m.nfe, 0);
    EXPECT_FALSE(m.runStarted);
    EXPECT_FALSE(m.newBest);
    EXPECT_EQ(m.bestPenalty, 0.0);
    EXPECT_FALSE(state.monitor.StopRequested());
    EXPECT_FALSE(state.shell.targetLoaded);
    EXPECT_EQ(state.settings.minimumValue, 0.01);
  };

  // Must come before the first Frame(), since building the window creates the document, and that
  // reset is what is tested first.
  dirty();
  CMainFrame& window = Frame();  // creates the document
  expectReset();
  EXPECT_EQ(state.settings.maxPanelLength, 0.04);
  EXPECT_TRUE(state.settings.nacaTarget);

  dirty();
  window.Action(57600)->trigger();
  expectReset();
  // New keeps the panel length and the NACA option.
  EXPECT_EQ(state.settings.maxPanelLength, 0.07);
  EXPECT_FALSE(state.settings.nacaTarget);
  EXPECT_EQ(window.View()->Plot().count, 0);
}

TEST_F(ShellTest, QuitSetsTheStopRequestOnlyWhenAnsweredYes) {
  CMainFrame& window = Frame();
  // No question has been set to Yes yet, so this one is answered No and the stop flag must stay
  // clear.
  window.OnQuit();
  EXPECT_FALSE(state.monitor.StopRequested());
  answers.SayYesTo(kQuitQuestion);
  window.OnQuit();
  EXPECT_TRUE(state.monitor.StopRequested());
  const std::vector<std::string> asked = answers.Messages();
  ASSERT_EQ(asked.size(), 2u);
  for (const std::string& text : asked) {
    EXPECT_EQ(text,
              "Do you really want to quit?\t\t\n(If so, please wait for the current generation to end.)");
  }
  EXPECT_TRUE(window.isVisible());  // Quit never closes the program
}

// Each option command opens its own modal dialog; cancelling it leaves the
// case folder as it was.
TEST_F(ShellTest, OptionCommandsOpenTheirDialogs) {
  CMainFrame& window = Frame();
  struct Option {
    int id;
    const char* dialogClass;
  };
  const Option options[] = {
      {32774, "korvane::CTargetDlg"},
      {32775, "korvane::CGeometryDlg"},
      {32776, "korvane::COptimizationDlg"},
      {32778, "korvane::CConstraintsDlg"},
  };
  for (const Option& option : options) {
    SCOPED_TRACE(option.dialogClass);
    const auto before = std::distance(std::filesystem::directory_iterator(folder.Dir()),
                                      std::filesystem::directory_iterator());
    std::string opened;
    // The option command does not return until its dialog closes, so the dialog has to be closed
    // from inside its own event loop. The timer is set before the trigger and fires within that
    // loop, where it notes the class and cancels the dialog.
    QTimer::singleShot(0, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        opened = dialog->metaObject()->className();
        dialog->reject();
      }
    });
    window.Action(option.id)->trigger();
    // If no modal dialog was active when the timer fired, the name is still empty and the
    // comparison fails.
    EXPECT_EQ(opened, option.dialogClass);
    const auto after = std::distance(std::filesystem::directory_iterator(folder.Dir()),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(after, before);
  }
}

TEST_F(ShellTest, PrintingToAPdfFileNeedsNoPrinter) {
  CMainFrame& window = Frame();
  QPrinter printer(QPrinter::HighResolution);
  // The PDF format makes QPrinter write to the file named below, so the test does not depend on a
  // printer being set up.
  printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string path = folder.Path("view.pdf").string();
  printer.setOutputFileName(QString::fromStdString(path));
  ASSERT_TRUE(window.PrintTo(printer));
  // A PDF file begins with these five characters. The check shows that a document was written, not
  // what is drawn in it.
  EXPECT_EQ(folder.Read("view.pdf").substr(0, 5), "%PDF-");
}

TEST_F(ShellTest, CaseFolderCanBeSwitched) {
  CMainFrame& window = Frame();
  TempCase other;
  ASSERT_TRUE(window.SwitchCaseFolder(QString::fromStdString(other.Dir().string())));
  EXPECT_EQ(state.folder.Dir(), std::filesystem::path(QFileInfo(QString::fromStdString(other.Dir().string()))
                                                          .absoluteFilePath()
                                                          .toStdString()));
  EXPECT_NE(window.windowTitle().toStdString().find(other.Dir().filename().string()), std::string::npos);
  EXPECT_FALSE(window.SwitchCaseFolder(QString::fromStdString(other.Path("absent").string())));
}

// A run started from the window repaints the view at every improvement and
// leaves the same convergence history as a headless run of the same case.
TEST_F(ShellTest, RunRepaintsTheViewAndMatchesAHeadlessRun) {
  CopyExample(folder, "pd-bezier-de");
  SetDeLimits(folder, 6, 1);
  TempCase headless;
  CopyExample(headless, "pd-bezier-de");
  SetDeLimits(headless, 6, 1);

  CMainFrame& window = Frame();
  // The classic picture repaints at every improvement while it is shown.
  window.Action(command::kViewClassic)->trigger();
  PaintCounter paints(window.View());
  int finished = -2;
  QObject::connect(&window, &CMainFrame::runFinished, [&](int outcome) { finished = outcome; });
  window.Action(32772)->trigger();
  EXPECT_TRUE(state.runActive.load());
  EXPECT_TRUE(state.shell.targetLoaded);
  EXPECT_GT(state.shell.target.count, 0);
  // Only one run at a time: Run is dimmed, and refused if it comes anyway.
  EXPECT_FALSE(window.Action(32772)->isEnabled());
  EXPECT_TRUE(window.Action(command::kQuit)->isEnabled());
  window.OnRun();
  WaitForRunEnd();
  EXPECT_EQ(finished, static_cast<int>(RunOutcome::kCompleted));

  const std::vector<std::string> messages = answers.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "A run is already working. Wait until it has ended, or stop it with Stop run.");
  EXPECT_EQ(std::count(messages.begin(), messages.end(),
                       std::string("genmax=6 has been attained.\nDo you want to continue optimization?")),
            1);

  const std::vector<std::string> history = Lines(folder.Read("ConvHistory.prn"));
  ASSERT_GE(history.size(), 2u);
  EXPECT_GE(paints.Count(), static_cast<int>(history.size()));
  EXPECT_TRUE(folder.Exists("stdout.out"));

  // The same case run by the headless program.
  QProcess cli;
  cli.start(QStringLiteral(KORVANE_BINARY_DIR "/bin/korvane-cli"),
            {QStringLiteral("run"), QStringLiteral("--answer"), QStringLiteral("no"),
             QStringLiteral("--threads"), QStringLiteral("1"),
             QString::fromStdString(headless.Dir().string())});
  ASSERT_TRUE(cli.waitForFinished(kWaitMs));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
  EXPECT_EQ(folder.Read("ConvHistory.prn"), headless.Read("ConvHistory.prn"));
  EXPECT_EQ(folder.Read("animGEOM.prn"), headless.Read("animGEOM.prn"));
  // Both console logs end with the same verdict; the status bar shows the
  // figures of the best design with it.
  const std::vector<std::string> log = Lines(folder.Read("stdout.out"));
  const std::vector<std::string> headlessLog = Lines(headless.Read("stdout.out"));
  ASSERT_FALSE(log.empty());
  ASSERT_FALSE(headlessLog.empty());
  EXPECT_EQ(log.back(), headlessLog.back());
  const QLabel* pane = window.findChild<QLabel*>(QStringLiteral("messagePane"));
  ASSERT_NE(pane, nullptr);
  const std::string status = pane->text().toStdString();
  for (const char* part : {"Final error ", "; RMS Cp difference ", "; outlet angle ", ", target "}) {
    EXPECT_NE(status.find(part), std::string::npos) << part << " in " << status;
  }
  struct Verdict {
    const char* log;
    const char* status;
  };
  for (const Verdict v : {Verdict{"The target is reached: ", ": the target is reached"},
                          Verdict{"The design is close to its target: ", ": close to the target"},
                          Verdict{"The design is far from its target: ", ": far from the target"}}) {
    EXPECT_EQ(log.back().rfind(v.log, 0) == 0, status.find(v.status) != std::string::npos) << status;
  }

  // A second run may start once the first has ended; the target stays loaded.
  state.shell.target.count = 0;
  window.Action(32772)->trigger();
  EXPECT_TRUE(state.runActive.load());
  EXPECT_EQ(state.shell.target.count, 0);
  WaitForRunEnd();
}

TEST_F(ShellTest, QuitAnsweredYesStopsADifferentialEvolutionRunAtItsNextGeneration) {
  CopyExample(folder, "pd-bezier-de");
  // The limit is set far beyond what the test needs, so that the stop request ends the run and not
  // the generation count.
  SetDeLimits(folder, 100000, 1);
  CMainFrame& window = Frame();
  window.Action(32772)->trigger();
  // Waits until the second generation so that the run is well inside its loop when the request
  // comes. A request during the start would test something else.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return state.monitor.Read([](const MonitorState& m) { return m.generation; }) >= 2; },
      kWaitMs));
  answers.SayYesTo(kQuitQuestion);
  window.Action(32773)->trigger();
  // Read after the request has been made. The generation then under way may finish and one more
  // may be counted, so with 5 read here the run must end at 5 or 6.
  const int asked = state.monitor.Read([](const MonitorState& m) { return m.generation; });
  WaitForRunEnd();
  const int last = state.monitor.Read([](const MonitorState& m) { return m.generation; });
  EXPECT_LE(last, asked + 1);
  // The engine took the request; the run still wrote its files.
  EXPECT_FALSE(state.monitor.StopRequested());
  EXPECT_FALSE(folder.Read("ConvHistory.prn").empty());
}

// A run whose last generation falls between two refreshes of the view: the
// status column ends at the generation and evaluations the log's summary
// gives, and the progress bar ends full.
TEST_F(ShellTest, FinalStatusAndProgressComeFromTheRunsLastGeneration) {
  CopyExample(folder, "pd-bezier-de");
  SetDeLimits(folder, 7, 5);
  CMainFrame& window = Frame();
  window.Action(command::kRun)->trigger();
  WaitForRunEnd();
  const std::string log = folder.Read("DEout.txt");
  const size_t at = log.find("Generation=");
  ASSERT_NE(at, std::string::npos);
  int generation = 0;
  long evaluations = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + at, "Generation=%d  NFEs=%ld", &generation, &evaluations), 2);
  EXPECT_EQ(generation, 7);
  window.Views()->repaint();
  const std::vector<std::string> lines = StatusColumnLines(window.Views()->Model().Inputs());
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has(StringPrintf("  Generation  %d", generation)));
  EXPECT_TRUE(has(StringPrintf("  NFEs:  %ld", evaluations)));
  EXPECT_TRUE(window.RunProgress()->isVisible());
  EXPECT_EQ(window.RunProgress()->value(), window.RunProgress()->maximum());
  EXPECT_GT(window.RunProgress()->maximum(), 0);
}

// Runs the headless program on a case folder, answering its questions No.
void RunHeadless(const TempCase& folder) {
  QProcess cli;
  cli.start(QStringLiteral(KORVANE_BINARY_DIR "/bin/korvane-cli"),
            {QStringLiteral("run"), QStringLiteral("--answer"), QStringLiteral("no"),
             QStringLiteral("--threads"), QStringLiteral("1"), QString::fromStdString(folder.Dir().string())});
  ASSERT_TRUE(cli.waitForFinished(kWaitMs));
  ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
}

QString Shown(const TempCase& folder) {
  return QFileInfo(QString::fromStdString(folder.Dir().string())).absoluteFilePath();
}

// Opening a finished case shows what --render draws of it: the best blade
// and its Cp, the convergence of the recorded history and the final status.
TEST_F(ShellTest, OpeningAFinishedCaseShowsItsBestDesignAndFinalStatus) {
  TempCase finished;
  CopyExample(finished, "pd-bezier-de");
  SetDeLimits(finished, 7, 5);
  RunHeadless(finished);
  CaseView disk;
  std::string why;
  ASSERT_TRUE(ReadCaseView(finished.Dir(), &disk, &why)) << why;
  ViewInputs rendered;
  ConvergencePlot renderedPlot;
  CaseViewInputs(disk, &rendered, &renderedPlot);

  CMainFrame& window = Frame();
  ASSERT_TRUE(window.SwitchCaseFolder(Shown(finished)));
  window.Views()->repaint();
  EXPECT_TRUE(window.FinishedRunShown());
  const ViewInputs& shown = window.Views()->Model().Inputs();
  EXPECT_GT(shown.monitor.bladeCount, 0);
  EXPECT_EQ(shown.monitor.bladeCount, rendered.monitor.bladeCount);
  EXPECT_GT(shown.monitor.pressureCount, 0);
  EXPECT_EQ(shown.monitor.pressureCount, rendered.monitor.pressureCount);
  EXPECT_EQ(window.Views()->Model().Plot().count, renderedPlot.count);
  EXPECT_GT(renderedPlot.count, 0);
  EXPECT_EQ(window.Views()->Model().RecordedHistory(), disk.history);
  EXPECT_EQ(StatusColumnLines(shown), StatusColumnLines(rendered));
  EXPECT_EQ(OptionsColumnLines(shown), OptionsColumnLines(rendered));
  EXPECT_EQ(window.RunStatePane()->text().toStdString(), "Finished run shown");

  // An unfinished case shows none of it.
  TempCase fresh;
  CopyExample(fresh, "pd-bezier-de");
  ASSERT_TRUE(window.SwitchCaseFolder(Shown(fresh)));
  window.Views()->repaint();
  EXPECT_FALSE(window.FinishedRunShown());
  EXPECT_EQ(window.Views()->Model().Inputs().monitor.bladeCount, 0);
  EXPECT_EQ(window.Views()->Model().Inputs().monitor.deVariableCount, 0);
  EXPECT_EQ(window.Views()->Model().Plot().count, 0);
}

// Export blade of a finished case writes the run's best blade, also once
// File > New has cleared the view, and the status bar names it and the
// spacing the run ended at.
TEST_F(ShellTest, ExportBladeOfAFinishedCaseWritesItsBestBladeAndSaysSo) {
  TempCase finished;
  CopyExample(finished, "pd-bezier-de");
  SetDeLimits(finished, 7, 5);
  RunHeadless(finished);
  CaseView disk;
  std::string why;
  ASSERT_TRUE(ReadCaseView(finished.Dir(), &disk, &why)) << why;
  ASSERT_TRUE(disk.finalSpacing.has_value());
  ASSERT_GT(std::abs(disk.finalSpacing->pitchChord - disk.initialPitchChord), 1e-4);

  CMainFrame& window = Frame();
  ASSERT_TRUE(window.SwitchCaseFolder(Shown(finished)));
  TempCase out;
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared);
    if (cleared) window.Action(command::kFileNew)->trigger();
    const std::string path = out.Path(cleared ? "cleared.csv" : "best.csv").string();
    ASSERT_TRUE(window.ExportBlade(QString::fromStdString(path)));
    const std::vector<std::string> lines = Lines(out.Read(cleared ? "cleared.csv" : "best.csv"));
    ASSERT_EQ(lines.size(), disk.blade.size() + 1);  // the header and the points
    const std::string second = lines[1];
    EXPECT_NEAR(std::stod(second.substr(0, second.find(','))), disk.blade[0].x, 1e-6);
    EXPECT_NEAR(std::stod(second.substr(second.find(',') + 1)), disk.blade[0].y, 1e-6);
    const std::string said = window.statusBar()->currentMessage().toStdString();
    EXPECT_NE(said.find(": the best blade of the finished run (Bdata.prn), at pitch/chord " +
                        StringPrintf("%g", disk.finalSpacing->pitchChord)),
              std::string::npos)
        << said;
  }
}

// The replay slider of a Bezier run shows each improvement's blade and Cp
// as the run recorded them in its frames.
TEST_F(ShellTest, ReplaySliderOfABezierRunShowsTheRecordedFrames) {
  TempCase finished;
  CopyExample(finished, "pd-bezier-de");
  SetDeLimits(finished, 7, 5);
  RunHeadless(finished);
  CMainFrame& window = Frame();
  ASSERT_TRUE(window.SwitchCaseFolder(Shown(finished)));
  const HistoryPoints recorded = window.Views()->Model().RecordedHistory();
  ASSERT_GE(recorded.size(), 2u);
  CWorkView* work = window.Views()->WorkView();
  work->UpdateFromModel();
  EXPECT_TRUE(work->ReplaySlider()->isEnabled());
  for (int improvement : {2, 1, static_cast<int>(recorded.size())}) {
    SCOPED_TRACE(improvement);
    work->ReplaySlider()->setValue(improvement);
    RecordedFrame frame;
    ASSERT_TRUE(ReadRecordedFrame(finished.Folder(), improvement, &frame));
    const MonitorState m = state.monitor.Snapshot();
    ASSERT_EQ(m.bladeCount, static_cast<int>(frame.blade.size()));
    ASSERT_EQ(m.pressureCount, static_cast<int>(frame.pressure.size()));
    EXPECT_EQ(m.bladeX[1], frame.blade.front().x);
    EXPECT_EQ(m.bladeY[static_cast<size_t>(m.bladeCount)], frame.blade.back().y);
    EXPECT_EQ(m.pressureCp[1], frame.pressure.front().y);
    EXPECT_EQ(m.nfe, recorded[static_cast<size_t>(improvement - 1)].first);
    EXPECT_EQ(window.Views()->Model().ReplayPoints().size(), static_cast<size_t>(improvement));
    EXPECT_EQ(window.Views()->Model().Plot().count, improvement);
  }
  EXPECT_TRUE(answers.Messages().empty()) << answers.Messages().front();
}

// Opening a case clears everything of the one before, also when the new
// case's target cannot be read.
TEST_F(ShellTest, OpeningACaseWhoseTargetCannotBeReadLeavesNothingOfThePreviousOne) {
  struct Case {
    const char* why;
    const char* targetType;
    const char* targetName;
  };
  const Case cases[] = {
      {"target file missing", "PD\n0\n", "absent.dat\n0\n"},
      {"unknown target type", "Unknown\n0\n", "target.dat\n0\n"},
      {"profile target missing", "Profile\n0\n", "absent.dat\n0\n"},
  };
  CopyExample(folder, "pd-bezier-de");
  CMainFrame& window = Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(window.SwitchCaseFolder(Shown(folder)));
    ASSERT_GT(state.shell.target.count, 0);
    state.monitor.Update([](MonitorState& m) { m.camberLineCount = 12; m.thicknessCount = 9; });
    TempCase other;
    CopyExample(other, "pd-bezier-de");
    other.Write("TargType.r", c.targetType);
    other.Write("Target.r", c.targetName);
    ASSERT_TRUE(window.SwitchCaseFolder(Shown(other)));
    window.Views()->repaint();
    EXPECT_EQ(state.shell.target.count, 0);
    EXPECT_FALSE(state.shell.targetLoaded);
    const ViewInputs& in = window.Views()->Model().Inputs();
    EXPECT_EQ(in.target.count, 0);
    EXPECT_EQ(in.monitor.camberLineCount, 0);
    EXPECT_EQ(in.monitor.thicknessCount, 0);
    window.Views()->WorkView()->UpdateFromModel();
    EXPECT_EQ(window.Views()->WorkView()->Plottables().targetCp->dataCount(), 0);
    EXPECT_EQ(window.Views()->WorkView()->Plottables().targetProfile->dataCount(), 0);
  }
}

// A case whose option files cannot be read, or whose values a run refuses,
// says so in the log when it opens, naming the file, instead of showing an
// empty blade plot without a word.
TEST_F(ShellTest, OpeningACaseWithBrokenOptionFilesNamesThem) {
  struct Case {
    const char* why;
    const char* file;
    const char* text;
    const char* named;
  };
  const Case cases[] = {
      {"spacing data unreadable", "InterInF.r", "garbage\n", "InterInF.r"},
      {"DE data unreadable", "InterDE.r", "1 2\n", "InterDE.r"},
      {"thickness curve unreadable", "thick.dat", "abc\n", "The initial blade cannot be built"},
  };
  CMainFrame& window = Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempCase broken;
    CopyExample(broken, "pd-bezier-de");
    broken.Write(c.file, c.text);
    ASSERT_TRUE(window.SwitchCaseFolder(Shown(broken)));
    EXPECT_TRUE(window.LogPanel()->PlainText().contains(QString::fromLatin1(c.named)))
        << window.LogPanel()->PlainText().toStdString();
  }
  // A sound case opens without a word.
  TempCase sound;
  CopyExample(sound, "pd-bezier-de");
  ASSERT_TRUE(window.SwitchCaseFolder(Shown(sound)));
  EXPECT_TRUE(window.LogPanel()->PlainText().isEmpty()) << window.LogPanel()->PlainText().toStdString();
}

// A folder that is no case opens to the start page: not remembered, no Run;
// opening a case from there shows it.
TEST_F(ShellTest, AFolderThatIsNoCaseOpensToTheStartPage) {
  TempCase aCase;
  CopyExample(aCase, "pd-bezier-de");
  CMainFrame& window = Frame();
  EXPECT_FALSE(window.HasCase());
  EXPECT_TRUE(window.StartPage()->isVisible());
  EXPECT_FALSE(window.Views()->isVisible());
  EXPECT_FALSE(window.Action(command::kRun)->isEnabled());
  EXPECT_FALSE(window.RecentCases().contains(Shown(folder)));
  for (const char* name : {"startNew", "startOpen"}) {
    EXPECT_NE(window.StartPage()->findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
  }
  window.OnRun();
  EXPECT_FALSE(state.runActive.load());
  EXPECT_FALSE(folder.Exists(".korvane-lock"));
  EXPECT_FALSE(folder.Exists("stdout.out"));

  ASSERT_TRUE(window.SwitchCaseFolder(Shown(aCase)));
  EXPECT_TRUE(window.HasCase());
  EXPECT_FALSE(window.StartPage()->isVisible());
  EXPECT_TRUE(window.Views()->isVisible());
  EXPECT_TRUE(window.Action(command::kRun)->isEnabled());
  EXPECT_EQ(window.RecentCases().front(), Shown(aCase));
  // The start page lists the recent cases.
  ASSERT_TRUE(window.SwitchCaseFolder(Shown(folder)));
  ASSERT_GT(window.StartRecentList()->count(), 0);
  EXPECT_EQ(window.StartRecentList()->item(0)->text(), Shown(aCase));
}

// A read-only case says so in a banner above the view, with Save Case As.
TEST_F(ShellTest, AReadOnlyCaseShowsItsBannerWithSaveCaseAs) {
  namespace fs = std::filesystem;
  TempCase locked;
  CopyExample(locked, "pd-bezier-de");
  CopyExample(folder, "pd-bezier-de");
  fs::permissions(locked.Dir(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  CMainFrame& window = Frame();
  struct Case {
    const TempCase* dir;
    bool readOnly;
  };
  for (const Case c : {Case{&locked, true}, Case{&folder, false}, Case{&locked, true}}) {
    SCOPED_TRACE(c.readOnly ? "read-only" : "writable");
    ASSERT_TRUE(window.SwitchCaseFolder(Shown(*c.dir)));
    EXPECT_EQ(window.ReadOnlyBar()->isVisible(), c.readOnly);
  }
  const QLabel* text = window.ReadOnlyBar()->findChild<QLabel*>(QStringLiteral("readOnlyText"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text().toStdString(), "This case folder is read-only: changes cannot be saved.");
  EXPECT_NE(window.ReadOnlyBar()->findChild<QPushButton*>(QStringLiteral("readOnlySaveAs")), nullptr);
  fs::permissions(locked.Dir(), fs::perms::owner_write, fs::perm_options::add);
}

// A run that a fatal error ends reports it; the window stays and takes the
// next Run.
TEST_F(ShellTest, FatalErrorOfARunIsShownAndTheWindowStays) {
  CopyExample(folder, "pd-bezier-de");
  folder.Write("Optimizr.r", "SimAnneal\n1000");  // and no "SimAnnIn.r"
  CMainFrame& window = Frame();
  int finished = -2;
  QObject::connect(&window, &CMainFrame::runFinished, [&](int outcome) { finished = outcome; });
  window.Action(32772)->trigger();
  WaitForRunEnd();
  EXPECT_EQ(finished, static_cast<int>(RunOutcome::kFatal));
  ASSERT_FALSE(answers.Messages().empty());
  // The last message is checked and not the only one, because the run may have shown others before
  // it failed.
  EXPECT_EQ(answers.Messages().back(), "The run ended with an error:\nCannot open input file");
  EXPECT_TRUE(window.isVisible());

  folder.Write("Optimizr.r", "DE\n1000");
  SetDeLimits(folder, 2, 10);
  window.Action(32772)->trigger();
  EXPECT_TRUE(state.runActive.load());
  WaitForRunEnd();
  // The variable held the fatal outcome from the first run, so this value can have come only from
  // the second run.
  EXPECT_EQ(finished, static_cast<int>(RunOutcome::kCompleted));
}

// An optimizer that refuses its settings has shown its own message: the
// window adds no error of its own, and no result file is written.
TEST_F(ShellTest, RefusedOptimizerShowsOnlyItsOwnMessage) {
  CopyExample(folder, "pd-bezier-de");
  // A limit of 0 is what makes the optimizer refuse to start. The other input files stay valid.
  SetDeLimits(folder, 0, 1);
  CMainFrame& window = Frame();
  int finished = -2;
  QObject::connect(&window, &CMainFrame::runFinished, [&](int outcome) { finished = outcome; });
  window.Action(32772)->trigger();
  WaitForRunEnd();
  EXPECT_EQ(finished, static_cast<int>(RunOutcome::kNotOptimized));
  // The whole list is compared, so a further message from the window, such as the one for a fatal
  // error, would fail the test.
  EXPECT_EQ(answers.Messages(), std::vector<std::string>{"DE Error! genmax=0, should be > 0\n"});
  EXPECT_FALSE(folder.Exists("ConvHistory.prn"));
  EXPECT_TRUE(window.isVisible());
}

TEST_F(ShellTest, ClosingDuringARunAsksFirstAndClosesWhenTheRunHasEnded) {
  CopyExample(folder, "pd-bezier-de");
  SetDeLimits(folder, 100000, 1);
  CMainFrame& window = Frame();
  window.Action(32772)->trigger();
  ASSERT_TRUE(state.runActive.load());

  // The test has allowed no Yes, so the close is refused. The run must go on as if nothing had
  // been asked, hence the check on the stop flag.
  EXPECT_FALSE(window.close());  // answered No
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(state.monitor.StopRequested());
  std::string question;
  for (const std::string& text : answers.Messages()) {
    // The question is found by a part of its text and kept whole, because SayYesTo compares
    // complete messages.
    if (text.find("A run is working") != std::string::npos) question = text;
  }
  ASSERT_FALSE(question.empty());

  answers.SayYesTo(question);
  // The result is not checked, because the window may stay open until the run has ended. What
  // counts is that it is hidden in the end, which is awaited below.
  window.close();
  WaitForRunEnd();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kWaitMs));
}

// The run's questions wait in the bar inside the window; Yes goes on, No
// ends the run, and the window stays usable meanwhile.
TEST_F(ShellTest, QuestionBarAnswersTheRunsQuestions) {
  CopyExample(folder, "pd-bezier-de");
  SetDeLimits(folder, 2, 1);
  CMainFrame& window = BareFrame();
  // Starts below zero so that the wait for a value of at least 0 further down cannot pass before
  // the signal has come.
  int finished = -1;
  QObject::connect(&window, &CMainFrame::runFinished, [&](int outcome) { finished = outcome; });
  window.OnRun();

  const std::string first = WaitForQuestion(window);
  ASSERT_NE(first.find("Do you want to continue optimization?"), std::string::npos);
  EXPECT_TRUE(state.runActive.load());
  EXPECT_TRUE(window.Services().MessageWaiting());
  // Waited for and not checked at once, since the pane may change its text a little after the bar
  // appears.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window.RunStatePane()->text() == "Waiting for an answer"; }, kWaitMs));
  // The window works while the run waits: views and panels can be changed.
  window.Action(command::kViewLog)->trigger();
  EXPECT_FALSE(window.LogPanel()->isVisible());
  window.Action(command::kViewLog)->trigger();
  EXPECT_TRUE(window.LogPanel()->isVisible());
  // The question is in the log as well.
  EXPECT_NE(window.LogPanel()->PlainText().toStdString().find("continue optimization"),
            std::string::npos);

  // Yes: the run goes on, and asks again when it reaches its next limit.
  QTest::mouseClick(window.QuestionBar()->YesButton(), Qt::LeftButton);
  // The bar must hide as soon as the button is clicked. Otherwise the next WaitForQuestion() would
  // see the old question and return at once.
  EXPECT_FALSE(window.QuestionBar()->isVisible());
  const int before = state.monitor.Nfe();
  const std::string second = WaitForQuestion(window);
  ASSERT_FALSE(second.empty());
  // The count of flow calculations must have grown between the two questions, which shows that Yes
  // let the run continue and did not just repeat the question.
  EXPECT_GT(state.monitor.Nfe(), before);

  // No ends the run with its files written.
  while (state.runActive.load() && window.QuestionBar()->isVisible()) {
    QTest::mouseClick(window.QuestionBar()->NoButton(), Qt::LeftButton);
    WaitForQuestion(window);
  }
  WaitForRunEnd();
  // The end of the run and the signal are two events, so the signal is awaited on its own before
  // its value is compared.
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished >= 0; }, kWaitMs));
  EXPECT_EQ(finished, static_cast<int>(RunOutcome::kCompleted));
  EXPECT_TRUE(std::filesystem::exists(folder.Path("ConvHistory.prn")));
  EXPECT_EQ(window.RunStatePane()->text().toStdString(), "Finished");
}

// While a run works, New (which clears the view the run draws in) is dimmed
// and its accelerator does nothing; Stop answers a waiting question with No
// and the run ends with its files written.
TEST_F(ShellTest, NewIsDimmedDuringARunAndStopAnswersItsQuestion) {
  CopyExample(folder, "pd-bezier-de");
  SetDeLimits(folder, 2, 1);
  CMainFrame& window = BareFrame();
  QAction* newCase = window.Action(command::kFileNew);
  EXPECT_TRUE(newCase->isEnabled());
  window.OnRun();
  ASSERT_FALSE(WaitForQuestion(window).empty());
  EXPECT_FALSE(newCase->isEnabled());
  const int nfe = state.monitor.Nfe();
  ASSERT_GT(nfe, 0);
  QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(state.monitor.Nfe(), nfe);
  EXPECT_TRUE(state.monitor.Read([](const MonitorState& m) { return m.bladeCount > 0; }));

  window.Action(command::kQuit)->trigger();
  EXPECT_FALSE(window.QuestionBar()->isVisible());
  WaitForRunEnd();
  EXPECT_FALSE(window.QuestionBar()->isVisible());
  EXPECT_TRUE(std::filesystem::exists(folder.Path("ConvHistory.prn")));
  EXPECT_TRUE(newCase->isEnabled());
  EXPECT_EQ(window.RunStatePane()->text().toStdString(), "Finished");
}

// Closing the window while the run waits on a question answers it so that
// the run stops; the window closes once the run has written its files.
TEST_F(ShellTest, ClosingDuringAQuestionStopsTheRunAndCloses) {
  CopyExample(folder, "pd-bezier-de");
  SetDeLimits(folder, 2, 1);
  // The copied example may bring this file along. Removing it first means that finding it at the
  // end proves that this run wrote it; remove() accepts a file that is not there.
  std::filesystem::remove(folder.Path("DEout.txt"));
  CMainFrame& window = BareFrame();
  window.OnRun();
  ASSERT_FALSE(WaitForQuestion(window).empty());
  // The close is put off and not refused: no second call is made, and the window must still
  // disappear once the run has ended.
  EXPECT_FALSE(window.close());  // not yet: the run ends first
  WaitForRunEnd();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kWaitMs));
  EXPECT_TRUE(std::filesystem::exists(folder.Path("DEout.txt")));
  EXPECT_FALSE(window.QuestionBar()->isVisible());
}

// The unattended preference answers every continue question with No.
TEST_F(ShellTest, UnattendedRunsAnswerNoWithoutAsking) {
  CopyExample(folder, "pd-bezier-de");
  SetDeLimits(folder, 2, 1);
  CMainFrame& window = BareFrame();
  window.Action(command::kAnswerNo)->trigger();
  // Asserted before the run starts. If the preference were not set, the first question would wait
  // with nobody to answer it.
  ASSERT_TRUE(window.Services().AnswersQuestionsNo());
  window.OnRun();
  bool asked = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Once true, the value stays true, so a bar that was seen on one pass and hidden again on
        // the next still counts as asked.
        asked = asked || window.QuestionBar()->isVisible();
        return !state.runActive.load();
      },
      kWaitMs));
  EXPECT_FALSE(asked);
  // Called directly so that the text checked next does not depend on when the panel is next
  // brought up to date.
  window.LogPanel()->Poll();
  EXPECT_NE(window.LogPanel()->PlainText().toStdString().find("answered No: unattended run"),
            std::string::npos);
}

TEST_F(ShellTest, ClosingWithoutARunAsksNothing) {
  CMainFrame& window = Frame();
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(answers.Messages().empty());
}

// korvane --render draws without a display, and refuses a case that has no
// finished run.
TEST(RenderCommandTest, RendersAFinishedCaseOffscreenAndRefusesAnUnfinishedOne) {
  TempCase unfinished;
  CopyExample(unfinished, "pd-bezier-de");
  TempCase finished;
  CopyExample(finished, "pd-bezier-de");
  // A limit of 3 generations keeps this run short, as it is needed only to leave a finished case
  // behind. The other folder holds the same example and is never run.
  SetDeLimits(finished, 3, 10);
  QProcess cli;
  cli.start(QStringLiteral(KORVANE_BINARY_DIR "/bin/korvane-cli"),
            {QStringLiteral("run"), QStringLiteral("--answer"), QStringLiteral("no"),
             QString::fromStdString(finished.Dir().string())});
  ASSERT_TRUE(cli.waitForFinished(kWaitMs));
  ASSERT_EQ(cli.exitCode(), 0);

  struct Case {
    const TempCase* folder;
    const char* output;
    // The exit code expected from the program: 1 for the case without a run and 0 for the others,
    // which differ only in the ending of the output name.
    int status;
  };
  const Case cases[] = {
      {&unfinished, "view.png", 1},
      {&finished, "view.png", 0},
      {&finished, "view.svg", 0},
      {&finished, "view.pdf", 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.output);
    QProcess korvane;
    // The program inherits the environment of this test, which may name a platform or a display.
    // These variables are removed so that the result depends on the program's own choice.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the program chooses offscreen
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    korvane.setProcessEnvironment(environment);
    const std::string output = test.folder->Path(test.output).string();
    korvane.start(QStringLiteral(KORVANE_BINARY_DIR "/bin/korvane"),
                  {QStringLiteral("--render"), QString::fromStdString(output),
                   QString::fromStdString(test.folder->Dir().string())});
    ASSERT_TRUE(korvane.waitForFinished(kWaitMs));
    // Checked along with the exit code because QProcess gives a meaningful code only for a normal
    // exit, not after a crash.
    EXPECT_EQ(korvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvane.exitCode(), test.status);
    const std::string errors = korvane.readAllStandardError().toStdString();
    if (test.status != 0) {
      EXPECT_NE(errors.find("korvane: "), std::string::npos) << errors;
      // A refusal must also leave no output behind, not even an empty file.
      EXPECT_FALSE(test.folder->Exists(test.output));
    } else {
      EXPECT_FALSE(test.folder->Read(test.output).empty()) << errors;
    }
  }
}

// The services themselves, with a worker of the test's own.
TEST(QtWindowServicesTest, WorkerMessagesAndRepaintsAreServedByTheWindowThread) {
  QtWindowServices services;
  // Atomic because the window thread sets it while the worker reads it. The list of texts needs no
  // such protection, as the answerer runs on the window thread and the test reads the list there.
  std::atomic<bool> painted{false};
  std::vector<std::string> shown;
  services.SetAnswerer([&](std::string_view text, MessageButtons buttons) {
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    shown.emplace_back(text);
    return buttons == MessageButtons::kYesNo ? MessageAnswer::kYes : MessageAnswer::kOk;
  });
  // The flag tells the painter that the repaint was requested from a worker. The only request in
  // this test comes from one, so it must be true.
  services.SetPainter([&](bool forWorker) {
    EXPECT_TRUE(forWorker);
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    painted = true;
  });
  std::atomic<bool> answeredYes{false};
  std::atomic<bool> paintedBeforeReturn{false};
  std::atomic<bool> workerThread{false};
  int ended = 0;
  QObject::connect(&services, &QtWindowServices::workerEnded, [&] { ++ended; });
  // The worker's calls need the window thread to serve them, and that happens only once qWaitFor
  // below runs the event loop.
  services.StartWorker([&] {
    workerThread = QThread::currentThread() != qApp->thread();
    answeredYes = services.AskYesNo("Go on?");
    services.ShowMessage("Done.");
    services.RepaintMainWindow();
    // Read on the worker right after the repaint call. True means that the call returned only
    // after the window thread had painted, not merely after the request had been queued.
    paintedBeforeReturn = painted.load();
    services.PumpWaitingMessages();  // nothing waits on a worker
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, kWaitMs));
  EXPECT_TRUE(workerThread);
  EXPECT_TRUE(answeredYes);
  EXPECT_TRUE(paintedBeforeReturn);
  EXPECT_FALSE(services.WorkerActive());
  // The order matters too: the notice may be shown only after the question before it has been
  // answered.
  EXPECT_EQ(shown, (std::vector<std::string>{"Go on?", "Done."}));
}

TEST(QtWindowServicesTest, JoiningAnswersAWaitingWorkerWithNo) {
  QtWindowServices services;
  bool asked = false;
  services.SetAnswerer([&](std::string_view, MessageButtons) {
    // Would answer Yes if it were ever called. A No seen by the worker therefore cannot have come
    // from here.
    asked = true;
    return MessageAnswer::kYes;
  });
  // Starts at -1 for no answer yet; 0 stands for No and 1 for Yes. The final check can thus tell a
  // No from a question that never returned.
  std::atomic<int> answer{-1};
  services.StartWorker([&] {
    answer = services.AskYesNo("Continue?") ? 1 : 0;
    // A repaint request after the question must not block either, since the window thread is busy
    // joining and runs no event loop that could serve it.
    services.RepaintMainWindow();
  });
  // The window thread never serves the question: joining must not hang.
  services.JoinWorkers();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_FALSE(asked);
  EXPECT_FALSE(services.WorkerActive());
}

}  // namespace
}  // namespace korvane
