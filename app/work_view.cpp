#include "app/work_view.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSlider>
#include <QSplitter>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "app/korvane_view.h"
#include "app/plot_clip.h"
#include "app/view_export.h"
#include "app/view_glossary.h"
#include "app/view_points.h"
#include "app/view_render.h"
#include "base/text_format.h"

namespace korvane {

// A plot of the working view. An export paints the plots itself as vector
// drawings, so while the rest of the view is rendered the plots leave
// their place empty instead of painting their pixel buffers.
class ViewPlot : public QCustomPlot {
 public:
  explicit ViewPlot(QWidget* parent = nullptr) : QCustomPlot(parent) {}
  void SetPaintSuppressed(bool on) { suppressed_ = on; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!suppressed_) QCustomPlot::paintEvent(event);
  }
  // A hidden plot may be given no room at all; it has nothing to draw then.
  void resizeEvent(QResizeEvent* event) override {
    if (!event->size().isEmpty()) QCustomPlot::resizeEvent(event);
  }

 private:
  bool suppressed_ = false;
};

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

size_t At(int i) { return static_cast<size_t>(i); }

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

// QSvgGenerator of Qt before 6.7 ignores clipping, so in an SVG file a curve
// that leaves its axes would run across the rest of the view. While an SVG
// file is drawn, the plottables hold only their parts inside the axes; the
// destructor puts their data back.
class DataClipper {
 public:
  explicit DataClipper(const std::array<ViewPlot*, 3>& plots) {
    for (ViewPlot* plot : plots) {
      if (!plot->isVisible()) continue;
      const QRectF rect = plot->axisRect()->rect();
      const int count = plot->plottableCount();
      for (int i = 0; i < count; ++i) {
        QCPAbstractPlottable* plottable = plot->plottable(i);
        if (!plottable->visible()) continue;
        if (auto* curve = qobject_cast<QCPCurve*>(plottable)) Clip(plot, curve, rect);
        if (auto* graph = qobject_cast<QCPGraph*>(plottable)) Clip(graph, rect);
      }
    }
  }
  ~DataClipper() {
    for (auto& [curve, data] : curves_) curve->setData(data);
    for (auto& [curve, style] : curveScatters_) curve->setScatterStyle(style);
    for (auto& [graph, data] : graphs_) graph->setData(data);
    for (auto& [graph, style] : graphStyles_) graph->setLineStyle(style);
    for (auto& [plot, markers] : markers_) plot->removePlottable(markers);
  }
  DataClipper(const DataClipper&) = delete;
  DataClipper& operator=(const DataClipper&) = delete;

 private:
  static QPointF Pixel(const QCPAbstractPlottable* p, double key, double value) {
    return QPointF(p->keyAxis()->coordToPixel(key), p->valueAxis()->coordToPixel(value));
  }
  static std::pair<double, double> Coord(const QCPAbstractPlottable* p, QPointF pixel) {
    if (!std::isfinite(pixel.x())) return {qQNaN(), qQNaN()};
    return {p->keyAxis()->pixelToCoord(pixel.x()), p->valueAxis()->pixelToCoord(pixel.y())};
  }
  static bool AllInside(const std::vector<QPointF>& points, const QRectF& rect) {
    return std::all_of(points.begin(), points.end(), [&](QPointF p) { return rect.contains(p); });
  }

