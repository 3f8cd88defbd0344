// The coupled viscous-inviscid solution against published data: the
// laminar closures against the exact similarity solutions, an isolated
// section against XFOIL 6.99's figures (Drela's code, Ncrit 9, 161 cosine
// points: a computation, not a measurement, accurate to a few per cent in
// drag by its author's comparisons); and the reuse of the solver's
// factored system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "bl/integral_closures.h"
#include "bl/viscous_flow.h"
#include "flow/contour_file.h"
#include "flow/source_influence.h"
#include "geometry/profiles.h"
#include "tests/support/sections.h"
#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using korvane::testing::Cascade;
using korvane::testing::NacaSection;
using korvane::testing::Section;
using korvane::testing::SolvedFlow;

// Exact similarity values (Blasius; Falkner-Skan at separation, beta =
// -0.1988), as tabulated by White, "Viscous Fluid Flow" (1991) and Drela &
// Giles (1987): H, H* and Re_theta Cf / 2.
TEST(IntegralClosures, LaminarFitsReproduceTheSimilaritySolutions) {
  const struct {
    const char* flow;
    double H, hStar, cfRe, cfTolerance;
  } cases[] = {
      {"Blasius", 2.591, 1.5725, 0.2205, 0.005},
      {"Falkner-Skan at separation", 4.029, 1.515, 0.0, 0.02},
  };
  const double re = 1e6, theta = 1e-3, ue = 1.0;  // Re_theta 1000
  for (const auto& c : cases) {
    const LayerClosure closure = EvaluateClosure(LayerRegime::kLaminar, theta, c.H, ue, 0.0, re);
    EXPECT_NEAR(closure.hStar, c.hStar, 0.005) << c.flow;
    EXPECT_NEAR(0.5 * closure.cf * re * ue * theta, c.cfRe, c.cfTolerance) << c.flow;
  }
}

// Turbulent flat plate at Re_theta 1e4 (H about 1.35): Swafford's friction
// law against the Ludwieg-Tillmann correlation, 0.246 10^(-0.678 H)
// Re_theta^-0.268, within 10 %.
TEST(IntegralClosures, TurbulentFrictionAgreesWithLudwiegTillmann) {
  for (const double H : {1.3, 1.4, 1.6}) {
    const double reTheta = 1e4;
    const LayerClosure c =
        EvaluateClosure(LayerRegime::kTurbulent, 1e-2, H, 1.0, 1e-3, reTheta / 1e-2);
    const double lt = 0.246 * std::pow(10.0, -0.678 * H) * std::pow(reTheta, -0.268);
    EXPECT_NEAR(c.cf / lt, 1.0, 0.10) << "H = " << H;
  }
}

// The march itself on a flat plate (Ue = 1 from a sharp leading edge).
// Laminar: Blasius, theta = 0.664 x / Re_x^(1/2), Cf = 0.664 / Re_x^(1/2).
// Turbulent (tripped near the leading edge): Cf = 0.025 Re_theta^(-1/4)
// (Schlichting's power-law friction in terms of Re_theta, within 10 % of
// the Karman-Schoenherr line for Re_theta 1e3..1e4) and H about 1.3-1.4.
TEST(EdgeFlowMarch, FlatPlateFollowsBlasiusAndTheTurbulentFrictionLaw) {
  constexpr int kStations = 201;
  std::vector<double> s(kStations), ue(kStations, 1.0);
  for (int k = 0; k < kStations; ++k) s[static_cast<size_t>(k)] = 0.002 + 0.998 * k / (kStations - 1.0);
  SurfaceEdgeFlow edge;
  edge.stations = kStations;
  edge.xc = s.data();
  edge.s = s.data();
  edge.ue = ue.data();
  edge.ueStart = 1.0;

  BoundaryLayerOptions laminar;
  laminar.reynolds = 2e5;  // per unit length: Re_x 2e5 at the end, below any e^9 transition
  laminar.criterion = TransitionCriterion::kEnvelope;
  ViscousSurface plate;
  ASSERT_TRUE(MarchEdgeFlow(edge, laminar, kUpperSurface, &plate).ok);
  EXPECT_EQ(plate.transition, TransitionKind::kNone);
  for (const int k : {50, 100, 200}) {
    const LayerStation& st = plate.stations[static_cast<size_t>(k)];
    const double rex = laminar.reynolds * st.s;
    EXPECT_NEAR(st.theta / (0.664 * st.s / std::sqrt(rex)), 1.0, 0.02) << "x = " << st.s;
    EXPECT_NEAR(st.cf / (0.664 / std::sqrt(rex)), 1.0, 0.03) << "x = " << st.s;
    EXPECT_NEAR(st.H, 2.591, 0.03);
  }

  BoundaryLayerOptions tripped = laminar;
  tripped.reynolds = 1e7;
  tripped.forcedTransition[kUpperSurface] = 0.02;
  ASSERT_TRUE(MarchEdgeFlow(edge, tripped, kUpperSurface, &plate).ok);
  EXPECT_EQ(plate.transition, TransitionKind::kForced);
  EXPECT_NEAR(plate.transitionXc, 0.02, 0.01);
  for (const int k : {100, 200}) {
    const LayerStation& st = plate.stations[static_cast<size_t>(k)];
    const double reTheta = tripped.reynolds * st.theta;
    EXPECT_NEAR(st.cf / (0.025 * std::pow(reTheta, -0.25)), 1.0, 0.10) << "x = " << st.s;
    EXPECT_GT(st.H, 1.25);
    EXPECT_LT(st.H, 1.45);
  }
}

