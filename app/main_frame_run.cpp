// The main window's run control: Run starts an optimization on a worker,
// Stop asks it to stop, the questions of the run wait in the question bar,
// and the status bar follows the state of the run.
#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/korvane_doc.h"
#include "app/log_panel.h"
#include "app/question_bar.h"
#include "app/shown_folder.h"
#include "app/view_stack.h"
#include "base/case_file_names.h"
#include "base/folder_lock.h"
#include "base/option_files.h"
#include "run/history_files.h"
#include "run/run_driver.h"
#include "run/target_figures.h"

namespace korvane {

void CMainFrame::UpdateRunState() {
  using namespace command;
  const bool running = state_.runActive.load();
  Action(kRun)->setEnabled(!running && hasCase_);
  Action(kQuit)->setEnabled(running);
  // Nothing that resets the view or changes the case while a run works:
  // the run goes on publishing into the view it started with.
  Action(kFileNew)->setEnabled(!running);
  Action(kFileOpen)->setEnabled(!running);
  Action(kFileNewFromProfile)->setEnabled(!running);
  Action(kFileSaveAs)->setEnabled(!running);
  Action(kFileSave)->setEnabled(!running);
  recentMenu_->setEnabled(!running);

  QString text;
  if (running) {
    struct Progress {
      bool de;
      int generation;
      int limit;
    };
    const Progress progress = state_.monitor.Read([](const MonitorState& m) {
      return Progress{m.deVariableCount > 0, m.generation, m.generationLimit};
    });
    if (services_.MessageWaiting()) {
      text = QStringLiteral("Waiting for an answer");
    } else if (progress.de && progress.limit > 0) {
      text = QStringLiteral("Running: generation %1 of %2").arg(progress.generation).arg(progress.limit);
    } else {
      text = QStringLiteral("Running");
    }
    if (progress.de && progress.limit > 0) {
      progress_->setRange(0, progress.limit);
      progress_->setValue(std::min(progress.generation, progress.limit));
    } else {
      progress_->setRange(0, 0);  // busy: no generations to count
    }
    progress_->show();
  } else {
    // A run that has ended shows its progress complete, whatever generation
    // the bar last saw; before the first run and after an error, no bar.
    const bool ended = lastOutcome_ == static_cast<int>(RunOutcome::kCompleted) ||
                       lastOutcome_ == static_cast<int>(RunOutcome::kStopped);
    if (ended) {
      progress_->setRange(0, 1);
      progress_->setValue(1);
      progress_->show();
    } else {
      progress_->hide();
    }
    switch (lastOutcome_) {
      case -1:
        text = finishedShown_ ? QStringLiteral("Finished run shown") : QStringLiteral("Idle");
        break;
      case static_cast<int>(RunOutcome::kCompleted):
        text = QStringLiteral("Finished");
        break;
      case static_cast<int>(RunOutcome::kStopped):
        text = QStringLiteral("Stopped at a message");
        break;
      case static_cast<int>(RunOutcome::kNotOptimized):
        text = QStringLiteral("Not run");
        break;
      default:
        text = QStringLiteral("Ended with an error");
        break;
    }
  }
  if (runStatePane_->text() != text) runStatePane_->setText(text);
}

void CMainFrame::OnRun() {
  if (state_.runActive.load()) {
    services_.ShowMessage(
        "A run is already working. Wait until it has ended, or stop it with Stop run.");
    return;
  }
  if (!hasCase_) {
    services_.ShowMessage(ShownFolder(state_.folder).toStdString() +
                          " is not a case folder. Start a new case or open one first.");
    return;
  }
  // One run per case folder: a folder another run (korvane-cli, a second
  // window) works in is refused before anything is touched. The worker
  // holds the lock until its run has ended.
  std::string busy;
  auto lock = std::make_shared<FolderLock>(FolderLock::Take(state_.folder.Dir(), &busy));
  if (!*lock) {
    services_.ShowMessage(busy);
    return;
  }
  state_.monitor.Update([](MonitorState& m) {
    m.newRun = true;
    m.viscous = ViscousView{};
    m.optimizationComplete = false;
    m.deVariableCount = 0;
    m.nfe = 0;
    m.runStarted = true;
  });

  // The run reads the target and geometry kinds again; the view follows
  // them from the start of the run.
  std::string word;
  int flag = 0;
  if (ReadNameAndFlag(state_.folder, kTargetTypeFile, &word, &flag, shellConsole_)) {
    state_.shell.SetTargetKind(TargetKindOfWord(word));
  }
  if (ReadNameAndFlag(state_.folder, kGeometryTypeFile, &word, &flag, shellConsole_)) {
    state_.shell.SetGeometryKind(GeometryKindOfWord(word));
  }
  if (!state_.shell.targetLoaded) {
    state_.shell.targetLoaded = true;
    LoadTarget(state_, shellConsole_);
  }

  state_.runActive.store(true);
  messagePane_->clear();  // the figures of the previous run
  logPanel_->Clear();
  UpdateRunState();
  runResult_ = std::make_shared<RunResult>();
  AppState& state = state_;
  WindowServices& services = services_;
  Console& console = runConsole_;
  const CaseFolder folder = state_.folder;
  const int threads = runThreads_;
  const std::shared_ptr<RunResult> result = runResult_;
  services_.StartWorker([&state, &services, &console, folder, threads, result, lock] {
    // No terminal: the streamline prompts read nothing and count as "no".
    const RunContext context{folder,           *state.run, state.monitor, services, state.settings,
                             state.generators, console,    nullptr,       threads};
    const RunOutcome outcome = RunOptimization(context, &result->fatalText);
    // How close the best design came: the verdict ends the console log (and
    // the log panel), the figures go to the status bar. A fatal error ended
    // the run where it happened and has the last word.
    if (outcome != RunOutcome::kFatal) {
      const RunState& run = *state.run;
      const TargetFigures figures =
          state.monitor.Read([&](const MonitorState& m) { return MeasureBestDesign(run, m); });
      if (AppendVerdictToLog(folder, figures) && figures.verdict != TargetVerdict::kNone) {
        console.Write("\n" + VerdictSentence(figures) + "\n");
      }
      const std::optional<double> finalError =
          run.bestError >= 0.0 ? std::optional<double>(run.bestError) : std::nullopt;
      result->figures = FiguresStatusLine(finalError, figures);
    }
    result->outcome.store(static_cast<int>(outcome));
    *lock = FolderLock();  // the folder is free again
  });
}

void CMainFrame::OnWorkerEnded() {
  if (!state_.runActive.load() || services_.WorkerActive()) return;
  state_.runActive.store(false);
  document_->OnRunEnded();
  const int outcome = runResult_ != nullptr ? runResult_->outcome.load() : -1;
  lastOutcome_ = outcome;
  if (runResult_ != nullptr) messagePane_->setText(QString::fromStdString(runResult_->figures));
  logPanel_->Poll();
  UpdateRunState();
  // The run's improvements, for the replay slider.
  std::vector<std::pair<int, double>> history;
  ReadImprovements(state_.folder, &history);
  views_->SetRecordedHistory(std::move(history));
  views_->update();
  // An option-file stop and an optimizer that did not run have reported
  // themselves (message, run console); any other ending but completion is
  // an error, and the window stays.
  if (outcome != static_cast<int>(RunOutcome::kCompleted) &&
      outcome != static_cast<int>(RunOutcome::kStopped) &&
      outcome != static_cast<int>(RunOutcome::kNotOptimized) && !closeWhenRunEnds_) {
    const std::string text = runResult_ != nullptr ? runResult_->fatalText : std::string();
    services_.ShowMessage("The run ended with an error:\n" +
                          (text.empty() ? std::string("see stdout.out in the case folder.") : text));
  }
  emit runFinished(outcome);
  if (closeWhenRunEnds_) close();
}

void CMainFrame::OnQuit() {
  // A question of the run is waiting: Stop answers it No, which ends the
  // run, instead of asking a second question on top of it.
  if (services_.MessageWaiting()) {
    state_.monitor.RequestStop();
    questionBar_->Dismiss();
    services_.AnswerPresented(MessageAnswer::kNo);
    UpdateRunState();
    return;
  }
  if (services_.AskYesNo(kQuitQuestion)) state_.monitor.RequestStop();
}

void CMainFrame::OnQuestion(const QString& text, int buttons) {
  questionBar_->Ask(text, static_cast<MessageButtons>(buttons));
  UpdateRunState();
  // A window in the background says that it waits.
  QApplication::alert(this);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!state_.runActive.load()) {
    SaveSettings();
    event->accept();
    return;
  }
  event->ignore();
  if (closeWhenRunEnds_) return;
  // A question of the run is waiting: answering it No stops the run, which
  // then writes its files, and the window closes. No second box is shown.
  if (services_.MessageWaiting()) {
    closeWhenRunEnds_ = true;
    state_.monitor.RequestStop();
    questionBar_->Dismiss();
    services_.AnswerPresented(MessageAnswer::kNo);
    statusBar()->showMessage(QStringLiteral("Closing when the run has ended..."));
    return;
  }
  // The program's own question: never on top of another box.
  if (QApplication::activeModalWidget() != nullptr) return;
  if (services_.AskYesNo("A run is working. Do you want to stop it and close Korvane?\n"
                         "(Korvane closes when the run has ended; a Differential Evolution run "
                         "ends at its next generation.)")) {
    closeWhenRunEnds_ = true;
    state_.monitor.RequestStop();
    // A question the run asked meanwhile is answered so that it stops.
    if (services_.MessageWaiting()) {
      questionBar_->Dismiss();
      services_.AnswerPresented(MessageAnswer::kNo);
    }
    statusBar()->showMessage(QStringLiteral("Closing when the run has ended..."));
  }
}

}  // namespace korvane
