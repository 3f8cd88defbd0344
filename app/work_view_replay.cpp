// The working view's choice of a recorded improvement of the last run: the
// replay slider and clicks on the convergence curves.
#include "app/work_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSlider>

#include <qcustomplot.h>

#include <algorithm>

#include "app/view_plot.h"
#include "app/view_points.h"

namespace korvane {
namespace {

size_t At(int i) { return static_cast<size_t>(i); }

}  // namespace

void CWorkView::UpdateSlider() {
  const HistoryPoints& recorded = model_.RecordedHistory();
  const int count = static_cast<int>(recorded.size());
  // The number of replay points serves as the 1-based number of the improvement on show; clamping
  // it to the recorded count keeps the index shown - 1 valid below.
  const int shown = std::clamp(static_cast<int>(model_.ReplayPoints().size()), 0, count);
  // setRange and setValue can emit valueChanged; while this flag is set OnSliderChanged ignores
  // it, so a refresh does not request a replay.
  settingSlider_ = true;
  slider_->setRange(count > 0 ? 1 : 0, count);
  if (shown > 0) slider_->setValue(shown);
  settingSlider_ = false;
  // The replay rebuilds designs in the run state that a working run uses.
  slider_->setEnabled(count > 0 && !model_.RunActive());
  if (count == 0) {
    sliderLabel_->setText(QStringLiteral("no recorded run"));
  } else if (shown == 0) {
    sliderLabel_->setText(QStringLiteral("%1 improvements").arg(count));
  } else {
    const auto& [nfe, error] = recorded[At(shown - 1)];
    sliderLabel_->setText(QStringLiteral("%1 of %2: %3 flow calculations, error %4")
                              .arg(shown)
                              .arg(count)
                              .arg(nfe)
                              .arg(ReadableNumber(error)));
  }
}

void CWorkView::OnSliderChanged(int value) {
  if (settingSlider_ || value < 1) return;
  emit replayRequested(value);
}

void CWorkView::SelectDesignAt(double flowCalculations) {
  const HistoryPoints& recorded = model_.RecordedHistory();
  if (recorded.empty() || model_.RunActive()) return;
  int improvement = 0;
  // Counts the improvements reached by the clicked position, which relies on the history ascending
  // in flow calculations. With entries at 100, 250 and 400, a click at 300 gives 2; one at 50
  // gives 0, which is raised to 1 below.
  while (At(improvement) < recorded.size() && recorded[At(improvement)].first <= flowCalculations) {
    ++improvement;
  }
  emit replayRequested(std::max(improvement, 1));
}

void CWorkView::OnHistoryClicked(QCPAbstractPlottable* plottable, QMouseEvent* event) {
  if (plottable != items_.bestError && plottable != items_.recordedError && plottable != items_.shownDesign) {
    return;
  }
  // Only the horizontal position counts, so clicks at the same x pick the same improvement on
  // whichever curve.
  SelectDesignAt(historyPlot_->xAxis->pixelToCoord(event->position().x()));
}

}  // namespace korvane
