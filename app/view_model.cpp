#include "app/view_model.h"

#include <algorithm>

namespace korvane {

namespace {

// Flow calculations added to the axis when a point passes its right end.
constexpr int kNfeAxisStep = 500;

size_t At(int i) { return static_cast<size_t>(i); }

}  // namespace

// Convergence plot ------------------------------------------------------------

void ConvergencePlot::Reset() {
  count = 0;
  yMax = 0.0;
  yMin = 0.0;
  xMax = 0;
}

void ConvergencePlot::Append(int flowCalculations, double deviation) {
  // A full plot of 5000 points keeps indexes 0, 2, ... 4998, packed into 0 to 2499, and the new
  // point becomes index 2500. Copying forwards in place works because the source 2k is never
  // behind the destination k.
  if (count >= kConvergencePlotPoints) {
    const int kept = (count + 1) / 2;
    for (int k = 0; k < kept; ++k) {
      nfe[At(k)] = nfe[At(2 * k)];
      error[At(k)] = error[At(2 * k)];
    }
    count = kept;
  }
  if (count == 0) {
    yMax = deviation;
    yMin = 0.5 * yMax;
    xMax = kNfeAxisStep;
  }
  nfe[At(count)] = flowCalculations;
  error[At(count)] = deviation;
  ++count;
  // count already includes the new point, so Rescale always has one to look up. 0.2 * count is
  // only the first guess for its search: index 20 for 100 points.
  Rescale(flowCalculations, deviation, static_cast<int>(0.2 * count));
}

void ConvergencePlot::Rebuild(const std::vector<std::pair<int, double>>& points) {
  count = 0;
  for (const auto& [flowCalculations, deviation] : points) Append(flowCalculations, deviation);
}

void ConvergencePlot::Rescale(int flowCalculations, double deviation, int j0) {
  // A point far past the end (improvements are sparse late in a run) moves
  // the end past it in whole steps, so that no point is drawn off the axis.
  while (flowCalculations > xMax) xMax += kNfeAxisStep;
  if (!(deviation < yMin)) return;
  yMin = deviation - 0.25 * (yMax - yMin);
  if (yMin < 0.0) yMin = 0.5 * deviation;
  // The point recorded nearest the first fifth of the run sets the top.
  const int threshold = static_cast<int>(0.2 * flowCalculations);
  int j = std::clamp(j0, 0, count - 1);
  if (nfe[At(j)] < threshold) {
    while (j < count - 1 && nfe[At(j)] < threshold) ++j;
  } else {
    while (j > 0 && nfe[At(j)] > threshold) --j;
  }
  yMax = error[At(j)] * 3.5 / 1.5;
}

// Snapshot -----------------------------------------------------------------------

ViewRunOptions RunOptionsOf(const RunState& run) {
  ViewRunOptions o;
  o.optimizeCamber = run.bezier.optimizeCamber;
  o.optimizeThickness = run.bezier.optimizeThickness;
  o.leCamberPoints = run.shapeTable.leCamberPoints;
  o.freeLeadingParameter = run.shapeTable.freeLeadingParameter;
  o.scaleFlag = run.shapeTable.scaleFlag;
  o.constraintMethod = run.constraints.method;
  o.PG = run.constraints.PG;
  o.PB = run.constraints.PB;
  o.PE = run.constraints.PE;
  return o;
}

void SetRunOptions(const ViewRunOptions& o, RunState* run) {
  run->bezier.optimizeCamber = o.optimizeCamber;
  run->bezier.optimizeThickness = o.optimizeThickness;
  run->shapeTable.leCamberPoints = o.leCamberPoints;
  run->shapeTable.freeLeadingParameter = o.freeLeadingParameter;
  run->shapeTable.scaleFlag = o.scaleFlag;
  run->constraints.method = o.constraintMethod;
  run->constraints.PG = o.PG;
  run->constraints.PB = o.PB;
  run->constraints.PE = o.PE;
}

MonitorState TakeViewSnapshot(RunMonitor& monitor) {
  MonitorState seen;
  monitor.Update([&](MonitorState& m) {
    // Copied before the flags are cleared, so the caller still sees them as set.
    seen = m;
    m.newRun = false;
    // During a replay the flag stays set, because UpdateConvergencePlot returns before it would
    // append the point.
    if (m.runStarted && !m.replayShown) m.newBest = false;
  });
  return seen;
}

void UpdateConvergencePlot(ConvergencePlot& plot, const MonitorState& seen,
                           const std::vector<std::pair<int, double>>& replay) {
  if (seen.newRun) plot.Clear();
  if (!seen.runStarted) return;
  if (seen.replayShown) {
    plot.Rebuild(replay);
    return;
  }
  if (!seen.newBest) return;
  // The objective clears newRun itself at a run's first improvement, so a
  // paint may never see it; flow calculations only grow within one run.
  if (plot.count > 0 && seen.nfe < plot.nfe[At(plot.count - 1)]) plot.Clear();
  plot.Append(seen.nfe, seen.bestDeviation);
}

// The model ---------------------------------------------------------------------

ViewModel::ViewModel(AppState& state, QObject* parent)
    : QObject(parent),
      state_(&state),
      inputs_(std::make_unique<ViewInputs>()),
      plot_(std::make_unique<ConvergencePlot>()) {}

// state_ stays null here, which is how Refresh() and RunActive() recognise fixed inputs.
ViewModel::ViewModel(const ViewInputs& inputs, const ConvergencePlot& plot, QObject* parent)
    : QObject(parent),
      inputs_(std::make_unique<ViewInputs>(inputs)),
      plot_(std::make_unique<ConvergencePlot>(plot)) {}

ViewModel::~ViewModel() = default;

bool ViewModel::RunActive() const { return state_ != nullptr && state_->runActive.load(); }

void ViewModel::Refresh(bool workerWaiting) {
  if (state_ != nullptr) {
    ViewInputs& in = *inputs_;
    in.monitor = TakeViewSnapshot(state_->monitor);
    UpdateConvergencePlot(*plot_, in.monitor, replay_);
    // The run state belongs to the worker while a run is active: then the
    // options come from what the run published.
    if (!state_->runActive.load() || workerWaiting) {
      in.options = RunOptionsOf(*state_->run);
    } else {
      in.options = in.monitor.runOptions;
    }
    in.targetLoaded = state_->shell.targetLoaded;
    in.targetKind = state_->shell.KnownTargetKind();
    in.geometryKind = state_->shell.KnownGeometryKind();
    in.target = state_->shell.target;
    // A working run only reads it, and the window changes it only between
    // runs.
    in.design = state_->settings.design;
    // A run replaces the design a replay showed; no replay runs meanwhile.
    if (state_->runActive.load()) replay_.clear();
  }
  emit changed();
}

void ViewModel::SetReplayPlot(HistoryPoints points) {
  replay_ = std::move(points);
  emit changed();
}

void ViewModel::ClearReplayPlot() {
  replay_.clear();
  emit changed();
}

void ViewModel::ResetPlots() {
  replay_.clear();
  plot_->Reset();
  emit changed();
}

void ViewModel::SetConvergencePlot(const ConvergencePlot& plot) {
  *plot_ = plot;
  emit changed();
}

void ViewModel::SetInitialBlade(std::vector<FilePoint> points) {
  initialBlade_ = std::move(points);
  emit changed();
}

void ViewModel::SetRecordedHistory(HistoryPoints points) {
  recorded_ = std::move(points);
  emit changed();
}

}  // namespace korvane