  void Clip(QCustomPlot* plot, QCPCurve* curve, const QRectF& rect) {
    std::vector<QPointF> pixels;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
      pixels.push_back(Pixel(curve, it->key, it->value));
    }
    if (AllInside(pixels, rect)) return;
    std::vector<QPointF> kept;
    if (curve->lineStyle() == QCPCurve::lsNone) {
      std::copy_if(pixels.begin(), pixels.end(), std::back_inserter(kept),
                   [&](QPointF p) { return rect.contains(p); });
    } else {
      kept = ClipPolyline(pixels, rect);
      if (!curve->scatterStyle().isNone()) {
        // The cut points must not get markers: the markers of the points
        // inside go on a plottable of their own.
        auto* markers = new QCPCurve(curve->keyAxis(), curve->valueAxis());
        markers->setLayer(curve->layer());
        markers->setLineStyle(QCPCurve::lsNone);
        markers->setScatterStyle(curve->scatterStyle());
        markers->removeFromLegend();
        QVector<QCPCurveData> inside;
        for (QPointF p : pixels) {
          if (!rect.contains(p)) continue;
          const auto [key, value] = Coord(curve, p);
          inside.push_back(QCPCurveData(inside.size(), key, value));
        }
        markers->data()->set(inside, true);
        markers_.emplace_back(plot, markers);
        curveScatters_.emplace_back(curve, curve->scatterStyle());
        curve->setScatterStyle(QCPScatterStyle());
      }
    }
    QVector<QCPCurveData> data;
    for (QPointF p : kept) {
      const auto [key, value] = Coord(curve, p);
      data.push_back(QCPCurveData(data.size(), key, value));
    }
    curves_.emplace_back(curve, curve->data());
    curve->setData(QSharedPointer<QCPCurveDataContainer>(new QCPCurveDataContainer));
    curve->data()->set(data, true);
  }

  void Clip(QCPGraph* graph, const QRectF& rect) {
    std::vector<QPointF> pixels;
    double lastValue = qQNaN();
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
      // A step line holds each value until the next point.
      if (graph->lineStyle() == QCPGraph::lsStepLeft && !pixels.empty()) {
        pixels.push_back(Pixel(graph, it->key, lastValue));
      }
      pixels.push_back(Pixel(graph, it->key, it->value));
      lastValue = it->value;
    }
    if (AllInside(pixels, rect)) return;
    std::vector<QPointF> kept;
    if (graph->lineStyle() == QCPGraph::lsNone) {
      std::copy_if(pixels.begin(), pixels.end(), std::back_inserter(kept),
                   [&](QPointF p) { return rect.contains(p); });
    } else {
      kept = ClipPolyline(pixels, rect);
      graphStyles_.emplace_back(graph, graph->lineStyle());
      graph->setLineStyle(QCPGraph::lsLine);
    }
    QVector<QCPGraphData> data;
    double key = 0.0;
    for (QPointF p : kept) {
      const auto [k, value] = Coord(graph, p);
      // A gap keeps the key of the point before it, so the keys stay sorted.
      if (std::isfinite(k)) key = k;
      data.push_back(QCPGraphData(key, value));
    }
    graphs_.emplace_back(graph, graph->data());
    graph->setData(QSharedPointer<QCPGraphDataContainer>(new QCPGraphDataContainer));
    graph->data()->set(data, true);
  }

  std::vector<std::pair<QCPCurve*, QSharedPointer<QCPCurveDataContainer>>> curves_;
  std::vector<std::pair<QCPCurve*, QCPScatterStyle>> curveScatters_;
  std::vector<std::pair<QCPGraph*, QSharedPointer<QCPGraphDataContainer>>> graphs_;
  std::vector<std::pair<QCPGraph*, QCPGraph::LineStyle>> graphStyles_;
  std::vector<std::pair<QCustomPlot*, QCPCurve*>> markers_;
};

}  // namespace

