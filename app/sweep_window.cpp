/*
 * Runs an inlet-angle sweep on the case's blade and shows outlet angle, diffusion factor and loss
 * in three plots stacked over the inlet angle. The constructor loads the blade into blade_, fills
 * the fields from it and, if the metal angles can be found, sweeps at once. Sweep turns the fields
 * into a SweepInput, has result_ filled, then updates swept_, the summary and the plots. Draw and
 * both exports read result_ and not the fields, so edits take effect only with the next successful
 * sweep.
 */
#include "app/sweep_window.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>
#include <string>

#include "app/dialog_fields.h"
#include "base/angle_limits.h"
#include "base/window_services.h"

namespace korvane {
namespace {

// Writes through QSaveFile, which collects the data in a temporary file and replaces path only in
// commit(). If opening, writing or committing fails, a file already at path keeps its old content.
// *error is set only when the result is false.
bool WriteFile(const QString& path, const std::string& text, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    *error = file.errorString();
    return false;
  }
  return true;
}

// A spacing value as its field shows it.
QString SpacingText(double value) { return QString::number(value, 'g', 10); }

}  // namespace

// A case without a usable blade still opens the window: the summary gives the reason, and Sweep
// refuses to run because haveBlade_ is false.
CSweepWindow::CSweepWindow(const CaseFolder& folder, double maxPanelLength,
                           WindowServices& services, QWidget* parent)
    : QDialog(parent),
      folder_(folder),
      services_(services),
      blade_(std::make_unique<SweepBlade>()),
      result_(std::make_unique<SweepResult>()) {
  setWindowTitle(QStringLiteral("Incidence Sweep"));
  setObjectName(QStringLiteral("CSweepWindow"));
  const Status built = CaseSweepBlade(folder.Dir(), maxPanelLength, blade_.get());
  haveBlade_ = static_cast<bool>(built);

  range_ = DescribedEdit(this, QStringLiteral("-10:10:1"), QStringLiteral("Inlet angles"),
                         QStringLiteral("Inlet angles FROM:TO:STEP, degrees"));
  // The fallbacks, 1 for the pitch/chord ratio and 0 for the stagger angle below, fill the fields
  // when the blade brings no value of its own.
  pitchChord_ = DescribedEdit(
      this, SpacingText(blade_->pitchChord.value_or(1.0)),
      QStringLiteral("Pitch/chord ratio"),
      QStringLiteral("Blade spacing over chord (no unit); the case's own by default"));
  stagger_ = DescribedEdit(this, SpacingText(blade_->staggerDeg.value_or(0.0)),
                           QStringLiteral("Stagger angle"),
                           QStringLiteral("Stagger angle, degrees; the case's own by default"));
  layers_ = new QCheckBox(QStringLiteral("&Boundary layers at Re ="), this);
  layers_->setToolTip(
      QStringLiteral("March the boundary layers at every angle (loss, transition)"));
  reynolds_ = DescribedEdit(this, QStringLiteral("500000"), QStringLiteral("Reynolds number"),
                            QStringLiteral("Chord Reynolds number on the inlet velocity"));
  // The box starts unchecked and toggled is emitted only on a change, so the field's first state
  // has to be set by hand.
  reynolds_->setEnabled(false);
  connect(layers_, &QCheckBox::toggled, reynolds_, &QWidget::setEnabled);

  auto* sweep = new QPushButton(QStringLiteral("&Sweep"), this);
  sweep->setDefault(true);
  auto* csv = new QPushButton(QStringLiteral("Export &CSV..."), this);
  auto* svg = new QPushButton(QStringLiteral("Export S&VG..."), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(sweep, &QPushButton::clicked, this, [this] { Sweep(); });
  connect(csv, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                     QString::fromStdString(folder_.Resolve("sweep.csv").string()),
                                     QStringLiteral("CSV file (*.csv)"));
    // The path is empty when the file dialog was cancelled.
    if (!path.isEmpty()) ExportCsv(path);
  });
  connect(svg, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export SVG"),
                                     QString::fromStdString(folder_.Resolve("sweep.svg").string()),
                                     QStringLiteral("SVG drawing (*.svg)"));
    if (!path.isEmpty()) ExportSvg(path);
  });
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  summary_ = new QLabel(haveBlade_ ? QString::fromStdString("Blade: " + blade_->origin)
                                   : QString::fromStdString("No blade: " + built.message),
                        this);
  summary_->setWordWrap(true);

  plot_ = new QCustomPlot(this);
  plot_->setMinimumSize(520, 480);
  // A new QCustomPlot brings its own axis rect; it is removed so that the three rows made below
  // fill the layout alone.
  plot_->plotLayout()->clear();
  const char* labels[] = {"beta2 (deg)", "DF", "loss"};
  for (int row = 0; row < 3; ++row) {
    auto* rect = new QCPAxisRect(plot_);
    plot_->plotLayout()->addElement(row, 0, rect);
    rect->axis(QCPAxis::atLeft)->setLabel(QString::fromLatin1(labels[row]));
    rect->axis(QCPAxis::atBottom)
        ->setLabel(row == 2 ? QStringLiteral("inlet angle beta1 (deg)") : QString());
    // Graphs are numbered in the order they are added, so the row number is also the index that
    // Draw passes to graph(). A new or reordered row must be matched there.
    QCPGraph* graph = plot_->addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    graph->setPen(QPen(QColor(31, 92, 184), 1.5));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
  }
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Inlet angles FROM:TO:STEP:"), range_);
  form->addRow(QStringLiteral("&Pitch/chord ratio:"), pitchChord_);
  form->addRow(QStringLiteral("S&tagger angle (deg):"), stagger_);
  auto* layerRow = new QHBoxLayout;
  layerRow->addWidget(layers_);
  layerRow->addWidget(reynolds_, 1);
  form->addRow(layerRow);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sweep);
  buttons->addStretch(1);
  buttons->addWidget(csv);
  buttons->addWidget(svg);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addLayout(form);
  layout->addWidget(plot_, 1);
  layout->addLayout(buttons);
  // The sweep starts 10 degrees either side of the blade's inlet metal
  // angle (zero incidence).
  double inletMetal = 0.0;
  double outletMetal = 0.0;
  // This block has to stay last, since Sweep reads the fields and writes to summary_ and the
  // graphs, which must all exist by then.
  if (haveBlade_ && ContourMetalAngles(blade_->contour, &inletMetal, &outletMetal)) {
    // The stagger is added to the contour's inlet angle and the sum rounded to a whole degree:
    // 32.4 with a stagger of 15 gives 47.4, so the centre is 47 and the field reads 37:57:1.
    const double centre = std::round(inletMetal + blade_->staggerDeg.value_or(0.0));
    range_->setText(QStringLiteral("%1:%2:1").arg(centre - 10.0).arg(centre + 10.0));
    // The inviscid sweep takes a few milliseconds: the window opens with it.
    Sweep();
  }
}

