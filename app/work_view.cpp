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

// Points i = 1..count of two 1-based lists.
template <size_t N>
std::vector<FilePoint> Points(int count, const std::array<double, N>& x, const std::array<double, N>& y) {
  std::vector<FilePoint> points;
  const int n = std::clamp(count, 0, static_cast<int>(N) - 1);
  points.reserve(At(n));
  for (int i = 1; i <= n; ++i) points.push_back({x[At(i)], y[At(i)]});
  return points;
}

std::vector<FilePoint> TargetPoints(const ViewInputs& in) {
  return Points(std::min(in.target.count, kMaxTargetPoints), in.target.x, in.target.y);
}

bool PressureTarget(const ViewInputs& in) { return in.targetKind == TargetKind::kPressureDistribution; }
bool ProfileTarget(const ViewInputs& in) { return in.targetKind == TargetKind::kProfile; }

// The convergence curve the model's plot holds.
std::vector<FilePoint> PlotPoints(const ConvergencePlot& plot) {
  std::vector<FilePoint> points;
  const int count = std::clamp(plot.count, 0, kConvergencePlotPoints);
  points.reserve(At(count));
  for (int k = 0; k < count; ++k) points.push_back({static_cast<double>(plot.nfe[At(k)]), plot.error[At(k)]});
  return points;
}

