// The working view: the run drawn as interactive plots that fit the window.
//
// Three plots (pressure distribution, blade, convergence) with axis titles
// and legends, zoom and pan with the mouse, a reset, a read-out of the value
// under the cursor, a side panel with the status and options lines of the
// classic picture (with tool tips naming each symbol), and a slider along
// the recorded improvements of the last run for the history replay. It draws
// only from its ViewModel: the plot data are replaced in place at each
// change of the model and the plots redraw at the next turn of the event
// loop, so a run's refreshes never flicker and never wait for drawing.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

#include "app/view_export.h"
#include "app/view_glossary.h"
#include "app/view_model.h"
#include "app/view_points.h"

class QCheckBox;
class QCPCurve;
class QCPGraph;
class QCPPainter;
class QCustomPlot;
class QLabel;
class QListWidget;
class QMouseEvent;
class QPushButton;
class QSlider;
class QSplitter;
class QCPAbstractPlottable;

namespace korvane {

class ViewPlot;

// The pressure coefficients the classic picture shows: -4 at the top of
// its axis, +1 at the bottom. The working view starts with the same range.
inline constexpr double kClassicCpTop = -4.0;
inline constexpr double kClassicCpBottom = 1.0;

// The size at which a working view is drawn without a window
// (`korvane --render --layout workspace`, exports of a hidden view).
inline constexpr int kWorkViewRenderWidth = 1600;
inline constexpr int kWorkViewRenderHeight = 1000;

// The plottables of the working view, for tests and exports.
struct WorkViewPlottables {
  QCPCurve* upperCp = nullptr;
  QCPCurve* lowerCp = nullptr;
  QCPGraph* targetCp = nullptr;  // markers, above the curves
  QCPCurve* blade = nullptr;
  QCPCurve* camberLine = nullptr;
  QCPCurve* thickness = nullptr;      // half-thickness; hidden until chosen in the legend
  QCPCurve* initialBlade = nullptr;   // faint
  QCPCurve* targetProfile = nullptr;  // profile targets, above the blade
  QCPGraph* bestError = nullptr;      // the convergence plot of the model
  QCPGraph* recordedError = nullptr;  // the improvements the last run recorded
  QCPGraph* shownDesign = nullptr;    // the design the replay shows
  // Where the best design's boundary layers turn turbulent and separate,
  // on its Cp curves (runs that compute boundary layers).
  QCPGraph* transitionMarks = nullptr;
  QCPGraph* separationMarks = nullptr;
};

// The side panel's lines of the best design's boundary layers; empty when
// the run computes none.
std::vector<std::string> ViscousLines(const ViscousView& viscous);

class CWorkView : public QWidget {
  Q_OBJECT

 public:
  explicit CWorkView(ViewModel& model, QWidget* parent = nullptr);
  ~CWorkView() override;

  // Takes the model's data into the plots and the side panel and queues a
  // redraw. Called at every change of the model.
  void UpdateFromModel();
  // Every plot back to its default ranges.
  void ResetZoom();

  // Chooses the recorded improvement in force at the given count of flow
  // calculations (the last one found at or before it, at least the first)
  // and emits replayRequested with it. Nothing without a recorded history.
  void SelectDesignAt(double flowCalculations);

  // Paints the whole view at its current size: the plots as vector
  // drawings, the rest as the widgets paint themselves. cutAtAxes cuts the
  // curves at the edges of their axes, for painters that cannot clip.
  void PaintTo(QCPPainter& painter, bool cutAtAxes = false);
  // Writes the view as a PNG, SVG or PDF file, chosen by the extension.
  bool SavePicture(const QString& path, QString* error);

  QCustomPlot* PressurePlot() const;
  QCustomPlot* BladePlot() const;
  QCustomPlot* HistoryPlot() const;
  const WorkViewPlottables& Plottables() const { return items_; }
  QCheckBox* CpAutoscaleBox() const { return cpAutoscale_; }
  QCheckBox* LogScaleBox() const { return logScale_; }
  QPushButton* ResetButton() const { return resetButton_; }
  QSlider* ReplaySlider() const { return slider_; }
  QLabel* ReplayLabel() const { return sliderLabel_; }
  QLabel* CursorLabel() const { return cursorLabel_; }
  QListWidget* StatusList() const { return statusList_; }
  QListWidget* OptionsList() const { return optionsList_; }
  QListWidget* ViscousList() const { return viscousList_; }

 signals:
  // The user chose recorded improvement `improvement` (1-based index into
  // the model's recorded history) with the slider or on the curve.
  void replayRequested(int improvement);

 private:
  enum class PlotId { kPressure, kBlade, kHistory };

  void BuildPlots();
  void UpdatePressure();
  void UpdateBlade();
  void UpdateHistory();
  void UpdateSidePanel();
  void UpdateSlider();
  void ApplyDefaultRanges(PlotId which);
  void KeepBladeScale();
  void ShowCursor(PlotId which, QMouseEvent* event);
  void OnHistoryClicked(QCPAbstractPlottable* plottable, QMouseEvent* event);
  void OnSliderChanged(int value);
  void SetLogScale(bool on);
  ViewPlot* Plot(PlotId which) const;

  ViewModel& model_;
  ViewPlot* pressurePlot_ = nullptr;
  ViewPlot* bladePlot_ = nullptr;
  ViewPlot* historyPlot_ = nullptr;
  QSplitter* plots_ = nullptr;  // the upper plots over the blade plot
  WorkViewPlottables items_;

  QCheckBox* cpAutoscale_ = nullptr;
  QCheckBox* logScale_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  QLabel* cursorLabel_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* sliderLabel_ = nullptr;
  QListWidget* statusList_ = nullptr;
  QListWidget* optionsList_ = nullptr;
  QLabel* viscousTitle_ = nullptr;
  QListWidget* viscousList_ = nullptr;

  // Set while the view changes ranges itself, so that only the user's
  // zoom and pan mark a plot as zoomed; a zoomed plot keeps its ranges
  // when the data change, until the next reset.
  bool settingRanges_ = false;
  bool zoomed_[3] = {false, false, false};
  bool settingSlider_ = false;
};

// Draws a working view of model, laid out at size, into a PNG, SVG or PDF
// file (by the extension), without showing a window.
bool SaveWorkViewPicture(ViewModel& model, QSize size, const QString& path, QString* error);

}  // namespace korvane