// An added onset flow equal to the unit axial onset must give back the
// solver's own unit solution: the factored system is reused as it is.
TEST(SheetResponse, ReproducesTheSolversUnitSolution) {
  // Both arithmetics; 201 points take the blocked factorization of the
  // vector arithmetic.
  const struct {
    int stations;
    double pitch;
    FlowArithmetic arithmetic;
  } cases[] = {{61, 1.0, FlowArithmetic::kExact},
               {61, 1000.0, FlowArithmetic::kExact},
               {101, 1.0, FlowArithmetic::kVector}};
  for (const auto& k : cases) {
    const Section blade = NacaSection(k.stations, 0.04, 0.4, 0.10);
    const double pitch = k.pitch;
    SolvedFlow flow;
    flow.scratch.arithmetic = k.arithmetic;
    korvane::testing::Solve(blade, Cascade{pitch, 30.0, 45.0}, &flow);
    ASSERT_TRUE(flow.ok);
    const int E = blade.Count() - 1;
    std::vector<double> t(static_cast<size_t>(E)), work(static_cast<size_t>(E));
    for (int i = 0; i < E; ++i) t[static_cast<size_t>(i)] = flow.scratch.cosPhi[static_cast<size_t>(i)];
    SolveSheetResponse(flow.scratch, E, t.data(), work.data());
    for (int i = 0; i < E; ++i) {
      EXPECT_NEAR(t[static_cast<size_t>(i)], flow.scratch.gx[static_cast<size_t>(i)], 1e-9)
          << "pitch " << pitch << ", element " << i;
    }
  }
}

