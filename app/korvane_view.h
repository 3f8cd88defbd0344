// The real-time optimization view: the best blade against the target, its
// pressure distribution, the run status with the best shape parameters, the
// options of the run and the convergence history.
//
// Every paint starts from a copy of the published state taken under the
// monitor's lock; the picture is drawn through a ViewSurface, so the same
// drawing serves the window, printing and the rendering of a finished case.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/view_surface.h"

class QPainter;

namespace korvane {

// Points the convergence plot holds, like the improvement history.
inline constexpr int kConvergencePlotPoints = 5000;

// The extent of the whole picture in logical units (0.01 inch): the
// convergence plot with its labels reaches furthest right and down.
inline constexpr int kViewPictureWidth = 1100;
inline constexpr int kViewPictureHeight = 800;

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
};

// Copies the published state under the monitor's lock and consumes the
// view's flags there: newRun always, newBest only when the convergence plot
// takes it (a run is shown and no replay is). Returns the state as found.
MonitorState TakeViewSnapshot(RunMonitor& monitor);

// The convergence-plot update of one paint, driven by the flags found in
// the snapshot. A new best design whose flow-calculation count lies below
// the last point belongs to a new run, whose start the plot then missed.
void UpdateConvergencePlot(ConvergencePlot& plot, const MonitorState& seen,
                           const std::vector<std::pair<int, double>>& replay);

// Draws the whole picture from the inputs and the plot as they stand.
void DrawKorvaneView(ViewSurface& surface, const ViewInputs& inputs, const ConvergencePlot& plot);

// Paints the picture onto any painter: the picture's top-left corner at the
// top-left of target, at the true size of the device (0.01 inch per unit)
// unless that does not fit, in which case it is scaled down to fit.
void PaintViewPicture(QPainter& painter, const QRect& target, const ViewInputs& inputs,
                      const ConvergencePlot& plot);

class CKorvaneView : public QWidget {
  Q_OBJECT

 public:
  explicit CKorvaneView(AppState& state, QWidget* parent = nullptr);
  ~CKorvaneView() override;

  // The history replay's points (flow calculations, deviation); the plot is
  // rebuilt from them at every paint while the monitor's replay flag is set.
  void SetReplayPlot(std::vector<std::pair<int, double>> points);
  void ClearReplayPlot();
  // New document: the convergence plot and the replay points are emptied.
  void ResetPlots();

  // One paint of the view onto any painter (printing, print preview,
  // images), fitted into target when it does not fit at true size.
  void PaintOn(QPainter& painter, const QRect& target);
  // The same paint onto any drawing surface.
  void PaintOn(ViewSurface& surface);

  // Repaints at once for a worker thread that waits until the paint is
  // done (call it through a blocking queued connection): while the worker
  // waits, the options of its run are read from the run state.
  void RepaintForWorker();

  const ConvergencePlot& Plot() const { return *plot_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The snapshot, the flags it consumed and the plot update of one paint.
  std::unique_ptr<ViewInputs> PrepareInputs();

  AppState& state_;
  std::unique_ptr<ConvergencePlot> plot_;
  std::vector<std::pair<int, double>> replay_;
  // The last copy of the run's options read while that was safe.
  ViewRunOptions runOptions_;
  bool workerWaiting_ = false;
};

}  // namespace korvane
