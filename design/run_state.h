// The state of one run and the settings it shares with the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "design/constraints.h"
#include "design/design_variables.h"
#include "design/design_vector.h"
#include "design/viscous_options.h"
#include "flow/cascade_solver.h"
#include "base/random.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/convergence_history.h"
#include "base/records.h"
#include "base/run_monitor.h"
#include "base/window_services.h"

namespace korvane {

// A case's choices for its design beyond the option files (the designer's
// own case, as korvane-cli new writes it). The defaults are the classic
// set-up, so a case without them runs as before.
struct CaseDesignSettings {
  SpacingMode spacing = SpacingMode::kClassic;
  // Half-widths of the first population around the case's spacing
  // (kFree: both; kPitchFixed: the stagger): degrees, and a fraction of
  // the pitch/chord ratio.
  double staggerRange = 10.0;
  double pitchRange = 0.3;
  // Half-width of the first population around each initial Bezier control
  // value, in chords; 0 keeps the classic range (+0.05 / -0.02).
  double bezierRange = 0.0;
  // A least-squares polish of the best design at the end of every run of a
  // pressure-distribution target.
  bool polish = false;
  // Further rounds of Differential Evolution, each from the best design so
  // far with a seed of its own (and, with the polish, polished), until a
  // design comes close to the target.
  int restarts = 0;
  // The weight of the outlet-angle term of a pressure target's error (1:
  // one degree weighs as a Cp difference of 2 pi / 360 at one target point).
  // A target no blade of the parameterization meets exactly (a designer's
  // own, a section's nose that Bezier curves cannot draw) is otherwise met
  // with the turning a fraction of a degree off, in exchange for Cp
  // differences at a few target points.
  double outletWeight = 1.0;
  // The target-point walk of a pressure target keeps the fold of the nose
  // apart (PressureDeviation's noseFold).
  bool noseFold = false;

  bool operator==(const CaseDesignSettings&) const = default;
};

// Settings the window program keeps only in memory; the headless program
// takes them from its command line. They outlive a run: the Differential
// Evolution engine lowers the minimum value for later runs.
struct SessionSettings {
  bool nacaTarget = true;        // read profile targets in the NACA layout
  double maxPanelLength = 0.04;  // longest blade surface panel, chord fractions
  double minimumValue = 0.01;    // stop value of Differential Evolution
  CaseDesignSettings design;     // the case's own design choices ("Settings.r")

  bool operator==(const SessionSettings&) const = default;
};

// Generator state of a run: the annealing sequence and the objective's
// draws. RunOptimization starts every run from these initial values, so
// that the same case gives the same result in every run of a session.
struct SessionGenerators {
  UniformMinimalState annealingShared;
  int32_t annealingWord = -59746541;
  // The objective's own state word for the random error of a rejected
  // design; negated before every draw.
  int32_t objectiveSeed = 51238674;
};

// How close a fitted blade comes to its target profile: the differences of
// the surface ordinates at the target's abscissae, in chords.
struct ProfileFitSummary {
  int points = 0;          // target points compared (those at x = 0 are not)
  double rms = 0.0;        // root mean square difference
  double largest = 0.0;    // largest absolute difference
  double largestAt = 0.0;  // its target abscissa
  int iterations = 0;      // accepted steps of the fit
  int evaluations = 0;     // designs evaluated by the fit
};

// Everything a run reads from the option files, its counters and its
// bookkeeping. One object per run target; each run re-initialises what it
// uses.
struct RunState {
  TargetKind targetKind = TargetKind::kPressureDistribution;
  GeometryKind geometryKind = GeometryKind::kBezier;
  FlowConditions flow;
  CascadeSpacing spacing;
  TargetSpec target;
  BezierDesignData bezier;

  // Which spacing variables the designs of a pressure-distribution target
  // carry (the case's spacing setting).
  SpacingLayout spacingLayout;
  // Whether the target-point walk keeps the fold of the nose apart (the
  // case's nose-fold setting).
  bool noseFold = false;

  std::string optimizerKeyword;
  std::string optimizerName;
  double ftol = 0.0;

  int flowCalculations = 0;  // successful evaluations
  int failures = 0;          // designs rejected before a flow calculation
  int flowFailures = 0;      // designs whose flow could not be solved
  // The flow calculations of the optimization as the log reports them, set
  // before the closing evaluation of the best design, which the log does
  // not count (-1 until then). Summaries report this figure.
  int reportedFlowCalculations = -1;
  double bestError = -1.0;   // -1: no evaluation has finished yet
  int finalOutput = 0;       // while set, evaluations write the single-design files
  double lastPenalty = 0.0;  // penalty of the latest evaluation (immune system)

  // Improvements of the latest run that recorded any.
  ConvergenceHistory history;

  DesignVector design;
  ShapeParameterTable shapeTable;
  ConstraintTable constraints;
  // "Viscous.r", when the case has one: the boundary layers of every design
  // are marched and the terms it switches on add to the penalty.
  std::optional<ViscousOptions> viscous;

  // Shared state of the combined generator (DE and the objective's draws).
  UniformCombinedState combinedShared;

  // What the least-squares fit of a profile target reached, once it ran.
  std::optional<ProfileFitSummary> fit;
};

// What one run works with: its case folder, its state, the program's
// settings and services, and its console output. A run started with
// RunOptimization writes its console output to "stdout.out" in the case
// folder and a copy to the console the caller passed.
struct RunContext {
  CaseFolder folder;
  RunState& state;
  RunMonitor& monitor;
  WindowServices& services;
  SessionSettings& settings;
  SessionGenerators& generators;
  Console& console;
  // Who answers the console questions of the run (the streamline dialogue
  // of the closing evaluation), through WindowServices::AskLine: usually the
  // run's own services where they can show a question and read its answer.
  // nullptr leaves every such question unanswered, which counts as "no".
  WindowServices* input = nullptr;
  // Evaluations may run on this many threads at once.
  int threads = 1;
  // The arithmetic of every flow solution of the run.
  FlowArithmetic flowArithmetic = FlowArithmetic::kExact;
};

}  // namespace korvane
