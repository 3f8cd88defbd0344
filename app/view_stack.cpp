/*
 * Shows one ViewModel in two ways behind a tab bar: the interactive working view, and the classic
 * picture in a scroll area with zoom controls. Repaint, update and painting on a foreign painter
 * refresh the model first, so both pages draw from the same snapshot; copying and exporting use
 * the model as last refreshed. Layout and zoom can change from a control or from a call, so each
 * has one method that applies the change and then sets the controls with their signals blocked.
 */
#include "app/view_stack.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "app/korvane_view.h"
#include "app/view_render.h"
#include "app/work_view.h"

namespace korvane {

namespace {

// Zoom of the classic picture: each step multiplies the size by this
// factor, within these limits of its true size.
constexpr double kZoomStep = 1.25;
constexpr double kMinimumZoom = 0.25;
constexpr double kMaximumZoom = 8.0;

// A working view exported while hidden is laid out at the stack's size,
// but never smaller than this.
constexpr int kMinimumExportWidth = 800;
constexpr int kMinimumExportHeight = 500;

// These indexes must match the order in which the constructor adds the tabs and the test in its
// currentChanged handler.
int TabOf(ViewLayout layout) { return layout == ViewLayout::kWorkspace ? 0 : 1; }

}  // namespace

CViewStack::CViewStack(AppState& state, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<ViewModel>(state)) {
  setObjectName(QStringLiteral("CViewStack"));

  tabs_ = new QTabBar(this);
  tabs_->addTab(QStringLiteral("Working view"));
  tabs_->addTab(QStringLiteral("Classic picture"));
  tabs_->setTabToolTip(0, QStringLiteral("Interactive plots that fit the window"));
  tabs_->setTabToolTip(1, QStringLiteral("The picture as it prints"));
  tabs_->setDrawBase(false);

  work_ = new CWorkView(*model_, this);

  classic_ = new CKorvaneView(*model_);
  // Zoom 0 stands for fitted to the window; it goes with a resizable scroll widget, as in
  // SetClassicZoom.
  classic_->SetZoom(0.0);
  scroll_ = new QScrollArea;
  scroll_->setWidget(classic_);
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Base);
  // Both are watched, since the wheel may turn over the picture or over the empty part of the
  // viewport beside it.
  scroll_->viewport()->installEventFilter(this);
  classic_->installEventFilter(this);

  // The row's widgets start without a parent; they get one, and with it an owner, when
  // classicLayout takes over the row.
  fitButton_ = new QToolButton;
  fitButton_->setText(QStringLiteral("Fit to window"));
  fitButton_->setCheckable(true);
  fitButton_->setChecked(true);
  auto* zoomOut = new QToolButton;
  zoomOut->setText(QStringLiteral("Zoom out"));
  auto* zoomIn = new QToolButton;
  zoomIn->setText(QStringLiteral("Zoom in"));
  auto* trueSize = new QToolButton;
  trueSize->setText(QStringLiteral("True size"));
  zoomLabel_ = new QLabel;
  zoomLabel_->setToolTip(QStringLiteral("Size of the picture against its printed size (Ctrl+wheel zooms)"));
  auto* zoomRow = new QHBoxLayout;
  zoomRow->setContentsMargins(4, 2, 4, 2);
  zoomRow->addWidget(fitButton_);
  zoomRow->addWidget(zoomOut);
  zoomRow->addWidget(zoomIn);
  zoomRow->addWidget(trueSize);
  zoomRow->addWidget(zoomLabel_);
  zoomRow->addStretch(1);

  classicPage_ = new QWidget;
  auto* classicLayout = new QVBoxLayout(classicPage_);
  classicLayout->setContentsMargins(0, 0, 0, 0);
  classicLayout->setSpacing(0);
  classicLayout->addLayout(zoomRow);
  classicLayout->addWidget(scroll_, 1);

