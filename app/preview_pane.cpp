/*
 * Draws an initial blade and its pressure distribution in two stacked plots, with a status line
 * beneath. ShowResult loads the curves of a built preview; one that was not built goes to
 * ShowStale, which changes only the status text and the pens and leaves the curve data alone. Both
 * ways pass through SetStale, which repaints the two plots. bladeMiddle_ carries the blade's
 * vertical centre from ShowResult to KeepBladeProportions, which has to run again on each resize
 * because equal axis scales depend on the shape of the plot.
 */
#include "app/preview_pane.h"

#include <QLabel>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>

namespace korvane {
namespace {

// The chord range the blade plot shows, with a margin round the blade.
constexpr double kChordFrom = -0.05;
constexpr double kChordTo = 1.05;
// This sets only a provisional height: the scale ratio in KeepBladeProportions replaces the
// range's size and keeps its centre.
constexpr double kBladeHalfHeight = 0.2;  // y/c above and below the middle, before the ratio

const QColor kDesignColour(0, 0, 160);
const QColor kCamberColour(120, 120, 120);
const QColor kTargetColour(200, 0, 0);
const QColor kStaleColour(170, 170, 170);

QString KindName(GeometryKind kind) {
  switch (kind) {
    case GeometryKind::kBezier:
      return QStringLiteral("Bezier");
    case GeometryKind::kParsec:
      return QStringLiteral("PARSEC");
    case GeometryKind::kBP3333:
      return QStringLiteral("BP3333");
  }
  // Reached only by a value outside the three cases; the status line then has an empty name before
  // "blade".
  return QString();
}

QCustomPlot* MakePlot(QWidget* parent, const QString& title, const QString& xLabel,
                      const QString& yLabel) {
  auto* plot = new QCustomPlot(parent);
  plot->setFocusPolicy(Qt::NoFocus);
  plot->setMinimumSize(160, 110);
  // The plot's own axis rect occupies cell (0, 0). The new row pushes it down to row 1, so that
  // the title finds an empty cell.
  plot->plotLayout()->insertRow(0);
  plot->plotLayout()->addElement(0, 0, new QCPTextElement(plot, title));
  plot->xAxis->setLabel(xLabel);
  plot->yAxis->setLabel(yLabel);
  plot->xAxis->setRange(kChordFrom, kChordTo);
  return plot;
}

// A curve through the 1-based points 1..count of the two arrays.
template <class Array>
void SetCurve(QCPCurve* curve, int count, const Array& x, const Array& y) {
  // Both arrays need at least count + 1 elements, since element 0 is skipped. A count of 0 gives
  // empty vectors, which clears the curve. A QCPCurve keeps the points in the given order, so a
  // contour may run back over the same x.
  QVector<double> xs;
  QVector<double> ys;
  xs.reserve(count);
  ys.reserve(count);
  for (int i = 1; i <= count; ++i) {
    xs.push_back(x[static_cast<size_t>(i)]);
    ys.push_back(y[static_cast<size_t>(i)]);
  }
  curve->setData(xs, ys);
}

}  // namespace

CPreviewPane::CPreviewPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("previewPane"));

  bladePlot_ = MakePlot(this, QStringLiteral("Initial blade"), QStringLiteral("x/c"),
                        QStringLiteral("y/c"));
  bladePlot_->setObjectName(QStringLiteral("bladePlot"));
  blade_ = new QCPCurve(bladePlot_->xAxis, bladePlot_->yAxis);
  camberLine_ = new QCPCurve(bladePlot_->xAxis, bladePlot_->yAxis);
  camberLine_->setPen(QPen(kCamberColour, 1.0, Qt::DashLine));

  pressurePlot_ = MakePlot(this, QStringLiteral("Initial pressure distribution"),
                           QStringLiteral("x/c"), QStringLiteral("Cp"));
  pressurePlot_->setObjectName(QStringLiteral("pressurePlot"));
  // Suction peaks point up, as pressure distributions are drawn.
  pressurePlot_->yAxis->setRangeReversed(true);
  pressurePlot_->yAxis->setRange(-1.5, 1.0);
  // Created before the computed curve, so that the design's line is drawn over the target's
  // circles where they meet.
  target_ = new QCPCurve(pressurePlot_->xAxis, pressurePlot_->yAxis);
  target_->setName(QStringLiteral("Target"));
  target_->setLineStyle(QCPCurve::lsNone);
  target_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, kTargetColour, 4));
  pressure_ = new QCPCurve(pressurePlot_->xAxis, pressurePlot_->yAxis);
  pressure_->setName(QStringLiteral("Initial design"));
  pressurePlot_->legend->setVisible(true);
  pressurePlot_->legend->setFont(font());
  // Top right: the trailing edge, where the pressure distribution closes
  // and the plot is emptiest.
  pressurePlot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  pressureHint_ = new QCPItemText(pressurePlot_);
  // The coordinates are fractions of the axis rect from its top left corner, so the hint stays put
  // when the Cp range changes.
  pressureHint_->position->setType(QCPItemPosition::ptAxisRectRatio);
  pressureHint_->position->setCoords(0.32, 0.45);  // between the suction side and the legend
  pressureHint_->setText(QStringLiteral("Preview initial pressure\ndistribution solves the flow."));
  pressureHint_->setColor(kCamberColour);

  status_ = new QLabel(QStringLiteral("The initial blade is drawn here."), this);
  status_->setObjectName(QStringLiteral("previewStatus"));
  status_->setWordWrap(true);
  // Messages may hold characters such as "<", which must not be read as markup.
  status_->setTextFormat(Qt::PlainText);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ReserveStatusLines();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bladePlot_, 1);
  layout->addWidget(pressurePlot_, 1);
  layout->addWidget(status_);
  // Gives the blade and pressure curves their first pens. It uses both curves and both plots, so
  // it must come after they are made.
  SetStale(false);
}

