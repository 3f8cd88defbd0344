/*
 * Exports the data behind the views as CSV files into an existing folder. WriteViewData first
 * gathers the name, header and points of each file from the view model, then passes those with
 * points to WriteCsv one after another. The first failure ends the export; files finished before
 * it stay in the folder.
 */
#include "app/view_export.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/view_points.h"
#include "base/text_format.h"

namespace korvane {
namespace {

// Nine significant digits without trailing zeros: 0.5 stays "0.5", a third becomes "0.333333333".
QString Number(double value) { return QString::fromStdString(StringPrintf("%.9g", value)); }

bool WriteCsv(const QString& folder, const QString& name, const QString& header,
              const std::vector<FilePoint>& points, bool wholeX, QString* error, QStringList* written) {
  const QString path = QDir(folder).filePath(name);
  // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed export
  // leaves an existing file of that name as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    if (error != nullptr) *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  QByteArray text = header.toUtf8() + '\n';
  for (const FilePoint& p : points) {
    // Counts are written as whole numbers: 1200.0 gives "1200".
    const QString x = wholeX ? QString::number(static_cast<long long>(std::llround(p.x))) : Number(p.x);
    text += (x + QLatin1Char(',') + Number(p.y) + QLatin1Char('\n')).toUtf8();
  }
  file.write(text);
  // QSaveFile remembers a failed write and then refuses the commit, so this one test covers the
  // write above as well.
  if (!file.commit()) {
    if (error != nullptr) *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  // Added only after the commit, so the list names finished files. It is appended to and never
  // cleared here.
  if (written != nullptr) written->push_back(name);
  return true;
}

}  // namespace

bool WriteViewData(const ViewModel& model, const QString& folder, QString* error, QStringList* written) {
  if (!QFileInfo(folder).isDir()) {
    if (error != nullptr) *error = QStringLiteral("Cannot write into %1: it is not a folder.").arg(folder);
    return false;
  }
  const ViewInputs& in = model.Inputs();
  const MonitorState& m = in.monitor;
  struct File {
    QString name;
    QString header;
    std::vector<FilePoint> points;
    bool wholeX = false;
  };
  std::vector<File> files;
  const SurfaceSplit split = SplitPressureBySurface(m);
  files.push_back({QStringLiteral("cp-upper.csv"), QStringLiteral("x/c,Cp"), split.upper});
  files.push_back({QStringLiteral("cp-lower.csv"), QStringLiteral("x/c,Cp"), split.lower});
  if (PressureTarget(in) && in.targetLoaded) {
    files.push_back({QStringLiteral("target.csv"), QStringLiteral("x/c,Cp"), TargetPoints(in)});
  } else if (ProfileTarget(in)) {
    files.push_back({QStringLiteral("target.csv"), QStringLiteral("x/c,y/c"), TargetPoints(in)});
  }
  // Keeps the count within the monitor's arrays, whatever value the state carries.
  const int n = std::clamp(m.bladeCount, 0, kMonitorPoints);
  files.push_back({QStringLiteral("blade.csv"), QStringLiteral("x/c,y/c"), Points(n, m.bladeX, m.bladeY)});
  // The camber line gets at most one point per pair of contour points: with 100 contour points and
  // a count of 60, 50 are written.
  files.push_back({QStringLiteral("camber-line.csv"), QStringLiteral("x/c,y/c"),
                   Points(std::min(n / 2, m.camberLineCount), m.camberLineX, m.camberLineY)});
  files.push_back({QStringLiteral("initial-blade.csv"), QStringLiteral("x/c,y/c"), model.InitialBlade()});
  // The run's curve once a run is shown, before that the recorded one.
  files.push_back({QStringLiteral("convergence.csv"), QStringLiteral("flow calculations,error"),
                   m.runStarted ? PlotPoints(model.Plot()) : HistoryAsPoints(model.RecordedHistory()), true});
  for (const File& file : files) {
    // Nothing to show means no file, rather than one with only a header.
    if (file.points.empty()) continue;
    if (!WriteCsv(folder, file.name, file.header, file.points, file.wholeX, error, written)) return false;
  }
  return true;
}

}  // namespace korvane
