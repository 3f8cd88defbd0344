#include "app/view_render.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/text_format.h"

namespace korvane {

namespace {

// Resolution of the rendered files: the image is sharp enough to read the
// listings when zoomed, the PDF is print quality, SVG uses the usual
// screen resolution.
constexpr int kImageDpi = 150;
constexpr int kPdfDpi = 300;
constexpr int kSvgDpi = 96;
constexpr double kMetresPerInch = 0.0254;

// Copies points of a result file into a 1-based list of the monitor;
// returns their number.
template <size_t N>
int CopyPoints(const std::vector<FilePoint>& points, std::array<double, N>& x,
               std::array<double, N>& y) {
  const int count = std::min(static_cast<int>(points.size()), static_cast<int>(N) - 1);
  for (int i = 1; i <= count; ++i) {
    x[static_cast<size_t>(i)] = points[static_cast<size_t>(i - 1)].x;
    y[static_cast<size_t>(i)] = points[static_cast<size_t>(i - 1)].y;
  }
  return count;
}

// The picture states a finished run's outlet angle as the run's flow report
// gives it, to six significant digits ("%g").
double AsReported(double angle) { return std::strtod(StringPrintf("%g", angle).c_str(), nullptr); }

}  // namespace

void CaseViewInputs(const CaseView& view, ViewInputs* inputs, ConvergencePlot* plot) {
  ViewInputs& in = *inputs;
  in = ViewInputs{};
  in.targetKind = view.targetKind;
  in.geometryKind = view.geometryKind;
  in.target = view.target;
  in.targetLoaded = view.targetLoaded;
  in.options = view.options;

  MonitorState& m = in.monitor;
  m.runStarted = true;
  if (!view.history.empty()) m.nfe = view.history.back().first;
  m.bestDeviation = view.deviation;
  m.bestPenalty = view.penalty;
  m.bestBetaOut = view.outletAngle ? AsReported(*view.outletAngle) : 0.0;
  m.bladeCount = CopyPoints(view.blade, m.bladeX, m.bladeY);
  m.camberLineCount = CopyPoints(view.camberLine, m.camberLineX, m.camberLineY);
  m.thicknessCount = CopyPoints(view.thicknessDistribution, m.thicknessX, m.thicknessY);
  m.pressureCount = CopyPoints(view.pressure, m.pressureX, m.pressureCp);
  m.bestShapeParameters = view.shapeParameters;
  m.shapeMeasures = view.shapeMeasures;

  m.targetFile = view.target.fileName;
  m.camberFile = view.camberFile;
  m.thicknessFile = view.thicknessFile;
  m.initialPitchChord = view.initialPitchChord;
  m.initialStagger = view.initialStagger;
  m.optimizerName = view.optimizerName;
  m.deSettings = view.deSettings;
  if (view.deSummary) {
    const DeSummary& de = *view.deSummary;
    m.generation = de.generation;
    m.deEvaluations = de.evaluations;
    m.costDeviation = de.costDeviation;
    m.deVariableCount = std::min(static_cast<int>(de.best.size()), kMonitorVector);
    for (int j = 0; j < m.deVariableCount; ++j) {
      m.bestVector[static_cast<size_t>(j + 1)] = de.best[static_cast<size_t>(j)];
    }
    m.optimizationComplete = true;
  }

  plot->Rebuild(view.history);
}

namespace {

QString Message(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

int RenderCaseView(const QString& outPath, const QString& caseDir, QString* error) {
  auto view = std::make_unique<CaseView>();
  std::string why;
  if (!ReadCaseView(std::filesystem::path(caseDir.toStdString()), view.get(), &why)) {
    if (error != nullptr) *error = Message(why);
    return 1;
  }
  auto inputs = std::make_unique<ViewInputs>();
  auto plot = std::make_unique<ConvergencePlot>();
  CaseViewInputs(*view, inputs.get(), plot.get());
  auto failWrite = [&](const QString& why) {
    if (error != nullptr) *error = QStringLiteral("Cannot write %1: %2").arg(outPath, why);
    return 1;
  };

  const QString suffix = QFileInfo(outPath).suffix().toLower();
  if (suffix != "png" && suffix != "svg" && suffix != "pdf") {
    return failWrite(QStringLiteral("the file type must be .png, .svg or .pdf."));
  }
  {
    // Every writer below fails quietly on an unwritable path; find out first.
    QFile probe(outPath);
    if (!probe.open(QIODevice::WriteOnly)) return failWrite(probe.errorString());
  }

  const double widthInches = kViewPictureWidth / 100.0;
  const double heightInches = kViewPictureHeight / 100.0;
  if (suffix == "png") {
    QImage image(static_cast<int>(widthInches * kImageDpi), static_cast<int>(heightInches * kImageDpi),
                 QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = static_cast<int>(std::lround(kImageDpi / kMetresPerInch));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      PaintViewPicture(painter, image.rect(), *inputs, *plot);
    }
    if (!image.save(outPath, "PNG")) return failWrite(QStringLiteral("the image was not saved."));
    return 0;
  }

  if (suffix == "svg") {
    QSvgGenerator generator;
    generator.setFileName(outPath);
    generator.setResolution(kSvgDpi);
    const QSize size(static_cast<int>(widthInches * kSvgDpi), static_cast<int>(heightInches * kSvgDpi));
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QStringLiteral("Korvane"));
    QPainter painter;
    if (!painter.begin(&generator)) return failWrite(QStringLiteral("the SVG file was not opened."));
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    PaintViewPicture(painter, QRect(QPoint(0, 0), size), *inputs, *plot);
    painter.end();
    return 0;
  }

  QPdfWriter writer(outPath);
  writer.setResolution(kPdfDpi);
  writer.setPageSize(QPageSize(QSizeF(widthInches, heightInches), QPageSize::Inch));
  writer.setPageMargins(QMarginsF(0.0, 0.0, 0.0, 0.0));
  writer.setTitle(QStringLiteral("Korvane"));
  QPainter painter;
  if (!painter.begin(&writer)) return failWrite(QStringLiteral("the PDF file was not opened."));
  const QRect page(0, 0, static_cast<int>(widthInches * kPdfDpi),
                   static_cast<int>(heightInches * kPdfDpi));
  PaintViewPicture(painter, page, *inputs, *plot);
  painter.end();
  return 0;
}

}  // namespace korvane
