// The working view's three plots: their set-up, their data from the model
// and their default ranges.
#include "app/work_view.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QSplitter>

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "app/view_plot.h"
#include "app/view_points.h"
#include "base/text_format.h"

namespace korvane {
namespace {

// Colours of the working view: the result in strong colours, the target in
// red above it, what is there for comparison in light grey.
const QColor kUpperColor(31, 92, 184);
const QColor kLowerColor(214, 110, 0);
const QColor kTargetColor(220, 20, 20);
const QColor kBladeColor(20, 20, 20);
const QColor kFaintColor(170, 170, 170);
const QColor kTransitionColor(0, 150, 70);
const QColor kSeparationColor(120, 0, 160);
const QColor kErrorColor(220, 20, 20);

// The layer above the plot's main layer on which the targets are drawn,
// so that no result line hides them.
const QString kTargetLayer = QStringLiteral("targets");

// Default x range of the chordwise axes: the chord with a small margin, so
// that points at the leading and trailing edges stay clear of the axes.
constexpr double kChordMargin = 0.02;
// Margin around autoscaled data, as a fraction of their extent.
constexpr double kDataMargin = 0.05;
// Flow-calculation axis before the first improvement, as in the picture.
constexpr double kEmptyHistoryWidth = 500.0;
// A log axis spans at least this factor, so that a single error or a flat
// curve still gets a few labelled ticks.
constexpr double kMinimumLogSpan = 3.0;

// Room per tick label along each axis, in pixels, and the most ticks an
// axis gets.
constexpr int kPixelsPerXTick = 90;
constexpr int kPixelsPerYTick = 45;
constexpr int kMostTicks = 10;


// Linear ticks labelled with ReadableNumber.
class ReadableTicker : public QCPAxisTicker {
 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override { return ReadableNumber(tick); }
};

// Whole numbers (flow calculations) written out in full.
class CountTicker : public QCPAxisTicker {
 public:
  CountTicker() { setTickStepStrategy(tssReadability); }

 protected:
  double getTickStep(const QCPRange& range) override {
    return std::max(1.0, QCPAxisTicker::getTickStep(range));
  }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::number(static_cast<long long>(std::llround(tick)));
  }
};

// Logarithmic ticks that stay useful on short ranges: at powers of ten over
// many decades, at 1, 2 and 5 times them where the axis has room for those,
// and at linear steps when even those give fewer than three ticks.
class ErrorLogTicker : public QCPAxisTickerLog {
 protected:
  QVector<double> createTickVector(double tickStep, const QCPRange& range) override {
    fine_ = false;
    if (!(range.lower > 0.0) || !(range.upper > range.lower)) {
      return QCPAxisTickerLog::createTickVector(tickStep, range);
    }
    // 1, 2 and 5 give three ticks a decade: used while the axis has room.
    const double decades = std::log10(range.upper / range.lower);
    if (decades * 3.0 > std::max(tickCount(), 6)) return QCPAxisTickerLog::createTickVector(tickStep, range);
    fine_ = true;
    QVector<double> ticks;
    const int first = static_cast<int>(std::floor(std::log10(range.lower)));
    const int last = static_cast<int>(std::ceil(std::log10(range.upper)));
    for (int e = first; e <= last; ++e) {
      for (double mantissa : {1.0, 2.0, 5.0}) {
        const double tick = mantissa * std::pow(10.0, e);
        if (tick >= range.lower && tick <= range.upper) ticks.push_back(tick);
      }
    }
    if (ticks.size() >= 3) return ticks;
    ticks = QCPAxisTicker::createTickVector(QCPAxisTicker::getTickStep(range), range);
    ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [](double t) { return !(t > 0.0); }), ticks.end());
    return ticks;
  }
  int getSubTickCount(double tickStep) override {
    return fine_ ? 0 : QCPAxisTickerLog::getSubTickCount(tickStep);
  }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override { return ReadableNumber(tick); }

 private:
  bool fine_ = false;
};