CWorkView::CWorkView(ViewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("CWorkView"));
  setAutoFillBackground(true);

  resetButton_ = new QPushButton(QStringLiteral("Reset zoom"), this);
  resetButton_->setToolTip(
      QStringLiteral("Back to the default ranges of all plots (or double-click a plot)"));
  cpAutoscale_ = new QCheckBox(QStringLiteral("Autoscale Cp"), this);
  cpAutoscale_->setToolTip(
      QStringLiteral("Fit the Cp axis to the data instead of the classic range +1 to -4"));
  logScale_ = new QCheckBox(QStringLiteral("Logarithmic error axis"), this);
  logScale_->setChecked(true);
  // The read-out and the replay's label take the room there is: they must
  // not keep the window from being made narrow.
  cursorLabel_ = new QLabel(this);
  cursorLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  cursorLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* controls = new QHBoxLayout;
  controls->addWidget(resetButton_);
  controls->addWidget(cpAutoscale_);
  controls->addWidget(logScale_);
  controls->addWidget(cursorLabel_, 1);

  BuildPlots();

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setTracking(false);
  slider_->setToolTip(QStringLiteral("Choose a recorded improvement of the last run to show its design"));
  sliderLabel_ = new QLabel(this);
  sliderLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  sliderLabel_->setMinimumWidth(120);
  auto* sliderRow = new QHBoxLayout;
  sliderRow->addWidget(new QLabel(QStringLiteral("Recorded design:"), this));
  sliderRow->addWidget(slider_, 2);
  sliderRow->addWidget(sliderLabel_, 1);

  auto* top = new QSplitter(Qt::Horizontal, this);
  top->addWidget(pressurePlot_);
  top->addWidget(historyPlot_);
  // Starting proportions; the user may move the handles.
  top->setSizes({600, 500});
  plots_ = new QSplitter(Qt::Vertical, this);
  plots_->addWidget(top);
  plots_->addWidget(bladePlot_);
  plots_->setSizes({600, 300});

  statusList_ = new QListWidget(this);
  optionsList_ = new QListWidget(this);
  viscousList_ = new QListWidget(this);
  viscousList_->setObjectName(QStringLiteral("viscousList"));
  for (QListWidget* list : {statusList_, optionsList_, viscousList_}) {
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setUniformItemSizes(true);
  }
  auto* side = new QWidget(this);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  QFont heading = font();
  heading.setBold(true);
  auto* statusTitle = new QLabel(QStringLiteral("Status"), side);
  statusTitle->setFont(heading);
  auto* optionsTitle = new QLabel(QStringLiteral("Options"), side);
  optionsTitle->setFont(heading);
  sideLayout->addWidget(statusTitle);
  sideLayout->addWidget(statusList_, 1);
  sideLayout->addWidget(optionsTitle);
  sideLayout->addWidget(optionsList_, 1);
  viscousTitle_ = new QLabel(QStringLiteral("Boundary layers"), side);
  viscousTitle_->setFont(heading);
  sideLayout->addWidget(viscousTitle_);
  sideLayout->addWidget(viscousList_);
  viscousTitle_->hide();
  viscousList_->hide();
  side->setMinimumWidth(180);

  auto* plotsBox = new QWidget(this);
  auto* plotsLayout = new QVBoxLayout(plotsBox);
  plotsLayout->setContentsMargins(0, 0, 0, 0);
  plotsLayout->addLayout(controls);
  plotsLayout->addWidget(plots_, 1);
  plotsLayout->addLayout(sliderRow);

  auto* main = new QSplitter(Qt::Horizontal, this);
  main->addWidget(plotsBox);
  main->addWidget(side);
  main->setStretchFactor(0, 1);
  main->setStretchFactor(1, 0);
  main->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(main);

  connect(resetButton_, &QPushButton::clicked, this, &CWorkView::ResetZoom);
  connect(cpAutoscale_, &QCheckBox::toggled, this, [this] {
    zoomed_[static_cast<int>(PlotId::kPressure)] = false;
    ApplyDefaultRanges(PlotId::kPressure);
    pressurePlot_->replot(QCustomPlot::rpQueuedReplot);
  });
  connect(logScale_, &QCheckBox::toggled, this, &CWorkView::SetLogScale);
  connect(slider_, &QSlider::valueChanged, this, &CWorkView::OnSliderChanged);
  // Releasing the handle where it was pressed still chooses that design;
  // released elsewhere, the change of value that follows chooses.
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    if (slider_->sliderPosition() == slider_->value() && slider_->value() >= 1) {
      emit replayRequested(slider_->value());
    }
  });
  connect(&model_, &ViewModel::changed, this, &CWorkView::UpdateFromModel);

  UpdateFromModel();
}

CWorkView::~CWorkView() = default;

QCustomPlot* CWorkView::PressurePlot() const { return pressurePlot_; }
QCustomPlot* CWorkView::BladePlot() const { return bladePlot_; }
QCustomPlot* CWorkView::HistoryPlot() const { return historyPlot_; }

ViewPlot* CWorkView::Plot(PlotId which) const {
  switch (which) {
    case PlotId::kPressure:
      return pressurePlot_;
    case PlotId::kBlade:
      return bladePlot_;
    case PlotId::kHistory:
      break;
  }
  return historyPlot_;
}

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

