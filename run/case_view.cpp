#include "run/case_view.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

#include "base/case_file_names.h"
#include "base/case_files.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/option_files.h"
#include "base/window_services.h"
#include "design/evaluation.h"
#include "design/run_state.h"
#include "flow/flow_diagnostics.h"
#include "optim/de_report.h"
#include "design/settings_file.h"
#include "optim/de_settings.h"
#include "run/case_options.h"
#include "run/de_driver.h"
#include "run/drivers.h"
#include "run/history_files.h"
#include "run/initial_blade.h"
#include "run/headless_services.h"

namespace korvane {
namespace {

// The design variables of the closing evaluation, one "%g" line each.
constexpr const char* kFinalVariablesFile = "Vbles.prn";
// The final design's summary of a PARSEC or BP3333 run.
constexpr const char* kParameterSummaryFile = "PARxcel.prn";

// "Vbles.prn" keeps six significant digits: a vector that agrees with it
// within this relative difference is the design it records.
constexpr double kSixDigitAgreement = 1.0e-5;
// The blade data file keeps six significant digits too. A blade rebuilt from
// the recorded design variables lies well within this distance (in chords)
// of it; one built from changed options or with another maximum panel
// length does not.
constexpr double kSameBladeDistance = 1.0e-4;

// A keyword or pointer file read without a message: its word ("" when it
// cannot be read) and, on success, its integer.
std::string Word(const CaseFolder& folder, std::string_view file, int* flag = nullptr) {
  NullConsole quiet;
  std::string word;
  int value = 0;
  if (!ReadNameAndFlag(folder, file, &word, &value, quiet)) return {};
  if (flag != nullptr) *flag = value;
  return word;
}

// Reads "x y" pairs, at most as many as a blade contour has. Returns false
// when the file cannot be opened.
bool ReadPoints(const std::filesystem::path& path, std::vector<FilePoint>* points) {
  std::FILE* file = OpenRegularFile(path);
  if (file == nullptr) return false;
  points->clear();
  FilePoint p;
  while (static_cast<int>(points->size()) < kMonitorPoints &&
         std::fscanf(file, "%lf %lf", &p.x, &p.y) == 2) {
    points->push_back(p);
  }
  std::fclose(file);
  return true;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::string text;
  if (!ReadRegularFile(path, &text)) return lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

double ParseValue(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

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

// The curvatures and inflection lists of the final design from
// "PARxcel.prn", and its deviation from the target (line 5). The thickness
// block starts after the five numbers and two empty lines; the camber block
// after the next empty line. BP3333 has no curvature lines.
bool ReadShapeSummary(const std::filesystem::path& path, bool bp3333, ShapeMeasures* shape,
                      double* deviation) {
  const std::vector<std::string> lines = ReadLines(path);
  constexpr size_t kThicknessBlock = 7;
  if (lines.size() <= kThicknessBlock + 1) return false;
  const double summaryDeviation = ParseValue(lines[4]);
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
  *deviation = summaryDeviation;
  return true;
}

// A number of the DE log, written "%-15.10g". Ten digits round the largest
// doubles up past the largest one (-DBL_MAX is written -1.797693135e+308),
// which a plain conversion reads as an infinity: a text within that
// rounding is read as the largest double of its sign. Written infinities
// ("inf") and numbers beyond the rounding stay what they read as.
bool LogNumber(const char* text, double* value) {
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text, &end);
  if (end == text) return false;
  if (errno == ERANGE && std::isinf(read)) {
    constexpr long double kLargestWritten = 1.797693135e+308L;
    const long double wide = std::strtold(text, nullptr);
    if (std::fabs(wide) <= kLargestWritten) {
      *value = std::copysign(std::numeric_limits<double>::max(), read);
      return true;
    }
  }
  *value = read;
  return true;
}

// The closing summary of "DEout.txt": the best vector, the generation, the
// evaluation count and the cost variance of the final population. A log
// that stops before its summary gives nothing.
std::optional<DeSummary> ReadDeSummary(const std::filesystem::path& path) {
  DeSummary summary;
  std::array<double, kMonitorVector> best{};
  int variables = 0;
  bool status = false;
  for (const std::string& line : ReadLines(path)) {
    int j = 0;
    int valueAt = 0;
    double value = 0.0;
    int generation = 0;
    long evaluations = 0;
    if (std::sscanf(line.c_str(), " best[%d]=%n", &j, &valueAt) == 1 && valueAt > 0 &&
        LogNumber(line.c_str() + valueAt, &value)) {
      // Only entries the published vector has room for; a corrupted index
      // is ignored.
      if (j >= 0 && j < kMonitorVector) {
        best[static_cast<size_t>(j)] = value;
        variables = std::max(variables, j + 1);
      }
    } else if (std::sscanf(line.c_str(), " Generation=%d NFEs=%ld", &generation, &evaluations) ==
               2) {
      summary.generation = generation;
      summary.evaluations = evaluations;
      status = true;
    }
    const size_t at = line.find("cost-variance=");
    if (at != std::string::npos) {
      const double variance = ParseValue(line.substr(at + 14));
      summary.costDeviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
    }
  }
  if (!status || variables == 0) return std::nullopt;
  summary.best.assign(best.begin(), best.begin() + variables);
  return summary;
}

// The design variables of "Vbles.prn", at most as many as a design has.
bool ReadFinalVariables(const CaseFolder& folder, std::vector<double>* variables) {
  std::FILE* file = OpenRegularFile(folder.Resolve(kFinalVariablesFile));
  if (file == nullptr) return false;
  variables->clear();
  double value = 0.0;
  while (static_cast<int>(variables->size()) < kMaxDesignVariables &&
         std::fscanf(file, "%lf", &value) == 1) {
    variables->push_back(value);
  }
  std::fclose(file);
  return true;
}

bool SameDesign(const std::vector<double>& precise, const std::vector<double>& recorded) {
  if (precise.size() != recorded.size()) return false;
  for (size_t i = 0; i < recorded.size(); ++i) {
    if (!(std::abs(precise[i] - recorded[i]) <= kSixDigitAgreement * std::abs(recorded[i]))) {
      return false;
    }
  }
  return true;
}

bool SameBlade(const BladeProfile& built, const std::vector<FilePoint>& stored) {
  if (built.count != static_cast<int>(stored.size())) return false;
  for (size_t k = 0; k < stored.size(); ++k) {
    if (!(std::abs(built.x[k] - stored[k].x) <= kSameBladeDistance) ||
        !(std::abs(built.y[k] - stored[k].y) <= kSameBladeDistance)) {
      return false;
    }
  }
  return true;
}

// Reads a finished run into a CaseView, and keeps what a run would have
// read into a run state, from which the final design is solved again.
class CaseReader {
 public:
  CaseReader(const CaseFolder& folder, CaseView& view)
      : folder_(folder), view_(view), state_(std::make_unique<RunState>()) {}

  // The option files in the order a run reads them (run/run_driver.h).
  // Returns false with the reason when the view cannot do without one.
  bool ReadOptions(std::string* why);
  // The files the run and its closing evaluation wrote.
  bool ReadResults(std::string* why);
  // The outlet angle of the final design, for pressure targets.
  // Solves the final design again: view.outletAngle and view.finalSpacing.
  void SolveFinalDesign();

 private:
  bool Pressure() const { return view_.targetKind == TargetKind::kPressureDistribution; }
  // Notes a result file the view could do without when it is there but
  // cannot be read; `read` is what its reader returned.
  void Optional(const std::string& name, bool read) {
    if (read) return;
    std::FILE* probe = OpenRegularFile(folder_.Resolve(name));
    if (probe != nullptr) {
      std::fclose(probe);
      return;
    }
    if (errno != ENOENT) view_.unreadable.push_back(name + " " + UnreadableFile(errno));
  }
  bool Parameterized() const { return view_.geometryKind != GeometryKind::kBezier; }

  const CaseFolder& folder_;
  CaseView& view_;
  NullConsole quiet_;
  std::unique_ptr<RunState> state_;
  // Every option the closing evaluation depended on was read.
  bool solvable_ = true;
  bool differentialEvolution_ = false;
};

bool CaseReader::ReadOptions(std::string* why) {
  RunState& state = *state_;
  view_.targetKind = TargetKindOfWord(Word(folder_, kTargetTypeFile));
  state.targetKind = view_.targetKind;

  if (Pressure()) {
    // Without a readable spacing file the view shows the spacing as unknown (0).
    SpacingValues spacing;
    if (!ReadSpacingFiles(folder_, &spacing, quiet_)) spacing = SpacingValues{};
    view_.initialPitchChord = spacing.pitchChord;
    view_.initialStagger = spacing.stagger;
    const std::string designFile = Word(folder_, kFlowPointerFile);
    FlowConditions& flow = state.flow;
    solvable_ = !designFile.empty() &&
                ReadThreeValues(folder_, designFile, &flow.inletVelocity, &flow.inletAngle,
                                &flow.outletAngle, quiet_);
  }

  int count = 0;
  TargetSpec& target = view_.target;
  target.fileName = Word(folder_, kTargetFile, &count);
  if (!target.fileName.empty()) {
    target.kind = view_.targetKind;
    // A profile target may be a NACA file or two columns; the reader of the
    // NACA layout refuses other files without a message.
    const bool naca = !Pressure() && ReadNacaTarget(folder_, target.fileName, target.x.data(),
                                                    target.y.data(), &target.count, quiet_);
    view_.targetLoaded = naca || ReadXYColumns(folder_, target.fileName, target.x.data(),
                                               target.y.data(), &target.count, quiet_);
    if (!view_.targetLoaded) target.count = 0;
  }

  BezierDesignData& bezier = state.bezier;
  view_.camberFile = Word(folder_, kCamberCurveFile, &view_.options.optimizeCamber);
  view_.thicknessFile = Word(folder_, kThicknessCurveFile, &view_.options.optimizeThickness);
  bezier.optimizeCamber = view_.options.optimizeCamber;
  bezier.optimizeThickness = view_.options.optimizeThickness;
  bezier.camberFile = view_.camberFile;
  bezier.thicknessFile = view_.thicknessFile;

  const std::string geometry = Word(folder_, kGeometryTypeFile);
  if (geometry.empty()) {
    *why = "GeomType.r is missing.";
    return false;
  }
  view_.geometryKind = GeometryKindOfWord(geometry);
  state.geometryKind = view_.geometryKind;
  if (!Parameterized()) {
    // The curves a Bezier design keeps from its initial files.
    solvable_ = solvable_ &&
                ReadValueColumn(folder_, bezier.camberFile, bezier.camber.data(),
                                static_cast<int>(bezier.camber.size()), quiet_) &&
                ReadValueColumn(folder_, bezier.thicknessFile, bezier.thickness.data(),
                                static_cast<int>(bezier.thickness.size()), quiet_);
  }

  const std::string keyword = Word(folder_, kOptimizerFile);
  for (const OptimizerEntry& entry : OptimizerDrivers()) {
    if (keyword == entry.keyword) view_.optimizerName = entry.name;
  }
  differentialEvolution_ = keyword == "DE";
  if (differentialEvolution_) {
    DeSettings settings;
    const std::string deFile = Word(folder_, kDePointerFile);
    const std::string dsFile = Word(folder_, kDsPointerFile);
    // Items a data file lacks keep their defaults in the listing, as the
    // run's lenient reader leaves them.
    if (!deFile.empty()) static_cast<void>(ReadDeDataFile(folder_, deFile, &settings));
    if (!dsFile.empty()) static_cast<void>(ReadDsDataFile(folder_, dsFile, &settings));
    view_.deSettings = MakeSettingsView(settings);
  }

  if (Parameterized()) {
    const std::string parameterFile = Word(folder_, kParameterPointerFile);
    ParameterFile header;
    if (parameterFile.empty() || !ReadParameterFile(folder_, parameterFile, &header, quiet_)) {
      *why = "the shape parameters named by PARSInfo.r cannot be read.";
      return false;
    }
    view_.options.leCamberPoints = header.leCamberPoints;
    view_.options.freeLeadingParameter = header.freeLeadingParameter;
    view_.options.scaleFlag = header.scaleFlag;
  }

  const std::string constraintFile = Word(folder_, kConstraintPointerFile);
  ConstraintFile constraints;
  if (!constraintFile.empty() && ReadConstraintFile(folder_, constraintFile, &constraints, quiet_)) {
    // The file gives the shares in percent, the view shows fractions.
    constexpr double kPercent = 0.01;
    view_.options.constraintMethod = constraints.method;
    view_.options.PG = constraints.pg * kPercent;
    view_.options.PB = constraints.pb * kPercent;
    view_.options.PE = constraints.pe * kPercent;
  }
  return true;
}

bool CaseReader::ReadResults(std::string* why) {
  GeometryRequest geometry;
  geometry.kind = view_.geometryKind;
  geometry.leCamberPoints = view_.options.leCamberPoints;
  const std::string prefix(GeometryFilePrefix(geometry));

  const std::string bladeFile = prefix + "data.prn";
  if (!ReadPoints(folder_.Resolve(bladeFile), &view_.blade)) {
    *why = bladeFile + " " + UnreadableFile(errno) + ".";
    return false;
  }
  if (view_.blade.empty()) {
    *why = bladeFile + " holds no blade.";
    return false;
  }
  if (Parameterized()) {
    Optional(prefix + "camb.prn", ReadPoints(folder_.Resolve(prefix + "camb.prn"), &view_.camberLine));
    Optional(prefix + "thic.prn",
             ReadPoints(folder_.Resolve(prefix + "thic.prn"), &view_.thicknessDistribution));
    Optional(kParameterHistoryFileName, ReadLastRecordedParameters(folder_, &view_.shapeParameters));
  }
  if (Pressure()) {
    Optional(kPressureFileName, ReadPoints(folder_.Resolve(kPressureFileName), &view_.pressure));
  }
  if (differentialEvolution_) {
    view_.deSummary = ReadDeSummary(folder_.Resolve(kDeOutputFile));
    Optional(kDeOutputFile, view_.deSummary.has_value());
  }

  // The history records the error with the penalty, the summary of a
  // PARSEC or BP3333 run without it.
  const double recorded = view_.history.back().second;
  view_.deviation = recorded;
  double deviation = 0.0;
  const bool summary = Parameterized() &&
                       ReadShapeSummary(folder_.Resolve(kParameterSummaryFile),
                                        view_.geometryKind == GeometryKind::kBP3333,
                                        &view_.shapeMeasures, &deviation);
  if (Parameterized()) Optional(kParameterSummaryFile, summary);
  if (summary) {
    view_.deviation = deviation;
    constexpr int kPenaltyMethod = 1;
    if (Pressure() && view_.options.constraintMethod == kPenaltyMethod) {
      view_.penalty = std::max(0.0, recorded - deviation);
    }
  }
  return true;
}

void CaseReader::SolveFinalDesign() {
  if (!Pressure() || !solvable_) return;
  RunState& state = *state_;
  QuietServices services;
  RunMonitor monitor;
  // The case's own settings: its spacing mode gives the layout of the
  // design vector, as the run set it up.
  SessionSettings settings;
  bool found = false;
  if (!ReadCaseSettings(folder_, &settings, &found, quiet_)) return;
  SessionGenerators generators;
  const RunContext context{folder_, state, monitor, services, settings, generators, quiet_};
  // The layout of the design vector, as the run set it up.
  if (!SetUpDesignVariables(context)) return;

  // The closing evaluation recorded its variables with six digits, and the
  // outlet angle moves in its fifth decimal with their rounding. A DE run's
  // log holds the same vector with ten; it is taken when it is that design.
  std::vector<double> variables;
  if (!ReadFinalVariables(folder_, &variables)) {
    Optional(kFinalVariablesFile, false);
    return;
  }
  DesignVector& design = state.design;
  if (static_cast<int>(variables.size()) != design.n || design.n < state.spacingLayout.Count()) {
    return;
  }
  if (view_.deSummary && SameDesign(view_.deSummary->best, variables)) {
    variables = view_.deSummary->best;
  }
  for (int i = 1; i <= design.n; ++i) design[i] = variables[static_cast<size_t>(i - 1)];

  // Solved without the final output: nothing is written into the folder.
  state.finalOutput = 0;
  auto scratch = std::make_unique<EvaluationScratch>();
  auto evaluation = std::make_unique<DesignEvaluation>();
  int points = 0;
  if (!EvaluateDesign(context, design, *evaluation, &points, *scratch, quiet_)) return;
  if (!SameBlade(evaluation->blade, view_.blade)) return;
  view_.outletAngle = evaluation->flow.solution.beta2;
  const CascadeSpacing spacing = SpacingOfDesign(design, state.spacingLayout, state.spacing);
  view_.finalSpacing = CascadeSpacingView{spacing.pitchChord, spacing.stagger};
}

}  // namespace

TargetKind TargetKindOfWord(std::string_view word) {
  return word == "Profile" ? TargetKind::kProfile : TargetKind::kPressureDistribution;
}

GeometryKind GeometryKindOfWord(std::string_view word) {
  if (word == "PARSEC") return GeometryKind::kParsec;
  if (word == "BP3333") return GeometryKind::kBP3333;
  return GeometryKind::kBezier;
}

bool ReadCaseView(const std::filesystem::path& caseDir, CaseView* out, std::string* error) {
  const std::filesystem::path dir = caseDir.empty() ? std::filesystem::path(".") : caseDir;
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "No finished run in " + dir.string() + ": " + why;
    return false;
  };
  if (!std::filesystem::is_directory(dir)) return fail("the folder does not exist.");
  const CaseFolder folder(dir);
  // A result set a killed run left half put in place is finished first
  // when no run is at work here: the view is of one whole set.
  FinishPendingResultSetIfFree(dir);

  auto view = std::make_unique<CaseView>();
  if (!ReadImprovements(folder, &view->history)) {
    return fail(std::string(kHistoryFileName) + " " + UnreadableFile(errno) + ".");
  }
  if (view->history.empty()) return fail("ConvHistory.prn holds no improvement.");

  CaseReader reader(folder, *view);
  std::string why;
  if (!reader.ReadOptions(&why) || !reader.ReadResults(&why)) return fail(why);
  reader.SolveFinalDesign();
  *out = std::move(*view);
  return true;
}

}  // namespace korvane
