// The real-time optimization view: the best blade against the target, its
// pressure distribution, the run status with the best shape parameters, the
// options of the run and the convergence history.
//
// The picture is drawn to its fixed layout from a model's copy of the
// published state (app/view_model.h) through a ViewSurface, so the same
// drawing serves the window, printing and the rendering of a finished case.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/view_model.h"
#include "app/view_surface.h"

class QPainter;

namespace korvane {

// The extent of the whole picture in logical units (0.01 inch): the
// convergence plot with its labels reaches furthest right and down.
inline constexpr int kViewPictureWidth = 1100;
inline constexpr int kViewPictureHeight = 800;

// The lines of the status column and of the options column, as the picture
// lists them; an empty string stands for a blank line. The options column
// is empty until a run has started.
std::vector<std::string> StatusColumnLines(const ViewInputs& inputs);
std::vector<std::string> OptionsColumnLines(const ViewInputs& inputs);

// The lines of the options column for the design search: only the choices
// that differ from the classic set-up ("  Spacing: free (stagger ±10°,
// pitch/chord ±30 %)", "  Polish: on", ...), after a heading; none for the
// classic set-up.
std::vector<std::string> DesignSearchLines(const CaseDesignSettings& design);

// Draws the whole picture from the inputs and the plot as they stand.
void DrawKorvaneView(ViewSurface& surface, const ViewInputs& inputs, const ConvergencePlot& plot);

// Paints the picture onto any painter: the picture's top-left corner at the
// top-left of target, at the true size of the device (0.01 inch per unit)
// unless that does not fit, in which case it is scaled down to fit.
void PaintViewPicture(QPainter& painter, const QRect& target, const ViewInputs& inputs,
                      const ConvergencePlot& plot);

// The picture as a widget. Standing alone it owns its model and takes the
// monitor's snapshot at every paint; inside the main window's view stack it
// draws from the shared model, which the stack refreshes.
class CKorvaneView : public QWidget {
  Q_OBJECT

 public:
  explicit CKorvaneView(AppState& state, QWidget* parent = nullptr);
  explicit CKorvaneView(ViewModel& model, QWidget* parent = nullptr);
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

  // The size on screen: 0 scales the picture to fit the widget (keeping its
  // proportions), any other factor shows it at that multiple of its true
  // size (0.01 inch per unit). Standing alone the view shows the true size.
  void SetZoom(double factor);
  double Zoom() const { return zoom_; }
  // The factor of the true size at which the picture is drawn now.
  double ShownScale() const;

  const ConvergencePlot& Plot() const { return model_->Plot(); }
  ViewModel& Model() const { return *model_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Standing alone, every paint takes its own snapshot.
  void RefreshIfOwned(bool workerWaiting = false);

  std::unique_ptr<ViewModel> ownModel_;
  ViewModel* model_ = nullptr;
  double zoom_ = 1.0;
  bool workerWaiting_ = false;
};

}  // namespace korvane
