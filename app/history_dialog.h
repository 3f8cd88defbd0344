// The convergence-history dialog: shows the best design of a finished run as
// it stood at a chosen flow-calculation count, and steps through the
// recorded improvements from there. The designs are rebuilt from
// "ConvHistory.prn", "animPVbl.prn" and the current option files.
#pragma once

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/history_replay.h"
#include "base/console.h"
#include "base/window_services.h"

class QLineEdit;
class QPushButton;

namespace korvane {

class CHistoryDlg : public QDialog {
  Q_OBJECT

 public:
  // Control identifiers of the dialog template.
  static constexpr int kCountEditId = 1125;
  static constexpr int kViewButtonId = 1126;
  static constexpr int kNextButtonId = 1127;
  static constexpr int kPreviousButtonId = 1128;

  CHistoryDlg(AppState& state, WindowServices& services, ReplayPlotSink replayPlot,
              QWidget* parent = nullptr);

  // The three buttons.
  void OnView();
  void OnNext();
  void OnPrevious();

  // The count in the edit box; 0 when it holds no number.
  int ChosenCount() const;
  void SetChosenCount(int count);
  // Number of improvements up to and including the design shown.
  int ShownImprovement() const { return shown_; }

  QLineEdit* CountEdit() const { return countEdit_; }
  QPushButton* ViewButton() const { return viewButton_; }
  QPushButton* NextButton() const { return nextButton_; }
  QPushButton* PreviousButton() const { return previousButton_; }

 private:
  void ShowRecordedDesign();
  void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));

  AppState& state_;
  WindowServices& services_;
  ReplayPlotSink replayPlot_;
  NullConsole console_;

  int shown_ = 0;
  bool stepping_ = false;

  QLineEdit* countEdit_ = nullptr;
  QPushButton* viewButton_ = nullptr;
  QPushButton* nextButton_ = nullptr;
  QPushButton* previousButton_ = nullptr;
};

}  // namespace korvane