QPen Pen(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine) {
  QPen pen(color, width, style);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// The widest a legend may be, in pixels: wider than any screen.
constexpr int kLegendMaximumWidth = 100000;

// The value of a curve at x, linearly between its two nearest points in x
// (the curve's points need not be sorted).
double CurveValueAt(const std::vector<FilePoint>& curve, double x) {
  double best = curve.front().y;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i + 1 < curve.size(); ++i) {
    const FilePoint& a = curve[i];
    const FilePoint& b = curve[i + 1];
    if ((x - a.x) * (x - b.x) <= 0.0 && a.x != b.x) return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    const double distance = std::fabs(a.x - x);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = a.y;
    }
  }
  return best;
}

// Title above the axes, legend below them: the legend never covers data.
void SetUpPlot(QCustomPlot* plot, const QString& title, const QString& xTitle, const QString& yTitle) {
  plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot->setMouseTracking(true);
  plot->setNoAntialiasingOnDrag(true);
  plot->addLayer(kTargetLayer, plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);

  QFont titleFont = plot->font();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
  plot->plotLayout()->insertRow(0);
  plot->plotLayout()->addElement(0, 0, new QCPTextElement(plot, title, titleFont));

  plot->legend->setVisible(true);
  plot->legend->setBorderPen(Qt::NoPen);
  plot->legend->setBrush(Qt::NoBrush);
  plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  plot->legend->setWrap(4);
  plot->legend->setSelectableParts(QCPLegend::spItems);
  plot->axisRect()->insetLayout()->take(plot->legend);
  plot->plotLayout()->addElement(2, 0, plot->legend);
  plot->plotLayout()->setRowStretchFactor(0, 0.001);
  plot->plotLayout()->setRowStretchFactor(2, 0.001);
  plot->plotLayout()->setRowSpacing(2);
  plot->legend->setMargins(QMargins(4, 0, 4, 2));
  // A grid's widest size is that of its entries: an empty legend would cap
  // the layout's one column, axes and title with it, at its margins. A
  // width of its own (below Qt's "no limit", which the layout ignores)
  // lifts the cap.
  plot->legend->setMaximumSize(kLegendMaximumWidth, QWIDGETSIZE_MAX);

  plot->xAxis->setLabel(xTitle);
  plot->yAxis->setLabel(yTitle);
  plot->xAxis2->setVisible(true);
  plot->yAxis2->setVisible(true);
  plot->xAxis2->setTickLabels(false);
  plot->yAxis2->setTickLabels(false);
  QObject::connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot->xAxis2,
                   qOverload<const QCPRange&>(&QCPAxis::setRange));
  QObject::connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), plot->yAxis2,
                   qOverload<const QCPRange&>(&QCPAxis::setRange));
}

QCPCurve* AddCurve(QCustomPlot* plot, const QString& name, const QPen& pen) {
  auto* curve = new QCPCurve(plot->xAxis, plot->yAxis);
  curve->setName(name);
  curve->setPen(pen);
  curve->setSelectable(QCP::stNone);
  return curve;
}

QCPGraph* AddGraph(QCustomPlot* plot, const QString& name, const QPen& pen) {
  QCPGraph* graph = plot->addGraph();
  graph->setName(name);
  graph->setPen(pen);
  graph->setSelectable(QCP::stNone);
  return graph;
}

void SetCurve(QCPCurve* curve, const std::vector<FilePoint>& points) {
  QVector<QCPCurveData> data;
  data.reserve(static_cast<qsizetype>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    data.push_back(QCPCurveData(static_cast<double>(i), points[i].x, points[i].y));
  }
  curve->data()->set(data, true);
}

void SetGraph(QCPGraph* graph, const std::vector<FilePoint>& points) {
  QVector<QCPGraphData> data;
  data.reserve(static_cast<qsizetype>(points.size()));
  for (const FilePoint& p : points) data.push_back(QCPGraphData(p.x, p.y));
  graph->data()->set(data, false);
}

