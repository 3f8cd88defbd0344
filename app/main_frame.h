// The main window: menu, toolbar, status bar and the one view; the Run and
// Quit commands and the status pane of the flow calculations.
#pragma once

#include <QMainWindow>
#include <QPrinter>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/qt_window_services.h"
#include "base/console.h"

class QAction;
class QCloseEvent;
class QLabel;
class QTimer;
class QToolBar;

namespace korvane {

class CKorvaneDoc;
class CKorvaneView;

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
// Chooses the case folder the option files are read from and written to.
inline constexpr int kCaseFolder = 32790;
}  // namespace command

// The text of the Quit question.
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
  CKorvaneView* View() const { return view_; }
  QtWindowServices& Services() { return services_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QLabel* MessagePane() const { return messagePane_; }
  QLabel* FlowCalculationsPane() const { return flowPane_; }
  QPrinter& Printer() { return printer_; }

  // Evaluations of a run started here may use this many threads at once.
  void SetRunThreads(int threads) { runThreads_ = threads < 1 ? 1 : threads; }

  // Run: starts one optimization on a worker and returns at once; refused
  // while a run is working.
  void OnRun();
  // Quit: asks the working Differential Evolution run to stop at its next
  // generation.
  void OnQuit();

  // Makes dir the case folder; refused while a run is working.
  bool SwitchCaseFolder(const QString& dir);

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
  void UpdateTitle();
  void OnWorkerEnded();
  void OnPrint();
  void OnPrintPreview();
  void OnPrintSetup();
  void OnAbout();
  void OnChooseCaseFolder();

  AppState& state_;
  QtWindowServices services_;
  CKorvaneDoc* document_ = nullptr;
  CKorvaneView* view_ = nullptr;
  std::map<int, QAction*> actions_;
  QToolBar* toolBar_ = nullptr;
  QLabel* messagePane_ = nullptr;
  QLabel* flowPane_ = nullptr;
  QTimer* statusTimer_ = nullptr;
  QPrinter printer_;

  // The run's console copy; its log is "stdout.out" of the case folder.
  NullConsole runConsole_;
  NullConsole shellConsole_;
  int runThreads_ = 1;
  // What the worker of the latest run reports; read after it has ended.
  struct RunResult {
    std::atomic<int> outcome{-1};
    std::string fatalText;
  };
  std::shared_ptr<RunResult> runResult_;
  bool closeWhenRunEnds_ = false;
};

}  // namespace korvane
