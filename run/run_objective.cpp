#include "run/run_objective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>

#include "base/text_format.h"
#include "design/constraints.h"
#include "design/viscous_options.h"
#include "base/case_files.h"
#include "base/random.h"
#include "base/task_pool.h"

namespace korvane {
namespace {

constexpr int kImmuneSystem = 0;
constexpr int kPenaltyFunction = 1;

// Added to the first error of a run so that it always counts as an
// improvement.
constexpr double kFirstImprovementMargin = 0.0001;


// Collects the console output of one design of a batch until its turn.
class DeferredConsole final : public Console {
 public:
  explicit DeferredConsole(std::string& text) : text_(text) {}
  void Write(std::string_view text) override { text_.append(text); }

 private:
  std::string& text_;
};

// The final design's boundary layers: "BLayer.prn" and the report on the
// console, or why the flow could not be marched (then no file is written).
void WriteFinalLayers(const CaseFolder& folder, const BoundaryLayerResult& layers,
                      const BoundaryLayerOptions& options, Console& console) {
  if (layers.status.ok) {
    console.Print("Boundary layers of %d and %d stations in file '%s'\n",
                  static_cast<int>(layers.surfaces[kUpperSurface].stations.size()),
                  static_cast<int>(layers.surfaces[kLowerSurface].stations.size()),
                  kBoundaryLayerFileName);
    if (const Status written = WriteBoundaryLayerFile(folder, layers); !written) {
      console.Print("\n%s\n", written.message.c_str());
    }
  }
  PrintBoundaryLayerReport(layers, options, console);
}

}  // namespace

RunObjective::RunObjective(const RunContext& context) : context_(context) {
  scratch_.push_back(std::make_unique<EvaluationScratch>());
  evaluations_.push_back(std::make_unique<DesignEvaluation>());
}

RunObjective::~RunObjective() { context_.monitor.ClearStopRequest(); }

double RunObjective::Evaluate(const DesignVector& design) {
  return ObjectiveFunction(*this, design);
}

void RunObjective::Prepare(const DesignVector& design, DesignEvaluation& out,
                           EvaluationScratch& scratch, Console& console) const {
  out.error = 0.0;
  out.penalty = 0.0;
  if (context_.state.targetKind == TargetKind::kProfile) {
    ComputeProfile(design, out, scratch, console);
    return;
  }
  out.status = PrepareDesign(context_, design, out, scratch, console) ? EvaluationStatus::kBuilt
                                                                       : EvaluationStatus::kRejected;
}

void RunObjective::Complete(const DesignVector& design, DesignEvaluation& out,
                            EvaluationScratch& scratch, Console& console) const {
  if (out.status != EvaluationStatus::kBuilt) return;
  if (!SolveDesign(context_, design, out, scratch, console)) {
    out.status = EvaluationStatus::kFailed;
    return;
  }
  const RunState& state = context_.state;
  const TargetSpec& target = state.target;
  // The single-design files of the final output are put in place complete
  // by Finish().
  std::optional<CaseFileWriter> output;
  if (state.finalOutput != 0) {
    output.emplace(context_.folder, "PDInt.prn", &console);
    console.Print("%d-point interpolated pressure distribution in file 'PDInt.prn'\n",
                  target.count);
  }
  const PressureDistribution& pd = out.flow.solution.pd;
  double sum = PressureDeviation(target.x.data(), target.y.data(), target.count, pd.xc.data(),
                                 pd.cp.data(), pd.count, output ? output->get() : nullptr,
                                 out.residuals, out.residualForm, state.noseFold);
  const double d = context_.settings.design.outletWeight *
                   (state.flow.outletAngle - out.flow.solution.beta2) * kDegreesToRadians;
  sum += d * d;
  if (out.residuals != nullptr) out.residuals[target.count] = d;
  double error = std::sqrt(sum);
  if (output) output->Finish();

  double penalty =
      ConstraintPenalty(state.geometryKind, state.constraints, out.table, out.shape.measures);
  // The boundary layers of "Viscous.r": marched when a term of the
  // objective needs them, and for the final design's files.
  if (state.viscous.has_value() && (state.viscous->AnyTerm() || state.finalOutput != 0)) {
    const ViscousOptions& viscous = *state.viscous;
    const BoundaryLayerOptions options = LayerOptionsOf(viscous);
    const bool marched = MarchDesignLayers(context_, design, options, out, scratch);
    if (state.finalOutput != 0) WriteFinalLayers(context_.folder, out.layers, options, console);
    if (viscous.AnyTerm()) {
      // A flow that cannot be marched has no viscous figures to compare:
      // it scores as a flow that cannot be solved.
      if (!marched) {
        out.status = EvaluationStatus::kFailed;
        return;
      }
      penalty += ViscousPenalty(viscous, out.layers);
    }
  }
  if (state.constraints.method == kPenaltyFunction) error += penalty;
  out.error = error;
  out.penalty = penalty;
  out.status = std::isfinite(error) && std::isfinite(penalty) ? EvaluationStatus::kComputed
                                                              : EvaluationStatus::kFailed;
}

void RunObjective::ComputeProfile(const DesignVector& design, DesignEvaluation& out,
                                  EvaluationScratch& scratch, Console& console) const {
  const RunState& state = context_.state;
  out.flow.count = 0;
  out.flow.solution.pd.count = 0;
  if (!BuildDesignBlade(context_, design, out, scratch, console)) {
    out.status = EvaluationStatus::kRejected;
    return;
  }

  const TargetSpec& target = state.target;
  std::optional<CaseFileWriter> output;
  std::FILE* file = nullptr;
  if (state.finalOutput != 0) {
    const char* name = InterpolatedProfileFile(state.geometryKind, out.table.leCamberPoints);
    output.emplace(context_.folder, name, &console);
    file = output->get();
    console.Print("%d-point interpolated airfoil in file '%s'\n", target.count, name);
    if (file != nullptr) std::fputs("0.0 0.0\n", file);
  }
  const BladeProfile& blade = out.blade;
  const double sum = ProfileDeviation(target.x.data(), target.y.data(), target.count,
                                      blade.x.data(), blade.y.data(), blade.count, file,
                                      out.residuals);
  out.error = std::sqrt(sum);
  if (file != nullptr) {
    std::fputs("0.0 0.0\n", file);
    output->Finish();
  }
  out.status = std::isfinite(out.error) ? EvaluationStatus::kComputed : EvaluationStatus::kFailed;
}

double RunObjective::DrawRejectedError() {
  std::int32_t& seed = context_.generators.objectiveSeed;
  seed = -seed;
  const double u = UniformCombined(&seed, context_.state.combinedShared);
  return kRejectedError * u + kRejectedError;
}

double RunObjective::Reject() {
  ++context_.state.failures;
  return DrawRejectedError();
}

double RunObjective::Record(const DesignEvaluation& evaluation) {
  RunState& state = context_.state;
  const bool pressure = state.targetKind == TargetKind::kPressureDistribution;
  const bool immune = state.constraints.method == kImmuneSystem;
  if (evaluation.scattered) state.shapeTable = evaluation.table;

  switch (evaluation.status) {
    case EvaluationStatus::kRejected:
      // The random error was drawn when the rejection was decided.
      if (pressure && immune) state.lastPenalty = evaluation.error;
      return evaluation.error;
    case EvaluationStatus::kBuilt:
    case EvaluationStatus::kFailed:
      // A flow that could not be solved, or an error that is not a number,
      // cannot be compared with other designs. It scores a fixed error far
      // above any computed one and draws no random number, so it leaves the
      // random sequence of the optimizer as it was.
      ++state.flowFailures;
      if (pressure && immune) state.lastPenalty = kFailedFlowError;
      return kFailedFlowError;
    case EvaluationStatus::kComputed:
      break;
  }

  const double error = evaluation.error;
  state.lastPenalty = pressure ? evaluation.penalty : 0.0;
  ++state.flowCalculations;

  bool improved = false;
  context_.monitor.Update([&](MonitorState& monitor) {
    monitor.nfe = state.flowCalculations;
    if (monitor.newRun) state.history.count = 0;
    if (state.bestError < 0.0) state.bestError = error + kFirstImprovementMargin;
    if (error < state.bestError) {
      RecordImprovement(evaluation, monitor);
      improved = true;
    }
  });
  if (improved) context_.services.RepaintMainWindow();
  return error;
}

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