// Shows a plottable's legend entry only while it has something to show.
void ShowInLegend(QCPAbstractPlottable* plottable, bool shown) {
  if (shown) {
    plottable->addToLegend();
  } else {
    plottable->removeFromLegend();
  }
}

// The x and y extent of some point lists; empty when they hold no finite point.
struct Extent {
  double xMin = std::numeric_limits<double>::infinity();
  double xMax = -std::numeric_limits<double>::infinity();
  double yMin = std::numeric_limits<double>::infinity();
  double yMax = -std::numeric_limits<double>::infinity();
  bool Empty() const { return !(xMax >= xMin); }
  void Add(const std::vector<FilePoint>& points, bool positiveOnly = false) {
    for (const FilePoint& p : points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || (positiveOnly && !(p.y > 0.0))) continue;
      xMin = std::min(xMin, p.x);
      xMax = std::max(xMax, p.x);
      yMin = std::min(yMin, p.y);
      yMax = std::max(yMax, p.y);
    }
  }
};

QCPRange Padded(double lower, double upper, double margin) {
  double span = upper - lower;
  if (!(span > 0.0)) span = std::max(std::abs(upper), 1.0) * 0.1;
  return QCPRange(lower - margin * span, upper + margin * span);
}

}  // namespace

void CWorkView::BuildPlots() {
  pressurePlot_ = new ViewPlot(this);
  pressurePlot_->setObjectName(QStringLiteral("pressurePlot"));
  SetUpPlot(pressurePlot_, QStringLiteral("Pressure distribution"), QStringLiteral("x/c (chord fractions)"),
            QStringLiteral("Pressure coefficient Cp"));
  pressurePlot_->yAxis->setRangeReversed(true);
  pressurePlot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ReadableTicker));
  pressurePlot_->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ReadableTicker));
  items_.upperCp = AddCurve(pressurePlot_, QStringLiteral("Upper surface"), Pen(kUpperColor, 2.0));
  items_.lowerCp = AddCurve(pressurePlot_, QStringLiteral("Lower surface"), Pen(kLowerColor, 2.0));
  items_.targetCp = AddGraph(pressurePlot_, QStringLiteral("Target"), Pen(kTargetColor, 1.5));
  items_.targetCp->setLineStyle(QCPGraph::lsNone);
  items_.targetCp->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, kTargetColor, Qt::white, 6));
  items_.targetCp->setLayer(kTargetLayer);
  items_.transitionMarks = AddGraph(pressurePlot_, QStringLiteral("Transition"), Pen(kTransitionColor, 2.0));
  items_.transitionMarks->setLineStyle(QCPGraph::lsNone);
  items_.transitionMarks->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssTriangle, kTransitionColor, kTransitionColor, 10));
  items_.transitionMarks->setLayer(kTargetLayer);
  items_.separationMarks = AddGraph(pressurePlot_, QStringLiteral("Separation"), Pen(kSeparationColor, 2.5));
  items_.separationMarks->setLineStyle(QCPGraph::lsNone);
  items_.separationMarks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, 12));
  items_.separationMarks->setLayer(kTargetLayer);

  bladePlot_ = new ViewPlot(this);
  bladePlot_->setObjectName(QStringLiteral("bladePlot"));
  SetUpPlot(bladePlot_, QStringLiteral("Blade"), QStringLiteral("x/c (chord fractions)"),
            QStringLiteral("y/c (chord fractions)"));
  bladePlot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ReadableTicker));
  bladePlot_->yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ReadableTicker));
  items_.initialBlade = AddCurve(bladePlot_, QStringLiteral("Initial blade"), Pen(kFaintColor, 1.5));
  items_.blade = AddCurve(bladePlot_, QStringLiteral("Best blade"), Pen(kBladeColor, 2.0));
  items_.camberLine =
      AddCurve(bladePlot_, QStringLiteral("Camber line"), Pen(kBladeColor, 1.0, Qt::DashLine));
  items_.thickness =
      AddCurve(bladePlot_, QStringLiteral("Half-thickness"), Pen(kUpperColor, 1.0, Qt::DashDotLine));
  items_.thickness->setVisible(false);
  items_.targetProfile =
      AddCurve(bladePlot_, QStringLiteral("Target profile"), Pen(kTargetColor, 1.0, Qt::DashLine));
  items_.targetProfile->setScatterStyle(
      QCPScatterStyle(QCPScatterStyle::ssCircle, kTargetColor, Qt::white, 5));
  items_.targetProfile->setLayer(kTargetLayer);

  historyPlot_ = new ViewPlot(this);
  historyPlot_->setObjectName(QStringLiteral("historyPlot"));
  SetUpPlot(historyPlot_, QStringLiteral("Convergence"), QStringLiteral("Flow calculations"),
            QStringLiteral("Error (deviation from target)"));
  historyPlot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new CountTicker));
  items_.recordedError = AddGraph(historyPlot_, QStringLiteral("Recorded run"), Pen(kFaintColor, 2.0));
  items_.recordedError->setLineStyle(QCPGraph::lsStepLeft);
  items_.bestError = AddGraph(historyPlot_, QStringLiteral("Best error"), Pen(kErrorColor, 2.0));
  items_.bestError->setLineStyle(QCPGraph::lsStepLeft);
  items_.shownDesign = AddGraph(historyPlot_, QStringLiteral("Shown design"), Pen(kBladeColor, 1.5));
  items_.shownDesign->setLineStyle(QCPGraph::lsNone);
  items_.shownDesign->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, kBladeColor, kBladeColor, 8));
  items_.shownDesign->setLayer(kTargetLayer);
  // Clicks on the curves choose a design; the curves report clicks only
  // when selectable, and the selection itself is not shown.
  for (QCPGraph* graph : {items_.recordedError, items_.bestError}) {
    graph->setSelectable(QCP::stSingleData);
    graph->setSelectionDecorator(nullptr);
  }
  SetLogScale(true);

  for (PlotId id : {PlotId::kPressure, PlotId::kBlade, PlotId::kHistory}) {
    ViewPlot* plot = Plot(id);
    const int index = static_cast<int>(id);
    auto userRange = [this, index] {
      if (!settingRanges_) zoomed_[index] = true;
    };
    connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, userRange);
    connect(plot->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, userRange);
    connect(plot, &QCustomPlot::mouseDoubleClick, this, [this, id] {
      zoomed_[static_cast<int>(id)] = false;
      ApplyDefaultRanges(id);
      Plot(id)->replot(QCustomPlot::rpQueuedReplot);
    });
    connect(plot, &QCustomPlot::mouseMove, this, [this, id](QMouseEvent* event) { ShowCursor(id, event); });
    // A legend entry switches its curve on and off.
    connect(plot, &QCustomPlot::legendClick, this,
            [plot](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
              auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
              if (entry == nullptr) return;
              QCPAbstractPlottable* plottable = entry->plottable();
              plottable->setVisible(!plottable->visible());
              entry->setTextColor(plottable->visible() ? Qt::black : kFaintColor);
              plot->replot(QCustomPlot::rpQueuedReplot);
            });
  }
  if (auto* entry = bladePlot_->legend->itemWithPlottable(items_.thickness)) entry->setTextColor(kFaintColor);
  // As many ticks as the axes have room for, so that narrow plots keep
  // their labels apart.
  for (ViewPlot* plot : {pressurePlot_, bladePlot_, historyPlot_}) {
    connect(plot, &QCustomPlot::afterLayout, this, [plot] {
      const QRect area = plot->axisRect()->rect();
      const int xTicks = std::clamp(area.width() / kPixelsPerXTick, 2, kMostTicks);
      const int yTicks = std::clamp(area.height() / kPixelsPerYTick, 2, kMostTicks);
      bool changed = false;
      for (auto [axis, count] : {std::pair{plot->xAxis, xTicks}, std::pair{plot->yAxis, yTicks}}) {
        if (axis->ticker()->tickCount() == count) continue;
        axis->ticker()->setTickCount(count);
        changed = true;
      }
      if (changed) plot->replot(QCustomPlot::rpQueuedReplot);
    });
  }
  connect(bladePlot_, &QCustomPlot::afterLayout, this, &CWorkView::KeepBladeScale);
  connect(historyPlot_, &QCustomPlot::plottableClick, this,
          [this](QCPAbstractPlottable* plottable, int, QMouseEvent* event) {
            OnHistoryClicked(plottable, event);
          });
}

