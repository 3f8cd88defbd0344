// Analytic sections and solved flows for the flow and boundary-layer tests
// and the benchmark: closed contours in the solver's layout (1-based, leading edge
// first and last, upper surface first, trailing edge at the middle point).
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "bl/boundary_layer.h"
#include "flow/cascade_solver.h"

namespace korvane::testing {

struct Section {
  std::vector<double> x{0.0};  // index 0 unused
  std::vector<double> y{0.0};
  int Count() const { return static_cast<int>(x.size()) - 1; }
  void Add(double px, double py) {
    x.push_back(px);
    y.push_back(py);
  }
};

// Point k of `count` cosine-spaced stations from x = 0 to x = 1 on a NACA
// four-digit section (camber m at p, thickness t, chord 1), upper or lower
// surface, with the closed trailing edge of the thickness formula's last
// coefficient -0.1036.
inline void NacaPoint(double m, double p, double t, int k, int count, bool upper, double* px,
                      double* py) {
  const double x = (1.0 - std::cos(std::numbers::pi * k / (count - 1))) / 2.0;
  const double half = 5.0 * t *
                      (0.2969 * std::sqrt(x) - 0.1260 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                       0.1036 * x * x * x * x);
  double yc = 0.0, slope = 0.0;
  if (m > 0.0) {
    const double q = x < p ? p : 1.0 - p;
    yc = m / (q * q) * (x < p ? 2.0 * p * x - x * x : 1.0 - 2.0 * p + 2.0 * p * x - x * x);
    slope = 2.0 * m / (q * q) * (p - x);
  }
  const double theta = std::atan(slope);
  const double sign = upper ? 1.0 : -1.0;
  *px = x - sign * half * std::sin(theta);
  *py = yc + sign * half * std::cos(theta);
}

// NACA four-digit section with cosine spacing: 2 stations - 1 points, the
// last one set to the first, so that the contour closes exactly at the
// leading edge.
inline Section NacaSection(int stations, double m, double p, double t) {
  Section c;
  double px = 0.0, py = 0.0;
  for (int k = 0; k < stations; ++k) {
    NacaPoint(m, p, t, k, stations, true, &px, &py);
    c.Add(px, py);
  }
  for (int k = stations - 2; k >= 0; --k) {
    NacaPoint(m, p, t, k, stations, false, &px, &py);
    c.Add(px, py);
  }
  c.x[c.Count()] = c.x[1];
  c.y[c.Count()] = c.y[1];
  return c;
}

// Circle of diameter 1 through the origin (its "leading edge"), n points.
inline Section Circle(int n) {
  const double pi = std::numbers::pi;
  Section c;
  for (int j = 1; j <= n; ++j) {
    const double eta = pi - 2.0 * pi * (j - 1) / (n - 1);
    c.Add(0.5 + 0.5 * std::cos(eta), 0.5 * std::sin(eta));
  }
  c.x[n] = 0.0;
  c.y[n] = 0.0;
  return c;
}

struct Cascade {
  double pitchChord = 1.0;
  double staggerDeg = 0.0;
  double beta1Deg = 0.0;
  double W1 = 1.0;
};

// A flow solution and its view for the marches.
struct SolvedFlow {
  FlowScratch scratch;
  CascadeSolution solution;
  SurfaceFlowView view;
  bool ok = false;
};

inline void Solve(const Section& section, const Cascade& cascade, SolvedFlow* flow) {
  flow->ok = SolveCascadeFlow(&flow->solution, section.Count(), section.x.data(), section.y.data(),
                              cascade.pitchChord, cascade.staggerDeg, cascade.W1, cascade.beta1Deg,
                              nullptr, flow->scratch);
  flow->view = ViewFlowSolution(flow->scratch, flow->solution,
                                ContourChord(section.Count(), section.x.data(), section.y.data()),
                                cascade.W1, cascade.beta1Deg, cascade.pitchChord);
}

}  // namespace korvane::testing
