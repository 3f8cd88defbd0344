// The main window: menu, toolbar, status bar, the view with the question
// bar above it and the log panel; the file commands on case folders, the
// Run and Stop run commands and the state of the run in the status bar.
#pragma once

#include <QMainWindow>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/log_panel.h"
#include "app/qt_window_services.h"
#include "base/console.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QSettings;
class QTimer;
class QToolBar;

namespace korvane {

class CKorvaneDoc;
class CKorvaneView;
class CViewStack;
class CLogPanel;
class CQuestionBar;

// Command identifiers of the menu, the toolbar and the accelerators.
namespace command {
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileSave = 57603;
inline constexpr int kFileSaveAs = 57604;
inline constexpr int kFilePrintSetup = 57606;
inline constexpr int kFilePrint = 57607;
inline constexpr int kFilePrintPreview = 57609;
inline constexpr int kAppExit = 57665;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditUndo = 57643;
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;
inline constexpr int kRun = 32772;
inline constexpr int kQuit = 32773;
inline constexpr int kTargetOptions = 32774;
inline constexpr int kGeometryOptions = 32775;
inline constexpr int kOptimizationOptions = 32776;
inline constexpr int kConvergenceHistory = 32777;
inline constexpr int kConstraints = 32778;
inline constexpr int kAppAbout = 57664;
inline constexpr int kNextPane = 57680;
inline constexpr int kPreviousPane = 57681;
// Commands of the working window beyond the classic menus.
inline constexpr int kFileExportPicture = 32791;
inline constexpr int kFileExportData = 32792;
inline constexpr int kViewWorkspace = 32793;
inline constexpr int kViewClassic = 32794;
inline constexpr int kViewLog = 32795;
inline constexpr int kAnswerNo = 32796;
inline constexpr int kViscousOptions = 32797;
inline constexpr int kFileExportBlade = 32798;
inline constexpr int kFileNewFromProfile = 32799;
inline constexpr int kIncidenceSweep = 32800;
}  // namespace command

// A folder is a case when it holds a target type or an optimizer choice
// ("TargType.r", "Optimizr.r"; the rule of base/case_folder.h that the
// command line shares); any other folder opens to the start page.
bool IsCaseFolder(const QString& dir);
// True when nothing can be written into the folder: it is not writable for
// this user, or its permissions give nobody write access (which the case
// writers respect for root too).
bool IsReadOnlyFolder(const QString& dir);

// What the banner of a read-only case says.
inline constexpr const char* kReadOnlyCaseText =
    "This case folder is read-only: changes cannot be saved.";

// How many recent case folders the File menu offers.
inline constexpr int kRecentCases = 8;

// The settings the window keeps between sessions (recent cases, window
// geometry, the view chosen), in the user's settings of the program.
std::unique_ptr<QSettings> ShellSettings();

// The text of the Stop run question.
inline constexpr const char* kQuitQuestion =
    "Do you really want to quit?\t\t\n(If so, please wait for the current generation to end.)";

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(AppState& state, QWidget* parent = nullptr);
  // Waits for a working run to end (its questions are answered "No").
  ~CMainFrame() override;

  // The action of a command identifier, nullptr for an unknown one.
  QAction* Action(int command) const;

