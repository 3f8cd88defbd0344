#include "app/geometry_command.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "app/korvane_doc.h"
#include "base/folder_lock.h"
#include "run/design_preview.h"
#include "design/run_state.h"
#include "run/headless_services.h"

namespace korvane {
namespace {

constexpr const char* kParameterPointer = "PARSInfo.r";
constexpr const char* kParameterData = "InterPAR.r";
constexpr const char* kSpacingPointer = "InitFan.r";
constexpr const char* kSpacingData = "InterInF.r";

bool IsLeCamberCount(int points) { return points == 3 || points == 4; }

}  // namespace

const char* GeometryKeyword(int geometryType) {
  switch (geometryType) {
    case kParsecType:
      return "PARSEC";
    case kBezierType:
      return "BEZIER";
    case kBp3333Type:
      return "BP3333";
    default:
      return nullptr;
  }
}

GeometryOptions ReadGeometryOptions(const CaseFolder& folder, int defaultLeCamberPoints,
                                    Console& console, int* headerLeCamberPoints) {
  // Missing keyword and pointer files are no error here: the dialog keeps
  // its defaults. Data files that cannot be read are reported.
  NullConsole quiet;
  GeometryOptions options;
  options.geometryType = ReadGeometryType(folder, quiet);

  std::string name;
  int flag = 0;
  if (ReadNameAndFlag(folder, "InitCamb.r", &name, &flag, quiet)) {
    options.camberFile = name;
    options.optimizeCamber = flag == 1;
  }
  if (ReadNameAndFlag(folder, "InitThic.r", &name, &flag, quiet)) {
    options.thicknessFile = name;
    options.optimizeThickness = flag == 1;
  }

  std::string spacingFile;
  double pitchChord = 0.0;
  double stagger = 0.0;
  double unused = 0.0;
  if (ReadNameAndFlag(folder, kSpacingPointer, &spacingFile, &flag, quiet) &&
      ReadThreeValues(folder, spacingFile, &pitchChord, &stagger, &unused, console)) {
    options.pitchChord = pitchChord;
    options.stagger = stagger;
  }

  // The radio groups always show a choice: the program's count and b0
  // unless the data file gives a valid one.
  ParameterFile& parameters = options.parameters;
  std::string parameterFile;
  ParameterFile read;
  const bool haveParameters =
      ReadNameAndFlag(folder, kParameterPointer, &parameterFile, &flag, quiet) &&
      ReadParameterFile(folder, parameterFile, &read, console);
  if (headerLeCamberPoints != nullptr) *headerLeCamberPoints = haveParameters ? read.leCamberPoints : 0;
  if (haveParameters) parameters = read;
  if (!IsLeCamberCount(parameters.leCamberPoints)) {
    parameters.leCamberPoints = IsLeCamberCount(defaultLeCamberPoints) ? defaultLeCamberPoints : 4;
  }
  if (parameters.freeLeadingParameter != 1) parameters.freeLeadingParameter = 0;
  parameters.scaleFlag = parameters.scaleFlag != 0 ? 1 : 0;
  return options;
}

void SetLeCamberPoints(AppState& state, int points) {
  if (!IsLeCamberCount(points) || state.runActive.load()) return;
  state.run->shapeTable.leCamberPoints = points;
}

GeometryOptions OpenGeometryOptions(AppState& state, Console& console) {
  int header = 0;
  GeometryOptions options =
      ReadGeometryOptions(state.folder, state.run->shapeTable.leCamberPoints, console, &header);
  state.shell.geometryType = options.geometryType;
  SetLeCamberPoints(state, header);
  return options;
}

void WriteGeometryDesignFiles(const CaseFolder& folder, const GeometryOptions& options,
                              Console& console) {
  if (const char* keyword = GeometryKeyword(options.geometryType)) {
    WriteNameAndFlag(folder, "GeomType.r", keyword, 0, console);
  }
  WriteNameAndFlag(folder, "InitCamb.r", options.camberFile, options.optimizeCamber ? 1 : 0,
                   console);
  WriteNameAndFlag(folder, "InitThic.r", options.thicknessFile, options.optimizeThickness ? 1 : 0,
                   console);
  WriteNameAndFlag(folder, kParameterPointer, kParameterData, 0, console);
  WriteParameterFile(folder, kParameterData, options.parameters, console);
}

void WriteSpacingFiles(const CaseFolder& folder, const GeometryOptions& options, Console& console) {
  WriteNameAndFlag(folder, kSpacingPointer, kSpacingData, 0, console);
  WriteThreeValues(folder, kSpacingData, options.pitchChord, options.stagger, 0.0, console);
}

bool AcceptGeometryOptions(AppState& state, const GeometryOptions& options, Console& console) {
  state.shell.geometryType = options.geometryType;
  WriteGeometryDesignFiles(state.folder, options, console);
  WriteSpacingFiles(state.folder, options, console);
  if (state.runActive.load()) return false;
  state.settings.maxPanelLength = options.maxPanelLength;
  return true;
}

namespace {

// Files a preview has no use for: what runs and previews leave (result
// files, the console log, the folder lock) and hidden files.
bool IsCopiedForPreview(const std::filesystem::path& name) {
  const std::string text = name.string();
  if (text.empty() || text.front() == '.') return false;
  if (name.extension() == ".prn") return false;
  return text != "stdout.out" && text != "DEout.txt";
}

// The pressure target of the case, for drawing beside a computed pressure
// distribution; count 0 when the case's target is a profile or unreadable.
TargetSpec ReadPressureTarget(const CaseFolder& folder) {
  TargetSpec target;
  NullConsole quiet;
  std::string word;
  std::string name;
  int flag = 0;
  if (!ReadNameAndFlag(folder, "TargType.r", &word, &flag, quiet) || word != "PD") return target;
  if (!ReadNameAndFlag(folder, "Target.r", &name, &flag, quiet)) return target;
  if (!ReadXYColumns(folder, name, target.x.data(), target.y.data(), &target.count, quiet)) {
    target.count = 0;
  }
  target.fileName = name;
  return target;
}

// Builds the initial design from the files of `folder` with a run state and
// monitor of its own, so that neither the program's run state nor the
// design the main window shows is touched.
PreviewResult BuildInFolder(const CaseFolder& folder, RunState& run, double maxPanelLength,
                            bool pressure) {
  PreviewResult result;
  result.pressure = pressure;
  RunMonitor monitor;
  QuietServices services;
  NullConsole console;
  SessionSettings settings;
  settings.maxPanelLength = maxPanelLength;
  SessionGenerators generators;
  const RunContext context{folder,     run,     monitor, services, settings,
                           generators, console, nullptr, 1};
  result.built = BuildDesignFromFiles(context, pressure, &result.report);
  if (result.built) {
    result.design = monitor.Snapshot();
  } else {
    result.error = result.report.error;
    if (!services.Messages().empty()) result.error += " (" + services.Messages() + ")";
  }
  return result;
}

}  // namespace

std::string CouldNotBuildMessage(const std::string& why) {
  std::string message = "The initial design could not be built: " + why;
  if (message.back() != '.') message += '.';
  return message;
}

GeometryPreview::GeometryPreview(CaseFolder caseFolder)
    : caseFolder_(std::move(caseFolder)), run_(std::make_unique<RunState>()) {}

GeometryPreview::~GeometryPreview() {
  if (scratch_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(scratch_, error);
}

bool GeometryPreview::MakeScratchCopy(std::string* error) {
  std::error_code code;
  std::string pattern =
      (std::filesystem::temp_directory_path(code) / "korvane-preview-XXXXXX").string();
  if (code || mkdtemp(pattern.data()) == nullptr) {
    *error = "no scratch folder for the preview can be made";
    return false;
  }
  scratch_ = pattern;
  for (const auto& entry : std::filesystem::directory_iterator(caseFolder_.Dir(), code)) {
    const std::filesystem::path name = entry.path().filename();
    if (!entry.is_regular_file(code) || !IsCopiedForPreview(name)) continue;
    std::filesystem::copy_file(entry.path(), scratch_ / name, code);
  }
  return true;
}

PreviewResult GeometryPreview::Build(const GeometryOptions& options, bool pressure) {
  PreviewResult result;
  result.pressure = pressure;
  if (scratch_.empty() && !MakeScratchCopy(&result.error)) return result;
  const CaseFolder scratch(scratch_);
  NullConsole console;
  WriteGeometryDesignFiles(scratch, options, console);
  if (pressure) WriteSpacingFiles(scratch, options, console);
  result = BuildInFolder(scratch, *run_, options.maxPanelLength, pressure);
  result.target = ReadPressureTarget(scratch);
  return result;
}

int BuildAcceptedDesign(AppState& state, WindowServices& services, const GeometryOptions& options,
                        bool pressure, std::string* message) {
  if (message != nullptr) message->clear();
  if (state.runActive.load()) return 0;
  // The build writes into the case folder: not while another run
  // (korvane-cli, a second window) works in it.
  std::string busy;
  const FolderLock lock = FolderLock::Take(state.folder.Dir(), &busy);
  if (!lock) {
    if (message != nullptr) *message = busy;
    return 0;
  }
  NullConsole console;
  WriteGeometryDesignFiles(state.folder, options, console);
  WriteSpacingFiles(state.folder, options, console);
  auto run = std::make_unique<RunState>();
  const PreviewResult built = BuildInFolder(state.folder, *run, options.maxPanelLength, pressure);
  if (!built.built) {
    if (message != nullptr) *message = CouldNotBuildMessage(built.error);
    return 0;
  }
  // The design replaces the one the view shows, as a run's best design
  // would; a blade alone clears the pressure distribution shown before.
  const MonitorState& d = built.design;
  state.monitor.Update([&](MonitorState& m) {
    m.bladeCount = d.bladeCount;
    m.bladeX = d.bladeX;
    m.bladeY = d.bladeY;
    m.camberLineCount = d.camberLineCount;
    m.camberLineX = d.camberLineX;
    m.camberLineY = d.camberLineY;
    m.thicknessCount = d.thicknessCount;
    m.thicknessX = d.thicknessX;
    m.thicknessY = d.thicknessY;
    m.bestShapeParameters = d.bestShapeParameters;
    m.shapeMeasures = d.shapeMeasures;
    m.pressureCount = pressure ? d.pressureCount : 0;
    if (pressure) {
      m.pressureX = d.pressureX;
      m.pressureCp = d.pressureCp;
      m.bestBetaOut = d.bestBetaOut;
    }
  });
  services.RepaintMainWindow();
  return 1;
}

}  // namespace korvane
