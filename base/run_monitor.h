// What a run publishes for the window, and the window's flags for the run.
//
// The worker thread writes the published fields and the window thread reads
// them while it paints. Both sides go through one lock: the worker changes
// the fields inside Update(), the window takes a consistent copy with
// Snapshot(). The order in which the worker changes fields inside one update
// is the order the objective specifies; the view never sees half an update.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>

#include "base/limits.h"

namespace korvane {

// Contour and pressure lists are 1-based, up to 400 points.
inline constexpr int kMonitorPoints = kMaxContourPoints;
// Room for the shape parameters and the two spacing slots, 1-based.
inline constexpr int kMonitorParameters = 20;
// Room for a DE design vector, 1-based.
inline constexpr int kMonitorVector = kMaxDesignVariables + 1;
// Inflection points reported per curve.
inline constexpr int kMaxInflectionPoints = 5;

struct ShapeMeasures {
  double camberCurvature = 0.0;     // camber line at xc
  double thicknessCurvature = 0.0;  // thickness curve at xt
  int camberInflections = 0;        // trailing-edge part
  int thicknessInflections = 0;     // trailing-edge part
  std::array<double, kMaxInflectionPoints> camberInflectionX{};
  std::array<double, kMaxInflectionPoints> thicknessInflectionX{};
};

// The settings of a Differential Evolution run, for the options panel.
struct DeSettingsView {
  int D = 0;
  int NP = 0;
  double F = 0.0;
  double CR = 0.0;
  int seed = 0;
  double BR = 0.0;
  bool hybridization = false;
  int frequency = 0;
  int simplexIterations = 0;
  int iade = 0;
  std::array<double, 3> iadeFractions{};
  std::string strategyName;
  std::string simplexChoiceName;
  std::string replacementChoiceName;
};

// The options of the run being shown that the options panel lists, as the
// run driver read them.
struct RunOptionsView {
  int optimizeCamber = 0;
  int optimizeThickness = 0;
  int leCamberPoints = 4;
  int freeLeadingParameter = 0;  // 0 = b0, 1 = b1
  int scaleFlag = 0;             // bi as percentages between their bounds
  int constraintMethod = 1;      // 0 = immune system, 1 = penalty function
  double PG = 0.0;               // fractions
  double PB = 0.0;
  double PE = 0.0;
};

// The boundary layers of the best design, for the window, when the run
// computes them (a case with a viscous option file). Positions in x/c;
// surface 0 is the one from the leading edge over the top to the trailing
// edge, surface 1 the other.
struct ViscousView {
  bool present = false;  // the run computes boundary layers
  double reynolds = 0.0;
  bool marched = false;  // false: no march could be made, for the reason below
  std::string failure;
  std::array<bool, 2> transition{};  // the layer became turbulent before the trailing edge
  std::array<double, 2> transitionXc{};
  std::array<bool, 2> separated{};  // turbulent separation before the trailing edge
  std::array<double, 2> separationXc{};
  std::array<double, 2> trailingEdgeTheta{};  // momentum thickness, chords
  bool isolated = false;                      // the loss below is the drag coefficient
  bool lossAvailable = false;                 // both surfaces attached to the trailing edge
  double loss = 0.0;
  double diffusionFactor = 0.0;
  double equivalentDiffusion = 0.0;  // W_max / W2
  double deHaller = 0.0;             // W2 / W1
  double peakSuctionXc = 0.0;
};

struct MonitorState {
  int nfe = 0;
  bool newRun = false;
  bool runStarted = false;
  bool replayShown = false;
  bool newBest = false;
  double bestDeviation = 0.0;
  double bestPenalty = 0.0;
  double bestBetaOut = 0.0;

  int bladeCount = 0;
  std::array<double, kMonitorPoints + 1> bladeX{};
  std::array<double, kMonitorPoints + 1> bladeY{};
  int pressureCount = 0;
  std::array<double, kMonitorPoints + 1> pressureX{};
  std::array<double, kMonitorPoints + 1> pressureCp{};

  std::array<double, kMonitorParameters + 1> bestShapeParameters{};
  int camberLineCount = 0;
  std::array<double, kMonitorPoints + 1> camberLineX{};
  std::array<double, kMonitorPoints + 1> camberLineY{};
  int thicknessCount = 0;
  std::array<double, kMonitorPoints + 1> thicknessX{};
  std::array<double, kMonitorPoints + 1> thicknessY{};
  ShapeMeasures shapeMeasures;

  // Option texts for the options panel.
  std::string optimizerName;
  std::string targetFile;
  std::string camberFile;
  std::string thicknessFile;
  double initialPitchChord = 0.0;
  double initialStagger = 0.0;
  RunOptionsView runOptions;

  // Differential Evolution progress; deVariableCount stays 0 until the
  // engine first publishes, which tells the view that DE progress exists.
  int deVariableCount = 0;
  int generation = 0;
  // The generation the run ends at unless it is asked to go on (the
  // window's progress bar); doubled when the user answers Yes at it.
  int generationLimit = 0;
  // The generation the engine finished last, moved every generation (the
  // terminal's progress line); `generation` moves at the refresh interval.
  int currentGeneration = 0;
  long deEvaluations = 0;
  double costDeviation = 0.0;
  // The progress as the refresh interval last published it: the
  // classic content of the parameter summary file "PARxcel.prn", which a
  // run's end does not move (the fields above then show its last state).
  int refreshedGeneration = 0;
  long refreshedEvaluations = 0;
  double refreshedCostDeviation = 0.0;
  std::array<double, kMonitorVector + 1> bestVector{};
  bool optimizationComplete = false;
  DeSettingsView deSettings;

  // Evaluation count of the design shown by the history replay.
  int replayNfe = 0;

  // The best design's boundary layers (present only when a run computes
  // them).
  ViscousView viscous;
};

class RunMonitor {
 public:
  // Runs fn(MonitorState&) under the lock.
  template <class Fn>
  void Update(Fn&& fn) {
    std::lock_guard lock(mutex_);
    fn(state_);
  }

  // A consistent copy for painting.
  MonitorState Snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
  }

  // Reads a few fields under the lock without copying the whole state.
  template <class Fn>
  auto Read(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    return fn(static_cast<const MonitorState&>(state_));
  }

  int Nfe() const {
    return Read([](const MonitorState& s) { return s.nfe; });
  }

  // Set by the Quit command, polled by the optimizer.
  void RequestStop() {
    stopRequest_.store(true);
    stopEverRequested_.store(true);
  }
  void ClearStopRequest() { stopRequest_.store(false); }
  // A stop whose run is not to keep what it found (its caller failed): the
  // run stops as at RequestStop, and does not put its result files in place.
  void RequestAbandon() {
    abandon_.store(true);
    RequestStop();
  }
  bool AbandonRequested() const { return abandon_.load(); }
  bool StopRequested() const { return stopRequest_.load(); }
  // Whether a stop was ever requested of this run, also after the optimizer
  // has taken the request (and cleared it): how the run ended, for its caller.
  bool StopWasRequested() const { return stopEverRequested_.load(); }

 private:
  mutable std::mutex mutex_;
  MonitorState state_;
  std::atomic<bool> stopRequest_{false};
  std::atomic<bool> stopEverRequested_{false};
  std::atomic<bool> abandon_{false};
};

}  // namespace korvane