  const int frame = history.count - 1;
  if (recorded && frame < kMaxFrames) {
    // A pressure frame holds the m - 1 element midpoints and the geometry
    // frame as many blade points; a profile frame holds the whole blade.
    const int rows = std::min(pressure ? nPd : m, kFrameRows);
    for (int r = 0; r < kFrameRows; ++r) {
      const bool held = r < rows;
      const auto j = static_cast<size_t>(r);
      history.Geometry(frame, r) = held ? FramePoint{blade.x[j], blade.y[j]} : FramePoint{};
      if (pressure) {
        history.Pressure(frame, r) = held ? FramePoint{pd.xc[j + 1], pd.cp[j + 1]} : FramePoint{};
      }
    }
  }

  if (pressure) monitor.bestBetaOut = evaluation.flow.solution.beta2;
  // The boundary layers the objective marched for this design, for the
  // window (marched only while a viscous term is on).
  if (pressure && state.viscous.has_value() && state.viscous->AnyTerm()) {
    monitor.viscous = SummarizeLayers(evaluation.layers, state.viscous->reynolds);
  }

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
    const int slots = std::min({table.size + 2, kMonitorParameters, kHistoryParameters});
    for (int i = 1; i <= slots; ++i) {
      const double value = table.value[static_cast<size_t>(i)];
      monitor.bestShapeParameters[static_cast<size_t>(i)] = value;
      if (recorded) history.Parameter(h, i) = value;
    }
  }

  const GeometryResult& shape = evaluation.shape;
  monitor.shapeMeasures = shape.measures;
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