QSize CPreviewPane::sizeHint() const {
  // Sizes follow the font: a line height of 16 pixels gives a hint of 480 by 544 pixels.
  const int line = fontMetrics().height();
  return {30 * line, 34 * line};
}

QSize CPreviewPane::minimumSizeHint() const {
  const int line = fontMetrics().height();
  return {10 * line, 14 * line};
}

void CPreviewPane::ShowResult(const PreviewResult& result) {
  if (!result.built) {
    ShowStale(QString::fromStdString(CouldNotBuildMessage(result.error)));
    return;
  }
  const MonitorState& d = result.design;
  SetCurve(blade_, d.bladeCount, d.bladeX, d.bladeY);
  SetCurve(camberLine_, d.camberLineCount, d.camberLineX, d.camberLineY);
  // Both limits start at 0, so the chord line always counts towards the height: a blade from 0.01
  // to 0.11 gets the middle 0.055, not 0.06.
  double low = 0.0;
  double high = 0.0;
  for (int i = 1; i <= d.bladeCount; ++i) {
    low = std::min(low, d.bladeY[static_cast<size_t>(i)]);
    high = std::max(high, d.bladeY[static_cast<size_t>(i)]);
  }
  bladeMiddle_ = 0.5 * (low + high);

  // Without a solved flow the count is 0, which removes the curve of an earlier preview and brings
  // the hint back.
  const int pressureCount = result.pressure ? d.pressureCount : 0;
  SetCurve(pressure_, pressureCount, d.pressureX, d.pressureCp);
  SetCurve(target_, result.target.count, result.target.x, result.target.y);
  const QString targetFile = QString::fromStdString(result.target.fileName);
  target_->setName(targetFile.isEmpty() ? QStringLiteral("Target")
                                        : QStringLiteral("Target %1").arg(targetFile));
  pressureHint_->setVisible(pressureCount == 0);
  if (pressureCount > 0 || result.target.count > 0) {
    // Fits the axis to both curves, then adds 8 percent at each end: Cp from -2.0 to 1.0 becomes
    // -2.24 to 1.24. A range narrower than 0.5 still gets 0.04 at each end. With neither curve
    // filled, the axis keeps the range it had.
    pressurePlot_->yAxis->rescale();
    const QCPRange range = pressurePlot_->yAxis->range();
    const double margin = 0.08 * std::max(range.size(), 0.5);
    pressurePlot_->yAxis->setRange(range.lower - margin, range.upper + margin);
  }

  const DesignPreview& r = result.report;
  QString text =
      QStringLiteral("%1 blade, %2 contour points").arg(KindName(r.kind)).arg(r.bladePoints);
  if (r.kind == GeometryKind::kParsec) {
    text += QStringLiteral(", %1 leading-edge camber points").arg(r.leCamberPoints);
  }
  text += QStringLiteral(".");
  // The angle is reported only along with a pressure distribution; 12.3456 is shown as 12.346.
  if (result.pressure) {
    text += QStringLiteral(" Computed outlet flow angle %1 degrees.").arg(r.beta2, 0, 'f', 3);
  }
  status_->setText(text);
  SetStale(false);
  KeepBladeProportions();
}

void CPreviewPane::ShowStale(const QString& why) {
  status_->setText(why);
  SetStale(true);
}

// Callers that have changed curve data rely on the replots here; nothing else repaints the
// pressure plot. The camber line and the target keep their own colours in either state.
void CPreviewPane::SetStale(bool stale) {
  stale_ = stale;
  const QColor design = stale ? kStaleColour : kDesignColour;
  blade_->setPen(QPen(design, 1.5));
  pressure_->setPen(QPen(design, 1.5));
  bladePlot_->replot();
  pressurePlot_->replot();
}

void CPreviewPane::KeepBladeProportions() {
  bladePlot_->xAxis->setRange(kChordFrom, kChordTo);
  bladePlot_->yAxis->setRange(bladeMiddle_ - kBladeHalfHeight, bladeMiddle_ + kBladeHalfHeight);
  // The ratio needs the axis rect's size, which a replot lays out.
  bladePlot_->replot();
  // Resizes the y range about its centre until both axes have the same pixels per unit. With an
  // axis rect of 440 by 200 pixels, the 1.1 chords across give 400 pixels per chord, so y spans
  // 0.5 around bladeMiddle_.
  bladePlot_->yAxis->setScaleRatio(bladePlot_->xAxis, 1.0);
  bladePlot_->replot();
}

void CPreviewPane::ReserveStatusLines() {
  // Room for a message of three lines, so that the plots keep their place
  // whatever the line says.
  status_->setMinimumHeight(3 * status_->fontMetrics().lineSpacing());
}

void CPreviewPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The reserved height is counted in lines, so it must follow the font. The null test covers a
  // font change that arrives before the constructor has made the label.
  if (event->type() == QEvent::FontChange && status_ != nullptr) ReserveStatusLines();
}

void CPreviewPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  KeepBladeProportions();
}

// These read the curves and the label themselves, so after ShowStale the counts are still those of
// the picture that was kept.
int CPreviewPane::BladePoints() const { return blade_->dataCount(); }
int CPreviewPane::PressurePoints() const { return pressure_->dataCount(); }
int CPreviewPane::TargetPoints() const { return target_->dataCount(); }
QString CPreviewPane::Status() const { return status_->text(); }

}  // namespace korvane