// Transpiration sources for a displacement thickness delta* = a x^2 on the
// upper and b x^2 on the lower surface (unit edge velocity, the wake
// carrying the trailing edge's thickness on unchanged) change the lift of
// a thin section as the displaced mean line z = (a - b) x^2 / 2 does in
// thin-airfoil theory: dCL = 2 int dz/dx (cos t - 1) dt = -1.5 pi (a - b).
// NACA 0003, isolated: the source rows and the sheet's response must agree
// within 3 % of a single surface's change (the section's 3 % thickness
// adds about that much). Point sources at the contour's points, unsmoothed:
// the spreading the coupled solution gives them (0.002 chord) costs about a
// quarter of this change.
TEST(SheetResponse, TranspirationLiftFollowsThinAirfoilTheory) {
  const Section blade = NacaSection(81, 0.0, 0.4, 0.03);
  SolvedFlow flow;
  korvane::testing::Solve(blade, Cascade{100.0, 0.0, 0.0}, &flow);
  ASSERT_TRUE(flow.ok);
  const FlowScratch& f = flow.scratch;
  const int E = blade.Count() - 1, T = E / 2;
  ASSERT_GT(f.ym[static_cast<size_t>(T / 2)], 0.0);  // elements 0..T-1: the upper surface
  const CascadeFrame frame = MakeCascadeFrame(1.0, 100.0, 0.0);
  const struct {
    double a, b;
  } cases[] = {{0.01, 0.0}, {0.0, 0.01}, {0.01, 0.01}, {0.02, 0.005}};
  for (const auto& k : cases) {
    std::vector<double> m(static_cast<size_t>(E));
    for (int i = 0; i < E; ++i) {
      const double x = f.xm[static_cast<size_t>(i)];
      m[static_cast<size_t>(i)] = (i < T ? k.a : k.b) * x * x;
    }
    // A source at point k + 1, between elements k - 1 and k: the growth of
    // the mass defect in the direction of the layer's march (upper: along
    // the element order, lower: against it; both from the leading edge).
    std::vector<double> q(static_cast<size_t>(E), 0.0);
    q[0] = m[0] + m[static_cast<size_t>(E - 1)];
    for (int n = 1; n < T; ++n) q[static_cast<size_t>(n)] = m[static_cast<size_t>(n)] - m[static_cast<size_t>(n - 1)];
    for (int n = T + 1; n < E; ++n) q[static_cast<size_t>(n)] = m[static_cast<size_t>(n - 1)] - m[static_cast<size_t>(n)];
    q[static_cast<size_t>(T)] = k.a + k.b - m[static_cast<size_t>(T - 1)] - m[static_cast<size_t>(T)];
    std::vector<double> t(static_cast<size_t>(E), 0.0), work(static_cast<size_t>(E));
    for (int n = 0; n < E; ++n) {
      for (int i = 0; i < E; ++i) {
        const FrameVelocity u = SourceVelocity(frame, f.xm[static_cast<size_t>(i)], f.ym[static_cast<size_t>(i)],
                                               blade.x[static_cast<size_t>(n + 1)], blade.y[static_cast<size_t>(n + 1)]);
        t[static_cast<size_t>(i)] += q[static_cast<size_t>(n)] *
                                     (u.u * f.cosPhi[static_cast<size_t>(i)] + u.v * f.sinPhi[static_cast<size_t>(i)]);
      }
    }
    // A source field has no circulation: the discrete remainder goes.
    double circulation = 0.0, perimeter = 0.0;
    for (int i = 0; i < E; ++i) {
      circulation += t[static_cast<size_t>(i)] * f.ds[static_cast<size_t>(i)];
      perimeter += f.ds[static_cast<size_t>(i)];
    }
    for (int i = 0; i < E; ++i) t[static_cast<size_t>(i)] -= circulation / perimeter;
    SolveSheetResponse(f, E, t.data(), work.data());
    double gamma = 0.0;
    for (int i = 0; i < E; ++i) gamma += t[static_cast<size_t>(i)] * f.ds[static_cast<size_t>(i)];
    const double expected = -1.5 * std::numbers::pi * (k.a - k.b);
    EXPECT_NEAR(2.0 * gamma, expected, 0.03 * 1.5 * std::numbers::pi * 0.01) << "a " << k.a << ", b " << k.b;
  }
}

// A section as the geometry builder gives it (paired cosine points),
// read as analyze reads a contour file.
Section BuiltProfile(const char* name, int points = kDefaultProfilePoints) {
  ProfileDefinition definition;
  BladeProfile blade;
  Section section;
  ProfileOptions sampling;
  sampling.points = points;
  const Status parsed = ParseProfileName(name, &definition);
  const Status built = parsed.ok ? GenerateProfile(definition, sampling, &blade) : parsed;
  if (!built.ok) {
    ADD_FAILURE() << name << ": " << built.message;
    return section;
  }
  std::string text;
  char line[96];
  for (int k = 0; k < blade.count; ++k) {  // 0-based
    std::snprintf(line, sizeof line, "%.17g %.17g\n", blade.x[static_cast<size_t>(k)],
                  blade.y[static_cast<size_t>(k)]);
    text += line;
  }
  ContourPoints contour;
  if (const Status read = ParseContourText(text, &contour); !read.ok) {
    ADD_FAILURE() << name << ": " << read.message;
    return section;
  }
  for (int k = 1; k <= contour.count; ++k) {
    section.Add(contour.x[static_cast<size_t>(k)], contour.y[static_cast<size_t>(k)]);
  }
  return section;
}