namespace {

template <class T>
void Reserve(std::vector<std::unique_ptr<T>>& items, int count) {
  while (static_cast<int>(items.size()) < count) items.push_back(std::make_unique<T>());
}

}  // namespace

TaskPool& RunObjective::Pool(int work) {
  if (pool_ == nullptr) {
    // No more threads than designs are evaluated at once: the first batch or
    // sequence (a DE population) shows how many that is.
    const int asked = std::clamp(std::min(context_.threads, work), 1, 1024);
    pool_ = std::make_unique<TaskPool>(asked);
    if (pool_->Threads() < asked) {
      // The system gave fewer threads (a process limit): the run goes on
      // with those, only slower.
      context_.services.ShowMessage(StringPrintf(
          "Note: the evaluations run on %d thread%s instead of %d: the system gives no more.",
          pool_->Threads(), pool_->Threads() == 1 ? "" : "s", asked));
    }
    while (static_cast<int>(scratch_.size()) < pool_->Threads()) {
      scratch_.push_back(std::make_unique<EvaluationScratch>());
    }
  }
  return *pool_;
}

void RunObjective::SolveInBackground(TaskPool::Group& flows, std::span<const DesignVector> designs,
                                     int i) {
  flowsInFlight_.fetch_add(1);
  pool_->Submit(flows, false, [this, designs, i](int slot) {
    DesignEvaluation& out = *evaluations_[static_cast<size_t>(i)];
    DeferredConsole console(out.text);
    Complete(designs[static_cast<size_t>(i)], out, *scratch_[static_cast<size_t>(slot)], console);
    flowsInFlight_.fetch_sub(1);
  });
}

void RunObjective::KeepBooks(std::span<double> errors, std::span<double> penalties, int count) {
  for (int i = 0; i < count; ++i) {
    DesignEvaluation& out = *evaluations_[static_cast<size_t>(i)];
    if (!out.text.empty()) context_.console.Write(out.text);
    errors[static_cast<size_t>(i)] = Record(out);
    if (!penalties.empty()) penalties[static_cast<size_t>(i)] = context_.state.lastPenalty;
  }
}

