// Speed of the boundary layers of a blade beside the flow solution they
// follow: a cambered blade of 201 contour points (200 elements) in a
// compressor cascade near its design incidence, solved once, then marched
// with either transition criterion. The layers are meant to cost a few per
// cent of the solve at most.
#include <benchmark/benchmark.h>

#include "bl/boundary_layer.h"
#include "bl/viscous_flow.h"
#include "flow/cascade_solver.h"
#include "tests/support/sections.h"

namespace {

using korvane::testing::Cascade;
using korvane::testing::NacaSection;
using korvane::testing::Section;

constexpr int kStations = 101;  // 2 * 101 - 1 = 201 points
const Cascade kCascade{1.0, 30.0, 40.0};
constexpr double kReynolds = 1e6;

const Section& Blade() {
  static const Section blade = NacaSection(kStations, 0.06, 0.5, 0.08);
  return blade;
}

void BM_SolveCascadeFlow(benchmark::State& state) {
  const Section& blade = Blade();
  korvane::FlowScratch scratch;
  korvane::CascadeSolution solution;
  for (auto _ : state) {
    const bool ok = korvane::SolveCascadeFlow(
        &solution, blade.Count(), blade.x.data(), blade.y.data(), kCascade.pitchChord,
        kCascade.staggerDeg, kCascade.W1, kCascade.beta1Deg, nullptr, scratch);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(solution.CL);
  }
  state.counters["elements"] = blade.Count() - 1;
}

// Argument: 0 for Michel's criterion, 1 for the e^9 envelope.
void BM_BoundaryLayers(benchmark::State& state) {
  korvane::testing::SolvedFlow flow;
  korvane::testing::Solve(Blade(), kCascade, &flow);
  if (!flow.ok) {
    state.SkipWithError("no flow solution");
    return;
  }
  korvane::BoundaryLayerOptions options;
  options.reynolds = kReynolds;
  options.criterion = state.range(0) != 0 ? korvane::TransitionCriterion::kEnvelope
                                          : korvane::TransitionCriterion::kMichel;
  korvane::BoundaryLayerScratch scratch;
  korvane::BoundaryLayerResult result;
  for (auto _ : state) {
    const bool ok = korvane::SolveBoundaryLayers(flow.view, options, &result, scratch);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(result.lossCoefficient);
  }
  if (!result.status.ok) state.SkipWithError(result.status.message.c_str());
  state.counters["elements"] = flow.view.elements;
}

BENCHMARK(BM_SolveCascadeFlow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoundaryLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// One coupled viscous-inviscid analysis of a 161-point blade (160 elements)
// beside one inviscid solve of it: the coupling is meant to stay within ten
// inviscid solves.
namespace {

const Section& Blade161() {
  static const Section blade = NacaSection(81, 0.04, 0.4, 0.10);
  return blade;
}

void BM_InviscidSolve161(benchmark::State& state) {
  korvane::FlowScratch scratch;
  korvane::CascadeSolution solution;
  for (auto _ : state) {
    const bool ok = korvane::SolveCascadeFlow(&solution, Blade161().Count(), Blade161().x.data(),
                                              Blade161().y.data(), 1.0, 30.0, 1.0, 45.0, nullptr,
                                              scratch);
    benchmark::DoNotOptimize(ok);
  }
}

void BM_CoupledAnalysis161(benchmark::State& state) {
  korvane::FlowScratch flow;
  korvane::CascadeSolution solution;
  korvane::ViscousFlowScratch scratch;
  korvane::ViscousFlowResult result;
  korvane::BoundaryLayerOptions options;
  options.reynolds = 1e6;
  options.criterion = korvane::TransitionCriterion::kEnvelope;
  for (auto _ : state) {
    korvane::SolveCascadeFlow(&solution, Blade161().Count(), Blade161().x.data(),
                              Blade161().y.data(), 1.0, 30.0, 1.0, 45.0, nullptr, flow);
    korvane::ViscousFlowInput input;
    input.points = Blade161().Count();
    input.X = Blade161().x.data();
    input.Y = Blade161().y.data();
    input.pitchChord = 1.0;
    input.staggerDeg = 30.0;
    input.beta1Deg = 45.0;
    input.flow = &flow;
    input.inviscid = &solution;
    benchmark::DoNotOptimize(korvane::SolveViscousFlow(input, options, &result, scratch));
  }
  state.counters["iterations"] = result.iterations;
  state.counters["converged"] = result.status.ok ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_InviscidSolve161);
BENCHMARK(BM_CoupledAnalysis161);
