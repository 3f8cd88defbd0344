/*
 * Lays out the working view and keeps it in step with a ViewModel: three plots, a slider over the
 * recorded designs and side lists. Each change signal of the model leads to UpdateFromModel, which
 * refreshes the data first, then the axis ranges, and then queues the redraws. The zoomed_ flags,
 * one per plot, decide whether a refresh may move the axes, so a range the user has chosen
 * survives new data until it is reset. In the other direction the slider's release handler emits
 * replayRequested with the number of the chosen design.
 */
#include "app/work_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <cmath>

#include "app/view_plot.h"
#include "base/text_format.h"

namespace korvane {

// The model is kept by reference and must outlive the view's use of it. Widgets are built first,
// signals connected next, and the first fill comes last.
CWorkView::CWorkView(ViewModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("CWorkView"));
  setAutoFillBackground(true);

  resetButton_ = new QPushButton(QStringLiteral("Reset zoom"), this);
  resetButton_->setToolTip(
      QStringLiteral("Back to the default ranges of all plots (or double-click a plot)"));
  cpAutoscale_ = new QCheckBox(QStringLiteral("Autoscale Cp"), this);
  cpAutoscale_->setToolTip(
      QStringLiteral("Fit the Cp axis to the data instead of the classic range +1 to -4"));
  logScale_ = new QCheckBox(QStringLiteral("Logarithmic error axis"), this);
  // Ticked before toggled is connected further down, so this starting state does not call
  // SetLogScale.
  logScale_->setChecked(true);
  // The read-out and the replay's label take the room there is: they must
  // not keep the window from being made narrow.
  cursorLabel_ = new QLabel(this);
  cursorLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  cursorLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* controls = new QHBoxLayout;
  controls->addWidget(resetButton_);
  controls->addWidget(cpAutoscale_);
  controls->addWidget(logScale_);
  controls->addWidget(cursorLabel_, 1);

  // Must run before the splitters below, which take the three plot widgets.
  BuildPlots();

  slider_ = new QSlider(Qt::Horizontal, this);
  // Without tracking, a drag reports its value once, on release, instead of asking for every
  // design the handle passes.
  slider_->setTracking(false);
  slider_->setToolTip(QStringLiteral("Choose a recorded improvement of the last run to show its design"));
  sliderLabel_ = new QLabel(this);
  sliderLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The Ignored policy would let the layout squeeze the label away entirely; this keeps 120 pixels
  // for it.
  sliderLabel_->setMinimumWidth(120);
  auto* sliderRow = new QHBoxLayout;
  sliderRow->addWidget(new QLabel(QStringLiteral("Recorded design:"), this));
  sliderRow->addWidget(slider_, 2);
  sliderRow->addWidget(sliderLabel_, 1);

  auto* top = new QSplitter(Qt::Horizontal, this);
  top->addWidget(pressurePlot_);
  top->addWidget(historyPlot_);
  // Starting proportions; the user may move the handles.
  top->setSizes({600, 500});
  plots_ = new QSplitter(Qt::Vertical, this);
  plots_->addWidget(top);
  plots_->addWidget(bladePlot_);
  // The sizes act as proportions: of 900 pixels of height the upper pair gets about 600 and the
  // blade 300.
  plots_->setSizes({600, 300});

  statusList_ = new QListWidget(this);
  optionsList_ = new QListWidget(this);
  viscousList_ = new QListWidget(this);
  viscousList_->setObjectName(QStringLiteral("viscousList"));
  // The lists only display text: they take neither selection nor keyboard focus. Uniform sizes let
  // Qt measure one item for all, so items added to them should have the same height.
  for (QListWidget* list : {statusList_, optionsList_, viscousList_}) {
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setUniformItemSizes(true);
  }
  auto* side = new QWidget(this);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  QFont heading = font();
  heading.setBold(true);
  auto* statusTitle = new QLabel(QStringLiteral("Status"), side);
  statusTitle->setFont(heading);
  auto* optionsTitle = new QLabel(QStringLiteral("Options"), side);
  optionsTitle->setFont(heading);
  sideLayout->addWidget(statusTitle);
  sideLayout->addWidget(statusList_, 1);
  sideLayout->addWidget(optionsTitle);
  sideLayout->addWidget(optionsList_, 1);
  viscousTitle_ = new QLabel(QStringLiteral("Boundary layers"), side);
  viscousTitle_->setFont(heading);
  sideLayout->addWidget(viscousTitle_);
  sideLayout->addWidget(viscousList_);
  // Hidden widgets take no room in the layout, so Status and Options share the whole height at
  // first. This has to precede the first UpdateFromModel, which would otherwise have its result
  // overridden.
  viscousTitle_->hide();
  viscousList_->hide();
  side->setMinimumWidth(180);

  auto* plotsBox = new QWidget(this);
  auto* plotsLayout = new QVBoxLayout(plotsBox);
  plotsLayout->setContentsMargins(0, 0, 0, 0);
  plotsLayout->addLayout(controls);
  plotsLayout->addWidget(plots_, 1);
  plotsLayout->addLayout(sliderRow);

