// Cutting polylines at the edges of a plot's axes, for pictures whose
// curves must not spill over the axes (the working view's vector exports).
#pragma once

#include <QPointF>
#include <QRectF>

#include <vector>

namespace korvane {

// Cuts segment a-b to rect (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(const QRectF& rect, QPointF* a, QPointF* b);

// The parts of a polyline inside rect, the pieces separated by NaN points
// (where a plottable's line breaks).
std::vector<QPointF> ClipPolyline(const std::vector<QPointF>& line, const QRectF& rect);

}  // namespace korvane