void CWorkView::SetLogScale(bool on) {
  QCPAxis* axis = historyPlot_->yAxis;
  if (on) {
    axis->setScaleType(QCPAxis::stLogarithmic);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new ErrorLogTicker));
    historyPlot_->yAxis2->setScaleType(QCPAxis::stLogarithmic);
  } else {
    axis->setScaleType(QCPAxis::stLinear);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new ReadableTicker));
    historyPlot_->yAxis2->setScaleType(QCPAxis::stLinear);
  }
  historyPlot_->yAxis2->setTicker(axis->ticker());
  zoomed_[static_cast<int>(PlotId::kHistory)] = false;
  // A log axis leaves out errors of 0, which it cannot show.
  if (items_.bestError != nullptr) UpdateHistory();
  ApplyDefaultRanges(PlotId::kHistory);
  historyPlot_->replot(QCustomPlot::rpQueuedReplot);
}

void CWorkView::UpdatePressure() {
  const ViewInputs& in = model_.Inputs();
  // A profile target has no pressure distribution: the other plots take
  // the room, the blade as much as the convergence plot.
  const bool profile = ProfileTarget(in);
  if (profile != pressurePlot_->isHidden()) {
    pressurePlot_->setVisible(!profile);
    cpAutoscale_->setEnabled(!profile);
    const int height = std::max(plots_->height(), 3);
    plots_->setSizes(profile ? QList<int>{height / 2, height / 2} : QList<int>{2 * height / 3, height / 3});
  }
  const SurfaceSplit split = SplitPressureBySurface(in.monitor);
  SetCurve(items_.upperCp, split.upper);
  SetCurve(items_.lowerCp, split.lower);
  const bool target = PressureTarget(in) && in.targetLoaded;
  SetGraph(items_.targetCp, target ? TargetPoints(in) : std::vector<FilePoint>());
  ShowInLegend(items_.upperCp, !split.upper.empty());
  ShowInLegend(items_.lowerCp, !split.lower.empty());
  ShowInLegend(items_.targetCp, target && in.target.count > 0);

  // Transition and separation sit on the Cp curve of their surface.
  std::vector<FilePoint> transitions;
  std::vector<FilePoint> separations;
  const ViscousView& viscous = in.monitor.viscous;
  if (viscous.present && viscous.marched) {
    const std::array<const std::vector<FilePoint>*, 2> surfaces = {&split.upper, &split.lower};
    for (size_t k = 0; k < 2; ++k) {
      const std::vector<FilePoint>& curve = *surfaces[k];
      if (curve.empty()) continue;
      if (viscous.transition[k]) {
        transitions.push_back({viscous.transitionXc[k], CurveValueAt(curve, viscous.transitionXc[k])});
      }
      if (viscous.separated[k]) {
        separations.push_back({viscous.separationXc[k], CurveValueAt(curve, viscous.separationXc[k])});
      }
    }
  }
  std::sort(transitions.begin(), transitions.end(), [](auto& a, auto& b) { return a.x < b.x; });
  std::sort(separations.begin(), separations.end(), [](auto& a, auto& b) { return a.x < b.x; });
  SetGraph(items_.transitionMarks, transitions);
  SetGraph(items_.separationMarks, separations);
  ShowInLegend(items_.transitionMarks, !transitions.empty());
  ShowInLegend(items_.separationMarks, !separations.empty());
}

