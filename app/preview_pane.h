// The preview pane of the geometry dialog: the initial blade of the
// dialog's entries with its camber line, and below it the pressure
// distribution, computed on request, beside the case's pressure target. A
// line under the plots says what is shown, or why the picture could not
// follow the latest entries (the picture then stays, greyed).
#pragma once

#include <QWidget>

#include "run/geometry_preview.h"

class QCPCurve;
class QCPItemText;
class QCustomPlot;
class QLabel;

namespace korvane {

class CPreviewPane : public QWidget {
  Q_OBJECT

 public:
  explicit CPreviewPane(QWidget* parent = nullptr);

  // Shows a preview: its blade, and when the flow was solved, its pressure
  // distribution. A preview that was not built keeps the picture before it,
  // greyed, and says why.
  void ShowResult(const PreviewResult& result);
  // Keeps the picture, greyed, with the reason it does not follow the
  // entries.
  void ShowStale(const QString& why);

  // What the pane draws now.
  int BladePoints() const;
  int PressurePoints() const;
  int TargetPoints() const;
  bool IsStale() const { return stale_; }
  QString Status() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SetStale(bool stale);
  void ReserveStatusLines();
  // Keeps one chord on the x axis as long as one chord on the y axis.
  void KeepBladeProportions();

  QCustomPlot* bladePlot_ = nullptr;
  QCPCurve* blade_ = nullptr;
  QCPCurve* camberLine_ = nullptr;
  QCustomPlot* pressurePlot_ = nullptr;
  QCPCurve* pressure_ = nullptr;
  QCPCurve* target_ = nullptr;
  QCPItemText* pressureHint_ = nullptr;
  QLabel* status_ = nullptr;
  double bladeMiddle_ = 0.0;  // y/c at the middle of the blade's height
  bool stale_ = false;
};

}  // namespace korvane
