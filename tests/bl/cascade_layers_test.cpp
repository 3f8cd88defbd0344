// Boundary layers on solved blade and cascade flows: the drag of an
// isolated NACA 0012 against measurements, separation on a circular
// cylinder, the split of the contour at the stagnation point, the loading
// measures, the flows that cannot be marched, and purity.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "bl/boundary_layer.h"
#include "tests/support/sections.h"

namespace korvane {
namespace {

using testing::Cascade;
using testing::Circle;
using testing::NacaSection;
using testing::Solve;
using testing::SolvedFlow;

// Above the solver's isolated threshold: the section on its own.
constexpr double kIsolated = 50.0;

BoundaryLayerOptions Options(double reynolds,
                             TransitionCriterion criterion = TransitionCriterion::kMichel) {
  BoundaryLayerOptions options;
  options.reynolds = reynolds;
  options.criterion = criterion;
  return options;
}

BoundaryLayerResult March(const SurfaceFlowView& view, const BoundaryLayerOptions& options) {
  BoundaryLayerScratch scratch;
  BoundaryLayerResult result;
  SolveBoundaryLayers(view, options, &result, scratch);
  EXPECT_TRUE(result.status.ok) << result.status.message;
  return result;
}

// Abbott & von Doenhoff (1959), Theory of Wing Sections, Appendix IV: the
// NACA 0012 in the Langley two-dimensional low-turbulence tunnel, smooth,
// R = 3.0e6, has c_d = 0.0058 at c_l = 0. A quiet tunnel is the setting of
// the e^9 envelope, which lands within 15 % (0.00568, 2 % low, transition
// at 46 % of the chord). Michel's criterion, an empirical fit to data of
// ordinary free-stream turbulence, trips the layers at 34 % and lands
// 14 % high (0.00663).
TEST(CascadeLayers, IsolatedNaca0012DragMatchesMeasurement) {
  const double measured = 0.0058;
  SolvedFlow flow;
  Solve(NacaSection(101, 0.0, 0.0, 0.12), Cascade{kIsolated, 0.0, 0.0}, &flow);
  ASSERT_TRUE(flow.ok);
  ASSERT_EQ(flow.view.elements, 200);

  const BoundaryLayerResult envelope =
      March(flow.view, Options(3e6, TransitionCriterion::kEnvelope));
  EXPECT_TRUE(envelope.isolated);
  ASSERT_TRUE(envelope.lossAvailable);
  EXPECT_NEAR(envelope.dragCoefficient, measured, 0.15 * measured);
  const BoundaryLayerResult michel = March(flow.view, Options(3e6, TransitionCriterion::kMichel));
  ASSERT_TRUE(michel.lossAvailable);
  EXPECT_NEAR(michel.dragCoefficient, measured, 0.25 * measured);
  EXPECT_GT(michel.dragCoefficient, envelope.dragCoefficient);

  for (const BoundaryLayerResult* result : {&envelope, &michel}) {
    // Symmetric flow: the stagnation point at the nose, both surfaces alike.
    EXPECT_NEAR(result->stagnationXc, 0.0, 2e-4);
    const SurfaceLayer& upper = result->surfaces[kUpperSurface];
    const SurfaceLayer& lower = result->surfaces[kLowerSurface];
    ASSERT_EQ(upper.stations.size(), lower.stations.size());
    EXPECT_EQ(upper.transition, TransitionKind::kFree);
    EXPECT_NEAR(upper.transitionXc, lower.transitionXc, 1e-9);
    EXPECT_NEAR(upper.trailingEdge.theta, lower.trailingEdge.theta, 1e-9);
    EXPECT_FALSE(upper.separated);
    // The trailing-edge station is the last one at least kTrailingEdgeCut
    // ahead of the trailing edge (along the surface, nearly along x here).
    EXPECT_LT(upper.trailingEdge.xc, 1.0 - kTrailingEdgeCut);
    EXPECT_GT(upper.trailingEdge.xc, 1.0 - 2.0 * kTrailingEdgeCut);
    // Turbulent shape factor at the trailing edge of an attached section.
    EXPECT_GT(upper.trailingEdge.H, 1.4);
    EXPECT_LT(upper.trailingEdge.H, 2.0);
  }
  // No turning in the isolated symmetric flow: W2 = W1 and no diffusion
  // beyond the surface velocity peak.
  EXPECT_NEAR(envelope.loading.deHaller, 1.0, 1e-9);
  EXPECT_NEAR(envelope.loading.diffusionFactor, 0.0, 1e-9);
  EXPECT_NEAR(envelope.loading.equivalentDiffusion, envelope.loading.peakVelocity, 1e-9);
}

// Laminar flow round a circular cylinder with its potential-flow velocity
// 2 U sin(phi): the layer separates at phi = 104.5 degrees (Terrill 1960);
// Thwaites' method puts it at 103.1. Near the front stagnation point the
// edge velocity is a s with a = 4 U / D, so theta = 0.2739 sqrt(nu / a) by
// Thwaites (Hiemenz: 0.2923).
TEST(CascadeLayers, CircularCylinderSeparatesAtTerrillsAngle) {
  SolvedFlow flow;
  Solve(Circle(241), Cascade{kIsolated, 0.0, 0.0}, &flow);
  ASSERT_TRUE(flow.ok);
  const BoundaryLayerOptions options = Options(1e4);
  const BoundaryLayerResult result = March(flow.view, options);
  for (int surface = 0; surface < kSurfaces; ++surface) {
    SCOPED_TRACE(SurfaceName(surface));
    const SurfaceLayer& layer = result.surfaces[static_cast<size_t>(surface)];
    EXPECT_EQ(layer.transition, TransitionKind::kLaminarSeparation);
    const double phi = 2.0 * layer.transitionS * 180.0 / std::numbers::pi;  // radius 1/2
    EXPECT_NEAR(phi, 104.5, 0.02 * 104.5);
    const LayerStation& first = layer.stations.front();
    const double scaled = first.theta * std::sqrt(4.0 * options.reynolds);
    EXPECT_NEAR(scaled, std::sqrt(0.45 / 6.0), 0.01 * std::sqrt(0.45 / 6.0));
    EXPECT_LT(std::fabs(scaled / 0.2923 - 1.0), 0.07);
    // The bluff body's rear separates the turbulent layer too.
    EXPECT_TRUE(layer.separated);
  }
  EXPECT_FALSE(result.lossAvailable);
  EXPECT_EQ(result.lossCoefficient, 0.0);
  EXPECT_EQ(result.dragCoefficient, 0.0);
}

// A circle at incidence alpha with its rear stagnation point held at the
// "trailing edge" (the solver's Kutta condition) carries the circulation
// 4 pi U R sin(alpha) and has its front stagnation point at polar angle
// pi + 2 alpha. Both marches start there, and their surface distance is
// the arc from it. (At a large but finite pitch the blade sees the
// vector-mean flow angle, a few tenths of a degree below the inlet angle.)
TEST(CascadeLayers, MarchesStartAtTheStagnationPointOfACircleAtIncidence) {
  const double pi = std::numbers::pi;
  const int n = 241;
  SolvedFlow flow;
  Solve(Circle(n), Cascade{kIsolated, 0.0, 5.0}, &flow);
  ASSERT_TRUE(flow.ok);
  const double alpha =
      std::atan((std::tan(5.0 * pi / 180.0) + std::tan(flow.solution.beta2 * pi / 180.0)) / 2.0);
  const BoundaryLayerResult result = March(flow.view, Options(1e4));
  const double radius = 0.5;
  const double stagnation = pi + 2.0 * alpha;
  EXPECT_NEAR(result.stagnationXc, 0.5 + 0.5 * std::cos(stagnation), 2e-4);
  // Element midpoints lie on a circle a little inside the contour.
  const double inner = std::cos(pi / (n - 1));
  int checked = 0;
  for (const LayerStation& st : result.surfaces[kLowerSurface].stations) {
    const double eta = 2.0 * pi - std::acos((2.0 * st.xc - 1.0) / inner);
    EXPECT_NEAR(st.s, radius * (eta - stagnation), 5e-4) << "lower x/c " << st.xc;
    ++checked;
  }
  for (const LayerStation& st : result.surfaces[kUpperSurface].stations) {
    if (st.xc < 0.02) continue;  // the stretch of the upper march below the nose
    const double eta = std::acos((2.0 * st.xc - 1.0) / inner);
    EXPECT_NEAR(st.s, radius * (stagnation - eta), 5e-4) << "upper x/c " << st.xc;
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

// At incidence the stagnation point moves under the nose onto the lower
// surface, the upper surface's march runs round the nose from there, and
// its layer, facing the suction peak and the stronger adverse gradient,
// becomes turbulent first.
TEST(CascadeLayers, IncidenceMovesTheStagnationPointOntoTheLowerSurface) {
  SolvedFlow flow;
  Solve(NacaSection(101, 0.0, 0.0, 0.12), Cascade{kIsolated, 0.0, 4.0}, &flow);
  ASSERT_TRUE(flow.ok);
  const BoundaryLayerResult result = March(flow.view, Options(3e6, TransitionCriterion::kEnvelope));
  const SurfaceLayer& upper = result.surfaces[kUpperSurface];
  const SurfaceLayer& lower = result.surfaces[kLowerSurface];
  EXPECT_GT(result.stagnationXc, 0.001);
  EXPECT_LT(result.stagnationXc, 0.03);
  // The upper march starts on the lower surface, so it first runs forward.
  EXPECT_GT(upper.stations.front().xc, upper.stations[3].xc);
  EXPECT_LT(lower.stations.front().xc, lower.stations[3].xc);
  EXPECT_EQ(result.loading.suctionSurface, kUpperSurface);
  EXPECT_LT(result.loading.peakSuctionXc, 0.05);
  EXPECT_LT(upper.transitionXc, 0.5 * lower.transitionXc);
  EXPECT_GT(upper.trailingEdge.theta, lower.trailingEdge.theta);
  // Distances grow from the stagnation point on both surfaces.
  for (const SurfaceLayer* layer : {&upper, &lower}) {
    for (size_t k = 1; k < layer->stations.size(); ++k) {
      EXPECT_GT(layer->stations[k].s, layer->stations[k - 1].s);
    }
  }

  // Forced transition ahead of the free one moves it there and adds drag.
  BoundaryLayerOptions forced = Options(3e6, TransitionCriterion::kEnvelope);
  forced.forcedTransition = {0.05, 0.05};
  const BoundaryLayerResult tripped = March(flow.view, forced);
  for (int surface = 0; surface < kSurfaces; ++surface) {
    const SurfaceLayer& layer = tripped.surfaces[static_cast<size_t>(surface)];
    if (layer.transition == TransitionKind::kForced) {
      EXPECT_NEAR(layer.transitionXc, 0.05, 0.01);
    } else {
      // Only a layer that becomes turbulent ahead of the trip is not tripped.
      EXPECT_LT(layer.transitionXc, 0.05);
    }
  }
  EXPECT_EQ(tripped.surfaces[kLowerSurface].transition, TransitionKind::kForced);
  EXPECT_GT(tripped.dragCoefficient, 1.2 * result.dragCoefficient);
}

// The loading of a compressor cascade. The diffusion factor's circulation
// term is the change of tangential velocity, and by Kutta-Joukowski
// Gamma = pitch (W1 sin b1 - W2 sin b2), so DF = 1 - W2/W1 + Gamma / (2 c W1)
// with the solver's own circulation; W2 = W1 cos b1 / cos b2 with the axial
// velocity conserved; W_max is the highest surface speed of the solution.
TEST(CascadeLayers, LoadingMeasuresFollowTheVelocityTriangles) {
  const testing::Section blade = NacaSection(101, 0.06, 0.5, 0.08);
  for (const double beta1 : {40.0, 45.0, 50.0}) {
    SCOPED_TRACE(beta1);
    SolvedFlow flow;
    const Cascade cascade{1.0, 30.0, beta1, 20.0};
    Solve(blade, cascade, &flow);
    ASSERT_TRUE(flow.ok);
    const BoundaryLayerResult result = March(flow.view, Options(5e5));
    const double rad = std::numbers::pi / 180.0;
    const double w2 = std::cos(beta1 * rad) / std::cos(flow.solution.beta2 * rad);
    const double chord = flow.view.chord;
    EXPECT_NEAR(result.loading.deHaller, w2, 1e-12);
    EXPECT_NEAR(result.loading.diffusionFactor,
                1.0 - w2 + std::fabs(flow.solution.circulation) / (2.0 * chord * cascade.W1), 1e-9);
    double fastest = 0.0;
    for (int i = 1; i <= flow.solution.pd.count; ++i) {
      // The trailing-edge stretch is not marched (kTrailingEdgeCut).
      if (flow.solution.pd.xc[i] > 0.97) continue;
      fastest = std::fmax(fastest, std::sqrt(1.0 - flow.solution.pd.cp[i]));
    }
    EXPECT_NEAR(result.loading.peakVelocity, fastest, 1e-9);
    EXPECT_NEAR(result.loading.equivalentDiffusion, fastest / w2, 1e-9);
    EXPECT_EQ(result.loading.suctionSurface, kUpperSurface);
    EXPECT_GT(result.loading.diffusionFactor, 0.2);
    EXPECT_LT(result.loading.diffusionFactor, 0.7);
  }
}

// The loss of a compressor cascade against incidence has the bucket that
// Lieblein's (1959) measurements show: lowest near the design incidence,
// higher towards negative incidence (the pressure-surface spike) and
// towards positive incidence, and once the equivalent diffusion W_max / W2
// passes about 2 the suction-surface layer separates and the loss of an
// attached layer no longer applies. Attached, the momentum-thickness loss
// of such a cascade at Re 1e6 is of order 0.01.
TEST(CascadeLayers, CascadeLossHasABucketAndSeparatesBeyondLiebleinsLimit) {
  const testing::Section blade = NacaSection(101, 0.06, 0.5, 0.08);
  auto march = [&](double beta1) {
    SolvedFlow flow;
    Solve(blade, Cascade{1.0, 30.0, beta1}, &flow);
    EXPECT_TRUE(flow.ok);
    return March(flow.view, Options(1e6));
  };
  const BoundaryLayerResult negative = march(30.0);
  const BoundaryLayerResult design = march(40.0);
  const BoundaryLayerResult positive = march(44.0);
  for (const BoundaryLayerResult* result : {&negative, &design, &positive}) {
    EXPECT_FALSE(result->isolated);
    ASSERT_TRUE(result->lossAvailable);
    EXPECT_GT(result->lossCoefficient, 0.005);
    EXPECT_LT(result->lossCoefficient, 0.03);
    EXPECT_NEAR(result->wakeTheta,
                result->surfaces[0].trailingEdge.theta + result->surfaces[1].trailingEdge.theta,
                1e-15);
  }
  EXPECT_GT(negative.lossCoefficient, design.lossCoefficient);
  EXPECT_GT(positive.lossCoefficient, design.lossCoefficient);
  EXPECT_EQ(negative.loading.suctionSurface, kLowerSurface);
  EXPECT_EQ(positive.loading.suctionSurface, kUpperSurface);
  EXPECT_GT(positive.loading.diffusionFactor, design.loading.diffusionFactor);

  const BoundaryLayerResult stalled = march(48.0);
  EXPECT_GT(stalled.loading.equivalentDiffusion, 2.0);
  EXPECT_TRUE(stalled.surfaces[kUpperSurface].separated);
  EXPECT_FALSE(stalled.surfaces[kLowerSurface].separated);
  EXPECT_FALSE(stalled.lossAvailable);
  EXPECT_EQ(stalled.lossCoefficient, 0.0);
}

// Synthetic surface flows on a thin ellipse-like contour: element
// midpoints round the blade, equal lengths, and a velocity of the caller's
// choosing.
struct SyntheticFlow {
  std::vector<double> xm, ym, ds, v;
  SurfaceFlowView view;
  explicit SyntheticFlow(int elements) : xm(elements), ym(elements), ds(elements), v(elements) {
    const int T = elements / 2;
    for (int i = 0; i < elements; ++i) {
      const bool upper = i < T;
      const double t = upper ? (i + 0.5) / T : (elements - i - 0.5) / (elements - T);
      xm[static_cast<size_t>(i)] = t;
      ym[static_cast<size_t>(i)] = (upper ? 1.0 : -1.0) * 0.05 * std::sqrt(t * (1.0 - t));
      ds[static_cast<size_t>(i)] = 1.0 / T;
      v[static_cast<size_t>(i)] = upper ? 1.0 : -1.0;
    }
    view.elements = elements;
    view.xm = xm.data();
    view.ym = ym.data();
    view.ds = ds.data();
    view.v = v.data();
    view.W1 = 1.0;
    view.pitchChord = 1.0;
    view.chord = 1.0;
    view.beta1Deg = 40.0;
    view.beta2Deg = 20.0;
  }
};

TEST(CascadeLayers, FlowsThatCannotBeMarchedSayWhy) {
  struct Case {
    const char* what;
    void (*change)(SyntheticFlow&);
    BoundaryLayerFailure failure;
    const char* message;
  };
  const Case cases[] = {
      {"ordinary", [](SyntheticFlow&) {}, BoundaryLayerFailure::kNone, ""},
      {"reversed",
       [](SyntheticFlow& f) {
         for (double& v : f.v) v = -v;
       },
       BoundaryLayerFailure::kReversedFlow, "reversed flow everywhere"},
      {"one sign",
       [](SyntheticFlow& f) {
         for (double& v : f.v) v = 1.0;
       },
       BoundaryLayerFailure::kNoStagnationPoint, "no stagnation point"},
      {"still",
       [](SyntheticFlow& f) {
         for (double& v : f.v) v = 0.0;
       },
       BoundaryLayerFailure::kNoStagnationPoint, "no stagnation point"},
      {"turns back", [](SyntheticFlow& f) { f.v[20] = -0.5; },
       BoundaryLayerFailure::kSecondStagnationPoint,
       "the flow on the upper surface turns back at x/c = 0.5125"},
      {"stagnation at the trailing edge",
       [](SyntheticFlow& f) {
         for (int i = 0; i < 39; ++i) f.v[static_cast<size_t>(i)] = -1.0;
       },
       BoundaryLayerFailure::kSurfaceTooShort, "leaves the upper surface 0 stations"},
      {"too few elements", [](SyntheticFlow& f) { f.view.elements = 2; },
       BoundaryLayerFailure::kInvalidFlow, "has 2 elements"},
      {"no velocities", [](SyntheticFlow& f) { f.view.v = nullptr; },
       BoundaryLayerFailure::kInvalidFlow, "a march needs the lists"},
      {"no inlet velocity", [](SyntheticFlow& f) { f.view.W1 = 0.0; },
       BoundaryLayerFailure::kInvalidFlow, "inlet velocity 0 must be a positive number"},
      {"no chord", [](SyntheticFlow& f) { f.view.chord = -1.0; },
       BoundaryLayerFailure::kInvalidFlow, "chord -1 must be"},
      {"no pitch", [](SyntheticFlow& f) { f.view.pitchChord = 0.0; },
       BoundaryLayerFailure::kInvalidFlow, "pitch/chord ratio 0 must be"},
      {"outlet angle beyond 90", [](SyntheticFlow& f) { f.view.beta2Deg = 95.0; },
       BoundaryLayerFailure::kInvalidFlow, "flow angle 95 degrees"},
      {"NaN velocity", [](SyntheticFlow& f) { f.v[7] = std::nan(""); },
       BoundaryLayerFailure::kInvalidFlow, "element 8 of the surface flow is not sound"},
      {"zero length", [](SyntheticFlow& f) { f.ds[3] = 0.0; }, BoundaryLayerFailure::kInvalidFlow,
       "element 4 of the surface flow"},
  };
  BoundaryLayerScratch scratch;
  BoundaryLayerResult result;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticFlow flow(80);
    c.change(flow);
    const bool ok = SolveBoundaryLayers(flow.view, Options(1e6), &result, scratch);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(ok, result.status.ok);
    if (c.failure == BoundaryLayerFailure::kNone) {
      EXPECT_TRUE(ok) << result.status.message;
      EXPECT_FALSE(result.surfaces[0].stations.empty());
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(result.status.message.find(c.message), std::string::npos) << result.status.message;
    // A march that cannot be made reports no numbers.
    for (const SurfaceLayer& layer : result.surfaces) EXPECT_TRUE(layer.stations.empty());
    EXPECT_FALSE(result.lossAvailable);
    EXPECT_EQ(result.lossCoefficient, 0.0);
    EXPECT_EQ(result.dragCoefficient, 0.0);
    EXPECT_EQ(result.loading.diffusionFactor, 0.0);
  }

  SyntheticFlow flow(80);
  BoundaryLayerOptions options = Options(50.0);
  EXPECT_FALSE(SolveBoundaryLayers(flow.view, options, &result, scratch));
  EXPECT_EQ(result.failure, BoundaryLayerFailure::kInvalidOptions);
  EXPECT_NE(result.status.message.find("Reynolds number 50 "), std::string::npos);
}

// A march is a pure function of its inputs: the same answers on many
// threads at once, and after the first march of a size, no allocation.
TEST(CascadeLayers, MarchesArePureAndAllocateNothingOnceReserved) {
  SolvedFlow flows[2];
  Solve(NacaSection(101, 0.04, 0.4, 0.10), Cascade{0.9, 25.0, 45.0}, &flows[0]);
  Solve(NacaSection(101, 0.02, 0.4, 0.12), Cascade{1.1, 20.0, 38.0}, &flows[1]);
  ASSERT_TRUE(flows[0].ok && flows[1].ok);
  const BoundaryLayerOptions options = Options(8e5, TransitionCriterion::kEnvelope);
  BoundaryLayerResult expected[2];
  for (int f = 0; f < 2; ++f) expected[f] = March(flows[f].view, options);

  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  std::vector<int> mismatches(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      BoundaryLayerScratch scratch;
      BoundaryLayerResult result;
      ReserveBoundaryLayers(scratch, result, 200);
      const double* lists = scratch.ue.data();
      const LayerStation* stations[2] = {result.surfaces[0].stations.data(),
                                         result.surfaces[1].stations.data()};
      for (int round = 0; round < 20; ++round) {
        const int f = (round + t) % 2;
        SolveBoundaryLayers(flows[f].view, options, &result, scratch);
        const bool same =
            result.status.ok && result.lossCoefficient == expected[f].lossCoefficient &&
            result.surfaces[0].stations.size() == expected[f].surfaces[0].stations.size() &&
            result.surfaces[1].trailingEdge.theta == expected[f].surfaces[1].trailingEdge.theta &&
            scratch.ue.data() == lists && result.surfaces[0].stations.data() == stations[0] &&
            result.surfaces[1].stations.data() == stations[1];
        if (!same) ++mismatches[static_cast<size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace korvane