void RunObjective::PrepareAll(TaskPool::Group& group, int count,
                              const std::function<const DesignVector&(int)>& designOf,
                              const std::function<DesignEvaluation&(int)>& evaluationOf) {
  const TaskPool::IndexedTask prepare = [&](int i, int slot) {
    DesignEvaluation& out = evaluationOf(i);
    out.text.clear();
    DeferredConsole console(out.text);
    Prepare(designOf(i), out, *scratch_[static_cast<size_t>(slot)], console);
  };
  pool_->SubmitAll(group, true, count, prepare);
  pool_->Wait(group, true);
}

void RunObjective::EvaluateBatch(std::span<const DesignVector> designs, std::span<double> errors,
                                 std::span<double> penalties) {
  const int count = static_cast<int>(designs.size());
  // A final-output evaluation writes files and console lines: one at a time.
  if (count <= 1 || context_.state.finalOutput != 0) {
    Objective::EvaluateBatch(designs, errors, penalties);
    return;
  }
  Pool(count);
  Reserve(evaluations_, count);

  // Every blade at once; then the rejections draw in order while the flows
  // of the others are solved.
  TaskPool::Group builds;
  PrepareAll(
      builds, count, [&](int i) -> const DesignVector& { return designs[static_cast<size_t>(i)]; },
      [&](int i) -> DesignEvaluation& { return *evaluations_[static_cast<size_t>(i)]; });
  TaskPool::Group flows;
  for (int i = 0; i < count; ++i) {
    DesignEvaluation& out = *evaluations_[static_cast<size_t>(i)];
    if (out.status == EvaluationStatus::kRejected) out.error = Reject();
    if (out.status == EvaluationStatus::kBuilt) SolveInBackground(flows, designs, i);
  }
  pool_->Wait(flows, false);
  KeepBooks(errors, penalties, count);
}

void RunObjective::EvaluateSequence(CandidateSequence& candidates, std::span<DesignVector> designs,
                                    std::span<double> errors, std::span<double> penalties) {
  const int count = static_cast<int>(designs.size());
  if (context_.state.finalOutput != 0 || count == 0) {
    Objective::EvaluateSequence(candidates, designs, errors, penalties);
    return;
  }
  TaskPool& pool = Pool(count);
  Reserve(evaluations_, count);
  Reserve(nodeEvaluations_, pool.Threads());
  std::int32_t& objectiveSeed = context_.generators.objectiveSeed;
  UniformCombinedState& shared = context_.state.combinedShared;

  // Rounds of speculation. A round builds a tree of candidates: the next
  // candidate at its root, and below each candidate the next one twice, once
  // as if it passed and once as if it was rejected. A rejection's draw
  // re-seeds the shared generator from the objective's own seed alone, so
  // the state the next candidate draws from is known either way. The most
  // likely branches are built, one per thread; their blades are built at
  // once, and the path the rejections actually take stands.
  std::vector<SpeculationNode>& nodes = nodes_;
  const auto build = [&](SpeculationNode& node, const GeneratorMark& before, std::int32_t seed) {
    candidates.Rewind(before);
    node.seed = seed;
    candidates.Build(node.index, node.design);
    node.after = candidates.Mark();
  };

  TaskPool::Group flows;
  int k = 0;
  while (k < count) {
    const double share = decided_ > 0 ? static_cast<double>(rejected_) / decided_ : 0.5;
    const int budget = std::max(1, pool.Threads() - flowsInFlight_.load());
    nodes.assign(1, SpeculationNode{});
    nodes[0].index = k;
    build(nodes[0], candidates.Mark(), objectiveSeed);
    // Branches still to build: (likelihood, node, rejected).
    std::vector<std::tuple<double, int, int>> open;
    const auto offer = [&](int parent) {
      const SpeculationNode& node = nodes[static_cast<size_t>(parent)];
      if (node.index + 1 >= count) return;
      open.emplace_back(node.likelihood * (1.0 - share), parent, 0);
      open.emplace_back(node.likelihood * share, parent, 1);
    };
    offer(0);
    while (static_cast<int>(nodes.size()) < budget && !open.empty()) {
      const auto best = std::max_element(open.begin(), open.end());
      const auto [likelihood, parent, rejected] = *best;
      open.erase(best);
      SpeculationNode child;
      child.index = nodes[static_cast<size_t>(parent)].index + 1;
      child.likelihood = likelihood;
      GeneratorMark before = nodes[static_cast<size_t>(parent)].after;
      std::int32_t seed = nodes[static_cast<size_t>(parent)].seed;
      if (rejected != 0) {
        // What the parent's random error would leave: drawn on the real
        // state, which is then put back.
        const std::int32_t keptSeed = objectiveSeed;
        const UniformCombinedState keptShared = shared;
        candidates.Rewind(before);
        objectiveSeed = seed;
        DrawRejectedError();
        before = candidates.Mark();
        seed = objectiveSeed;
        objectiveSeed = keptSeed;
        shared = keptShared;
      }
      const int at = static_cast<int>(nodes.size());
      nodes.push_back(child);
      build(nodes.back(), before, seed);
      nodes[static_cast<size_t>(parent)].next[rejected] = at;
      offer(at);
    }

    TaskPool::Group builds;
    PrepareAll(
        builds, static_cast<int>(nodes.size()),
        [&](int n) -> const DesignVector& { return nodes[static_cast<size_t>(n)].design; },
        [&](int n) -> DesignEvaluation& { return *nodeEvaluations_[static_cast<size_t>(n)]; });

    // The path that stands, candidate by candidate.
    for (int n = 0; n >= 0;) {
      SpeculationNode& node = nodes[static_cast<size_t>(n)];
      const int i = node.index;
      std::swap(evaluations_[static_cast<size_t>(i)], nodeEvaluations_[static_cast<size_t>(n)]);
      designs[static_cast<size_t>(i)] = node.design;
      DesignEvaluation& out = *evaluations_[static_cast<size_t>(i)];
      candidates.Rewind(node.after);
      ++decided_;
      const bool rejected = out.status == EvaluationStatus::kRejected;
      if (rejected) {
        ++rejected_;
        out.error = Reject();
      } else if (out.status == EvaluationStatus::kBuilt) {
        SolveInBackground(flows, designs, i);
      }
      k = i + 1;
      n = node.next[rejected ? 1 : 0];
    }
  }
  pool.Wait(flows, false);
  KeepBooks(errors, penalties, count);
}

