#include "run/geometry_preview.h"

#include <utility>

#include "design/run_state.h"
#include "run/headless_services.h"
#include "run/target_options.h"

namespace korvane {
namespace {

// The pressure target of the case, for drawing beside a computed pressure
// distribution; count 0 when the case's target is a profile or unreadable.
TargetSpec ReadPressureTarget(const CaseFolder& folder) {
  TargetSpec target;
  NullConsole quiet;
  CaseOptions record;
  static_cast<void>(record.Read(folder, quiet, kTargetKindGroup | kTargetFileGroup));
  if (!record.targetKind || record.targetKind->word != "PD" || !record.targetFile) return target;
  if (!ReadTargetPoints(folder, record.targetFile->word, kPressureTargetKind, false, &target,
                        quiet)) {
    target.count = 0;
  }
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
  static_cast<void>(WriteGeometryOptions(
      scratch, options, console, pressure ? kGeometryOptionGroups : kGeometryDesignGroups));
  result = BuildInFolder(scratch, *run_, options.maxPanelLength, pressure);
  result.target = ReadPressureTarget(scratch);
  return result;
}

PreviewResult BuildAcceptedPreview(const CaseFolder& caseFolder, const GeometryOptions& options,
                                   bool pressure) {
  PreviewResult result;
  result.pressure = pressure;
  ScratchCase scratch;
  if (!scratch.Make(caseFolder.Dir(), &result.error)) return result;
  NullConsole console;
  if (Status written = WriteGeometryOptions(scratch.Folder(), options, console); !written) {
    result.error = written.message;
    return result;
  }
  auto run = std::make_unique<RunState>();
  return BuildInFolder(scratch.Folder(), *run, options.maxPanelLength, pressure);
}

}  // namespace korvane
