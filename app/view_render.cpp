/*
 * Draws a finished case into a picture file without a window, and holds the file writer that other
 * exports go through. RenderCaseView reads the case, CaseViewInputs fills the same inputs and plot
 * that a live run would fill, and either the classic painter or a working view built on a fixed
 * ViewModel draws them. WritePictureFile picks the device by file extension, sizes it in that
 * type's pixels and hands it to a paint callback, which opens and closes its own painter.
 */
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

#include "app/work_view.h"
#include "base/text_format.h"
#include "run/initial_blade.h"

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
  // Slot 0 of the monitor's arrays is left alone, so N slots hold at most N - 1 points; further
  // points are dropped. File point 0 lands in slot 1.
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
  // Everything is reset first, so nothing from an earlier case survives in fields that this one
  // leaves unset.
  ViewInputs& in = *inputs;
  in = ViewInputs{};
  in.targetKind = view.targetKind;
  in.geometryKind = view.geometryKind;
  in.target = view.target;
  in.targetLoaded = view.targetLoaded;
  in.options = view.options;

  MonitorState& m = in.monitor;
  m.runStarted = true;
  // The last recorded improvement supplies the flow-calculation count; with an empty history the
  // field keeps its default.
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
    // The vector is cut to the monitor's capacity and shifted by one: de.best[0] goes to
    // bestVector[1]. The completion flag below is set only when the case has a summary.
    m.deVariableCount = std::min(static_cast<int>(de.best.size()), kMonitorVector);
    for (int j = 0; j < m.deVariableCount; ++j) {
      m.bestVector[static_cast<size_t>(j + 1)] = de.best[static_cast<size_t>(j)];
    }
    m.optimizationComplete = true;
  }

  // Goes through Append point by point, so the axis ranges and the thinning of long histories come
  // out as in a live run.
  plot->Rebuild(view.history);
}

namespace {

QString Message(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

bool WritePictureFile(const QString& path, const PictureSpec& spec, const PicturePainter& paint,
                      QString* error) {
  auto fail = [&](const QString& why) {
    if (error != nullptr) *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
    return false;
  };
  // Lower-casing lets "OUT.PNG" pass; only the part after the last dot counts.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != "png" && suffix != "svg" && suffix != "pdf") {
    return fail(QStringLiteral("the file type must be .png, .svg or .pdf."));
  }
  {
    // Every writer below fails quietly on an unwritable path; find out first.
    QFile probe(path);
    // Opening for writing creates the file or empties an existing one, which is why the extension
    // is checked first. The enclosing block closes the probe again before a writer opens the same
    // path.
    if (!probe.open(QIODevice::WriteOnly)) return fail(probe.errorString());
  }
  auto pixels = [&](int dpi) {
    // Inches times dots per inch, rounded: 11 by 8 inches at 150 dpi gives 1650 by 1200 pixels.
    return QSize(static_cast<int>(std::lround(spec.inches.width() * dpi)),
                 static_cast<int>(std::lround(spec.inches.height() * dpi)));
  };

  if (suffix == "png") {
    QImage image(pixels(spec.pngDpi), QImage::Format_ARGB32_Premultiplied);
    // Image files store their resolution per metre: 150 / 0.0254 rounds to 5906. With it a reader
    // can recover the size in inches.
    const int dotsPerMeter = static_cast<int>(std::lround(spec.pngDpi / kMetresPerInch));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage has undefined pixels, so it must be filled before anything is drawn.
    image.fill(Qt::white);
    if (!paint(image, image.rect(), false)) return fail(QStringLiteral("the image could not be drawn."));
    if (!image.save(path, "PNG")) return fail(QStringLiteral("the image was not saved."));
    return true;
  }

  if (suffix == "svg") {
    QSvgGenerator generator;
    generator.setFileName(path);
    generator.setResolution(spec.svgDpi);
    const QSize size = pixels(spec.svgDpi);
    generator.setSize(size);
    // The view box equals the size in pixels, so one painter unit is one pixel at svgDpi and the
    // target rectangle covers the whole picture.
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QStringLiteral("Korvane"));
    if (!paint(generator, QRect(QPoint(0, 0), size), true)) {
      return fail(QStringLiteral("the SVG file was not opened."));
    }
    return true;
  }

  QPdfWriter writer(path);
  writer.setResolution(spec.pdfDpi);
  writer.setPageSize(QPageSize(spec.inches, QPageSize::Inch));
  // Without margins the painter's origin is the corner of the page, so a target starting at (0, 0)
  // spans the full sheet.
  writer.setPageMargins(QMarginsF(0.0, 0.0, 0.0, 0.0));
  writer.setTitle(QStringLiteral("Korvane"));
  if (!paint(writer, QRect(QPoint(0, 0), pixels(spec.pdfDpi)), true)) {
    return fail(QStringLiteral("the PDF file was not opened."));
  }
  return true;
}

bool WriteClassicPicture(const QString& path, const ViewInputs& inputs, const ConvergencePlot& plot,
                         QString* error) {
  // The classic layout is measured in hundredths of an inch, hence the division by 100.
  const PictureSpec spec{QSizeF(kViewPictureWidth / 100.0, kViewPictureHeight / 100.0), kImageDpi, kSvgDpi,
                         kPdfDpi};
  return WritePictureFile(
      path, spec,
      [&](QPaintDevice& device, const QRect& target, bool) {
        QPainter painter;
        // For SVG and PDF the output is opened here, so a false result reaches WritePictureFile as
        // its "not opened" message.
        if (!painter.begin(&device)) return false;
        painter.fillRect(target, Qt::white);
        PaintViewPicture(painter, target, inputs, plot);
        return painter.end();
      },
      error);
}

int RenderCaseView(const QString& outPath, const QString& caseDir, QString* error, ViewLayout layout) {
  auto view = std::make_unique<CaseView>();
  std::string why;
  if (!ReadCaseView(std::filesystem::path(caseDir.toStdString()), view.get(), &why)) {
    if (error != nullptr) *error = Message(why);
    return 1;
  }
  auto inputs = std::make_unique<ViewInputs>();
  auto plot = std::make_unique<ConvergencePlot>();
  CaseViewInputs(*view, inputs.get(), plot.get());
  // The classic picture needs only the inputs and the plot; the initial blade and the recorded
  // history below serve the working view alone.
  if (layout == ViewLayout::kClassic) return WriteClassicPicture(outPath, *inputs, *plot, error) ? 0 : 1;

  ViewModel model(*inputs, *plot);
  model.SetRecordedHistory(view->history);
  // The initial blade of the case's options, for comparison; a case whose
  // initial design cannot be built shows none.
  auto initial = std::make_unique<BladeProfile>();
  const CaseFolder folder(
      std::filesystem::path((caseDir.isEmpty() ? QStringLiteral(".") : caseDir).toStdString()));
  // A failure here is not an error of the rendering: the model's initial blade simply stays empty
  // and the picture is still written.
  if (BuildInitialContour(folder, SessionSettings{}.maxPanelLength, initial.get())) {
    std::vector<FilePoint> points;
    // The contour is 1-based and its count is capped at the array limit; the points pushed become
    // an ordinary 0-based list.
    for (int i = 1; i <= std::min(initial->count, kMaxContourPoints); ++i) {
      points.push_back({initial->x[static_cast<size_t>(i)], initial->y[static_cast<size_t>(i)]});
    }
    model.SetInitialBlade(std::move(points));
  }
  return SaveWorkViewPicture(model, QSize(kWorkViewRenderWidth, kWorkViewRenderHeight), outPath, error) ? 0
                                                                                                        : 1;
}

}  // namespace korvane