struct Coupled {
  SolvedFlow flow;
  ViscousFlowScratch scratch;
  ViscousFlowResult result;
};

void SolveCoupled(const Section& blade, const Cascade& cascade, double reynolds, Coupled* c) {
  korvane::testing::Solve(blade, cascade, &c->flow);
  ASSERT_TRUE(c->flow.ok);
  ViscousFlowInput input;
  input.points = blade.Count();
  input.X = blade.x.data();
  input.Y = blade.y.data();
  input.pitchChord = cascade.pitchChord;
  input.staggerDeg = cascade.staggerDeg;
  input.W1 = cascade.W1;
  input.beta1Deg = cascade.beta1Deg;
  input.flow = &c->flow.scratch;
  input.inviscid = &c->flow.solution;
  BoundaryLayerOptions options;
  options.reynolds = reynolds;
  options.criterion = TransitionCriterion::kEnvelope;
  SolveViscousFlow(input, options, &c->result, c->scratch);
}

// NACA 4412 at alpha 4 deg, Re 3e6, isolated (pitch/chord 1000): XFOIL
// gives CD 0.00567, transition at x/c 0.3751 (upper) and 1.0 (lower), CL
// 0.9312 against 0.9996 inviscid.
TEST(ViscousFlow, IsolatedNaca4412MatchesXfoilDragAndTransition) {
  const Section blade = NacaSection(81, 0.04, 0.4, 0.12);
  Coupled c;
  SolveCoupled(blade, Cascade{1000.0, -4.0, 0.0}, 3e6, &c);
  ASSERT_TRUE(c.result.status.ok) << c.result.status.message;
  EXPECT_FALSE(c.result.inviscidOnly);
  EXPECT_TRUE(c.result.isolated);
  EXPECT_NEAR(c.result.dragCoefficient / 0.00567, 1.0, 0.10);
  EXPECT_NEAR(c.result.surfaces[kUpperSurface].transitionXc, 0.3751, 0.05);
  EXPECT_NEAR(c.result.surfaces[kLowerSurface].transitionXc, 1.0, 0.05);
  // The displacement takes lift away.
  EXPECT_LT(c.result.CL, 0.9996);
  // The wake carries its displacement to its end, thinning towards H = 1.
  ASSERT_EQ(static_cast<int>(c.result.wake.size()), kWakeStations);
  EXPECT_LT(c.result.wake.back().H, c.result.wake.front().H);
  EXPECT_GT(c.result.wake.back().theta, 0.0);
}

// NACA 0012 at alpha 8 deg, Re 3e6, isolated: the upper layer separates
// laminar 2 % of the chord behind the leading edge and reattaches
// turbulent. XFOIL gives CD 0.00909, transition at x/c 0.0289 (upper) and
// 0.9916 (lower), CL 0.8708 against 0.9628 inviscid.
TEST(ViscousFlow, IsolatedNaca0012ThroughItsLeadingEdgeBubble) {
  const Section blade = BuiltProfile("naca0012");
  Coupled c;
  SolveCoupled(blade, Cascade{100.0, -8.0, 0.0}, 3e6, &c);
  ASSERT_TRUE(c.result.status.ok) << c.result.status.message;
  EXPECT_FALSE(c.result.inviscidOnly);
  EXPECT_NEAR(c.result.dragCoefficient / 0.00909, 1.0, 0.10);
  const ViscousSurface& upper = c.result.surfaces[kUpperSurface];
  EXPECT_NEAR(upper.transitionXc, 0.0289, 0.05);
  EXPECT_EQ(upper.transition, TransitionKind::kLaminarSeparation);
  EXPECT_NEAR(c.result.surfaces[kLowerSurface].transitionXc, 0.9916, 0.05);
  EXPECT_LT(c.result.CL, c.flow.solution.CL);
}