void CWorkView::UpdateBlade() {
  const ViewInputs& in = model_.Inputs();
  const MonitorState& m = in.monitor;
  const int n = std::clamp(m.bladeCount, 0, kMonitorPoints);
  SetCurve(items_.blade, Points(n, m.bladeX, m.bladeY));
  SetCurve(items_.camberLine, Points(std::min(n / 2, m.camberLineCount), m.camberLineX, m.camberLineY));
  SetCurve(items_.thickness, Points(std::min(n / 2, m.thicknessCount), m.thicknessX, m.thicknessY));
  SetCurve(items_.initialBlade, model_.InitialBlade());
  const bool profile = ProfileTarget(in) && in.target.count > 0;
  SetCurve(items_.targetProfile, profile ? TargetPoints(in) : std::vector<FilePoint>());
  ShowInLegend(items_.blade, n > 0);
  ShowInLegend(items_.camberLine, !items_.camberLine->data()->isEmpty());
  ShowInLegend(items_.thickness, !items_.thickness->data()->isEmpty());
  ShowInLegend(items_.initialBlade, !model_.InitialBlade().empty());
  ShowInLegend(items_.targetProfile, profile);
}

void CWorkView::UpdateHistory() {
  const ViewInputs& in = model_.Inputs();
  const bool log = logScale_->isChecked();
  auto shown = [log](std::vector<FilePoint> points) {
    if (log) {
      points.erase(
          std::remove_if(points.begin(), points.end(), [](const FilePoint& p) { return !(p.y > 0.0); }),
          points.end());
    }
    return points;
  };
  // As in the picture, the curve of the model's plot appears once a run
  // has started (or a replay shows one).
  const std::vector<FilePoint> best =
      in.monitor.runStarted ? shown(PlotPoints(model_.Plot())) : std::vector<FilePoint>();
  const std::vector<FilePoint> recorded = shown(HistoryAsPoints(model_.RecordedHistory()));
  SetGraph(items_.bestError, best);
  SetGraph(items_.recordedError, recorded);
  std::vector<FilePoint> design;
  const HistoryPoints& replay = model_.ReplayPoints();
  if (!replay.empty()) design = shown({{static_cast<double>(replay.back().first), replay.back().second}});
  SetGraph(items_.shownDesign, design);
  ShowInLegend(items_.bestError, !best.empty());
  ShowInLegend(items_.recordedError, !recorded.empty());
  ShowInLegend(items_.shownDesign, !design.empty());
}

