/*
 * Turns the presses of three buttons into replays of recorded designs. The handlers all end in
 * ShowRecordedDesign and differ in how they set shown_, the 1-based improvement number: View
 * derives it from the count in the box, while Next and Previous move it by one. The stepping_ flag
 * tells the two cases apart and is raised just for the length of a step. After a successful replay
 * the record's own count goes back into the box, so that box and shown_ describe the same design.
 */
#include "app/history_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "run/history_files.h"

namespace korvane {

CHistoryDlg::CHistoryDlg(AppState& state, WindowServices& services, ReplayPlotSink replayPlot,
                         QWidget* parent)
    : QDialog(parent),
      state_(state),
      services_(services),
      replayPlot_(std::move(replayPlot)) {
  setWindowTitle(QStringLiteral("Convergence History"));
  setObjectName(QStringLiteral("CHistoryDlg"));

  auto* warning = new QLabel(
      QStringLiteral("To view components of the previous convergence history, ensure that "
                     "output files and geometry options have not been changed."),
      this);
  warning->setWordWrap(true);
  auto* prompt = new QLabel(QStringLiteral("View the best blade design at NFE:"), this);

  countEdit_ = new QLineEdit(this);
  countEdit_->setObjectName(QStringLiteral("edit%1").arg(kCountEditId));
  // No range is set, and a validator lets half-typed text such as a lone minus sign stand, so
  // ChosenCount still has to check the conversion.
  countEdit_->setValidator(new QIntValidator(countEdit_));
  countEdit_->setText(QStringLiteral("0"));
  prompt->setBuddy(countEdit_);

  viewButton_ = new QPushButton(QStringLiteral("&View blade and p.d."), this);
  viewButton_->setObjectName(QStringLiteral("button%1").arg(kViewButtonId));
  viewButton_->setDefault(true);
  nextButton_ = new QPushButton(QStringLiteral("&Next design"), this);
  nextButton_->setObjectName(QStringLiteral("button%1").arg(kNextButtonId));
  // With auto-default off, Enter still triggers View while this button has the focus.
  nextButton_->setAutoDefault(false);
  previousButton_ = new QPushButton(QStringLiteral("&Previous design"), this);
  previousButton_->setObjectName(QStringLiteral("button%1").arg(kPreviousButtonId));
  previousButton_->setAutoDefault(false);
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);

  connect(viewButton_, &QPushButton::clicked, this, &CHistoryDlg::OnView);
  connect(nextButton_, &QPushButton::clicked, this, &CHistoryDlg::OnNext);
  connect(previousButton_, &QPushButton::clicked, this, &CHistoryDlg::OnPrevious);
  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* countRow = new QHBoxLayout;
  countRow->addWidget(prompt);
  countRow->addWidget(countEdit_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(viewButton_);
  buttons->addWidget(nextButton_);
  buttons->addWidget(previousButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(warning);
  layout->addLayout(countRow);
  layout->addLayout(buttons);
  layout->addWidget(close);
}

int CHistoryDlg::ChosenCount() const {
  bool ok = false;
  // The conversion fails for an empty box and for a number too large for int; both then give 0,
  // which ShowRecordedDesign rejects like a typed 0.
  const int count = countEdit_->text().trimmed().toInt(&ok);
  return ok ? count : 0;
}

void CHistoryDlg::SetChosenCount(int count) { countEdit_->setText(QString::number(count)); }

void CHistoryDlg::Message(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  services_.ShowMessage(text);
}

void CHistoryDlg::OnView() {
  stepping_ = false;
  ShowRecordedDesign();
}

void CHistoryDlg::OnNext() {
  // May go one past the last record; when the history ends early, the replay sets shown_ back to
  // the number of records it read.
  ++shown_;
  stepping_ = true;
  ShowRecordedDesign();
  stepping_ = false;
}

void CHistoryDlg::OnPrevious() {
  --shown_;
  // From 1 a step leads to 0, the start of the history, without a message. From 0 it would lead to
  // -1, so it is held at 0 and the start is shown again after the message.
  if (shown_ < 0) {
    shown_ = 0;
    Message("There are no previous designs.");
  }
  stepping_ = true;
  ShowRecordedDesign();
  stepping_ = false;
}

void CHistoryDlg::ShowRecordedDesign() {
  const CaseFolder& folder = state_.folder;
  const int chosen = ChosenCount();
  // Steps are checked too, although only View uses the value.
  if (chosen <= 0) {
    Message("Choose NFE > 0");
    return;
  }

  // View counts the improvements recorded at or before the chosen count.
  if (!stepping_) {
    shown_ = 0;
    ImprovementCount found;
    if (!CountImprovements(folder, chosen, &found)) {
      Message("File ConvHistory.prn does not exist");
      return;
    }
    if (found.endReached) Message("Last NFE is %d", found.lastNfe);
    shown_ = found.improvements;
  }

  // shown_ goes in by address because the replay may lower it. On -1 the box keeps its text.
  const int nfe = ReplayRecordedDesign(state_, services_, console_, &shown_, replayPlot_);
  if (nfe >= 0) SetChosenCount(nfe);
}

}  // namespace korvane