std::vector<FilePoint> HistoryAsPoints(const HistoryPoints& history) {
  std::vector<FilePoint> points;
  points.reserve(history.size());
  for (const auto& [nfe, error] : history) points.push_back({static_cast<double>(nfe), error});
  return points;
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

// Meanings of the symbols of the columns ------------------------------------------

// The key of a column line: its text before " = " or ":", without the
// leading blanks ("    b8 = 68.78%" gives "b8", "  NFEs:  5100" gives "NFEs").
std::string LineKey(const std::string& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  std::string text = line.substr(start);
  // The first of the two ends the key ("inflection pts: x = 0.50" gives
  // "inflection pts").
  const size_t end = std::min(text.find(" = "), text.find(':'));
  if (end != std::string::npos) text = text.substr(0, end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The Bezier design variables in the order of the design vector.
std::vector<QString> BezierVariableNames(const ViewInputs& in) {
  static const char* const kCamber[] = {
      "c0: x of the camber line's second control point (leading-edge part)",
      "c1: height of the camber line's second control point (leading-edge part)",
      "c2: x of the camber line's third control point (leading-edge part)",
      "c3: maximum camber, the height of the camber crest",
      "c4: x of the camber crest (maximum camber)",
      "c5: x of the camber line's second control point of the trailing-edge part",
      "c6: x of the camber line's third control point of the trailing-edge part",
      "c7: height of the camber line's third control point of the trailing-edge part",
  };
  static const char* const kThickness[] = {
      "t0: height of the thickness curve's second control point, which rounds the leading edge",
      "t1: x of the thickness curve's third control point (leading-edge part)",
      "t2: maximum half-thickness, the height of the thickness crest",
      "t3: x of the thickness crest (maximum thickness)",
      "t4: x of the thickness curve's second control point of the trailing-edge part",
      "t5: x of the thickness curve's third control point of the trailing-edge part",
      "t6: height of that control point, the half-thickness near the trailing edge",
  };
  std::vector<QString> names;
  if (in.options.optimizeCamber != 0) {
    for (const char* name : kCamber) names.push_back(QString::fromLatin1(name));
  }
  if (in.options.optimizeThickness != 0) {
    for (const char* name : kThickness) names.push_back(QString::fromLatin1(name));
  }
  if (PressureTarget(in)) {
    names.push_back(QStringLiteral("scaled stagger s of the cascade: stagger = 30 s - 15 degrees"));
    names.push_back(QStringLiteral("pitch-to-chord ratio of the cascade"));
  }
  return names;
}

QString ParameterMeaning(const std::string& key, const std::string& section, const ViewInputs& in) {
  const bool scaled = in.options.scaleFlag != 0;
  auto percent = [&](const char* text, const char* range) {
    QString meaning = QString::fromLatin1(text);
    if (scaled)
      meaning += QStringLiteral(" (shown as a percentage of its range, %1)").arg(QString::fromLatin1(range));
    return meaning;
  };
  static const std::map<std::string, const char*> kPlain = {
      {"xt", "xt: chordwise position of the thickness crest (maximum thickness)"},
      {"yt", "yt: half-thickness at the thickness crest, chord fractions"},
      {"kt", "kt: curvature of the thickness curve at its crest"},
      {"dzte", "dzte: trailing-edge half-thickness, chord fractions"},
      {"beta_te", "beta_te: trailing-edge thickness angle, radians"},
      {"gamma_le", "gamma_le: leading-edge camber angle, radians"},
      {"xc", "xc: chordwise position of the camber crest (maximum camber)"},
      {"yc", "yc: camber at the crest (maximum camber), chord fractions"},
      {"kc", "kc: curvature of the camber line at its crest"},
      {"zte", "zte: trailing-edge camber height, chord fractions"},
      {"alpha_te", "alpha_te: trailing-edge camber angle, radians"},
      {"stagger", "Stagger angle of the cascade, degrees"},
      {"p/c", "Pitch-to-chord ratio of the cascade"},
      {"curvature at xt", "Curvature of the thickness curve at its crest xt"},
      {"curvature at xc", "Curvature of the camber line at its crest xc"},
  };
  if (key == "rle") {
    QString meaning = QStringLiteral("rle: leading-edge radius, chord fractions");
    if (in.geometryKind == GeometryKind::kBP3333) {
      meaning += QStringLiteral(" (the stored value follows the label's minus sign)");
    }
    return meaning;
  }
  if (key == "b8") {
    return percent("b8: height of the thickness curve's second control point, which shapes the leading edge",
                   "0 to sqrt(2 rle xt / 3)");
  }
  if (key == "b15") {
    return percent("b15: x of the fourth control point of the thickness curve's trailing-edge part",
                   "xt to 1");
  }
  if (key == "b17") {
    return percent("b17: x of the fourth control point of the camber line's trailing-edge part", "xc to 1");
  }
  if (key == "b0") {
    return percent("b0: x of the camber line's second control point, on the leading-edge camber direction",
                   "0 to xc");
  }
  if (key == "b1") {
    return percent(
        "b1: height of the camber line's second control point, on the leading-edge camber direction",
        "0 to yc");
  }
  if (key == "b2") {
    return percent("b2: x of the camber line's third control point (leading-edge part)", "0 to xc");
  }
  if (key == "inflection pts") {
    return section == "Camber"
               ? QStringLiteral("Inflection points of the camber line's trailing-edge part (x/c)")
               : QStringLiteral("Inflection points of the thickness curve's trailing-edge part (x/c)");
  }
  const auto it = kPlain.find(key);
  return it == kPlain.end() ? QString() : QString::fromLatin1(it->second);
}

QString StatusOrOptionMeaning(const std::string& key) {
  static const std::map<std::string, const char*> kMeanings = {
      {"Optimization Complete", "The run has finished; the lines below describe its best design"},
      {"Current Optimization Status", "The progress of the Differential Evolution run as last published"},
      {"Generation", "Generation of the Differential Evolution population"},
      {"NFEs", "Evaluations counted by the Differential Evolution engine"},
      {"S deviation of cost",
       "Standard deviation of the costs of the population: small once it has converged"},
      {"Dev. from target", "Deviation of the best design from the target: its error without the penalty"},
      {"Penalty", "Constraint penalty of the best design"},
      {"Beta_out", "Outlet flow angle of the best design, degrees"},
      {"Best variables", "The best design vector of the Differential Evolution run"},
      {"Thickness", "Thickness parameters of the best blade"},
      {"Camber", "Camber parameters of the best blade"},
      {"Spacing", "Cascade spacing of the best design"},
      {"Aerodynamic Target", "What the run matches"},
      {"Match p.d.", "The target pressure distribution file (x/c, Cp), matched with the outlet flow angle"},
      {"Match blade", "The target blade profile file"},
      {"Geometry options", "How the blade is parameterized"},
      {"PARSEC parameters.", "The blade is built from aerodynamic shape parameters (PARSEC or BP3333)"},
      {"Degree of Bezier curves", "Degrees of the four Bezier curves that make up the blade"},
      {"l.e. thick.", "Degree of the thickness curve's leading-edge part"},
      {"t.e. thick.", "Degree of the thickness curve's trailing-edge part"},
      {"l.e. camber", "Degree of the camber line's leading-edge part"},
      {"t.e. camber", "Degree of the camber line's trailing-edge part"},
      {"Bezier parameters.", "The blade is built from the control points of its camber and thickness curves"},
      {"Init. Camber", "File of the initial camber variables c0..c7"},
      {"Init. Thickness", "File of the initial thickness variables t0..t6"},
      {"Both curves optimized.", "The camber and the thickness variables are design variables"},
      {"Thickness curve fixed.", "Only the camber variables are design variables"},
      {"Camber curve fixed.", "Only the thickness variables are design variables"},
      {"Init. pitch/chord", "Pitch-to-chord ratio of the initial design"},
      {"Init. stagger angle", "Stagger angle of the initial design, degrees"},
      {"Optimization options", "How the design is optimized"},
      {"Optimizer", "The optimizer of the run"},
      {"Strategy", "Mutation and crossover strategy of Differential Evolution"},
      {"D", "D: number of design variables"},
      {"NP", "NP: population size"},
      {"F", "F: weighting factor of the difference vectors"},
      {"CR", "CR: crossover constant, 0 to 1"},
      {"BR", "BR: birthrate of variable-birthrate DE (VBDE); 0 is the fixed birthrate of plain DE"},
      {"Random seed", "Seed of the random sequence"},
      {"Hybridization with DS", "Downhill Simplex searches between the generations (HDE)"},
      {"Simplex", "How the simplex is taken from the population"},
      {"Replacement", "Which members the improved simplex vertices replace"},
      {"Frequency", "Generations between two simplex searches"},
      {"Iterations", "Iteration limit of each simplex search"},
      {"Immune System Acceleration", "Immune-system acceleration of Differential Evolution (IADE)"},
      {"PGA", "PGA: share of the population taken as antigens"},
      {"PBA", "PBA: share of the population taken as antibodies"},
      {"PEA", "PEA: exposure, the share of the antibodies that meet each antigen"},
      {"Constraint handling", "How designs that violate constraints are treated"},
      {"Immune system", "Infeasible members are drawn toward feasible ones by the immune system"},
      {"PG", "PG: share of the feasible members taken as antigens"},
      {"PB", "PB: share of the infeasible members taken as antibodies"},
      {"PE", "PE: exposure, the share of the antibodies that meet each sampled antigen"},
      {"Penalty function", "A violated constraint adds a penalty to the error"},
      {"Design search",
       "The case's own choices for the design search (Settings.r), where they differ from the "
       "classic set-up"},
      {"none", "Not used in this run"},
  };
  const auto it = kMeanings.find(key);
  return it == kMeanings.end() ? QString() : QString::fromLatin1(it->second);
}

// Cutting curves at the edges of their axes ---------------------------------------

// Cuts segment a-b to rect (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(const QRectF& rect, QPointF* a, QPointF* b) {
  const double dx = b->x() - a->x();
  const double dy = b->y() - a->y();
  double t0 = 0.0, t1 = 1.0;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {a->x() - rect.left(), rect.right() - a->x(), a->y() - rect.top(),
                      rect.bottom() - a->y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const QPointF start = *a;
  *a = start + t0 * QPointF(dx, dy);
  *b = start + t1 * QPointF(dx, dy);
  return true;
}

// The parts of a polyline inside rect, the pieces separated by NaN points
// (where a plottable's line breaks).
std::vector<QPointF> ClipPolyline(const std::vector<QPointF>& line, const QRectF& rect) {
  const QPointF gap(qQNaN(), qQNaN());
  std::vector<QPointF> out;
  bool drawing = false;
  QPointF last;
  auto start = [&](QPointF p) {
    if (drawing && p == last) return;
    if (!out.empty()) out.push_back(gap);
    out.push_back(p);
  };
  if (line.size() == 1 && rect.contains(line.front())) out.push_back(line.front());
  for (size_t i = 1; i < line.size(); ++i) {
    QPointF a = line[i - 1], b = line[i];
    if (!std::isfinite(a.x() + a.y() + b.x() + b.y()) || !ClipSegment(rect, &a, &b)) {
      drawing = false;
      continue;
    }
    start(a);
    out.push_back(b);
    last = b;
    drawing = b == line[i];
  }
  return out;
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

// Free helpers --------------------------------------------------------------------

SurfaceSplit SplitPressureBySurface(const MonitorState& m) {
  SurfaceSplit split;
  const std::vector<FilePoint> pressure = Points(m.pressureCount, m.pressureX, m.pressureCp);
  if (pressure.empty()) return split;
  const std::vector<FilePoint> blade = Points(m.bladeCount, m.bladeX, m.bladeY);

  // Element i (0-based) lies between contour points i and i + 1, so with
  // the trailing edge at contour point t the first surface has elements
  // 0..t-1.
  size_t firstCount = 0;
  bool firstUpper = true;
  if (blade.size() == pressure.size() + 1) {
    size_t te = 0;
    for (size_t i = 1; i < blade.size(); ++i) {
      if (blade[i].x > blade[te].x) te = i;
    }
    firstCount = te;
    double firstSum = 0.0, secondSum = 0.0;
    for (size_t i = 1; i < te; ++i) firstSum += blade[i].y;
    for (size_t i = te + 1; i + 1 < blade.size(); ++i) secondSum += blade[i].y;
    const double firstMean = te > 1 ? firstSum / static_cast<double>(te - 1) : 0.0;
    const size_t secondCount = blade.size() > te + 2 ? blade.size() - te - 2 : 0;
    const double secondMean = secondCount > 0 ? secondSum / static_cast<double>(secondCount) : 0.0;
    firstUpper = firstMean >= secondMean;
  } else {
    size_t te = 0;
    for (size_t i = 1; i < pressure.size(); ++i) {
      if (pressure[i].x > pressure[te].x) te = i;
    }
    firstCount = te + 1;
  }
  std::vector<FilePoint> first(pressure.begin(), pressure.begin() + static_cast<long>(firstCount));
  std::vector<FilePoint> second(pressure.begin() + static_cast<long>(firstCount), pressure.end());
  split.upper = firstUpper ? std::move(first) : std::move(second);
  split.lower = firstUpper ? std::move(second) : std::move(first);
  return split;
}

QString ReadableNumber(double value) {
  if (value == 0.0) return QStringLiteral("0");
  if (!std::isfinite(value)) return QString::number(value);
  const double magnitude = std::abs(value);
  if (magnitude >= 0.01 && magnitude < 1.0e6) return QString::number(value, 'g', 6);
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  double mantissa = value / std::pow(10.0, exponent);
  // Rounding to three digits may carry the mantissa over to 10.
  if (std::abs(std::round(mantissa * 100.0) / 100.0) >= 10.0) {
    mantissa /= 10.0;
    ++exponent;
  }
  return QStringLiteral("%1e%2").arg(QString::number(mantissa, 'g', 3)).arg(exponent);
}

namespace {

// The lines of the design search in the options column.
QString DesignSearchMeaning(const std::string& key) {
  static const std::map<std::string, const char*> kMeanings = {
      {"Spacing",
       "Which spacing variables the designs carry, and how far around the case's own stagger "
       "and pitch/chord the first population spreads them"},
      {"Bezier range",
       "Half-width of the first population around each initial Bezier control value, chords"},
      {"Polish", "The best design of every run is polished by least squares"},
      {"Further rounds",
       "Further rounds of Differential Evolution from the best design so far, each with a seed "
       "of its own"},
      {"Outlet-angle weight", "Weight of the outlet-angle term of the error (1 is classic)"},
  };
  const auto it = kMeanings.find(key);
  return it == kMeanings.end() ? QString() : QString::fromLatin1(it->second);
}

}  // namespace

QString ColumnLineMeaning(const std::vector<std::string>& lines, size_t index, const ViewInputs& in) {
  if (index >= lines.size()) return {};
  const std::string& line = lines[index];
  const std::string key = LineKey(line);
  if (key.empty()) return {};

  if (key.rfind("Design at ", 0) == 0) {
    return QStringLiteral(
        "The recorded design the history replay shows, by the flow calculations "
        "at which the run found it");
  }
  if (key.rfind("Generation", 0) == 0) return StatusOrOptionMeaning("Generation");
  if (key.rfind("Match p.d.", 0) == 0) return StatusOrOptionMeaning("Match p.d.");
  if (key.rfind("Match blade", 0) == 0) return StatusOrOptionMeaning("Match blade");
  if (key.rfind("Optimizer", 0) == 0) return StatusOrOptionMeaning("Optimizer");
  if (key.rfind("---", 0) == 0) return {};
  if (key.rfind("best[", 0) == 0) {
    const int k = std::atoi(key.c_str() + 5);
    const std::vector<QString> names = BezierVariableNames(in);
    QString meaning = QStringLiteral("Design variable %1 of the best vector").arg(k);
    if (k >= 1 && At(k) <= names.size()) meaning += QStringLiteral(": ") + names[At(k - 1)];
    return meaning;
  }

  // The design search's lines are indented below its heading; one of them
  // is "Spacing", which elsewhere heads the spacing of the best design.
  if (line.rfind("  ", 0) == 0) {
    for (size_t i = index; i-- > 0;) {
      if (lines[i].rfind("  ", 0) == 0) continue;
      if (LineKey(lines[i]) == "Design search") return DesignSearchMeaning(key);
      break;
    }
  }

  // The listing a parameter line belongs to: the last heading above it.
  std::string section;
  for (size_t i = index + 1; i-- > 0;) {
    const std::string heading = LineKey(lines[i]);
    if (heading == "Thickness" || heading == "Camber" || heading == "Spacing") {
      section = heading;
      break;
    }
  }
  const QString parameter = ParameterMeaning(key, section, in);
  if (!parameter.isEmpty()) return parameter;
  return StatusOrOptionMeaning(key);
}

// The view ---------------------------------------------------------------------------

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

// Data export --------------------------------------------------------------------------

namespace {

QString Number(double value) { return QString::fromStdString(StringPrintf("%.9g", value)); }

bool WriteCsv(const QString& folder, const QString& name, const QString& header,
              const std::vector<FilePoint>& points, bool wholeX, QString* error, QStringList* written) {
  const QString path = QDir(folder).filePath(name);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    if (error != nullptr) *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  QByteArray text = header.toUtf8() + '\n';
  for (const FilePoint& p : points) {
    const QString x = wholeX ? QString::number(static_cast<long long>(std::llround(p.x))) : Number(p.x);
    text += (x + QLatin1Char(',') + Number(p.y) + QLatin1Char('\n')).toUtf8();
  }
  file.write(text);
  if (!file.commit()) {
    if (error != nullptr) *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  if (written != nullptr) written->push_back(name);
  return true;
}

}  // namespace

bool WriteViewData(const ViewModel& model, const QString& folder, QString* error, QStringList* written) {
  if (!QFileInfo(folder).isDir()) {
    if (error != nullptr) *error = QStringLiteral("Cannot write into %1: it is not a folder.").arg(folder);
    return false;
  }
  const ViewInputs& in = model.Inputs();
  const MonitorState& m = in.monitor;
  struct File {
    QString name;
    QString header;
    std::vector<FilePoint> points;
    bool wholeX = false;
  };
  std::vector<File> files;
  const SurfaceSplit split = SplitPressureBySurface(m);
  files.push_back({QStringLiteral("cp-upper.csv"), QStringLiteral("x/c,Cp"), split.upper});
  files.push_back({QStringLiteral("cp-lower.csv"), QStringLiteral("x/c,Cp"), split.lower});
  if (PressureTarget(in) && in.targetLoaded) {
    files.push_back({QStringLiteral("target.csv"), QStringLiteral("x/c,Cp"), TargetPoints(in)});
  } else if (ProfileTarget(in)) {
    files.push_back({QStringLiteral("target.csv"), QStringLiteral("x/c,y/c"), TargetPoints(in)});
  }
  const int n = std::clamp(m.bladeCount, 0, kMonitorPoints);
  files.push_back({QStringLiteral("blade.csv"), QStringLiteral("x/c,y/c"), Points(n, m.bladeX, m.bladeY)});
  files.push_back({QStringLiteral("camber-line.csv"), QStringLiteral("x/c,y/c"),
                   Points(std::min(n / 2, m.camberLineCount), m.camberLineX, m.camberLineY)});
  files.push_back({QStringLiteral("initial-blade.csv"), QStringLiteral("x/c,y/c"), model.InitialBlade()});
  // The run's curve once a run is shown, before that the recorded one.
  files.push_back({QStringLiteral("convergence.csv"), QStringLiteral("flow calculations,error"),
                   m.runStarted ? PlotPoints(model.Plot()) : HistoryAsPoints(model.RecordedHistory()), true});
  for (const File& file : files) {
    if (file.points.empty()) continue;
    if (!WriteCsv(folder, file.name, file.header, file.points, file.wholeX, error, written)) return false;
  }
  return true;
}

}  // namespace korvane
