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
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "geometry/blade.h"
#include "run/de_driver.h"
#include "optim/differential_evolution.h"
#include "run/drivers.h"
#include "base/console.h"
#include "base/option_files.h"

namespace korvane {

namespace {

// Resolution of the rendered files: the image is sharp enough to read the
// listings when zoomed, the PDF is print quality, SVG uses the usual
// screen resolution.
constexpr int kImageDpi = 150;
constexpr int kPdfDpi = 300;
constexpr int kSvgDpi = 96;
constexpr double kMetresPerInch = 0.0254;

// Reads "x y" pairs into 1-based lists of at most limit points.
template <size_t N>
int ReadPairs(const std::filesystem::path& path, std::array<double, N>& x, std::array<double, N>& y,
              int limit) {
  std::FILE* file = std::fopen(path.string().c_str(), "r");
  if (file == nullptr) return -1;
  int count = 0;
  double a = 0.0;
  double b = 0.0;
  while (count < limit && count + 1 < static_cast<int>(N) &&
         std::fscanf(file, "%lf %lf", &a, &b) == 2) {
    ++count;
    x[static_cast<size_t>(count)] = a;
    y[static_cast<size_t>(count)] = b;
  }
  std::fclose(file);
  return count;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Blank(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// An inflection list of "PARxcel.prn": "x, x, ..." or "none".
void ParseInflections(const std::string& line, int* count,
                      std::array<double, kMaxInflectionPoints>* x) {
  *count = 0;
  if (line.find("none") != std::string::npos) return;
  std::string text = line;
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream in(text);
  double value = 0.0;
  while (*count < kMaxInflectionPoints && in >> value) (*x)[static_cast<size_t>((*count)++)] = value;
}

double ParseValue(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

// The curvatures and inflection lists of the final design from
// "PARxcel.prn", and its deviation from the target (line 5).
bool ReadShapeSummary(const std::filesystem::path& path, bool bp3333, ShapeMeasures* shape,
                      double* deviation) {
  const std::vector<std::string> lines = ReadLines(path);
  constexpr size_t kThicknessBlock = 7;
  if (lines.size() <= kThicknessBlock + 1) return false;
  *deviation = ParseValue(lines[4]);
  size_t camberBlock = kThicknessBlock;
  while (camberBlock < lines.size() && !Blank(lines[camberBlock])) ++camberBlock;
  ++camberBlock;
  if (camberBlock + 1 >= lines.size()) return false;
  if (bp3333) {
    ParseInflections(lines[kThicknessBlock], &shape->thicknessInflections,
                     &shape->thicknessInflectionX);
    ParseInflections(lines[camberBlock], &shape->camberInflections, &shape->camberInflectionX);
  } else {
    shape->thicknessCurvature = ParseValue(lines[kThicknessBlock]);
    ParseInflections(lines[kThicknessBlock + 1], &shape->thicknessInflections,
                     &shape->thicknessInflectionX);
    shape->camberCurvature = ParseValue(lines[camberBlock]);
    ParseInflections(lines[camberBlock + 1], &shape->camberInflections, &shape->camberInflectionX);
  }
  return true;
}

// The shape parameters of the last improvement: the last line of
// "animPVbl.prn".
void ReadLastParameters(const std::filesystem::path& path, MonitorState* m) {
  const std::vector<std::string> lines = ReadLines(path);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (Blank(*line)) continue;
    std::istringstream in(*line);
    double value = 0.0;
    for (int i = 1; i <= kMonitorParameters && in >> value; ++i) {
      m->bestShapeParameters[static_cast<size_t>(i)] = value;
    }
    return;
  }
}

// The closing summary of "DEout.txt": the best vector, the generation, the
// evaluation count and the cost variance of the final population.
void ReadDeSummary(const std::filesystem::path& path, MonitorState* m) {
  const std::vector<std::string> lines = ReadLines(path);
  int variables = 0;
  bool status = false;
  for (const std::string& line : lines) {
    int j = 0;
    double value = 0.0;
    int generation = 0;
    long evaluations = 0;
    if (std::sscanf(line.c_str(), " best[%d]=%lf", &j, &value) == 2) {
      // Only entries the published vector holds; a corrupted index is ignored.
      if (j >= 0 && j < kMonitorVector) {
        m->bestVector[static_cast<size_t>(j + 1)] = value;
        variables = std::max(variables, j + 1);
      }
    } else if (std::sscanf(line.c_str(), " Generation=%d NFEs=%ld", &generation, &evaluations) ==
               2) {
      m->generation = generation;
      m->deEvaluations = evaluations;
      status = true;
    }
    const size_t at = line.find("cost-variance=");
    if (at != std::string::npos) {
      const double variance = ParseValue(line.substr(at + 14));
      m->costDeviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
    }
  }
  if (status && variables > 0) {
    m->deVariableCount = variables;
    m->optimizationComplete = true;
  }
}

// The outlet angle of the final design, from its flow report in the log.
bool ReadFinalBetaOut(const std::filesystem::path& path, double* beta2) {
  const std::vector<std::string> lines = ReadLines(path);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const size_t at = line->find("beta2=");
    if (at == std::string::npos) continue;
    *beta2 = ParseValue(line->substr(at + 6));
    return true;
  }
  return false;
}

std::string Word(const CaseFolder& folder, std::string_view file, int* flag = nullptr) {
  NullConsole quiet;
  std::string word;
  int value = 0;
  if (!ReadNameAndFlag(folder, file, &word, &value, quiet)) return {};
  if (flag != nullptr) *flag = value;
  return word;
}

}  // namespace

bool LoadCaseView(const std::filesystem::path& caseDir, ViewInputs* inputs, ConvergencePlot* plot,
                  std::string* error) {
  const std::filesystem::path dir = caseDir.empty() ? std::filesystem::path(".") : caseDir;
  const CaseFolder folder(dir);
  NullConsole quiet;
  auto fail = [&](const std::string& why) {
    *error = "No finished run in " + dir.string() + ": " + why;
    return false;
  };
  if (!std::filesystem::is_directory(dir)) return fail("the folder does not exist.");

  // The convergence history.
  std::vector<std::pair<int, double>> history;
  {
    std::FILE* file = std::fopen(folder.Resolve("ConvHistory.prn").string().c_str(), "r");
    if (file == nullptr) return fail("ConvHistory.prn is missing.");
    int n = 0;
    double e = 0.0;
    while (static_cast<int>(history.size()) < kConvergencePlotPoints &&
           std::fscanf(file, "%d %lf", &n, &e) == 2) {
      history.emplace_back(n, e);
    }
    std::fclose(file);
    if (history.empty()) return fail("ConvHistory.prn holds no improvement.");
  }

  ViewInputs& in = *inputs;
  in = ViewInputs{};
  MonitorState& m = in.monitor;
  m.runStarted = true;
  m.nfe = history.back().first;
  m.bestDeviation = history.back().second;

  in.targetKind = Word(folder, "TargType.r") == "Profile" ? 1 : 0;
  const bool pressure = in.targetKind == 0;

  const std::string geometry = Word(folder, "GeomType.r");
  if (geometry.empty()) return fail("GeomType.r is missing.");
  in.geometryType = geometry == "PARSEC" ? 0 : geometry == "BP3333" ? 2 : 1;
  const bool parameterized = in.geometryType != 1;

  std::string_view prefix = kBezierFilePrefix;
  if (in.geometryType == 2) {
    prefix = kBP3333FilePrefix;
  }
  if (parameterized) {
    const std::string parameterFile = Word(folder, "PARSInfo.r");
    ParameterFile header;
    if (parameterFile.empty() || !ReadParameterFile(folder, parameterFile, &header, quiet)) {
      return fail("the shape parameters named by PARSInfo.r cannot be read.");
    }
    in.options.leCamberPoints = header.leCamberPoints;
    in.options.freeLeadingParameter = header.freeLeadingParameter;
    in.options.scaleFlag = header.scaleFlag;
    if (in.geometryType == 0) {
      prefix = header.leCamberPoints == 3 ? kParsec3FilePrefix : kParsec4FilePrefix;
    }
  }

  // The final blade.
  const std::string bladeFile = std::string(prefix) + "data.prn";
  const int bladePoints = ReadPairs(folder.Resolve(bladeFile), m.bladeX, m.bladeY, kMonitorPoints);
  if (bladePoints < 0) return fail(bladeFile + " is missing.");
  if (bladePoints == 0) return fail(bladeFile + " holds no blade.");
  m.bladeCount = bladePoints;
  if (parameterized) {
    m.camberLineCount = std::max(
        0, ReadPairs(folder.Resolve(std::string(prefix) + "camb.prn"), m.camberLineX,
                     m.camberLineY, kMonitorPoints));
    m.thicknessCount = std::max(
        0, ReadPairs(folder.Resolve(std::string(prefix) + "thic.prn"), m.thicknessX,
                     m.thicknessY, kMonitorPoints));
    ReadLastParameters(folder.Resolve("animPVbl.prn"), &m);
  }
  if (pressure) {
    m.pressureCount = std::max(
        0, ReadPairs(folder.Resolve("PresDist.prn"), m.pressureX, m.pressureCp, kMonitorPoints));
    ReadFinalBetaOut(folder.Resolve("stdout.out"), &m.bestBetaOut);
  }

  // The target.
  int flag = 0;
  m.targetFile = Word(folder, "Target.r", &flag);
  if (!m.targetFile.empty()) {
    TargetSpec& target = in.target;
    target.fileName = m.targetFile;
    target.kind = pressure ? TargetKind::kPressureDistribution : TargetKind::kProfile;
    // A profile target may be a NACA file or two columns; the reader of
    // the NACA layout refuses other files without a message.
    const bool naca = !pressure && ReadNacaTarget(folder, m.targetFile, target.x.data(),
                                                  target.y.data(), &target.count, quiet);
    in.targetLoaded = naca || ReadXYColumns(folder, m.targetFile, target.x.data(),
                                            target.y.data(), &target.count, quiet);
    if (!in.targetLoaded) target.count = 0;
  }

  // The options of the run.
  m.camberFile = Word(folder, "InitCamb.r", &in.options.optimizeCamber);
  m.thicknessFile = Word(folder, "InitThic.r", &in.options.optimizeThickness);
  if (pressure) {
    const std::string fanFile = Word(folder, "InitFan.r");
    double ignored = 0.0;
    if (!fanFile.empty()) {
      ReadThreeValues(folder, fanFile, &m.initialPitchChord, &m.initialStagger, &ignored, quiet);
    }
  }
  const std::string keyword = Word(folder, "Optimizr.r");
  for (const OptimizerEntry& entry : OptimizerDrivers()) {
    if (keyword == entry.keyword) m.optimizerName = entry.name;
  }
  if (keyword == "DE") {
    DeSettings settings;
    const std::string deFile = Word(folder, "DEin.r");
    const std::string dsFile = Word(folder, "DSin.r");
    if (!deFile.empty()) ReadDeDataFile(folder, deFile, &settings);
    if (!dsFile.empty()) ReadDsDataFile(folder, dsFile, &settings);
    m.deSettings = MakeSettingsView(settings);
    ReadDeSummary(folder.Resolve(kDeOutputFile), &m);
  }
  const std::string constraintFile = Word(folder, "Cnstrain.r");
  ConstraintFile constraints;
  if (!constraintFile.empty() && ReadConstraintFile(folder, constraintFile, &constraints, quiet)) {
    in.options.constraintMethod = constraints.method;
    constexpr double kPercent = 0.01;
    in.options.PG = constraints.pg * kPercent;
    in.options.PB = constraints.pb * kPercent;
    in.options.PE = constraints.pe * kPercent;
  }

  // The shape measures and the error split of the final design: the
  // history records the error with the penalty, the summary without it.
  if (parameterized) {
    double deviation = 0.0;
    if (ReadShapeSummary(folder.Resolve("PARxcel.prn"), in.geometryType == 2, &m.shapeMeasures,
                         &deviation)) {
      m.bestDeviation = deviation;
      if (pressure && in.options.constraintMethod == 1) {
        m.bestPenalty = std::max(0.0, history.back().second - deviation);
      }
    }
  }

  plot->Rebuild(history);
  return true;
}

namespace {

QString Message(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

int RenderCaseView(const QString& outPath, const QString& caseDir, QString* error) {
  auto inputs = std::make_unique<ViewInputs>();
  auto plot = std::make_unique<ConvergencePlot>();
  std::string why;
  if (!LoadCaseView(std::filesystem::path(caseDir.toStdString()), inputs.get(), plot.get(), &why)) {
    if (error != nullptr) *error = Message(why);
    return 1;
  }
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
