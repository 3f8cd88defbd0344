#include "app/geometry_command.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "app/korvane_doc.h"
#include "run/design_preview.h"
#include "run/scratch_case.h"
#include "design/run_state.h"
#include "run/case_options.h"
#include "run/headless_services.h"

namespace korvane {
namespace {

constexpr const char* kParameterPointer = "PARSInfo.r";
constexpr const char* kParameterData = "InterPAR.r";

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

  // A case without a spacing file yet keeps the defaults without a message.
  std::error_code error;
  SpacingValues spacing;
  if (std::filesystem::exists(folder.Resolve(kSpacingPointerFile), error) &&
      ReadSpacingFiles(folder, &spacing, console)) {
    options.pitchChord = spacing.pitchChord;
    options.stagger = spacing.stagger;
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

Status WriteGeometryDesignFiles(const CaseFolder& folder, const GeometryOptions& options,
                                Console& console) {
  if (const char* keyword = GeometryKeyword(options.geometryType)) {
    if (Status written = WriteNameAndFlag(folder, "GeomType.r", keyword, 0, console); !written) {
      return written;
    }
  }
  // A curve file not named yet (a case started from nothing) has no
  // pointer file to write.
  if (Status written = options.camberFile.empty()
                           ? Status::Ok()
                           : WriteNameAndFlag(folder, "InitCamb.r", options.camberFile,
                                              options.optimizeCamber ? 1 : 0, console);
      !written) {
    return written;
  }
  if (Status written = options.thicknessFile.empty()
                           ? Status::Ok()
                           : WriteNameAndFlag(folder, "InitThic.r", options.thicknessFile,
                                              options.optimizeThickness ? 1 : 0, console);
      !written) {
    return written;
  }
  if (Status written = WriteNameAndFlag(folder, kParameterPointer, kParameterData, 0, console);
      !written) {
    return written;
  }
  return WriteParameterFile(folder, kParameterData, options.parameters, console);
}

Status WriteSpacingFiles(const CaseFolder& folder, const GeometryOptions& options,
                         Console& console) {
  if (Status written = WriteNameAndFlag(folder, kSpacingPointerFile, kSpacingDataFile, 0, console);
      !written) {
    return written;
  }
  return WriteThreeValues(folder, kSpacingDataFile, options.pitchChord, options.stagger, 0.0, console);
}

Status AcceptGeometryOptions(AppState& state, const GeometryOptions& options, Console& console,
                             bool* panelLengthTaken) {
  if (panelLengthTaken != nullptr) *panelLengthTaken = false;
  if (Status written = WriteGeometryDesignFiles(state.folder, options, console); !written) {
    return written;
  }
  if (Status written = WriteSpacingFiles(state.folder, options, console); !written) return written;
  state.shell.geometryType = options.geometryType;
  if (state.runActive.load()) return Status::Ok();
  state.settings.maxPanelLength = options.maxPanelLength;
  if (panelLengthTaken != nullptr) *panelLengthTaken = true;
  return Status::Ok();
}

namespace {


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

GeometryPreview::~GeometryPreview() = default;

PreviewResult GeometryPreview::Build(const GeometryOptions& options, bool pressure) {
  PreviewResult result;
  result.pressure = pressure;
  if (scratch_.Dir().empty() && !scratch_.Make(caseFolder_.Dir(), &result.error)) {
    result.error = "no scratch folder for the preview can be made (" + result.error + ")";
    return result;
  }
  const CaseFolder scratch = scratch_.Folder();
  NullConsole console;
  // A preview that cannot write its files into the scratch copy builds
  // what the copy holds; the build then says what is wrong with it.
  (void)WriteGeometryDesignFiles(scratch, options, console);
  if (pressure) (void)WriteSpacingFiles(scratch, options, console);
  result = BuildInFolder(scratch, *run_, options.maxPanelLength, pressure);
  result.target = ReadPressureTarget(scratch);
  return result;
}

int BuildAcceptedDesign(AppState& state, WindowServices& services, const GeometryOptions& options,
                        bool pressure, std::string* message) {
  if (message != nullptr) message->clear();
  if (state.runActive.load()) return 0;
  // The design is built in a scratch copy of the case with the dialog's
  // options: its geometry and flow files never replace the result files
  // of the case's last run. The case's option files are OK's to write.
  ScratchCase scratch;
  std::string error;
  if (!scratch.Make(state.folder.Dir(), &error)) {
    if (message != nullptr) *message = CouldNotBuildMessage(error);
    return 0;
  }
  NullConsole console;
  if (Status written = WriteGeometryDesignFiles(scratch.Folder(), options, console); !written) {
    if (message != nullptr) *message = CouldNotBuildMessage(written.message);
    return 0;
  }
  if (Status written = WriteSpacingFiles(scratch.Folder(), options, console); !written) {
    if (message != nullptr) *message = CouldNotBuildMessage(written.message);
    return 0;
  }
  auto run = std::make_unique<RunState>();
  const PreviewResult built =
      BuildInFolder(scratch.Folder(), *run, options.maxPanelLength, pressure);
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
