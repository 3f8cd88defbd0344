// The point lists the working view draws and exports, taken from the
// state the run publishes: curves of the blade, its pressure distribution
// split by surface, the target and the convergence history.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "app/view_model.h"
#include "run/case_view.h"

namespace korvane {

// Points i = 1..count of two 1-based lists.
template <size_t N>
std::vector<FilePoint> Points(int count, const std::array<double, N>& x, const std::array<double, N>& y) {
  std::vector<FilePoint> points;
  const int n = std::clamp(count, 0, static_cast<int>(N) - 1);
  points.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) points.push_back({x[static_cast<size_t>(i)], y[static_cast<size_t>(i)]});
  return points;
}

// The target points of the case shown.
std::vector<FilePoint> TargetPoints(const ViewInputs& in);

// The convergence curve the model's plot holds.
std::vector<FilePoint> PlotPoints(const ConvergencePlot& plot);

// A recorded history as (flow calculations, error) points.
std::vector<FilePoint> HistoryAsPoints(const HistoryPoints& history);

// A list that runs around the blade (leading edge, one surface to the
// trailing edge, the other surface back) split into its two surfaces.
// upper is the surface whose contour lies higher (larger mean y).
struct SurfaceSplit {
  std::vector<FilePoint> upper;
  std::vector<FilePoint> lower;
};

// The best design's pressure distribution split at the trailing edge: the
// elements between the contour's first point and its point of largest x
// form the first surface. Without a matching contour the list is split at
// its own largest x.
SurfaceSplit SplitPressureBySurface(const MonitorState& monitor);

}  // namespace korvane
