// What the main window writes out of the view: pictures, the curves as
// data, the blade shown as a file, and the printed page; and the replay of
// a recorded design into the view.
#include "app/main_frame.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QStatusBar>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/history_replay.h"
#include "app/shown_folder.h"
#include "app/view_stack.h"
#include "geometry/blade_export.h"
#include "run/case_blade_text.h"
#include "run/case_view.h"
#include "run/initial_blade.h"

namespace korvane {

void CMainFrame::OnExportPicture() {
  const QString start = QString::fromStdString((state_.folder.Dir() / "Korvane.png").string());
  QString filter;
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Export Picture"), start,
      QStringLiteral("PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"), &filter);
  if (path.isEmpty()) return;
  QString error;
  // Passes the present layout, so the file shows the view the user is looking at.
  if (!views_->ExportPicture(path, views_->Layout(), &error)) {
    services_.ShowMessage("The picture could not be written: " + error.toStdString());
  } else {
    // Success is a passing note of 5000 ms in the status bar, while a failure above needs a
    // message the user cannot miss.
    statusBar()->showMessage(QStringLiteral("Picture written to %1").arg(path), 5000);
  }
}

void CMainFrame::OnExportData() {
  // Asks for a folder, not a file name, because the curves go out as several files.
  const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Export Data into Folder"),
                                                        ShownFolder(state_.folder));
  if (dir.isEmpty()) return;
  QString error;
  if (!views_->ExportData(dir, &error)) {
    services_.ShowMessage("The data could not be written: " + error.toStdString());
  } else {
    statusBar()->showMessage(QStringLiteral("Data written to %1").arg(dir), 5000);
  }
}

// Returns true only when the file was written; each failure has been reported to the user by then,
// so a caller need not show another message.
bool CMainFrame::ExportBlade(const QString& path) {
  // Only the part after the last dot counts, in lower case: "fan.v2.DXF" gives "dxf".
  const QString suffix = QFileInfo(path).suffix().toLower();
  // Serves as the answer for .dat; the last test below lets that suffix pass and rejects the rest
  // before any blade is looked up.
  BladeFileFormat format = BladeFileFormat::kSelig;
  if (suffix == QLatin1String("csv")) {
    format = BladeFileFormat::kCsv;
  } else if (suffix == QLatin1String("dxf")) {
    format = BladeFileFormat::kDxf;
  } else if (suffix != QLatin1String("dat")) {
    services_.ShowMessage("Export blade: end the file name in .dat (Selig), .csv or .dxf.");
    return false;
  }
  // The blade: a recorded design the replay shows, the best so far of a
  // working run, the best blade of the finished run the case holds, the
  // blade the view shows, else the case's initial blade, built without
  // writing into the case. The status bar names the one written.
  BladeProfile blade;
  std::string which;
  // Read once, so that the choices below agree with each other even if the run ends meanwhile.
  const bool running = state_.runActive.load();
  const size_t replayed = views_->Model().ReplayPoints().size();
  // Count and points are copied within one Read, so they belong to the same state of the monitor,
  // and the slower file work below uses the copy.
  state_.monitor.Read([&](const MonitorState& m) {
    // Keeps the loop inside the arrays; a negative count becomes 0 and means no blade.
    blade.count = std::clamp(m.bladeCount, 0, kMaxContourPoints);
    for (int j = 0; j < blade.count; ++j) {
      // The monitor's arrays start at 1 and the profile's at 0: bladeX[1] goes to x[0].
      blade.x[static_cast<size_t>(j)] = m.bladeX[static_cast<size_t>(j + 1)];
      blade.y[static_cast<size_t>(j)] = m.bladeY[static_cast<size_t>(j + 1)];
    }
    return 0;
  });
  if (blade.count > 0 && replayed > 0) {
    // The number of replay points doubles as the design's number: 12 points name design 12.
    which = "the recorded design " + std::to_string(replayed) + " of the last run";
  } else if (blade.count > 0 && running) {
    which = "the best blade so far of the working run";
  } else if (auto finished = std::make_unique<CaseView>();
             !running && ReadCaseView(state_.folder.Dir(), finished.get(), nullptr) &&
             !finished->blade.empty() &&
             finished->blade.size() <= static_cast<size_t>(kMaxContourPoints)) {
    // Replaces the points copied from the monitor. The size test above keeps the loop within the
    // arrays; a blade that is too large or cannot be read falls through to the next choice.
    blade.count = static_cast<int>(finished->blade.size());
    for (size_t j = 0; j < finished->blade.size(); ++j) {
      blade.x[j] = finished->blade[j].x;
      blade.y[j] = finished->blade[j].y;
    }
    which = FinishedRunBladeName(*finished);
    if (finished->finalSpacing) {
      which += "," + SpacingPhrase(finished->finalSpacing->pitchChord, finished->finalSpacing->staggerDeg);
    }
  } else if (blade.count > 0) {
    which = "the blade shown";
  } else {
    // Reached only with a count of 0, when neither the view nor a finished run has a blade.
    if (const Status built = BuildInitialContour(state_.folder, state_.settings.maxPanelLength, &blade);
        !built) {
      services_.ShowMessage("There is no blade to export: " + built.message + ".");
      return false;
    }
    which = "the initial blade";
  }
  // The file carries the name of the case folder.
  const std::string name = QFileInfo(ShownFolder(state_.folder)).fileName().toStdString();
  if (const Status written =
          WriteBladeFile(std::filesystem::path(path.toStdString()), format, blade, name);
      !written) {
    services_.ShowMessage("The blade could not be written: " + written.message + ".");
    return false;
  }
  statusBar()->showMessage(
      QStringLiteral("Blade written to %1: %2").arg(path, QString::fromStdString(which)), 5000);
  return true;
}