// NACA 65-(4)10 at solidity 1, Re 2.45e5, Lieblein's design incidence
// (NACA Rep. 1368): the outlet angle within 1.5 deg of the measured one
// and the loss within 0.6 to 1.6 of the measured minimum loss.
TEST(ViscousFlow, Naca65CascadeMatchesTheLowSpeedTests) {
  const struct {
    double beta1, alpha, beta2Measured, omegaMeasured;
  } points[] = {{30.0, 6.61, 20.92, 0.0114}, {45.0, 7.02, 36.68, 0.0150}, {60.0, 7.05, 52.52, 0.0176}};
  const Section blade = BuiltProfile("naca65-(4)10");
  ASSERT_EQ(blade.Count(), kDefaultProfilePoints);
  for (const auto& p : points) {
    Coupled c;
    SolveCoupled(blade, Cascade{1.0, p.beta1 - p.alpha, p.beta1}, 2.45e5, &c);
    ASSERT_TRUE(c.result.status.ok) << "beta1 " << p.beta1 << ": " << c.result.status.message;
    EXPECT_NEAR(c.result.beta2Deg, p.beta2Measured, 1.5) << "beta1 " << p.beta1;
    const double ratio = c.result.lossCoefficient / p.omegaMeasured;
    EXPECT_GE(ratio, 0.6) << "beta1 " << p.beta1;
    EXPECT_LE(ratio, 1.6) << "beta1 " << p.beta1;
    // Laminar separation bubbles with transition inside, reattached.
    for (const ViscousSurface& surface : c.result.surfaces) {
      for (const SeparatedRegion& region : surface.separations) EXPECT_TRUE(region.reattached);
    }
  }
}

// The loss must not hang on how finely the blade is sampled: NACA
// 65-(12)10 at beta1 45 deg, solidity 1, stagger 30 deg, Re 2.45e5, from 81
// to 399 contour points, has a loss at every count, all within 10 %.
TEST(ViscousFlow, LossOfA65SeriesCascadeDoesNotDependOnThePointCount) {
  double lowest = 1.0, highest = 0.0;
  for (const int points : {81, 161, 241, 399}) {
    const Section blade = BuiltProfile("naca65-(12)10", points);
    ASSERT_EQ(blade.Count(), points);
    Coupled c;
    SolveCoupled(blade, Cascade{1.0, 30.0, 45.0}, 2.45e5, &c);
    ASSERT_TRUE(c.result.status.ok) << points << " points: " << c.result.status.message;
    lowest = std::min(lowest, c.result.lossCoefficient);
    highest = std::max(highest, c.result.lossCoefficient);
  }
  EXPECT_LT(highest / lowest, 1.10) << lowest << " to " << highest;
}

// A solution that cannot be made says why and keeps the inviscid figures,
// marked as such.
TEST(ViscousFlow, AFailedSolutionGivesTheInviscidResultMarked) {
  const Section blade = NacaSection(41, 0.0, 0.4, 0.12);
  Coupled c;
  SolveCoupled(blade, Cascade{1.0, 20.0, 30.0}, 1.0, &c);  // Re below the range
  EXPECT_FALSE(c.result.status.ok);
  EXPECT_TRUE(c.result.inviscidOnly);
  EXPECT_EQ(c.result.failure, ViscousFailure::kInvalidInput);
  EXPECT_EQ(c.result.beta2Deg, c.flow.solution.beta2);
  EXPECT_EQ(c.result.CL, c.flow.solution.CL);
}

TEST(BoundaryLayerFile, RoundTripsTheWake) {
  SurfaceStations surfaces;
  std::vector<LayerStation> wake;
  for (int k = 0; k < 3; ++k) {
    LayerStation st;
    st.xc = 0.1 * k;
    st.s = 0.2 * k;
    st.ue = 1.0;
    st.theta = 1e-3 * (k + 1);
    st.deltaStar = 2e-3 * (k + 1);
    st.H = 2.0;
    surfaces[0].push_back(st);
    surfaces[1].push_back(st);
    st.xc += 1.0;
    wake.push_back(st);
  }
  korvane::testing::TempCase folder;
  ASSERT_TRUE(WriteBoundaryLayerFile(folder.Folder(), surfaces, &wake).ok);
  SurfaceStations read;
  std::vector<LayerStation> readWake;
  const Status status = ReadBoundaryLayerFile(folder.Folder(), &read, &readWake);
  ASSERT_TRUE(status.ok) << status.message;
  ASSERT_EQ(readWake.size(), wake.size());
  EXPECT_NEAR(readWake[2].xc, 1.2, 1e-6);
  EXPECT_NEAR(readWake[2].theta, 3e-3, 1e-8);
  EXPECT_EQ(read[0].size(), 3u);
}

}  // namespace
}  // namespace korvane