  CKorvaneDoc& Document() { return *document_; }
  // The classic picture, and the stack of both views around it.
  CKorvaneView* View() const;
  CViewStack* Views() const { return views_; }
  QtWindowServices& Services() { return services_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QLabel* MessagePane() const { return messagePane_; }
  QLabel* RunStatePane() const { return runStatePane_; }
  QProgressBar* RunProgress() const { return progress_; }
  QLabel* FlowCalculationsPane() const { return flowPane_; }
  CQuestionBar* QuestionBar() const { return questionBar_; }
  CLogPanel* LogPanel() const { return logPanel_; }
  QMenu* RecentMenu() const { return recentMenu_; }
  // The page shown instead of the view when the folder is not a case.
  QWidget* StartPage() const { return startPage_; }
  QListWidget* StartRecentList() const { return startRecent_; }
  // The banner above the view of a read-only case, with its Save Case As.
  QFrame* ReadOnlyBar() const { return readOnlyBar_; }
  // The folder opened is a case (see IsCaseFolder).
  bool HasCase() const { return hasCase_; }
  // The view shows the finished run the case folder holds.
  bool FinishedRunShown() const { return finishedShown_; }
  QPrinter& Printer() { return printer_; }

  // Evaluations of a run started here may use this many threads at once.
  void SetRunThreads(int threads) { runThreads_ = threads < 1 ? 1 : threads; }

  // Run: starts one optimization on a worker and returns at once; refused
  // while a run is working.
  void OnRun();
  // Stop run: asks the working Differential Evolution run to stop at its
  // next generation.
  void OnQuit();

  // Makes dir the case folder and shows what it holds; refused while a run
  // is working. A file's path opens the folder it is in.
  bool SwitchCaseFolder(const QString& dir);
  // Save As: copies the case folder's files into dir (which must be new or
  // empty) and works there from then on. False after a message otherwise.
  bool SaveCaseAs(const QString& dir);
  // Save: writes the session settings into the case's "Settings.r" when
  // they differ from the defaults or the case has the file already.
  bool SaveCaseSettings();
  // Export blade: the replayed design, a working run's best so far, the
  // best blade of the case's finished run, else the case's initial blade,
  // as a Selig (.dat), CSV (.csv) or DXF (.dxf) file; the status bar names
  // the blade and, for a finished run, its final spacing.
  bool ExportBlade(const QString& path);
  // The recent case folders, newest first.
  QStringList RecentCases() const;

  // Paints the view on the printer's page; false when the printer cannot
  // be opened.
  bool PrintTo(QPrinter& printer);

  // The status timer's refresh of the Flow calculations pane.
  void UpdateFlowCalculationsPane();

 signals:
  // A run started by Run has ended; outcome is its RunOutcome.
  void runFinished(int outcome);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateDocks();
  QWidget* CreateStartPage(QWidget* parent);
  QFrame* CreateReadOnlyBar(QWidget* parent);
  void UpdateCasePages();
  void UpdateTitle();
  void UpdateRunState();
  void UpdateRecentMenu();
  void RememberCase();
  void RestoreSettings();
  void SaveSettings();
  void ShowCaseContents();
  // Names, in the log, the option files of the case that cannot be read or
  // hold values that cannot be saved.
  void ReportCaseOptionProblems();
  void ApplyCaseSettings();
  void OnOpenCase();
  void OnSaveCaseAs();
  void OnExportPicture();
  void OnExportData();
  void OnReplayRequested(int improvement);
  void OnWorkerEnded();
  void OnPrint();
  void OnPrintPreview();
  void OnPrintSetup();
  void OnAbout();
  void OnQuestion(const QString& text, int buttons);

  AppState& state_;
  QtWindowServices services_;
  CKorvaneDoc* document_ = nullptr;
  CViewStack* views_ = nullptr;
  std::map<int, QAction*> actions_;
  QToolBar* toolBar_ = nullptr;
  QLabel* messagePane_ = nullptr;
  QLabel* runStatePane_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* flowPane_ = nullptr;
  CQuestionBar* questionBar_ = nullptr;
  CLogPanel* logPanel_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QWidget* startPage_ = nullptr;
  QLabel* startReason_ = nullptr;
  QListWidget* startRecent_ = nullptr;
  QFrame* readOnlyBar_ = nullptr;
  bool hasCase_ = false;
  bool finishedShown_ = false;
  QTimer* statusTimer_ = nullptr;
  QPrinter printer_;

  // The run's console copy for the log panel; its log is "stdout.out" of
  // the case folder.
  LogConsole runConsole_;
  NullConsole shellConsole_;
  int runThreads_ = 1;
  // What the worker of the latest run reports; read after it has ended.
  struct RunResult {
    std::atomic<int> outcome{-1};
    std::string fatalText;
    // How close the run's best design came to its target, for the status bar.
    std::string figures;
  };
  std::shared_ptr<RunResult> runResult_;
  bool closeWhenRunEnds_ = false;
  // How the last run ended (a RunOutcome), -1 before the first run.
  int lastOutcome_ = -1;
};

}  // namespace korvane