CSweepWindow::~CSweepWindow() = default;

// swept_ is empty until a sweep has succeeded, and the title then ends after "of".
QString CSweepWindow::Title() const { return QStringLiteral("Off-design sweep of ") + swept_; }

// Each failure shows a message and returns false before swept_, the summary and the plots are
// touched, so they go on describing the last sweep that succeeded.
bool CSweepWindow::Sweep() {
  if (!haveBlade_) {
    services_.ShowMessage("The case has no blade to sweep.");
    return false;
  }
  SweepInput input;
  if (const Status parsed = ParseSweepRange(range_->text().trimmed().toStdString(), &input.angles);
      !parsed) {
    services_.ShowMessage("Inlet angles: " + parsed.message + ".");
    return false;
  }
  FieldProblem problem;
  // The && stops at the first field that cannot be read, so problem describes that field when
  // RefuseField reports it.
  bool ok = ReadNumberField(pitchChord_, 0.0, kNoUpperLimit, &input.pitchChord, &problem) &&
            ReadNumberField(stagger_, -kMaxStaggerDeg, kMaxStaggerDeg, &input.staggerDeg, &problem);
  if (ok && layers_->isChecked()) {
    BoundaryLayerOptions layers;
    ok = ReadNumberField(reynolds_, kMinReynolds, kMaxReynolds, &layers.reynolds, &problem);
    // input.layers is assigned only with the box checked. A Reynolds number that failed to read is
    // assigned too, but the !ok test below returns before it is used.
    input.layers = layers;
  }
  if (!ok) {
    RefuseField(services_, problem);
    return false;
  }
  // A field left as it opened is the blade's own spacing to its last digit.
  if (blade_->pitchChord && pitchChord_->text() == SpacingText(*blade_->pitchChord)) {
    // SpacingText keeps ten significant digits: a ratio of 2/3 shows as 0.6666666667, and the
    // number read back from that text would differ slightly from the blade's.
    input.pitchChord = *blade_->pitchChord;
  }
  if (blade_->staggerDeg && stagger_->text() == SpacingText(*blade_->staggerDeg)) {
    input.staggerDeg = *blade_->staggerDeg;
  }
  // The input only points at the contour, which stays owned by blade_ and so outlives the call.
  input.contour = &blade_->contour;
  if (const Status swept = SweepInletAngles(input, result_.get()); !swept) {
    services_.ShowMessage("No sweep: " + swept.message + ".");
    return false;
  }
  // The blade and the spacing of the figures shown, for the summary and
  // the title of their drawing.
  swept_ = QString::fromStdString(SweepBladeText(*blade_, input.pitchChord, input.staggerDeg));
  summary_->setText(QStringLiteral("Swept %1; inlet metal angle %2, outlet metal angle %3 degrees")
                        .arg(swept_)
                        .arg(result_->inletMetalDeg, 0, 'f', 2)
                        .arg(result_->outletMetalDeg, 0, 'f', 2) +
                    (blade_->note.empty() ? QString()
                                          : QStringLiteral("\nNote: ") +
                                                QString::fromStdString(blade_->note)));
  Draw();
  return true;
}