  stack_ = new QStackedWidget(this);
  stack_->addWidget(work_);
  stack_->addWidget(classicPage_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(stack_, 1);

  // Connected only after the tabs exist, because a QTabBar already emits currentChanged when its
  // first tab is added.
  connect(tabs_, &QTabBar::currentChanged, this,
          [this](int index) { SetLayout(index == 0 ? ViewLayout::kWorkspace : ViewLayout::kClassic); });
  // Switching the fit off freezes the picture at the scale it has at that moment, so it does not
  // jump.
  connect(fitButton_, &QToolButton::toggled, this,
          [this](bool on) { SetClassicZoom(on ? 0.0 : classic_->ShownScale()); });
  connect(zoomOut, &QToolButton::clicked, this, [this] { ZoomClassicBy(1.0 / kZoomStep); });
  connect(zoomIn, &QToolButton::clicked, this, [this] { ZoomClassicBy(kZoomStep); });
  connect(trueSize, &QToolButton::clicked, this, [this] { SetClassicZoom(1.0); });
  connect(work_, &CWorkView::replayRequested, this, &CViewStack::replayRequested);

  UpdateZoomControls();
  // Fills the model's inputs from the application state; until then they hold only their defaults.
  model_->Refresh();
}

CViewStack::~CViewStack() = default;

// Only stores the points: the curve is rebuilt from them at the next refresh that finds the
// monitor's replay flag set.
void CViewStack::SetReplayPlot(std::vector<std::pair<int, double>> points) {
  model_->SetReplayPlot(std::move(points));
}

void CViewStack::ClearReplayPlot() { model_->ClearReplayPlot(); }

void CViewStack::ResetPlots() { model_->ResetPlots(); }

// Passing true lets the model read the options from the run state although a run is active. That
// is allowed only while the worker waits, so call this for no other repaint.
void CViewStack::RepaintForWorker() {
  model_->Refresh(true);
  QWidget::repaint();
}

// Like update(), this hides a QWidget function that is not virtual: a call through a QWidget
// pointer would paint without refreshing the model.
void CViewStack::repaint() {
  model_->Refresh();
  QWidget::repaint();
}

void CViewStack::update() {
  model_->Refresh();
  QWidget::update();
}

// This refresh consumes the monitor's flags too, but a new best design is added to the shared plot
// in the same step, so the views on screen do not lose it.
void CViewStack::PaintOn(QPainter& painter, const QRect& target) {
  model_->Refresh();
  PaintViewPicture(painter, target, model_->Inputs(), model_->Plot());
}

// Reached from the tab bar and from callers alike. The comparison comes before layout_ is
// overwritten, so layoutChanged is emitted only for a real change.
void CViewStack::SetLayout(ViewLayout layout) {
  const bool changed = layout != layout_;
  layout_ = layout;
  stack_->setCurrentWidget(layout == ViewLayout::kWorkspace ? static_cast<QWidget*>(work_) : classicPage_);
  if (tabs_->currentIndex() != TabOf(layout)) {
    // Without the blocker, moving the tab would call SetLayout again from inside itself.
    const QSignalBlocker blocker(tabs_);
    tabs_->setCurrentIndex(TabOf(layout));
  }
  if (changed) emit layoutChanged(layout);
}

void CViewStack::SetInitialBlade(std::vector<FilePoint> points) {
  model_->SetInitialBlade(std::move(points));
}

void CViewStack::SetRecordedHistory(std::vector<std::pair<int, double>> points) {
  model_->SetRecordedHistory(std::move(points));
}

void CViewStack::SetConvergencePlot(const ConvergencePlot& plot) { model_->SetConvergencePlot(plot); }

void CViewStack::CopyToClipboard() {
  QImage image;
  if (layout_ == ViewLayout::kWorkspace) {
    image = QImage(work_->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The plots are drawn straight into the image, without QCustomPlot's cached pixmaps.
    QCPPainter painter(&image);
    painter.setMode(QCPPainter::pmNoCaching);
    work_->PaintTo(painter);
  } else {
    // The picture at its true size on the screen.
    const double scale = std::max(classic_->logicalDpiX(), 1) / 100.0;
    // The picture is measured in hundredths of an inch: at 96 dpi the scale is 0.96 pixels per
    // unit.
    image = QImage(static_cast<int>(kViewPictureWidth * scale), static_cast<int>(kViewPictureHeight * scale),
                   QImage::Format_ARGB32_Premultiplied);
    // Tells the receiving program the physical size: 96 dpi gives 96 / 0.0254, rounded to 3780
    // dots per metre.
    const int dotsPerMeter = static_cast<int>(std::lround(classic_->logicalDpiX() / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintViewPicture(painter, image.rect(), model_->Inputs(), model_->Plot());
  }
  // Each painter ends with its branch above, so drawing is finished before the image is handed
  // over.
  QApplication::clipboard()->setImage(image);
}

bool CViewStack::ExportPicture(const QString& path, ViewLayout which, QString* error) {
  if (which == ViewLayout::kClassic)
    return WriteClassicPicture(path, model_->Inputs(), model_->Plot(), error);
  // The working view as the user sees it, zoomed plots included; when it is
  // hidden, a fresh one laid out at the size it would have.
  if (work_->isVisible()) return work_->SavePicture(path, error);
  // A stack of 640 by 480 is exported at 800 by 500, while a larger one keeps its size.
  const QSize size(std::max(stack_->width(), kMinimumExportWidth),
                   std::max(stack_->height(), kMinimumExportHeight));
  return SaveWorkViewPicture(*model_, size, path, error);
}

bool CViewStack::ExportData(const QString& folder, QString* error) {
  return WriteViewData(*model_, folder, error);
}

// A positive factor is a fixed scale, limited to 0.25 to 8; zero or less fits the picture to the
// window.
void CViewStack::SetClassicZoom(double factor) {
  if (factor > 0.0) {
    factor = std::clamp(factor, kMinimumZoom, kMaximumZoom);
    classic_->SetZoom(factor);
    scroll_->setWidgetResizable(false);
    // The scroll area no longer sizes the picture once it is not resizable, so it is resized here,
    // after the new zoom is set.
    classic_->resize(classic_->sizeHint());
  } else {
    classic_->SetZoom(0.0);
    scroll_->setWidgetResizable(true);
  }
  UpdateZoomControls();
}

double CViewStack::ClassicZoom() const { return classic_->Zoom(); }

// Starts from the scale shown, not from Zoom(), which is 0 while fitted and would stay 0 however
// often it is multiplied. A picture fitted at 0.6 goes to 0.75 with one step in.
void CViewStack::ZoomClassicBy(double factor) { SetClassicZoom(classic_->ShownScale() * factor); }

void CViewStack::UpdateZoomControls() {
  const bool fit = classic_->Zoom() <= 0.0;
  if (fitButton_->isChecked() != fit) {
    // A toggled signal from here would run SetClassicZoom again and replace the zoom just set.
    const QSignalBlocker blocker(fitButton_);
    fitButton_->setChecked(fit);
  }
  zoomLabel_->setText(fit ? QStringLiteral("fitted")
                          : QStringLiteral("%1%").arg(std::lround(classic_->Zoom() * 100.0)));
}

bool CViewStack::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == scroll_->viewport() || watched == classic_) && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // A usual wheel notch reports 120, so two notches away from the user give 2 steps and a
      // factor of 1.25 squared, about 1.56; a negative count shrinks the picture.
      const int steps = wheel->angleDelta().y() / 120;
      if (steps != 0) ZoomClassicBy(std::pow(kZoomStep, steps));
      // Taking the event keeps the scroll area from scrolling as well; without Ctrl the wheel
      // scrolls as usual.
      return true;
    }
  }
  if (watched == classic_ && event->type() == QEvent::Resize && classic_->Zoom() <= 0.0) {
    UpdateZoomControls();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
