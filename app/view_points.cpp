/*
 * Turns the counted arrays and histories behind the plots into plain point lists. Counts are
 * limited to the capacity of their arrays before reading. The pressure split also needs the blade
 * contour, which locates the trailing edge and tells which surface lies higher.
 */
#include "app/view_points.h"

#include <cstddef>

namespace korvane {

std::vector<FilePoint> TargetPoints(const ViewInputs& in) {
  return Points(std::min(in.target.count, kMaxTargetPoints), in.target.x, in.target.y);
}

std::vector<FilePoint> PlotPoints(const ConvergencePlot& plot) {
  std::vector<FilePoint> points;
  const int count = std::clamp(plot.count, 0, kConvergencePlotPoints);
  points.reserve(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) points.push_back({static_cast<double>(plot.nfe[static_cast<size_t>(k)]), plot.error[static_cast<size_t>(k)]});
  return points;
}

std::vector<FilePoint> HistoryAsPoints(const HistoryPoints& history) {
  std::vector<FilePoint> points;
  points.reserve(history.size());
  for (const auto& [nfe, error] : history) points.push_back({static_cast<double>(nfe), error});
  return points;
}

SurfaceSplit SplitPressureBySurface(const MonitorState& m) {
  SurfaceSplit split;
  const std::vector<FilePoint> pressure = Points(m.pressureCount, m.pressureX, m.pressureCp);
  if (pressure.empty()) return split;
  const std::vector<FilePoint> blade = Points(m.bladeCount, m.bladeX, m.bladeY);

  // Element i (0-based) lies between contour points i and i + 1, so with
  // the trailing edge at contour point t the first surface has elements
  // 0..t-1.
  size_t firstCount = 0;
  // Stays true without a matching contour: there are no heights to compare then, and the part
  // before the split counts as upper.
  bool firstUpper = true;
  if (blade.size() == pressure.size() + 1) {
    // With contour x of 0, 0.5, 1, 0.5, 0, te becomes 2, so elements 0 and 1 of the four form the
    // first surface.
    size_t te = 0;
    for (size_t i = 1; i < blade.size(); ++i) {
      if (blade[i].x > blade[te].x) te = i;
    }
    firstCount = te;
    double firstSum = 0.0, secondSum = 0.0;
    // The means leave out the contour's two end points and the trailing edge; a surface with no
    // inner point gets mean 0.
    for (size_t i = 1; i < te; ++i) firstSum += blade[i].y;
    for (size_t i = te + 1; i + 1 < blade.size(); ++i) secondSum += blade[i].y;
    const double firstMean = te > 1 ? firstSum / static_cast<double>(te - 1) : 0.0;
    // Compared before subtracting, because the unsigned difference would wrap around.
    const size_t secondCount = blade.size() > te + 2 ? blade.size() - te - 2 : 0;
    const double secondMean = secondCount > 0 ? secondSum / static_cast<double>(secondCount) : 0.0;
    firstUpper = firstMean >= secondMean;
  } else {
    size_t te = 0;
    for (size_t i = 1; i < pressure.size(); ++i) {
      if (pressure[i].x > pressure[te].x) te = i;
    }
    // Here te is an element, not a contour point, so the first part includes it.
    firstCount = te + 1;
  }
  std::vector<FilePoint> first(pressure.begin(), pressure.begin() + static_cast<long>(firstCount));
  std::vector<FilePoint> second(pressure.begin() + static_cast<long>(firstCount), pressure.end());
  split.upper = firstUpper ? std::move(first) : std::move(second);
  split.lower = firstUpper ? std::move(second) : std::move(first);
  return split;
}

}  // namespace korvane