// Angles without a solution are left out, and the line then joins their neighbours directly. Loss
// has its own x values because it can exist at fewer angles than the other two curves; if no point
// has a loss, the third graph becomes empty.
void CSweepWindow::Draw() {
  QVector<double> x[3], y[3];
  for (const SweepPoint& p : result_->points) {
    if (!p.solved) continue;
    x[0].push_back(p.beta1);
    y[0].push_back(p.beta2);
    x[1].push_back(p.beta1);
    y[1].push_back(p.diffusionFactor);
    if (p.marched && p.loss) {
      x[2].push_back(p.beta1);
      y[2].push_back(*p.loss);
    }
  }
  for (int i = 0; i < 3; ++i) {
    // The true tells QCustomPlot that the x values already ascend, so it does not sort them. They
    // come in the order of result_->points, which therefore has to run from low to high beta1.
    plot_->graph(i)->setData(x[i], y[i], true);
    // Every successful sweep fits the axes anew, which discards any range the user had dragged or
    // zoomed to.
    plot_->graph(i)->rescaleAxes();
  }
  plot_->replot();
}

// The path comes from the caller, so the export also works without the file dialog. What is
// written is result_, whatever the fields say now.
bool CSweepWindow::ExportCsv(const QString& path) {
  QString error;
  if (!WriteFile(path, SweepCsv(*result_), &error)) {
    services_.ShowMessage("The CSV file could not be written: " + error.toStdString());
    return false;
  }
  return true;
}

// The drawing's title is built from swept_, which Sweep sets together with the results, so it
// names the spacing that was swept even if the fields have been edited since.
bool CSweepWindow::ExportSvg(const QString& path) {
  QString error;
  if (!WriteFile(path, SweepSvg(*result_, Title().toStdString()), &error)) {
    services_.ShowMessage("The SVG file could not be written: " + error.toStdString());
    return false;
  }
  return true;
}

}  // namespace korvane
