/*
 * Clips each segment of a polyline against the rectangle on its own, then joins the results. A
 * piece continues while one segment's uncut end is the next one's start; otherwise a NaN point
 * opens a new piece.
 */
#include "app/plot_clip.h"

#include <cmath>
#include <limits>

namespace korvane {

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
    // With x from 0 to 2, a segment from x = -1 to x = 3 has dx = 4: the left edge gives t0 =
    // 0.25, the right t1 = 0.75, so it is cut to 0..2.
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
    // The sum is not finite if any coordinate is NaN or infinite, so one test covers all four.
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

}  // namespace korvane
