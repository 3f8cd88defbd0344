/*
 * Carries out the document's commands on the shared application state. Most option commands read
 * the case folder's files into a dialog and write them back on OK, and Saved decides whether the
 * dialog has to open again. Creating the document and New share one reset, part of which waits for
 * OnRunEnded when a run is working. LoadTarget fills the shell's target and is also used by the
 * replay of recorded designs.
 */
#include "app/korvane_doc.h"

#include <QWidget>

#include <string>

#include "base/case_file_names.h"
#include "app/constraints_dialog.h"
#include "app/geometry_dialog.h"
#include "app/history_dialog.h"
#include "app/view_stack.h"
#include "app/optimization_dialog.h"
#include "app/target_dialog.h"
#include "run/constraint_options.h"
#include "app/geometry_command.h"
#include "app/optimization_command.h"
#include "app/target_command.h"
#include "base/option_files.h"

namespace korvane {

// Uses shell.targetKind, so the caller sets the kind first. It leaves shell.targetLoaded alone;
// the caller sets that too.
void LoadTarget(AppState& state, Console& console) {
  // A target that cannot be read (the console says why) has no points, so
  // that nothing of an earlier case's target stays on show.
  std::string name;
  int count = 0;
  TargetSpec& target = state.shell.target;
  target.count = 0;
  if (!ReadNameAndFlag(state.folder, kTargetFile, &name, &count, console)) name.clear();
  // The count is zeroed again on failure because the reader works directly on the target and may
  // have stored points before it gave up.
  if (!ReadTargetPoints(state.folder, name, state.shell.targetKind, state.settings.nacaTarget,
                        &target, console)) {
    target.count = 0;
  }
}

CKorvaneDoc::CKorvaneDoc(AppState& state, WindowServices& services, QObject* parent)
    : QObject(parent), state_(state), services_(services) {
  ResetRunState(true);
}

// Creation also sets the panel length and the NACA option; New passes false and leaves both as the
// user set them.
void CKorvaneDoc::ResetRunState(bool creation) {
  state_.monitor.Update([](MonitorState& m) {
    m.pressureCount = 0;
    m.bladeCount = 0;
    m.optimizationComplete = false;
    m.deVariableCount = 0;
    m.nfe = 0;
    m.runStarted = false;
    m.newBest = false;
    m.bestPenalty = 0.0;
  });
  state_.monitor.ClearStopRequest();
  // Makes the next replay read the target again instead of keeping the one loaded before the
  // reset.
  state_.shell.targetLoaded = false;
  if (state_.runActive.load()) {
    // The working run reads the session settings directly.
    minimumValueResetPending_ = true;
  } else {
    state_.settings.minimumValue = 0.01;
  }
  if (creation) {
    state_.settings.maxPanelLength = 0.04;
    state_.settings.nacaTarget = true;
  }
}

void CKorvaneDoc::OnRunEnded() {
  // However many times New was given during the run, one reset follows; without a New the minimum
  // value stays as it is.
  if (!minimumValueResetPending_) return;
  minimumValueResetPending_ = false;
  state_.settings.minimumValue = 0.01;
}

std::string SaveFailedMessage(std::string_view what, std::string_view why) {
  std::string text = "The ";
  text.append(what).append(" options could not be saved: ").append(why);
  // A reason that already ends in a full stop does not get a second one: "disk full" and "disk
  // full." both give "...could not be saved: disk full."
  if (text.back() != '.') text += '.';
  text += "\nThe case folder may be write-protected. The dialog keeps your entries: correct "
          "the cause and press OK again, or Cancel.";
  return text;
}

bool CKorvaneDoc::OnNewDocument() {
  ResetRunState(false);
  // The view is null until SetView is called, and New then resets the state alone.
  if (view_ != nullptr) view_->ResetPlots();
  if (view_ != nullptr) view_->update();
  return true;
}

bool CKorvaneDoc::Saved(const Status& written, std::string_view what) {
  if (written) return true;
  const std::string text = SaveFailedMessage(what, written.message);
  // The text goes in as an argument, not as the format, so a percent sign in the reason is printed
  // as it stands.
  if (log_ != nullptr) log_->Print("\n%s\n", text.c_str());
  services_.ShowMessage(text);
  return false;
}

void CKorvaneDoc::OnTargetOptions() {
  const TargetOptions values = OpenTargetOptions(state_, console_);
  CTargetDlg dialog(state_, services_, console_, dialogParent_);
  dialog.SetValues(values);
  // A dialog whose options cannot be written opens again with its entries.
  while (dialog.exec() == QDialog::Accepted) {
    if (Saved(AcceptTargetOptions(state_, dialog.Values(), services_, console_), "target")) return;
  }
}

void CKorvaneDoc::OnGeometryOptions() {
  const GeometryOptions options = OpenGeometryOptions(state_, console_);
  CGeometryDlg dialog(state_, services_, dialogParent_);
  dialog.SetOptions(options);
  while (dialog.exec() == QDialog::Accepted) {
    bool panelLengthTaken = false;
    if (!Saved(AcceptGeometryOptions(state_, dialog.Options(), console_, &panelLengthTaken),
               "geometry")) {
      // Goes back to the loop condition and so opens the dialog again with its entries.
      continue;
    }
    // Here the files are already written; only the panel length was not taken over, so the user is
    // told and the dialog stays closed.
    if (!panelLengthTaken) services_.ShowMessage(kPanelLengthKeptMessage);
    return;
  }
}

void CKorvaneDoc::OnOptimizationOptions() {
  // The dialog writes on OK and stays open, saying why, when it cannot.
  EditOptimizationOptions(state_, services_, dialogParent_);
}

void CKorvaneDoc::OnConstraints() {
  CConstraintsDlg dialog(services_, dialogParent_);
  // The options are read once, before the loop, so a retry shows the user's entries and not the
  // file's.
  dialog.SetOptions(ReadConstraintOptions(state_.folder, console_));
  while (dialog.exec() == QDialog::Accepted) {
    if (Saved(WriteConstraintOptions(state_.folder, dialog.Options(), console_), "constraint")) {
      return;
    }
  }
}

void CKorvaneDoc::OnConvergenceHistory() {
  // The replay rebuilds designs in the run state that a working run uses.
  if (state_.runActive.load()) {
    services_.ShowMessage(
        "A run is working. The convergence history can be viewed when it has ended.");
    return;
  }
  // The callback captures a copy of the view pointer. It is used only while the modal dialog below
  // is running, and without a view it drops the points.
  CViewStack* view = view_;
  CHistoryDlg dialog(
      state_, services_,
      [view](std::vector<std::pair<int, double>> points) {
        if (view == nullptr) return;
        // An empty history clears the plot instead of being set as a curve without points.
        if (points.empty()) {
          view->ClearReplayPlot();
        } else {
          view->SetReplayPlot(std::move(points));
        }
      },
      dialogParent_);
  dialog.exec();
}

}  // namespace korvane
