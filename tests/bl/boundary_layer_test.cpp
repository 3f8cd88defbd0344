// One surface march on edge flows whose boundary layers are known exactly
// or from classical measurements, and the checks of the options.
#include "bl/boundary_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bl/closure_relations.h"

namespace korvane {
namespace {

// An edge flow Ue(x) on stations x = length k / count, k = 1..count, with
// s = x/c = x.
struct EdgeFlow {
  std::vector<double> xc, s, ue;
  double ueStart = 0.0;

  template <typename Velocity>
  EdgeFlow(int count, double length, Velocity velocity) {
    ueStart = velocity(0.0);
    for (int k = 1; k <= count; ++k) {
      const double x = length * k / count;
      xc.push_back(x);
      s.push_back(x);
      ue.push_back(velocity(x));
    }
  }
  SurfaceEdgeFlow View() const {
    SurfaceEdgeFlow edge;
    edge.stations = static_cast<int>(s.size());
    edge.xc = xc.data();
    edge.s = s.data();
    edge.ue = ue.data();
    edge.ueStart = ueStart;
    return edge;
  }
};

BoundaryLayerOptions Options(double reynolds,
                             TransitionCriterion criterion = TransitionCriterion::kMichel) {
  BoundaryLayerOptions options;
  options.reynolds = reynolds;
  options.criterion = criterion;
  return options;
}

SurfaceLayer March(const EdgeFlow& flow, const BoundaryLayerOptions& options, int surface = 0) {
  SurfaceLayer layer;
  const Status status = MarchSurface(flow.View(), options, surface, &layer);
  EXPECT_TRUE(status.ok) << status.message;
  return layer;
}

double RelativeError(double value, double reference) { return std::fabs(value / reference - 1.0); }

// Blasius (1908): theta sqrt(Re_x) / x = 0.664, H = 2.591, Cf sqrt(Re_x) =
// 0.664. Thwaites' method gives 0.671, 2.61 and 0.656: about 1 % off.
TEST(SurfaceMarch, FlatPlateMatchesBlasiusWithinThwaitesAccuracy) {
  const EdgeFlow plate(400, 1.0, [](double) { return 1.0; });
  const BoundaryLayerOptions options = Options(1e5);  // Re_x <= 1e5: laminar throughout
  const SurfaceLayer layer = March(plate, options);
  ASSERT_EQ(layer.stations.size(), 400u);
  EXPECT_EQ(layer.transition, TransitionKind::kNone);
  for (const LayerStation& st : layer.stations) {
    SCOPED_TRACE(st.xc);
    const double rootReX = std::sqrt(options.reynolds * st.s);
    EXPECT_LT(RelativeError(st.theta * rootReX / st.s, 0.664), 0.015);
    EXPECT_LT(RelativeError(st.H, 2.591), 0.01);
    EXPECT_LT(RelativeError(st.cf * rootReX, 0.664), 0.015);
    EXPECT_DOUBLE_EQ(st.deltaStar, st.H * st.theta);
    EXPECT_EQ(st.state, LayerState::kLaminar);
  }
  EXPECT_EQ(layer.trailingEdge.s, 1.0);
}

// Howarth's (1938) linearly retarded flow U = U0 (1 - x/L) separates at
// x/L = 0.1199 (exact); Thwaites' method with lambda = -0.09 predicts 0.123.
// The march treats the separation as transition to a turbulent layer.
TEST(SurfaceMarch, LinearlyRetardedFlowSeparatesWhereThwaitesPredicts) {
  const EdgeFlow howarth(2000, 0.2, [](double x) { return 1.0 - x; });
  const SurfaceLayer layer = March(howarth, Options(1e5));
  EXPECT_EQ(layer.transition, TransitionKind::kLaminarSeparation);
  EXPECT_LT(RelativeError(layer.transitionXc, 0.123), 0.03);
  EXPECT_LT(RelativeError(layer.transitionXc, 0.1199), 0.03);
  for (const LayerStation& st : layer.stations) {
    EXPECT_EQ(st.state, st.s < layer.transitionS ? LayerState::kLaminar : LayerState::kTurbulent);
  }
}

// Plane stagnation-point flow U = a x (Hiemenz 1911): theta = 0.2923
// sqrt(nu / a) and H = 2.216 exactly, independent of x. Thwaites' method
// gives theta^2 a / nu = 0.45 / 6 (theta = 0.274 sqrt(nu / a), 6.3 % low)
// and H(0.075) = 2.36.
TEST(SurfaceMarch, StagnationPointFlowHasHiemenzThickness) {
  for (const double a : {1.0, 4.0, 25.0}) {
    SCOPED_TRACE(a);
    const EdgeFlow hiemenz(200, 0.3, [a](double x) { return a * x; });
    const BoundaryLayerOptions options = Options(1e4);
    const SurfaceLayer layer = March(hiemenz, options);
    EXPECT_EQ(layer.transition, TransitionKind::kNone);
    for (const LayerStation& st : layer.stations) {
      const double scaled = st.theta * std::sqrt(a * options.reynolds);
      EXPECT_NEAR(scaled, std::sqrt(0.45 / 6.0), 1e-3 * std::sqrt(0.45 / 6.0));
      EXPECT_LT(RelativeError(scaled, 0.2923), 0.07);
      EXPECT_LT(RelativeError(st.H, 2.216), 0.07);
    }
  }
}

// A plate turbulent from its leading edge against Prandtl's power law
// Cf = 0.0592 Re_x^-0.2 (Schlichting, Boundary-Layer Theory), which holds
// for 5e5 < Re_x < 1e7. Head's method with the Ludwieg-Tillmann law comes
// within 10 %.
TEST(SurfaceMarch, TurbulentFlatPlateFollowsThePowerLaw) {
  const EdgeFlow plate(400, 1.0, [](double) { return 1.0; });
  BoundaryLayerOptions options = Options(1e7);
  options.forcedTransition[kUpperSurface] = 0.0;
  const SurfaceLayer layer = March(plate, options);
  EXPECT_EQ(layer.transition, TransitionKind::kForced);
  EXPECT_FALSE(layer.separated);
  int compared = 0;
  for (const LayerStation& st : layer.stations) {
    EXPECT_EQ(st.state, LayerState::kTurbulent);
    const double reX = options.reynolds * st.s;
    if (reX < 5e5) continue;
    SCOPED_TRACE(reX);
    EXPECT_LT(RelativeError(st.cf, 0.0592 * std::pow(reX, -0.2)), 0.10);
    // Flat-plate turbulent layers have 1.3 < H < 1.45.
    EXPECT_GT(st.H, 1.3);
    EXPECT_LT(st.H, 1.45);
    ++compared;
  }
  EXPECT_GT(compared, 350);
}

// Natural transition on a flat plate in a quiet stream (Schubauer &
// Skramstad 1947) comes near Re_x = 2.8e6. Michel's criterion puts it at
// 1.7e6, the e^9 envelope at 2.3e6; more amplification means later
// transition.
TEST(SurfaceMarch, FreeTransitionOnAFlatPlate) {
  const EdgeFlow plate(4000, 1.0, [](double) { return 1.0; });
  const double reynolds = 1e7;
  const SurfaceLayer michel = March(plate, Options(reynolds, TransitionCriterion::kMichel));
  const SurfaceLayer envelope = March(plate, Options(reynolds, TransitionCriterion::kEnvelope));
  for (const SurfaceLayer* layer : {&michel, &envelope}) {
    EXPECT_EQ(layer->transition, TransitionKind::kFree);
    EXPECT_GT(layer->transitionS * reynolds, 1.5e6);
    EXPECT_LT(layer->transitionS * reynolds, 4e6);
  }
  EXPECT_LT(RelativeError(envelope.transitionS * reynolds, 2.8e6), 0.25);

  double previous = 0.0;
  for (const double ncrit : {4.0, 9.0, 14.0}) {
    BoundaryLayerOptions options = Options(reynolds, TransitionCriterion::kEnvelope);
    options.ncrit = ncrit;
    const SurfaceLayer layer = March(plate, options);
    EXPECT_GT(layer.transitionS, previous) << "ncrit " << ncrit;
    previous = layer.transitionS;
  }
}

// Forced transition trips only its own surface, at the first station at or
// behind it, unless the layer has become turbulent before.
TEST(SurfaceMarch, ForcedTransitionTripsItsSurface) {
  const EdgeFlow plate(200, 1.0, [](double) { return 1.0; });
  BoundaryLayerOptions options = Options(1e6);  // free transition would come at x = 1.7
  options.forcedTransition[kLowerSurface] = 0.3;
  const SurfaceLayer upper = March(plate, options, kUpperSurface);
  const SurfaceLayer lower = March(plate, options, kLowerSurface);
  EXPECT_EQ(upper.transition, TransitionKind::kNone);
  EXPECT_EQ(lower.transition, TransitionKind::kForced);
  EXPECT_NEAR(lower.transitionXc, 0.3, 1e-12);
  // The turbulent layer grows faster and rubs harder.
  EXPECT_GT(lower.trailingEdge.theta, 2.0 * upper.trailingEdge.theta);
  EXPECT_GT(lower.trailingEdge.cf, 2.0 * upper.trailingEdge.cf);
  EXPECT_LT(lower.trailingEdge.H, 1.5);

  // Not before the leading-edge station, when the surface starts on the
  // other side of the nose.
  SurfaceEdgeFlow edge = plate.View();
  edge.leadingEdgeStation = 100;  // x = 0.505
  SurfaceLayer late;
  ASSERT_TRUE(MarchSurface(edge, options, kLowerSurface, &late).ok);
  EXPECT_NEAR(late.transitionXc, 0.505, 1e-12);
}

// A strongly retarded turbulent layer separates (H reaches 2.4) and the
// stations behind keep its thickness with no wall friction.
TEST(SurfaceMarch, TurbulentLayerSeparatesInAStrongAdverseGradient) {
  const EdgeFlow diffuser(400, 1.0, [](double x) { return x < 0.2 ? 1.0 : 1.0 - 0.6 * (x - 0.2); });
  BoundaryLayerOptions options = Options(1e6);
  options.forcedTransition[kUpperSurface] = 0.05;
  const SurfaceLayer layer = March(diffuser, options);
  ASSERT_TRUE(layer.separated);
  EXPECT_GT(layer.separationXc, 0.2);
  EXPECT_LT(layer.separationXc, 1.0);
  bool reached = false;
  for (const LayerStation& st : layer.stations) {
    if (st.s < layer.separationS) {
      if (st.state == LayerState::kTurbulent) {
        EXPECT_LE(st.H, kTurbulentSeparationShape);
      }
      continue;
    }
    reached = true;
    EXPECT_EQ(st.state, LayerState::kSeparated);
    EXPECT_EQ(st.cf, 0.0);
    EXPECT_EQ(st.H, kTurbulentSeparationShape);
  }
  EXPECT_TRUE(reached);
}

TEST(BoundaryLayerOptions, RejectsValuesOutsideTheirRangesByName) {
  struct Case {
    const char* what;
    BoundaryLayerOptions options;
    const char* message;  // part of the message ("" = valid)
  };
  auto with = [](auto change) {
    BoundaryLayerOptions options;
    options.reynolds = 1e6;
    change(options);
    return options;
  };
  const Case cases[] = {
      {"valid", with([](BoundaryLayerOptions&) {}), ""},
      {"lowest Re", with([](BoundaryLayerOptions& o) { o.reynolds = 1e3; }), ""},
      {"highest Re", with([](BoundaryLayerOptions& o) { o.reynolds = 1e9; }), ""},
      {"Re not set", with([](BoundaryLayerOptions& o) { o.reynolds = 0.0; }), "Reynolds number 0 "},
      {"negative Re", with([](BoundaryLayerOptions& o) { o.reynolds = -5e5; }),
       "Reynolds number -500000"},
      {"small Re", with([](BoundaryLayerOptions& o) { o.reynolds = 999.0; }),
       "Reynolds number 999 "},
      {"huge Re", with([](BoundaryLayerOptions& o) { o.reynolds = 2e9; }), "Reynolds number 2e+09"},
      {"NaN Re", with([](BoundaryLayerOptions& o) { o.reynolds = std::nan(""); }),
       "Reynolds number nan"},
      {"N edges", with([](BoundaryLayerOptions& o) { o.ncrit = 1.0; }), ""},
      {"N 20", with([](BoundaryLayerOptions& o) { o.ncrit = 20.0; }), ""},
      {"N small", with([](BoundaryLayerOptions& o) { o.ncrit = 0.5; }), "N = 0.5 is outside 1..20"},
      {"N large", with([](BoundaryLayerOptions& o) { o.ncrit = 25.0; }), "N = 25 is outside 1..20"},
      {"forced 0 and 1", with([](BoundaryLayerOptions& o) {
         o.forcedTransition = {0.0, 1.0};
       }),
       ""},
      {"forced upper", with([](BoundaryLayerOptions& o) { o.forcedTransition[0] = -0.1; }),
       "forced transition x/c = -0.1 on the upper surface is outside 0..1"},
      {"forced lower", with([](BoundaryLayerOptions& o) { o.forcedTransition[1] = 1.5; }),
       "forced transition x/c = 1.5 on the lower surface is outside 0..1"},
  };
  const EdgeFlow plate(10, 1.0, [](double) { return 1.0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status status = CheckBoundaryLayerOptions(c.options);
    SurfaceLayer layer;
    layer.stations.resize(3);
    const Status march = MarchSurface(plate.View(), c.options, kUpperSurface, &layer);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(status.ok) << status.message;
      EXPECT_TRUE(march.ok) << march.message;
      continue;
    }
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
    EXPECT_FALSE(march.ok);
    EXPECT_EQ(march.message, status.message);
    EXPECT_TRUE(layer.stations.empty());
  }
}

TEST(SurfaceMarch, RejectsEdgeFlowsItCannotMarch) {
  const BoundaryLayerOptions options = Options(1e6);
  struct Case {
    const char* what;
    std::vector<double> s, ue;
    double ueStart;
    const char* message;
  };
  const Case cases[] = {
      {"no stations", {}, {}, 0.0, "has no stations"},
      {"distance repeats", {0.1, 0.1, 0.2}, {1.0, 1.0, 1.0}, 1.0, "station 2 of the upper surface"},
      {"distance from zero", {0.0, 0.1}, {1.0, 1.0}, 1.0, "station 1 of the upper surface"},
      {"stopped flow", {0.1, 0.2, 0.3}, {1.0, 0.0, 1.0}, 1.0, "edge velocity 0 is not positive"},
      {"reversed flow", {0.1, 0.2}, {-1.0, -1.0}, 0.0, "edge velocity -1 is not positive"},
      {"NaN velocity", {0.1, 0.2}, {1.0, std::nan("")}, 0.0, "edge velocity nan"},
      {"negative start", {0.1, 0.2}, {1.0, 1.0}, -1.0, "start velocity -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SurfaceEdgeFlow edge;
    edge.stations = static_cast<int>(c.s.size());
    edge.xc = c.s.data();
    edge.s = c.s.data();
    edge.ue = c.ue.data();
    edge.ueStart = c.ueStart;
    SurfaceLayer layer;
    const Status status = MarchSurface(edge, options, kUpperSurface, &layer);
    EXPECT_FALSE(status.ok);
    EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
    EXPECT_TRUE(layer.stations.empty());
  }
}

}  // namespace
}  // namespace korvane