void CWorkView::ApplyDefaultRanges(PlotId which) {
  settingRanges_ = true;
  switch (which) {
    case PlotId::kPressure: {
      Extent data;
      for (const QCPCurve* curve : {items_.upperCp, items_.lowerCp}) {
        std::vector<FilePoint> points;
        for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
          points.push_back({it->key, it->value});
        }
        data.Add(points);
      }
      std::vector<FilePoint> target;
      for (auto it = items_.targetCp->data()->constBegin(); it != items_.targetCp->data()->constEnd(); ++it) {
        target.push_back({it->key, it->value});
      }
      data.Add(target);
      double xLow = -kChordMargin, xHigh = 1.0 + kChordMargin;
      if (!data.Empty()) {
        xLow = std::min(xLow, data.xMin - kChordMargin);
        xHigh = std::max(xHigh, data.xMax + kChordMargin);
      }
      pressurePlot_->xAxis->setRange(xLow, xHigh);
      if (cpAutoscale_->isChecked() && !data.Empty()) {
        pressurePlot_->yAxis->setRange(Padded(data.yMin, data.yMax, kDataMargin));
      } else {
        pressurePlot_->yAxis->setRange(kClassicCpTop, kClassicCpBottom);
      }
      break;
    }
    case PlotId::kBlade: {
      Extent data;
      for (const QCPCurve* curve :
           {items_.blade, items_.initialBlade, items_.targetProfile, items_.camberLine}) {
        std::vector<FilePoint> points;
        for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
          points.push_back({it->key, it->value});
        }
        data.Add(points);
      }
      if (data.Empty()) {
        data.xMin = 0.0;
        data.xMax = 1.0;
        data.yMin = -0.05;
        data.yMax = 0.15;
      }
      const QCPRange x = Padded(data.xMin, data.xMax, kDataMargin);
      const QCPRange y = Padded(data.yMin, data.yMax, kDataMargin);
      bladePlot_->xAxis->setRange(x);
      bladePlot_->yAxis->setRange(y);
      // Equal scales: the axis that would be stretched gets the wider range.
      const QRect area = bladePlot_->axisRect()->rect();
      if (area.width() > 0 && area.height() > 0) {
        const double xPerPixel = x.size() / area.width();
        const double yPerPixel = y.size() / area.height();
        if (xPerPixel >= yPerPixel) {
          bladePlot_->yAxis->setScaleRatio(bladePlot_->xAxis, 1.0);
        } else {
          bladePlot_->xAxis->setScaleRatio(bladePlot_->yAxis, 1.0);
        }
      }
      break;
    }
    case PlotId::kHistory: {
      Extent data;
      const bool log = logScale_->isChecked();
      for (const QCPGraph* graph : {items_.bestError, items_.recordedError}) {
        std::vector<FilePoint> points;
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
          points.push_back({it->key, it->value});
        }
        data.Add(points, log);
      }
      const double xHigh = data.Empty() ? kEmptyHistoryWidth : std::max(data.xMax * 1.03, 10.0);
      historyPlot_->xAxis->setRange(0.0, xHigh);
      if (log) {
        double low = data.Empty() ? 0.01 : data.yMin;
        double high = data.Empty() ? 1.0 : data.yMax;
        // Widen in log space: a margin on both ends, at least a few ticks.
        const double span = std::max(high / low, kMinimumLogSpan);
        const double centre = std::sqrt(low * high);
        low = std::min(low, centre / std::sqrt(span)) / 1.15;
        high = std::max(high, centre * std::sqrt(span)) * 1.15;
        historyPlot_->yAxis->setRange(low, high);
      } else if (data.Empty()) {
        historyPlot_->yAxis->setRange(0.0, 1.0);
      } else {
        const QCPRange padded = Padded(std::min(0.0, data.yMin), data.yMax, kDataMargin);
        historyPlot_->yAxis->setRange(std::min(0.0, data.yMin), padded.upper);
      }
      break;
    }
  }
  settingRanges_ = false;
}

void CWorkView::KeepBladeScale() {
  // Resizing changes the pixels per unit of each axis; the blade keeps its
  // true shape by adjusting the y range about its centre.
  const QRect area = bladePlot_->axisRect()->rect();
  if (area.width() <= 0 || area.height() <= 0) return;
  const double xPerPixel = bladePlot_->xAxis->range().size() / area.width();
  const double yPerPixel = bladePlot_->yAxis->range().size() / area.height();
  if (std::abs(xPerPixel - yPerPixel) <= 1.0e-9 * std::max(xPerPixel, yPerPixel)) return;
  const bool saved = settingRanges_;
  settingRanges_ = true;
  if (zoomed_[static_cast<int>(PlotId::kBlade)]) {
    bladePlot_->yAxis->setScaleRatio(bladePlot_->xAxis, 1.0);
  } else {
    ApplyDefaultRanges(PlotId::kBlade);
  }
  settingRanges_ = saved;
  bladePlot_->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace korvane
