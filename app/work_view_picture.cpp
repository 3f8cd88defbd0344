// The working view as a picture: painted whole with the plots as vector
// drawings, into a PNG, SVG or PDF file.
#include "app/work_view.h"

#include <QCoreApplication>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "app/plot_clip.h"
#include "app/view_plot.h"
#include "app/view_render.h"

namespace korvane {
namespace {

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