void CMainFrame::OnReplayRequested(int improvement) {
  // The replay rebuilds designs in the run state that a working run uses.
  if (state_.runActive.load()) {
    services_.ShowMessage(
        "A run is working. The convergence history can be viewed when it has ended.");
    return;
  }
  // The callback captures this pointer alone, as it needs nothing else of the window.
  CViewStack* views = views_;
  ReplayRecordedDesign(state_, services_, shellConsole_, &improvement,
                       [views](std::vector<std::pair<int, double>> points) {
                         if (points.empty()) {
                           views->ClearReplayPlot();
                         } else {
                           views->SetReplayPlot(std::move(points));
                         }
                       });
  // Draws at once, where update() would wait for the event loop, so the view shows the chosen
  // design before this returns.
  views_->repaint();
}

bool CMainFrame::PrintTo(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // The printable area in printer pixels, starting at 0,0 because the painter's origin already
  // lies inside the margins. A4 with 10 mm margins at 300 dpi gives about 2244 by 3272.
  const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  views_->PaintOn(painter, page);
  // False when the output could not be finished, so OnPrint reports that as well as a failed
  // start.
  return painter.end();
}

void CMainFrame::OnPrint() {
  // The dialogs here work on the one printer_ member, so choices made in the setup carry over to
  // the preview and to printing.
  QPrintDialog dialog(&printer_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!PrintTo(printer_)) services_.ShowMessage("The printer could not be opened.");
}

void CMainFrame::OnPrintPreview() {
  QPrintPreviewDialog dialog(&printer_, this);
  // Connected before exec, since the preview asks for its first page on opening. It asks again
  // when the page settings change.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { PrintTo(*printer); });
  dialog.exec();
}

void CMainFrame::OnPrintSetup() {
  QPageSetupDialog dialog(&printer_, this);
  // The result is not needed: the dialog itself puts accepted settings into printer_, and
  // cancelling leaves them as they were.
  dialog.exec();
}

}  // namespace korvane