void CWorkView::UpdateFromModel() {
  UpdatePressure();
  UpdateBlade();
  UpdateHistory();
  UpdateSidePanel();
  UpdateSlider();
  for (PlotId id : {PlotId::kPressure, PlotId::kBlade, PlotId::kHistory}) {
    if (!zoomed_[static_cast<int>(id)]) ApplyDefaultRanges(id);
    Plot(id)->replot(QCustomPlot::rpQueuedReplot);
  }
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

std::vector<std::string> ViscousLines(const ViscousView& v) {
  std::vector<std::string> lines;
  if (!v.present) return lines;
  lines.push_back(StringPrintf("Re = %.3g", v.reynolds));
  if (!v.marched) {
    lines.push_back("No boundary layers: " + v.failure);
    return lines;
  }
  static constexpr const char* kSurfaceNames[2] = {"Upper", "Lower"};
  for (size_t k = 0; k < 2; ++k) {
    std::string line = std::string(kSurfaceNames[k]) + ": ";
    line += v.transition[k] ? StringPrintf("transition x/c = %.3f", v.transitionXc[k])
                            : std::string("laminar to the trailing edge");
    lines.push_back(line);
    lines.push_back(v.separated[k] ? StringPrintf("  separates at x/c = %.3f", v.separationXc[k])
                                   : std::string("  attached"));
    lines.push_back(StringPrintf("  theta/c at TE = %.5f", v.trailingEdgeTheta[k]));
  }
  if (v.lossAvailable) {
    lines.push_back(v.isolated ? StringPrintf("CD = %.5f", v.loss)
                               : StringPrintf("Loss coefficient = %.5f", v.loss));
  } else {
    lines.push_back("Loss: not known (separated)");
  }
  lines.push_back(StringPrintf("Diffusion factor = %.3f", v.diffusionFactor));
  lines.push_back(StringPrintf("W_max/W2 = %.3f", v.equivalentDiffusion));
  lines.push_back(StringPrintf("de Haller W2/W1 = %.3f", v.deHaller));
  lines.push_back(StringPrintf("Peak suction at x/c = %.3f", v.peakSuctionXc));
  return lines;
}

void CWorkView::UpdateSidePanel() {
  const ViewInputs& in = model_.Inputs();
  auto fill = [&in](QListWidget* list, const std::vector<std::string>& lines) {
    // Items are reused, so a refresh during a run changes only the texts
    // that changed.
    while (list->count() > static_cast<int>(lines.size())) delete list->takeItem(list->count() - 1);
    for (size_t i = 0; i < lines.size(); ++i) {
      const QString text = QString::fromStdString(lines[i]);
      QListWidgetItem* item = nullptr;
      if (static_cast<int>(i) < list->count()) {
        item = list->item(static_cast<int>(i));
      } else {
        item = new QListWidgetItem(list);
      }
      if (item->text() != text) item->setText(text);
      const QString tip = ColumnLineMeaning(lines, i, in);
      if (item->toolTip() != tip) item->setToolTip(tip);
    }
  };
  fill(statusList_, StatusColumnLines(in));
  fill(optionsList_, OptionsColumnLines(in));
  const std::vector<std::string> viscous = ViscousLines(in.monitor.viscous);
  fill(viscousList_, viscous);
  viscousTitle_->setVisible(!viscous.empty());
  viscousList_->setVisible(!viscous.empty());
}

void CWorkView::UpdateSlider() {
  const HistoryPoints& recorded = model_.RecordedHistory();
  const int count = static_cast<int>(recorded.size());
  const int shown = std::clamp(static_cast<int>(model_.ReplayPoints().size()), 0, count);
  settingSlider_ = true;
  slider_->setRange(count > 0 ? 1 : 0, count);
  if (shown > 0) slider_->setValue(shown);
  settingSlider_ = false;
  // The replay rebuilds designs in the run state that a working run uses.
  slider_->setEnabled(count > 0 && !model_.RunActive());
  if (count == 0) {
    sliderLabel_->setText(QStringLiteral("no recorded run"));
  } else if (shown == 0) {
    sliderLabel_->setText(QStringLiteral("%1 improvements").arg(count));
  } else {
    const auto& [nfe, error] = recorded[At(shown - 1)];
    sliderLabel_->setText(QStringLiteral("%1 of %2: %3 flow calculations, error %4")
                              .arg(shown)
                              .arg(count)
                              .arg(nfe)
                              .arg(ReadableNumber(error)));
  }
}

void CWorkView::OnSliderChanged(int value) {
  if (settingSlider_ || value < 1) return;
  emit replayRequested(value);
}

void CWorkView::SelectDesignAt(double flowCalculations) {
  const HistoryPoints& recorded = model_.RecordedHistory();
  if (recorded.empty() || model_.RunActive()) return;
  int improvement = 0;
  while (At(improvement) < recorded.size() && recorded[At(improvement)].first <= flowCalculations) {
    ++improvement;
  }
  emit replayRequested(std::max(improvement, 1));
}

void CWorkView::OnHistoryClicked(QCPAbstractPlottable* plottable, QMouseEvent* event) {
  if (plottable != items_.bestError && plottable != items_.recordedError && plottable != items_.shownDesign) {
    return;
  }
  SelectDesignAt(historyPlot_->xAxis->pixelToCoord(event->position().x()));
}

void CWorkView::ResetZoom() {
  for (PlotId id : {PlotId::kPressure, PlotId::kBlade, PlotId::kHistory}) {
    zoomed_[static_cast<int>(id)] = false;
    ApplyDefaultRanges(id);
    Plot(id)->replot(QCustomPlot::rpQueuedReplot);
  }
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

void CWorkView::ShowCursor(PlotId which, QMouseEvent* event) {
  ViewPlot* plot = Plot(which);
  const QPointF at = event->position();
  if (!plot->axisRect()->rect().contains(at.toPoint())) {
    cursorLabel_->clear();
    return;
  }
  const double x = plot->xAxis->pixelToCoord(at.x());
  const double y = plot->yAxis->pixelToCoord(at.y());
  switch (which) {
    case PlotId::kPressure:
      cursorLabel_->setText(QStringLiteral("x/c = %1   Cp = %2").arg(x, 0, 'f', 4).arg(y, 0, 'f', 3));
      break;
    case PlotId::kBlade:
      cursorLabel_->setText(QStringLiteral("x/c = %1   y/c = %2").arg(x, 0, 'f', 4).arg(y, 0, 'f', 4));
      break;
    case PlotId::kHistory:
      cursorLabel_->setText(
          QStringLiteral("flow calculations = %1   error = %2").arg(std::llround(x)).arg(ReadableNumber(y)));
      break;
  }
}

void CWorkView::PaintTo(QCPPainter& painter, bool cutAtAxes) {
  const std::array<ViewPlot*, 3> plots = {pressurePlot_, bladePlot_, historyPlot_};
  std::optional<DataClipper> clipper;
  if (cutAtAxes) clipper.emplace(plots);
  for (ViewPlot* plot : plots) plot->SetPaintSuppressed(true);
  render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  for (ViewPlot* plot : plots) plot->SetPaintSuppressed(false);
  for (ViewPlot* plot : plots) {
    if (!plot->isVisibleTo(this)) continue;
    // The plot's layout and ticks must be current before it draws itself.
    plot->replot(QCustomPlot::rpImmediateRefresh);
    painter.save();
    painter.translate(plot->mapTo(this, QPoint(0, 0)));
    plot->toPainter(&painter, plot->width(), plot->height());
    painter.restore();
  }
}

bool CWorkView::SavePicture(const QString& path, QString* error) {
  const QSize pixels = size();
  const PictureSpec spec{QSizeF(pixels.width() / kScreenDpi, pixels.height() / kScreenDpi),
                         static_cast<int>(kScreenDpi), static_cast<int>(kScreenDpi),
                         static_cast<int>(kScreenDpi)};
  return WritePictureFile(
      path, spec,
      [this](QPaintDevice& device, const QRect& target, bool vector) {
        QCPPainter painter;
        if (!painter.begin(&device)) return false;
        if (vector) painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        painter.fillRect(target, Qt::white);
        PaintTo(painter, dynamic_cast<QSvgGenerator*>(&device) != nullptr);
        return painter.end();
      },
      error);
}

bool SaveWorkViewPicture(ViewModel& model, QSize size, const QString& path, QString* error) {
  // The view sits in a plain window of its size that is never put on a
  // screen; the window has no layout, so its size is the one given.
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen, true);
  window.resize(size);
  CWorkView view(model, &window);
  view.setGeometry(QRect(QPoint(0, 0), size));
  window.show();
  // Lay out the splitters and plots at this size before drawing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  view.ResetZoom();
  const bool saved = view.SavePicture(path, error);
  window.hide();
  return saved;
}

}  // namespace korvane