  auto* main = new QSplitter(Qt::Horizontal, this);
  main->addWidget(plotsBox);
  main->addWidget(side);
  // Extra width goes to the plots when the window grows, while the side panel keeps its own.
  main->setStretchFactor(0, 1);
  main->setStretchFactor(1, 0);
  // Keeps the handle from folding either side away; the panel stops at its minimum of 180 pixels.
  main->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(main);

  connect(resetButton_, &QPushButton::clicked, this, &CWorkView::ResetZoom);
  connect(cpAutoscale_, &QCheckBox::toggled, this, [this] {
    // Changing the scaling drops the user's zoom of this plot, since the new default range could
    // not show otherwise. The other two plots keep theirs.
    zoomed_[static_cast<int>(PlotId::kPressure)] = false;
    ApplyDefaultRanges(PlotId::kPressure);
    pressurePlot_->replot(QCustomPlot::rpQueuedReplot);
  });
  connect(logScale_, &QCheckBox::toggled, this, &CWorkView::SetLogScale);
  connect(slider_, &QSlider::valueChanged, this, &CWorkView::OnSliderChanged);
  // Releasing the handle where it was pressed still chooses that design;
  // released elsewhere, the change of value that follows chooses.
  connect(slider_, &QSlider::sliderReleased, this, [this] {
    // The position runs ahead of the value during a drag. Dragged from 3 to 5, it is 5 against 3
    // here, so nothing is emitted and the value change follows; pressed and released at 3, design
    // 3 is requested again. Designs count from 1, so 0 requests nothing.
    if (slider_->sliderPosition() == slider_->value() && slider_->value() >= 1) {
      emit replayRequested(slider_->value());
    }
  });
  connect(&model_, &ViewModel::changed, this, &CWorkView::UpdateFromModel);

  // The signal reports later changes only; what the model already holds has to be fetched once
  // here.
  UpdateFromModel();
}

CWorkView::~CWorkView() = default;

QCustomPlot* CWorkView::PressurePlot() const { return pressurePlot_; }
QCustomPlot* CWorkView::BladePlot() const { return bladePlot_; }
QCustomPlot* CWorkView::HistoryPlot() const { return historyPlot_; }

ViewPlot* CWorkView::Plot(PlotId which) const {
  switch (which) {
    case PlotId::kPressure:
      return pressurePlot_;
    case PlotId::kBlade:
      return bladePlot_;
    case PlotId::kHistory:
      // Leaves the switch for the return below it, so the function has a result on every path.
      break;
  }
  return historyPlot_;
}

// The data must be in place before the ranges, as a default range may be fitted to it. Queued
// replots wait for the event loop, so several changes in a row cost one redraw per plot.
void CWorkView::UpdateFromModel() {
  UpdatePressure();
  UpdateBlade();
  UpdateHistory();
  UpdateSidePanel();
  UpdateSlider();
  for (PlotId id : {PlotId::kPressure, PlotId::kBlade, PlotId::kHistory}) {
    if (!zoomed_[static_cast<int>(id)]) ApplyDefaultRanges(id);
    Plot(id)->replot(QCustomPlot::rpQueuedReplot);
  }
}

// Clearing the flags does more than restore the ranges now: later model changes set the default
// ranges again too.
void CWorkView::ResetZoom() {
  for (PlotId id : {PlotId::kPressure, PlotId::kBlade, PlotId::kHistory}) {
    zoomed_[static_cast<int>(id)] = false;
    ApplyDefaultRanges(id);
    Plot(id)->replot(QCustomPlot::rpQueuedReplot);
  }
}

// The event must come from the plot named by which, as its position is taken in that widget's
// pixels. Outside the axis rectangle, over labels or margins, the read-out is emptied.
void CWorkView::ShowCursor(PlotId which, QMouseEvent* event) {
  ViewPlot* plot = Plot(which);
  const QPointF at = event->position();
  if (!plot->axisRect()->rect().contains(at.toPoint())) {
    cursorLabel_->clear();
    return;
  }
  // The axis does the conversion with its current range and scale, so on a logarithmic axis y is
  // the error itself and not its exponent.
  const double x = plot->xAxis->pixelToCoord(at.x());
  const double y = plot->yAxis->pixelToCoord(at.y());
  switch (which) {
    case PlotId::kPressure:
      cursorLabel_->setText(QStringLiteral("x/c = %1   Cp = %2").arg(x, 0, 'f', 4).arg(y, 0, 'f', 3));
      break;
    case PlotId::kBlade:
      cursorLabel_->setText(QStringLiteral("x/c = %1   y/c = %2").arg(x, 0, 'f', 4).arg(y, 0, 'f', 4));
      break;
    case PlotId::kHistory:
      // Flow calculations are whole numbers, so a cursor at 1234.6 reads 1235.
      cursorLabel_->setText(
          QStringLiteral("flow calculations = %1   error = %2").arg(std::llround(x)).arg(ReadableNumber(y)));
      break;
  }
}

}  // namespace korvane
