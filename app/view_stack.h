// The centre of the main window: the working view and the classic picture
// (scaled to fit, or zoomed in a scrolled area) on a stack, both drawing
// from one ViewModel. The stack takes the monitor's snapshot once per
// refresh; which view is shown changes nothing of what the run publishes.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/view_model.h"

class QPainter;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace korvane {

class CKorvaneView;
class CWorkView;

class CViewStack : public QWidget {
  Q_OBJECT

 public:
  explicit CViewStack(AppState& state, QWidget* parent = nullptr);
  ~CViewStack() override;

  // The history replay's points (flow calculations, deviation) up to the
  // design shown; see ViewModel.
  void SetReplayPlot(std::vector<std::pair<int, double>> points);
  void ClearReplayPlot();
  // New document: the convergence plot and the replay points are emptied.
  // The initial blade and the recorded history stay until they are set anew.
  void ResetPlots();

  // Refreshes at once for a worker thread that waits until the paint is
  // done (call it through a blocking queued connection): the snapshot is
  // taken and, while the worker waits, the options of its run are read from
  // the run state. The classic picture paints before this returns; the
  // working view has its data and redraws at the next turn of the event
  // loop.
  void RepaintForWorker();
  // A refresh followed by an immediate or a scheduled paint. They hide
  // QWidget's functions of the same names: called on the stack they take a
  // new snapshot first.
  void repaint();
  void update();
  using QWidget::repaint;
  using QWidget::update;

  // The classic picture onto any painter (printing, print preview), fitted
  // into target when it does not fit at true size. Takes no snapshot.
  void PaintOn(QPainter& painter, const QRect& target);

  void SetLayout(ViewLayout layout);
  ViewLayout Layout() const { return layout_; }

  // The case's initial blade (contour order), shown before any run and
  // faintly beside the best blade; the improvements its last run recorded
  // ("ConvHistory.prn"), for the replay slider.
  void SetInitialBlade(std::vector<FilePoint> points);
  void SetRecordedHistory(std::vector<std::pair<int, double>> points);
  // The convergence plot of a finished run read back from its case folder.
  void SetConvergencePlot(const ConvergencePlot& plot);

  // The shown view as an image on the clipboard.
  void CopyToClipboard();
  // The working view (as shown, or laid out at the stack's size when the
  // classic picture is shown) or the classic picture into a PNG, SVG or
  // PDF file, by the extension of path.
  bool ExportPicture(const QString& path, ViewLayout which, QString* error);
  // The CSV files of what is shown into folder (see WriteViewData in
  // app/work_view.h for their names and columns).
  bool ExportData(const QString& folder, QString* error);

  ViewModel& Model() const { return *model_; }
  CWorkView* WorkView() const { return work_; }
  CKorvaneView* ClassicView() const { return classic_; }
  QScrollArea* ClassicArea() const { return scroll_; }

  // The classic picture's size: 0 fits it to the window, any other factor
  // shows it at that multiple of its true size, scrolled when larger.
  void SetClassicZoom(double factor);
  double ClassicZoom() const;

 signals:
  // The user chose recorded improvement `improvement` (1-based index into
  // the recorded history) in the working view.
  void replayRequested(int improvement);
  // The shown view changed (also through the stack's own tabs).
  void layoutChanged(ViewLayout layout);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ZoomClassicBy(double factor);
  void UpdateZoomControls();

  std::unique_ptr<ViewModel> model_;
  ViewLayout layout_ = ViewLayout::kWorkspace;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  CWorkView* work_ = nullptr;
  QWidget* classicPage_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  CKorvaneView* classic_ = nullptr;
  QToolButton* fitButton_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
};

}  // namespace korvane
