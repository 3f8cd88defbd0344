/*
 * Replays designs recorded during an optimization run. View counts the records in ConvHistory.prn
 * up to the typed NFE, while Next and Previous move that number, shown_, by one; stepping_ tells
 * ShowRecordedDesign which of the two applies. ShowRecordedDesign then reads that many records
 * from the start of ConvHistory.prn and animPVbl.prn side by side, puts the last one in the shared
 * monitor and has the blade rebuilt from it. The option files must still describe the recorded
 * geometry, because they decide how many numbers make up one record.
 */
#include "app/HistoryDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "app/KorvaneDoc.h"
#include "run/design_preview.h"
#include "run/option_files.h"
#include "run/run_state.h"

namespace korvane {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};
// Closed on every way out of the replay.
using CaseFile = std::unique_ptr<std::FILE, FileCloser>;

CaseFile OpenForReading(const CaseFolder& folder, const char* name) {
  return CaseFile(std::fopen(folder.Resolve(name).c_str(), "r"));
}

// The first header field of the PARSEC data file named in "PARSInfo.r"
// (3 or 4 leading-edge camber points); unchanged when it cannot be read.
void ReadParameterHeader(const CaseFolder& folder, Console& console, int* leCamberPoints) {
  std::string dataFile;
  int flag = 0;
  if (!ReadNameAndFlag(folder, "PARSInfo.r", &dataFile, &flag, console)) return;
  CaseFile file(std::fopen(folder.Resolve(dataFile).c_str(), "r"));
  if (file == nullptr) {
    console.Print("\nError opening %s", dataFile.c_str());
    return;
  }
  int points = 0;
  if (std::fscanf(file.get(), "%d", &points) == 1) *leCamberPoints = points;
}

}  // namespace

// state_ refers to the shared AppState, which must outlive the dialog and already hold a run.
// leCamberPoints_ starts from that run's table and is the fallback when ReadParameterHeader cannot
// read the file.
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
  // Without a range the validator lets negative numbers through, and a button click does not wait
  // for acceptable input, so ShowRecordedDesign checks the count itself.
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

// Empty, unfinished or overflowing text gives 0, which ShowRecordedDesign refuses like any other
// count below 1.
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
  // Steps by record, not by NFE: from record 2 at NFE 25 it goes to record 3, even if that was
  // made at NFE 60.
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
    // With records at NFE 10, 25 and 60, a chosen 30 gives shown_ = 2 and the field later reads
    // 25; a chosen 100 counts all three and reports 60 as the last NFE.
    shown_ = 0;
    CaseFile history = OpenForReading(folder, "ConvHistory.prn");
    if (history == nullptr) {
      Message("File ConvHistory.prn does not exist");
      return;
    }
    int count = 0;  // the count read last
    for (;;) {
      int read = 0;
      double error = 0.0;
      if (std::fscanf(history.get(), "%d %lf", &read, &error) != 2) {
        Message("Last NFE is %d", count);
        break;
      }
      // Stops at the first larger count, so the records are taken to be in rising order of NFE.
      if (read > chosen) break;
      count = read;
      ++shown_;
    }
  }

  CaseFile history = OpenForReading(folder, "ConvHistory.prn");
  if (history == nullptr) {
    Message("File ConvHistory.prn does not exist");
    return;
  }
  CaseFile parameters = OpenForReading(folder, "animPVbl.prn");
  if (parameters == nullptr) {
    Message("File animPVbl.prn does not exist");
    return;
  }

  std::string word;
  int flag = 0;
  const bool profile = ReadNameAndFlag(folder, "TargType.r", &word, &flag, console_) && word == "Profile";
  // Cleared so that a failed read of GeomType.r cannot leave the target name behind; an empty word
  // is refused below.
  word.clear();
  ReadNameAndFlag(folder, "GeomType.r", &word, &flag, console_);
  const bool bp3333 = word == "BP3333";
  if (word != "PARSEC" && !bp3333) {
    Message("This option is currently available only for PARSEC geometry");
    return;
  }

  // Values recorded per improvement: the shape parameters, and for a
  // pressure target the two spacing variables after them.
  ReadParameterHeader(folder, console_, &leCamberPoints_);
  // For PARSEC with 3 leading-edge camber points and a pressure target, 13 + 2 = 15 numbers are
  // read per record. For a profile target only the 13 are read, and slots 14 and 15 are fixed at 0
  // and 1.
  int values = bp3333 ? 12 : (leCamberPoints_ == 3 ? 13 : 15);
  MonitorState current = state_.monitor.Snapshot();
  std::array<double, kMonitorParameters + 1> best = current.bestShapeParameters;
  if (profile) {
    best[static_cast<size_t>(values + 1)] = 0.0;
    best[static_cast<size_t>(values + 2)] = 1.0;
  } else {
    values += 2;
  }

  int nfe = current.nfe;
  double deviation = current.bestDeviation;
  std::vector<std::pair<int, double>> points;
  // The two files are matched by position alone: record i owns the i-th block of "values" numbers,
  // so a wrong block length would shift all later records. Each pass overwrites the last, and with
  // shown_ at 0 the monitor's current count and deviation remain.
  for (int i = 0; i < shown_; ++i) {
    if (std::fscanf(history.get(), "%d %lf", &nfe, &deviation) != 2) {
      Message("Last NFE is %d", nfe);
      // Next past the last record ends here: shown_ falls back to the number of records read, so
      // the last design stays on view.
      shown_ = i;
      break;
    }
    points.emplace_back(nfe, deviation);
    for (int k = 1; k <= values; ++k) {
      double value = 0.0;
      // Slots count from 1. A number that cannot be read leaves the slot as it was.
      if (std::fscanf(parameters.get(), "%lf ", &value) == 1) best[static_cast<size_t>(k)] = value;
    }
  }
  history.reset();
  parameters.reset();
  SetChosenCount(nfe);

  // Shown as if it were the best design of a run.
  if (replayPlot_) replayPlot_(points);
  // The view draws the replayed design as it drew the run's.
  state_.shell.targetKind = profile ? 1 : 0;
  state_.shell.geometryType = bp3333 ? 2 : 0;
  if (!state_.shell.targetLoaded) LoadTarget(state_, console_);
  state_.shell.targetLoaded = true;
  // The monitor is changed in one step after both files have been read, so the early returns above
  // leave it as it was.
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
  // Cleared whether or not the rebuild worked, so the flag does not outlast this replay.
  state_.monitor.Update([](MonitorState& m) { m.replayShown = false; });
  if (!built) {
    const std::string text = "The design could not be rebuilt: " + preview.error + ".";
    services_.ShowMessage(text);
  }
}

}  // namespace korvane
