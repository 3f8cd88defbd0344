// The plot widget of the working view, shared by the files that build the
// plots, fill them and paint them.
#pragma once

#include <QResizeEvent>

#include <qcustomplot.h>

namespace korvane {

// A plot of the working view. An export paints the plots itself as vector
// drawings, so while the rest of the view is rendered the plots leave
// their place empty instead of painting their pixel buffers.
class ViewPlot : public QCustomPlot {
 public:
  explicit ViewPlot(QWidget* parent = nullptr) : QCustomPlot(parent) {}
  void SetPaintSuppressed(bool on) { suppressed_ = on; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!suppressed_) QCustomPlot::paintEvent(event);
  }
  // A hidden plot may be given no room at all; it has nothing to draw then.
  void resizeEvent(QResizeEvent* event) override {
    if (!event->size().isEmpty()) QCustomPlot::resizeEvent(event);
  }

 private:
  bool suppressed_ = false;
};

}  // namespace korvane
