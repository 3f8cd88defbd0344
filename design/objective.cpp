/*
 * Scores designs in two phases so that batches can run in parallel. The compute phase builds the
 * blade, solves the flow where the target needs it, and leaves error, penalty and geometry in a
 * DesignEvaluation without touching the run state. Record() then books that result: it replaces
 * failures with a random high error, counts successes and publishes improvements to the history
 * and the monitor. Single designs run both phases in turn on the first evaluation and scratch
 * slots; batches compute all designs first and then record them in index order.
 */
#include "design/objective.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>

#include "design/constraints.h"
#include "optim/numerics.h"
#include "run/case_files.h"

namespace korvane {
namespace {

// Values of constraints.method. With the immune system the penalty stays apart from the error and
// is read through LastPenalty(); with the penalty function it is added to the error.
constexpr int kImmuneSystem = 0;
constexpr int kPenaltyFunction = 1;

// Added to the first error of a run so that it always counts as an
// improvement.
constexpr double kFirstImprovementMargin = 0.0001;

// Flow angles are held in degrees; their difference is squared in radians, where 1 degree counts
// as about 0.01745.
constexpr double kDegreesToRadians = 2.0 * std::numbers::pi / 360.0;

// Collects the console output of one design of a batch until its turn.
class DeferredConsole final : public Console {
 public:
  // Keeps a reference, so the string must outlive the console; Write() appends, and the owner
  // clears the string beforehand.
  explicit DeferredConsole(std::string& text) : text_(text) {}
  void Write(std::string_view text) override { text_.append(text); }

 private:
  std::string& text_;
};

// A single-design file of the final output, put in place complete by
// Finish(); prints the usual line when it cannot be created.
class OutputFile {
 public:
  OutputFile(const RunContext& context, const char* name, Console& console)
      : name_(name), console_(console), writer_(context.folder.Resolve(name)) {
    if (!writer_) console_.Print("\nError opening %s", name_);
  }
  std::FILE* get() const { return writer_.get(); }
  // Does nothing when the file could not be created, so a failed open is reported once, by the
  // constructor.
  void Finish() {
    if (writer_ && !writer_.Commit()) console_.Print("\nError writing %s", name_);
  }

