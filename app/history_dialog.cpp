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

#include "app/korvane_doc.h"
#include "run/design_preview.h"
#include "run/history_files.h"
#include "base/option_files.h"
#include "design/run_state.h"

namespace korvane {

CHistoryDlg::CHistoryDlg(AppState& state, WindowServices& services, ReplayPlotSink replayPlot,
                         QWidget* parent)
    : QDialog(parent),
      state_(state),
      services_(services),
      replayPlot_(std::move(replayPlot)),
      leCamberPoints_(state.run->shapeTable.leCamberPoints) {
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
  countEdit_->setValidator(new QIntValidator(countEdit_));
  countEdit_->setText(QStringLiteral("0"));
  prompt->setBuddy(countEdit_);

  viewButton_ = new QPushButton(QStringLiteral("&View blade and p.d."), this);
  viewButton_->setObjectName(QStringLiteral("button%1").arg(kViewButtonId));
  viewButton_->setDefault(true);
  nextButton_ = new QPushButton(QStringLiteral("&Next design"), this);
  nextButton_->setObjectName(QStringLiteral("button%1").arg(kNextButtonId));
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
  ++shown_;
  stepping_ = true;
  ShowRecordedDesign();
  stepping_ = false;
}

void CHistoryDlg::OnPrevious() {
  --shown_;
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

  ReplayHistoryFiles files;
  switch (files.Open(folder)) {
    case ReplayHistoryFiles::OpenResult::kOk:
      break;
    case ReplayHistoryFiles::OpenResult::kNoHistory:
      Message("File ConvHistory.prn does not exist");
      return;
    case ReplayHistoryFiles::OpenResult::kNoParameters:
      Message("File animPVbl.prn does not exist");
      return;
  }

  std::string word;
  int flag = 0;
  const bool profile = ReadNameAndFlag(folder, "TargType.r", &word, &flag, console_) && word == "Profile";
  word.clear();
  ReadNameAndFlag(folder, "GeomType.r", &word, &flag, console_);
  const bool bp3333 = word == "BP3333";
  if (word != "PARSEC" && !bp3333) {
    Message("This option is currently available only for PARSEC geometry");
    return;
  }

  // Values recorded per improvement: the shape parameters, and for a
  // pressure target the two spacing variables after them.
  ReadParameterHeaderField(folder, console_, &leCamberPoints_);
  int values = bp3333 ? 12 : (leCamberPoints_ == 3 ? 13 : 15);
  MonitorState current = state_.monitor.Snapshot();
  std::array<double, kMonitorParameters + 1> best = current.bestShapeParameters;
  if (profile) {
    best[static_cast<size_t>(values + 1)] = 0.0;
    best[static_cast<size_t>(values + 2)] = 1.0;
  } else {
    values += 2;
  }

  const RecordedDesigns recorded =
      files.Read(shown_, values, current.nfe, current.bestDeviation, &best);
  files.Close();
  if (recorded.endReached) {
    Message("Last NFE is %d", recorded.nfe);
    shown_ = recorded.read;
  }
  const int nfe = recorded.nfe;
  const double deviation = recorded.deviation;
  const std::vector<std::pair<int, double>>& points = recorded.points;
  SetChosenCount(nfe);

  // Shown as if it were the best design of a run.
  if (replayPlot_) replayPlot_(points);
  // The view draws the replayed design as it drew the run's.
  state_.shell.SetTargetKind(profile ? TargetKind::kProfile : TargetKind::kPressureDistribution);
  state_.shell.SetGeometryKind(bp3333 ? GeometryKind::kBP3333 : GeometryKind::kParsec);
  if (!state_.shell.targetLoaded) LoadTarget(state_, console_);
  state_.shell.targetLoaded = true;
  state_.monitor.Update([&](MonitorState& m) {
    m.nfe = nfe;
    m.replayNfe = nfe;
    m.bestDeviation = deviation;
    m.bestShapeParameters = best;
    m.runStarted = true;
    m.replayShown = true;
  });

  const RunContext context{folder,   *state_.run, state_.monitor, services_, state_.settings,
                           state_.generators, console_, nullptr, 1};
  DesignPreview preview;
  const int built = BuildDesignFromFiles(context, !profile, &preview);
  state_.monitor.Update([](MonitorState& m) { m.replayShown = false; });
  if (!built) {
    const std::string text = "The design could not be rebuilt: " + preview.error + ".";
    services_.ShowMessage(text);
  }
}

}  // namespace korvane
