// What the views of the main window draw from: one snapshot of the
// published state per refresh, the convergence plot that follows the run,
// and the data the window supplies besides the monitor (the replay's points,
// the initial blade of the case, the history its last run recorded).
//
// Both the classic picture and the working view draw from one ViewModel, so
// the monitor's flags (newRun, newBest) are consumed once per refresh and
// the convergence plot grows once per improvement, whichever view is shown.
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "run/case_view.h"

namespace korvane {

// The two ways of showing a run: the working view of interactive plots, and
// the classic picture drawn to its fixed layout (which is what prints).
enum class ViewLayout { kWorkspace, kClassic };

// Points the convergence plot holds, like the improvement history.
inline constexpr int kConvergencePlotPoints = 5000;

// The convergence plot: the error of the best design against the flow
// calculations, with the axis ranges that follow the run.
struct ConvergencePlot {
  ConvergencePlot() : nfe(kConvergencePlotPoints), error(kConvergencePlotPoints) {}

  int count = 0;
  std::vector<int> nfe;
  std::vector<double> error;
  double yMax = 0.0;  // error at the top of the axis
  double yMin = 0.0;  // error at the bottom
  int xMax = 0;       // flow calculations at the right end; 0 until the first point

  // Empties the curve; the axis ranges stay until the next first point.
  void Clear() { count = 0; }
  // Back to the state at program start.
  void Reset();
  // A new best design: the first point of a run sets the ranges, every
  // point widens them as needed. When the plot is full every second point
  // is dropped, so a long run stays whole at half the resolution.
  void Append(int flowCalculations, double deviation);
  // The plot of a replayed history, built point by point as a run builds it.
  void Rebuild(const std::vector<std::pair<int, double>>& points);

 private:
  void Rescale(int flowCalculations, double deviation, int j0);
};

// The options of the run that the monitor does not carry: they stay in the
// run state, which the view may read only while no worker is changing it.
using ViewRunOptions = RunOptionsView;

ViewRunOptions RunOptionsOf(const RunState& run);
// The other way round: a finished run read back from its case folder puts
// the options it ran with into the run state, from which the view reads
// them while no run is working.
void SetRunOptions(const ViewRunOptions& options, RunState* run);

// Everything one paint draws from.
struct ViewInputs {
  MonitorState monitor;
  bool targetLoaded = false;
  // Empty when no kind is chosen, and for a lift-drag target, which the
  // view draws as neither a pressure distribution nor a profile.
  std::optional<TargetKind> targetKind = TargetKind::kPressureDistribution;
  std::optional<GeometryKind> geometryKind = GeometryKind::kParsec;  // empty: none chosen
  TargetSpec target;
  ViewRunOptions options;
  // The case's design search as the window holds it (its "Settings.r").
  CaseDesignSettings design;
};

// The kind of target the inputs show (neither for no or a lift-drag target).
inline bool PressureTarget(const ViewInputs& in) {
  return in.targetKind == TargetKind::kPressureDistribution;
}
inline bool ProfileTarget(const ViewInputs& in) { return in.targetKind == TargetKind::kProfile; }

// Copies the published state under the monitor's lock and consumes the
// view's flags there: newRun always, newBest only when the convergence plot
// takes it (a run is shown and no replay is). Returns the state as found.
MonitorState TakeViewSnapshot(RunMonitor& monitor);

// The convergence-plot update of one paint, driven by the flags found in
// the snapshot. A new best design whose flow-calculation count lies below
// the last point belongs to a new run, whose start the plot then missed.
void UpdateConvergencePlot(ConvergencePlot& plot, const MonitorState& seen,
                           const std::vector<std::pair<int, double>>& replay);

// (flow calculations, error) of each recorded improvement, in order.
using HistoryPoints = std::vector<std::pair<int, double>>;

class ViewModel : public QObject {
  Q_OBJECT

 public:
  // The window's model: Refresh() reads the monitor and the shell state.
  explicit ViewModel(AppState& state, QObject* parent = nullptr);
  // A model of fixed inputs, such as a finished run read back from its case
  // folder: Refresh() only tells the views to draw again.
  ViewModel(const ViewInputs& inputs, const ConvergencePlot& plot, QObject* parent = nullptr);
  ~ViewModel() override;

  // Takes the monitor's snapshot (consuming its flags once), updates the
  // convergence plot and copies the shell's target and kinds; the run's
  // options are read from the run state when no run is active or when its
  // worker waits for this refresh (workerWaiting), else taken from what the
  // run published. Then emits changed().
  void Refresh(bool workerWaiting = false);

  const ViewInputs& Inputs() const { return *inputs_; }
  const ConvergencePlot& Plot() const { return *plot_; }
  // True while a run started from the window is working (never for a model
  // of fixed inputs).
  bool RunActive() const;

  // The history replay's points (flow calculations, deviation) up to the
  // design shown; the plot is rebuilt from them at every refresh while the
  // monitor's replay flag is set. Their number is the improvement shown.
  void SetReplayPlot(HistoryPoints points);
  void ClearReplayPlot();
  const HistoryPoints& ReplayPoints() const { return replay_; }
  // New document: the convergence plot and the replay points are emptied.
  void ResetPlots();
  // A finished run read back from its case folder: its convergence plot,
  // rebuilt from the recorded history, replaces the one shown.
  void SetConvergencePlot(const ConvergencePlot& plot);

  // The initial blade of the case (contour order, chord fractions), shown
  // faintly beside the best blade; empty when there is none.
  void SetInitialBlade(std::vector<FilePoint> points);
  const std::vector<FilePoint>& InitialBlade() const { return initialBlade_; }
  // The improvements the case's last run recorded ("ConvHistory.prn"),
  // along which the replay chooses a design.
  void SetRecordedHistory(HistoryPoints points);
  const HistoryPoints& RecordedHistory() const { return recorded_; }

 signals:
  // After every refresh and every change of the model's own data.
  void changed();

 private:
  AppState* state_ = nullptr;  // null for fixed inputs
  std::unique_ptr<ViewInputs> inputs_;
  std::unique_ptr<ConvergencePlot> plot_;
  HistoryPoints replay_;
  HistoryPoints recorded_;
  std::vector<FilePoint> initialBlade_;
};

}  // namespace korvane