 private:
  const char* name_;
  Console& console_;
  CaseFileWriter writer_;
};

}  // namespace

// The first scratch and evaluation slots are made here because ObjectiveFunction and
// ProfileObjective take front() without a check. The copied context still refers to the caller's
// run state and monitor.
RunObjective::RunObjective(const RunContext& context) : context_(context) {
  scratch_.push_back(std::make_unique<EvaluationScratch>());
  evaluations_.push_back(std::make_unique<DesignEvaluation>());
}

double RunObjective::Evaluate(const DesignVector& design) {
  return ObjectiveFunction(*this, design);
}

// Runs on several threads at once, each call with its own out, scratch and console. The const does
// not reach through the context's references, so code added below must itself refrain from writing
// to the run state.
void RunObjective::Compute(const DesignVector& design, DesignEvaluation& out,
                           EvaluationScratch& scratch, Console& console) const {
  if (context_.state.targetKind == TargetKind::kProfile) {
    ComputeProfile(design, out, scratch, console);
  } else {
    ComputePressure(design, out, scratch, console);
  }
}

void RunObjective::ComputePressure(const DesignVector& design, DesignEvaluation& out,
                                   EvaluationScratch& scratch, Console& console) const {
  const RunState& state = context_.state;
  // Evaluation slots are reused, so the figures are reset before the build; a failed build would
  // otherwise return with those of an earlier design.
  out.error = 0.0;
  out.penalty = 0.0;
  int points = 0;
  out.built = EvaluateDesign(context_, design, out, &points, scratch, console);
  if (!out.built) return;

  const TargetSpec& target = state.target;
  std::optional<OutputFile> output;
  if (state.finalOutput != 0) {
    output.emplace(context_, "PDInt.prn", console);
    console.Print("%d-point interpolated pressure distribution in file 'PDInt.prn'\n",
                  target.count);
  }
  const PressureDistribution& pd = out.flow.solution.pd;
  double sum = PressureDeviation(target.x.data(), target.y.data(), target.count, pd.xc.data(),
                                 pd.cp.data(), pd.count, output ? output->get() : nullptr);
  // The outlet angle error joins the pressure deviation under one root. With a pressure sum of
  // 0.01 and an angle 2 degrees off, d is 0.0349, the sum 0.01122 and the error 0.1059.
  const double d = (state.flow.outletAngle - out.flow.solution.beta2) * kDegreesToRadians;
  sum += d * d;
  double error = std::sqrt(sum);
  if (output) output->Finish();

  const double penalty =
      ConstraintPenalty(state.geometryKind, state.constraints, out.table, out.shape.measures);
  if (state.constraints.method == kPenaltyFunction) error += penalty;
  out.error = error;
  out.penalty = penalty;
}

void RunObjective::ComputeProfile(const DesignVector& design, DesignEvaluation& out,
                                  EvaluationScratch& scratch, Console& console) const {
  const RunState& state = context_.state;
  out.error = 0.0;
  out.penalty = 0.0;
  // No flow is solved for a profile target, so the counts are zeroed to keep a reused slot from
  // offering old flow data.
  out.flow.count = 0;
  out.flow.solution.pd.count = 0;
  out.built = BuildDesignBlade(context_, design, out, scratch, console);
  if (!out.built) return;

  const TargetSpec& target = state.target;
  std::optional<OutputFile> output;
  std::FILE* file = nullptr;
  if (state.finalOutput != 0) {
    const char* name = InterpolatedProfileFile(state.geometryKind, out.table.leCamberPoints);
    output.emplace(context_, name, console);
    file = output->get();
    console.Print("%d-point interpolated airfoil in file '%s'\n", target.count, name);
    if (file != nullptr) std::fputs("0.0 0.0\n", file);
  }
  const BladeProfile& blade = out.blade;
  const double sum = ProfileDeviation(target.x.data(), target.y.data(), target.count,
                                      blade.x.data(), blade.y.data(), blade.count, file);
  out.error = std::sqrt(sum);
  if (file != nullptr) {
    std::fputs("0.0 0.0\n", file);
    output->Finish();
  }
}

// Draws an error for a design that cannot be scored; u = 0.25 gives 5000 * 0.25 + 5000 = 6250.
// Each call advances combinedShared, which Differential Evolution also draws from, so the order of
// rejections affects later random numbers.
double RunObjective::Reject() {
  RunState& state = context_.state;
  ++state.failures;
  std::int32_t& seed = context_.generators.objectiveSeed;
  seed = -seed;
  const double u = UniformCombined(&seed, state.combinedShared);
  return kRejectedError * u + kRejectedError;
}

double RunObjective::Record(const DesignEvaluation& evaluation) {
  RunState& state = context_.state;
  const bool pressure = state.targetKind == TargetKind::kPressureDistribution;
  // Comes before the rejection test: a scattered table is kept even if the design then fails.
  // RecordImprovement reads the table from the state, so it must be current by then.
  if (evaluation.scattered) state.shapeTable = evaluation.table;

  // A design whose error is not a number cannot be compared with others; it
  // scores like a design that could not be built.
  if (!evaluation.built || !std::isfinite(evaluation.error) || !std::isfinite(evaluation.penalty)) {
    const double error = Reject();
    // The penalty is judged apart from the error here, so the rejection value has to appear in
    // both.
    if (pressure && state.constraints.method == kImmuneSystem) state.lastPenalty = error;
    return error;
  }

  const double error = evaluation.error;
  state.lastPenalty = pressure ? evaluation.penalty : 0.0;
  // Counted before the update below, which copies the number into the monitor and the history.
  ++state.flowCalculations;

  bool improved = false;
  context_.monitor.Update([&](MonitorState& monitor) {
    monitor.nfe = state.flowCalculations;
    // The old history is dropped at the first scored design, not at the start of the run, so a run
    // with nothing but rejections leaves it in place.
    if (monitor.newRun) state.history.count = 0;
    // A negative best error means none yet. A first error of 0.5 sets it to 0.5001, passes the
    // strict comparison below and is recorded; a later design that only equals the best is not.
    if (state.bestError < 0.0) state.bestError = error + kFirstImprovementMargin;
    if (error < state.bestError) {
      RecordImprovement(evaluation, monitor);
      improved = true;
    }
  });
  if (improved) context_.services.RepaintMainWindow();
  return error;
}

// Must be called from within the monitor update, after flowCalculations and shapeTable have been
// brought up to date. A full history stops growing, but the best error and the monitor still
// follow each improvement.
void RunObjective::RecordImprovement(const DesignEvaluation& evaluation, MonitorState& monitor) {
  RunState& state = context_.state;
  ConvergenceHistory& history = state.history;
  const bool pressure = state.targetKind == TargetKind::kPressureDistribution;
  const double error = evaluation.error;
  const BladeProfile& blade = evaluation.blade;
  const int m = blade.count;
  const PressureDistribution& pd = evaluation.flow.solution.pd;
  const int nPd = pd.count;

  state.bestError = error;
  const int h = history.count;
  const bool recorded = h < kMaxImprovements;
  if (recorded) {
    history.Nfe(h) = state.flowCalculations;
    history.Error(h) = error;
    history.count = h + 1;
  }

  // Index of the entry just appended. Only the first kMaxFrames improvements keep their curves;
  // later ones keep just count, error and parameters.
  const int frame = history.count - 1;
  if (recorded && frame < kMaxFrames) {
    // A pressure frame holds the m - 1 element midpoints and the geometry
    // frame as many blade points; a profile frame holds the whole blade.
    const int rows = std::min(pressure ? nPd : m, kFrameRows);
    // Runs over all rows, not just the held ones, so that points left from an earlier run are
    // overwritten with empty ones.
    for (int r = 0; r < kFrameRows; ++r) {
      const bool held = r < rows;
      const auto j = static_cast<size_t>(r);
      history.Geometry(frame, r) = held ? FramePoint{blade.x[j], blade.y[j]} : FramePoint{};
      if (pressure) {
        // Pressure arrays start at index 1 and blade arrays at 0, hence the shift.
        history.Pressure(frame, r) = held ? FramePoint{pd.xc[j + 1], pd.cp[j + 1]} : FramePoint{};
      }
    }
  }

  if (pressure) monitor.bestBetaOut = evaluation.flow.solution.beta2;

  // Monitor arrays are filled from index 1, so blade point 0 goes to slot 1 and the last slot used
  // can be kMonitorPoints itself.
  const int bladePoints = std::min(m, kMonitorPoints);
  monitor.bladeCount = bladePoints;
  for (int j = 1; j <= bladePoints; ++j) {
    monitor.bladeX[static_cast<size_t>(j)] = blade.x[static_cast<size_t>(j - 1)];
    monitor.bladeY[static_cast<size_t>(j)] = blade.y[static_cast<size_t>(j - 1)];
  }
  if (pressure) {
    const int pressurePoints = std::min(nPd, kMonitorPoints);
    monitor.pressureCount = pressurePoints;
    for (int j = 1; j <= pressurePoints; ++j) {
      monitor.pressureX[static_cast<size_t>(j)] = pd.xc[static_cast<size_t>(j)];
      monitor.pressureCp[static_cast<size_t>(j)] = pd.cp[static_cast<size_t>(j)];
    }
  }

  if (state.geometryKind != GeometryKind::kBezier) {
    const ShapeParameterTable& table = state.shapeTable;
    // The table uses two slots beyond its size: a size of 10 copies slots 1 to 12, unless the
    // monitor or the history holds fewer.
    const int slots = std::min({table.size + 2, kMonitorParameters, kHistoryParameters});
    for (int i = 1; i <= slots; ++i) {
      const double value = table.value[static_cast<size_t>(i)];
      monitor.bestShapeParameters[static_cast<size_t>(i)] = value;
      if (recorded) history.Parameter(h, i) = value;
    }
  }

  const GeometryResult& shape = evaluation.shape;
  monitor.shapeMeasures = shape.measures;
  // Camber and thickness lines get about half as many points as the outline. A blade of 101 points
  // allows 49 for a profile target, and its 100 pressure points allow 50. The clamps below turn a
  // negative limit into an empty line.
  const int lineLimit = pressure ? nPd / 2 : m / 2 - 1;
  const int camberPoints = std::clamp(std::min(lineLimit, shape.camberCount), 0, kMonitorPoints);
  monitor.camberLineCount = camberPoints;
  for (int j = 1; j <= camberPoints; ++j) {
    monitor.camberLineX[static_cast<size_t>(j)] = shape.camberX[static_cast<size_t>(j)];
    monitor.camberLineY[static_cast<size_t>(j)] = shape.camberY[static_cast<size_t>(j)];
  }
  const int thicknessPoints =
      std::clamp(std::min(lineLimit, shape.thicknessCount), 0, kMonitorPoints);
  monitor.thicknessCount = thicknessPoints;
  for (int j = 1; j <= thicknessPoints; ++j) {
    monitor.thicknessX[static_cast<size_t>(j)] = shape.thicknessX[static_cast<size_t>(j)];
    monitor.thicknessY[static_cast<size_t>(j)] = shape.thicknessY[static_cast<size_t>(j)];
  }

  if (pressure) {
    const double penalty = evaluation.penalty;
    // Takes the penalty back out of the error where it was added: 0.15 with a penalty of 0.03
    // shows a deviation of 0.12.
    monitor.bestDeviation = state.constraints.method == kPenaltyFunction ? error - penalty : error;
    monitor.bestPenalty = penalty;
  } else {
    monitor.bestDeviation = error;
  }

  // The history of this run has started; later improvements append to it
  // even where no window clears the flag when it paints.
  monitor.newRun = false;
  monitor.newBest = true;
}

// errors needs room for every design; penalties may be empty, otherwise it needs the same length.
void RunObjective::EvaluateBatch(std::span<const DesignVector> designs, std::span<double> errors,
                                 std::span<double> penalties) {
  const int count = static_cast<int>(designs.size());
  // A final-output evaluation writes files and console lines: one at a time.
  if (count <= 1 || context_.state.finalOutput != 0) {
    Objective::EvaluateBatch(designs, errors, penalties);
    return;
  }

  // Never more threads than designs, and at least one: 8 threads for 3 designs become 3.
  const int threads = std::clamp(context_.threads, 1, count);
  // The pools grow before the parallel loop, since resizing a vector while threads index it would
  // invalidate their references. They never shrink, so later batches reuse the buffers.
  while (static_cast<int>(scratch_.size()) < threads) {
    scratch_.push_back(std::make_unique<EvaluationScratch>());
  }
  while (static_cast<int>(evaluations_.size()) < count) {
    evaluations_.push_back(std::make_unique<DesignEvaluation>());
  }
  deferredText_.resize(
      static_cast<size_t>(std::max(count, static_cast<int>(deferredText_.size()))));

#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
  // Text and evaluation belong to the design index, scratch to the thread number, so no two
  // threads write to the same object.
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    std::string& text = deferredText_[at];
    text.clear();
    DeferredConsole console(text);
    Compute(designs[at], *evaluations_[at], *scratch_[static_cast<size_t>(omp_get_thread_num())],
            console);
  }

  // Back on one thread: each design's text is written before its books are kept, and its penalty
  // is read at once because the next Record() may overwrite lastPenalty.
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    if (!deferredText_[at].empty()) context_.console.Write(deferredText_[at]);
    errors[at] = Record(*evaluations_[at]);
    if (!penalties.empty()) penalties[at] = context_.state.lastPenalty;
  }
}

double ObjectiveFunction(RunObjective& objective, const DesignVector& design) {
  if (objective.context_.state.targetKind == TargetKind::kProfile) {
    return ProfileObjective(objective, design);
  }
  DesignEvaluation& evaluation = *objective.evaluations_.front();
  objective.ComputePressure(design, evaluation, *objective.scratch_.front(),
                            objective.context_.console);
  return objective.Record(evaluation);
}

// Does not check the target kind itself, but Record() does, so the run state must be set to a
// profile target before a direct call.
double ProfileObjective(RunObjective& objective, const DesignVector& design) {
  DesignEvaluation& evaluation = *objective.evaluations_.front();
  objective.ComputeProfile(design, evaluation, *objective.scratch_.front(),
                           objective.context_.console);
  return objective.Record(evaluation);
}

}  // namespace korvane