double RunObjective::EvaluateOne(const DesignVector& design) {
  DesignEvaluation& evaluation = *evaluations_.front();
  EvaluationScratch& scratch = *scratch_.front();
  Console& console = context_.console;
  Prepare(design, evaluation, scratch, console);
  if (evaluation.status == EvaluationStatus::kRejected) {
    evaluation.error = Reject();
  } else {
    Complete(design, evaluation, scratch, console);
  }
  return Record(evaluation);
}

bool RunObjective::EvaluateResiduals(const DesignVector& design, std::span<double> residuals) {
  DesignEvaluation& evaluation = *evaluations_.front();
  evaluation.residuals = residuals.data();
  EvaluateOne(design);
  evaluation.residuals = nullptr;
  return evaluation.status == EvaluationStatus::kComputed;
}

bool RunObjective::ProbeResiduals(const DesignVector& design, std::span<double> residuals) {
  DesignEvaluation& evaluation = *evaluations_.front();
  NullConsole quiet;
  evaluation.residuals = residuals.data();
  Prepare(design, evaluation, *scratch_.front(), quiet);
  Complete(design, evaluation, *scratch_.front(), quiet);
  evaluation.residuals = nullptr;
  return evaluation.status == EvaluationStatus::kComputed;
}

int RunObjective::ResidualCount() const {
  const RunState& state = context_.state;
  return state.target.count + (state.targetKind == TargetKind::kPressureDistribution ? 1 : 0);
}

double RunObjective::LatestError() const { return evaluations_.front()->error; }

double ObjectiveFunction(RunObjective& objective, const DesignVector& design) {
  return objective.EvaluateOne(design);
}

double ProfileObjective(RunObjective& objective, const DesignVector& design) {
  return objective.EvaluateOne(design);
}

}  // namespace korvane
