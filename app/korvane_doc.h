// The document of the window program. It stores nothing of its own: its
// commands change the program-wide state that runs share, and New resets
// the run state. The case folder is the document: every option dialog
// writes its files when it closes with OK, so there is nothing else to save
// (the main window's File commands open and copy case folders).
#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <string_view>

#include "app/app_state.h"
#include "base/console.h"
#include "base/records.h"
#include "base/window_services.h"

class QWidget;

namespace korvane {

class CViewStack;

// The document template: window title, document name, new-document name,
// file filter, extension, registered type and type description, one per line.
inline constexpr const char* kDocumentTemplate =
    "Korvane\n\nKorvane\n\n\nKorvane.Document\nKorvane Document";

// Reads the target named in "Target.r" into the shell's target, as a NACA
// file when the target kind is a profile and the NACA option is on, else as
// two columns. A missing or bad file leaves the target as the readers leave
// it; nothing is reported here.
void LoadTarget(AppState& state, Console& console);


// What an option dialog's OK says when its files cannot be written:
// "The WHAT options could not be saved: WHY." and that the dialog keeps its
// entries.
std::string SaveFailedMessage(std::string_view what, std::string_view why);

class CKorvaneDoc : public QObject {
  Q_OBJECT

 public:
  // Creating the document resets the run state and the session settings.
  CKorvaneDoc(AppState& state, WindowServices& services, QObject* parent = nullptr);

  // The view New resets and the replay draws in; the parent of the dialogs.
  void SetView(CViewStack* view) { view_ = view; }
  void SetDialogParent(QWidget* parent) { dialogParent_ = parent; }
  // The log that an option file which cannot be written is reported in,
  // beside the message.
  void SetLog(Console* log) { log_ = log; }

  // New: resets the run state (not the NACA option and the panel length).
  // Returns false when the new document could not be prepared.
  bool OnNewDocument();

  // The option commands and the history command.
  void OnTargetOptions();
  void OnGeometryOptions();
  void OnOptimizationOptions();
  void OnConstraints();
  void OnConvergenceHistory();

  // Called when a run has ended: a New given during the run resets the
  // minimum function value now, since the run read it while it worked.
  void OnRunEnded();

 private:
  // Both document creation and New.
  void ResetRunState(bool creation);
  // True when the dialog's files were written; otherwise says why, in a
  // message and the log, and the dialog is shown again.
  bool Saved(const Status& written, std::string_view what);

  AppState& state_;
  WindowServices& services_;
  CViewStack* view_ = nullptr;
  QWidget* dialogParent_ = nullptr;
  NullConsole console_;
  Console* log_ = nullptr;
  bool minimumValueResetPending_ = false;
};

}  // namespace korvane
