#include "app/geometry_command.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/korvane_doc.h"
#include "base/folder_lock.h"
#include "run/design_preview.h"
#include "design/run_state.h"

namespace korvane {
namespace {

constexpr const char* kParameterPointer = "PARSInfo.r";
constexpr const char* kParameterData = "InterPAR.r";
constexpr const char* kSpacingPointer = "InitFan.r";
constexpr const char* kSpacingData = "InterInF.r";

bool IsLeCamberCount(int points) { return points == 3 || points == 4; }

std::string Trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return std::string(text.substr(begin, end - begin));
}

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

int PreviewInitialDesign(AppState& state, WindowServices& services, const GeometryOptions& options,
                         bool pressure, std::string* message) {
  if (state.runActive.load()) {
    if (message != nullptr) *message = kPreviewRefusedMessage;
    return 0;
  }
  // The preview writes the design files and builds into the case folder:
  // not while another run (korvane-cli, a second window) works in it.
  std::string busy;
  const FolderLock lock = FolderLock::Take(state.folder.Dir(), &busy);
  if (!lock) {
    if (message != nullptr) *message = busy;
    return 0;
  }
  NullConsole console;
  state.settings.maxPanelLength = options.maxPanelLength;
  WriteGeometryDesignFiles(state.folder, options, console);
  if (pressure) WriteSpacingFiles(state.folder, options, console);
  state.monitor.Update([](MonitorState& m) { m.pressureCount = 0; });

  const RunContext context{state.folder, *state.run,       state.monitor, services,
                           state.settings, state.generators, console,     nullptr,
                           1};
  DesignPreview preview;
  const int built = BuildDesignFromFiles(context, pressure, &preview);
  if (!built && message != nullptr) {
    *message = "The initial design could not be built: " + preview.error + ".";
  }
  return built;
}

std::string FormatFieldNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

bool ParseFieldNumber(std::string_view text, double lowest, double highest, double* value,
                      std::string* message) {
  const std::string field = Trimmed(text);
  char* end = nullptr;
  errno = 0;
  const double read = field.empty() ? 0.0 : std::strtod(field.c_str(), &end);
  if (field.empty() || end == nullptr || *end != '\0' || errno == ERANGE || !std::isfinite(read)) {
    if (message != nullptr) *message = "Please enter a number.";
    return false;
  }
  if (!(read >= lowest && read <= highest)) {
    if (message != nullptr) {
      *message = "Please enter a number between " + FormatFieldNumber(lowest) + " and " +
                 FormatFieldNumber(highest) + ".";
    }
    return false;
  }
  *value = read;
  return true;
}

bool ParseFieldInteger(std::string_view text, int lowest, int highest, int* value,
                       std::string* message) {
  const std::string field = Trimmed(text);
  char* end = nullptr;
  errno = 0;
  const long read = field.empty() ? 0 : std::strtol(field.c_str(), &end, 10);
  if (field.empty() || end == nullptr || *end != '\0' || errno == ERANGE) {
    if (message != nullptr) *message = "Please enter an integer.";
    return false;
  }
  if (read < lowest || read > highest) {
    if (message != nullptr) {
      *message = "Please enter an integer between " + std::to_string(lowest) + " and " +
                 std::to_string(highest) + ".";
    }
    return false;
  }
  *value = static_cast<int>(read);
  return true;
}

}  // namespace korvane
