#include "run/run_driver.h"

#include <cstdio>
#include <string>

#include "design/constraints.h"
#include "optim/de_settings.h"
#include "optim/numerics.h"
#include "run/drivers.h"
#include "run/initial_blade.h"
#include "base/case_files.h"
#include "base/option_files.h"
#include "run/run_files.h"

namespace korvane {
namespace {

// Rewrites the DE data file with the current design-variable count.
// Returns false when the DE option files cannot be opened (the run stops).
bool RewriteDeParameterCount(const RunContext& context) {
  std::string dataFile;
  int flag = 0;
  if (!ReadNameAndFlag(context.folder, "DEin.r", &dataFile, &flag, context.console)) {
    ReportOptionFileError(context.services, "DE", "DEin.r", "Optimization");
    return false;
  }
  // The rewrite reads the reals in single precision, so that the file it
  // writes has the digits it has always had.
  DeSettings items;
  bool complete = false;
  if (!ReadDeDataFile(context.folder, dataFile, &items, DeDataPrecision::kSingle, &complete)) {
    ReportOptionFileError(context.services, "DE", dataFile, "Optimization");
    return false;
  }
  if (!complete) {
    // Rewriting a file that could not be read whole would replace the
    // user's values with made-up ones; leave it for the engine to report.
    context.console.Print("Error reading %s\n", dataFile.c_str());
    return true;
  }
  // The run writes only into its case folder: a data file named by an
  // absolute path or through ".." is read but not rewritten, as if it
  // could not be opened for writing.
  if (!StaysInCaseFolder(dataFile)) {
    context.console.Print("\nError opening %s", dataFile.c_str());
    return true;
  }
  items.D = CountDesignVariables(context.folder, context.console);
  WriteDeDataFile(context.folder, dataFile, items, context.console);
  return true;
}

// Reads a pointer file and the three values of the file it names.
bool ReadPointedThreeValues(const RunContext& context, const char* pointerFile, const char* what,
                            const char* group, double* a, double* b, double* c) {
  std::string dataFile;
  int flag = 0;
  if (!ReadNameAndFlag(context.folder, pointerFile, &dataFile, &flag, context.console)) {
    ReportOptionFileError(context.services, what, pointerFile, group);
    return false;
  }
  if (!ReadThreeValues(context.folder, dataFile, a, b, c, context.console)) {
    ReportOptionFileError(context.services, what, dataFile, group);
    return false;
  }
  return true;
}

// Reads a pointer file naming a Bezier variable file; its integer is the
// optimize flag of that curve.
bool ReadBezierVariables(const RunContext& context, const char* pointerFile, const char* what,
                         double* values, int count, int* optimize, std::string* fileName) {
  if (!ReadNameAndFlag(context.folder, pointerFile, fileName, optimize, context.console)) {
    ReportOptionFileError(context.services, what, pointerFile, "Geometry");
    return false;
  }
  if (!ReadValueColumn(context.folder, *fileName, values, count, context.console)) {
    ReportOptionFileError(context.services, what, *fileName, "Geometry");
    return false;
  }
  return true;
}

RunOutcome RunSteps(const RunContext& context) {
  RunState& state = context.state;

  state.bestError = -1.0;
  state.flowCalculations = 0;
  state.failures = 0;
  state.flowFailures = 0;

  if (!RewriteDeParameterCount(context)) return RunOutcome::kStopped;

  std::string word;
  int flag = 0;
  if (!ReadNameAndFlag(context.folder, "TargType.r", &word, &flag, context.console)) {
    ReportOptionFileError(context.services, "Target", "TargType.r", "Aerodynamic Target");
    return RunOutcome::kStopped;
  }
  state.targetKind = word == "Profile" ? TargetKind::kProfile : TargetKind::kPressureDistribution;
  state.target.kind = state.targetKind;

  if (state.targetKind == TargetKind::kPressureDistribution) {
    double ignored = 0.0;
    if (!ReadPointedThreeValues(context, "InitFan.r", "initial angle and spacing", "Geometry",
                                &state.spacing.pitchChord, &state.spacing.stagger, &ignored)) {
      return RunOutcome::kStopped;
    }
    context.monitor.Update([&](MonitorState& m) {
      m.initialPitchChord = state.spacing.pitchChord;
      m.initialStagger = state.spacing.stagger;
    });
    if (!ReadPointedThreeValues(context, "Design.r", "flow angle", "Aerodynamic Target",
                                &state.flow.inletVelocity, &state.flow.inletAngle,
                                &state.flow.outletAngle)) {
      return RunOutcome::kStopped;
    }
  }

  std::string targetFile;
  if (!ReadNameAndFlag(context.folder, "Target.r", &targetFile, &flag, context.console)) {
    ReportOptionFileError(context.services, "Target descriptor", "Target.r", "Aerodynamic Target");
    return RunOutcome::kStopped;
  }
  state.target.fileName = targetFile;
  context.monitor.Update([&](MonitorState& m) { m.targetFile = targetFile; });
  const bool naca = state.targetKind == TargetKind::kProfile && context.settings.nacaTarget;
  const int targetRead =
      naca ? ReadNacaTarget(context.folder, targetFile, state.target.x.data(), state.target.y.data(),
                            &state.target.count, context.console)
           : ReadXYColumns(context.folder, targetFile, state.target.x.data(), state.target.y.data(),
                           &state.target.count, context.console);
  if (!targetRead) {
    ReportOptionFileError(context.services, "Target", targetFile, "Aerodynamic Target");
    return RunOutcome::kStopped;
  }

  BezierDesignData& bezier = state.bezier;
  if (!ReadBezierVariables(context, "InitCamb.r", "Initial Camber", bezier.camber.data(), 8,
                           &bezier.optimizeCamber, &bezier.camberFile) ||
      !ReadBezierVariables(context, "InitThic.r", "Initial Thickness", bezier.thickness.data(), 7,
                           &bezier.optimizeThickness, &bezier.thicknessFile)) {
    return RunOutcome::kStopped;
  }
  context.monitor.Update([&](MonitorState& m) {
    m.camberFile = bezier.camberFile;
    m.thicknessFile = bezier.thicknessFile;
  });

  if (!ReadNameAndFlag(context.folder, "GeomType.r", &word, &flag, context.console)) {
    ReportOptionFileError(context.services, "geometry type", "GeomType.r", "Geometry");
    return RunOutcome::kStopped;
  }
  state.geometryKind = word == "PARSEC"   ? GeometryKind::kParsec
                       : word == "BP3333" ? GeometryKind::kBP3333
                                          : GeometryKind::kBezier;

  int tolerancePoints = 0;
  if (!ReadNameAndFlag(context.folder, "Optimizr.r", &state.optimizerKeyword, &tolerancePoints,
                       context.console)) {
    ReportOptionFileError(context.services, "optimizer type", "Optimizr.r", "Optimization");
    return RunOutcome::kStopped;
  }
  state.ftol = 1.0 / tolerancePoints;

  if (!SetUpDesignVariables(context)) return RunOutcome::kStopped;

  std::string constraintFile;
  if (!ReadNameAndFlag(context.folder, "Cnstrain.r", &constraintFile, &flag, context.console)) {
    ReportOptionFileError(context.services, "constraint", "Cnstrain.r", "Constraints");
    return RunOutcome::kStopped;
  }
  ConstraintFile constraints;
  if (!ReadConstraintFile(context.folder, constraintFile, &constraints, context.console)) {
    ReportOptionFileError(context.services, "constraint", constraintFile, "Constraints");
    return RunOutcome::kStopped;
  }
  state.constraints = ConstraintTableFromFile(constraints, state.geometryKind,
                                              state.shapeTable.leCamberPoints);
  context.monitor.Update([&](MonitorState& m) {
    RunOptionsView& o = m.runOptions;
    o.optimizeCamber = state.bezier.optimizeCamber;
    o.optimizeThickness = state.bezier.optimizeThickness;
    o.leCamberPoints = state.shapeTable.leCamberPoints;
    o.freeLeadingParameter = state.shapeTable.freeLeadingParameter;
    o.scaleFlag = state.shapeTable.scaleFlag;
    o.constraintMethod = state.constraints.method;
    o.PG = state.constraints.PG;
    o.PB = state.constraints.PB;
    o.PE = state.constraints.PE;
  });

  bool optimized = true;
  for (const OptimizerEntry& entry : OptimizerDrivers()) {
    if (state.optimizerKeyword != entry.keyword) continue;
    state.optimizerName = entry.name;
    context.monitor.Update([&](MonitorState& m) { m.optimizerName = entry.name; });
    if (entry.driver == nullptr) {
      std::string text = "The ";
      text += entry.name;
      text += " optimizer is not part of this build yet.";
      context.console.Print("\n%s\n", text.c_str());
      context.services.ShowMessage(text);
      return RunOutcome::kStopped;
    }
    optimized = entry.driver(context, state.design, state.ftol);
    break;
  }

  WriteRunFiles(context);
  return optimized ? RunOutcome::kCompleted : RunOutcome::kNotOptimized;
}

}  // namespace

void ReportOptionFileError(WindowServices& services, std::string_view what,
                           std::string_view fileName, std::string_view group) {
  std::string text = "Error opening ";
  text.append(what).append(" data file ").append(fileName).append(".\n");
  text.append("Redefine ").append(group).append(" options.");
  services.ShowMessage(text);
}

RunOutcome RunOptimization(const RunContext& caller, std::string* fatalText) {
  FileConsole log;
  if (!log.Open(caller.folder.Resolve(kConsoleLogName))) {
    // Without its log a run would lose every diagnostic line; refuse it.
    caller.services.ShowMessage("Cannot write the console log stdout.out in the case folder.");
    return RunOutcome::kStopped;
  }
  TeeConsole console(log, caller.console);
  const RunContext context{caller.folder,     caller.state,    caller.monitor, caller.services,
                           caller.settings,   caller.generators, console,      caller.input,
                           caller.threads};
  try {
    return RunSteps(context);
  } catch (const FatalNumericAbort& abort) {
    // The error stream already holds the report; the run ends here, the
    // program does not.
    console.Print("\n%s\n", abort.what());
    if (fatalText != nullptr) *fatalText = abort.what();
    return RunOutcome::kFatal;
  }
}

}  // namespace korvane
