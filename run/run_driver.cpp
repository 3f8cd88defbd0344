#include "run/run_driver.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "base/case_file_names.h"
#include "design/constraints.h"
#include "design/viscous_options.h"
#include "geometry/blade.h"
#include "optim/de_settings.h"
#include "optim/numerics.h"
#include "flow/contour_file.h"
#include "base/text_format.h"
#include "run/classic_drivers.h"
#include "run/drivers.h"
#include "run/initial_blade.h"
#include "base/case_files.h"
#include "base/option_files.h"
#include "run/run_files.h"
#include "run/run_objective.h"

namespace korvane {
namespace {

// The stop of a run at an option file that failed: the classic box for a
// file that cannot be opened, else the reader's message, which names the
// real cause (a name too long, too many points, a NaN on line 3...). The
// reader has printed its line on the console already.
void ReportOptionFileFailure(const RunContext& context, std::string_view what,
                             std::string_view fileName, std::string_view group,
                             const Status& status) {
  if (status.cannotOpen || status.message.empty()) {
    ReportOptionFileError(context.services, what, fileName, group);
    return;
  }
  std::string text = status.message;
  text.append(".\nRedefine ").append(group).append(" options.");
  context.services.ShowMessage(text);
}

// The stop of a run at a value that its file holds but a run cannot start
// from; printed on the console and shown like the option-file errors.
void ReportBadValue(const RunContext& context, std::string_view fileName, std::string_view group,
                    const std::string& message) {
  std::string text = "Error in " + std::string(fileName) + ": " + message;
  context.console.Print("\n%s\n", text.c_str());
  text.append(".\nRedefine ").append(group).append(" options.");
  context.services.ShowMessage(text);
}

// Rewrites the DE data file with the current design-variable count.
// Returns false when the DE option files cannot be opened (the run stops).
bool RewriteDeParameterCount(const RunContext& context) {
  std::string dataFile;
  int flag = 0;
  const Status pointer = ReadNameAndFlag(context.folder, kDePointerFile, &dataFile, &flag, context.console);
  if (!pointer) {
    ReportOptionFileFailure(context, "DE", kDePointerFile, "Optimization", pointer);
    return false;
  }
  // The rewrite reads the reals in single precision, so that the file it
  // writes has the digits it has always had.
  DeSettings items;
  bool complete = false;
  const Status read =
      ReadDeDataFile(context.folder, dataFile, &items, DeDataPrecision::kSingle, &complete);
  if (!read) {
    // A NaN, an infinity or a count beyond the range of int is refused
    // here, before anything runs; the engine would only see it wrapped
    // round or poisoning every member.
    if (!read.cannotOpen) context.console.Print("%s\n", read.message.c_str());
    ReportOptionFileFailure(context, "DE", dataFile, "Optimization", read);
    return false;
  }
  if (!complete) {
    // Rewriting a file that could not be read whole would replace the
    // user's values with made-up ones; leave it for the engine to report.
    context.console.Print("Error reading %s\n", dataFile.c_str());
    return true;
  }
  // The run writes only into its case folder: a data file that leads
  // outside it (an absolute name, "..", a link) is read but not rewritten,
  // as if it could not be opened for writing; the writer refuses it.
  items.D = CountDesignVariables(context.folder, context.settings.design.spacing, context.console);
  // A rewrite that fails has said so on the console and left the file as
  // it was; the run goes on with the values read, as the engine reads them
  // again.
  static_cast<void>(WriteDeDataFile(context.folder, dataFile, items, context.console));
  return true;
}

// Reads a pointer file and the three values of the file it names.
bool ReadPointedThreeValues(const RunContext& context, const char* pointerFile, const char* what,
                            const char* group, double* a, double* b, double* c,
                            std::string* dataFileName) {
  std::string dataFile;
  int flag = 0;
  const Status pointer = ReadNameAndFlag(context.folder, pointerFile, &dataFile, &flag, context.console);
  if (!pointer) {
    ReportOptionFileFailure(context, what, pointerFile, group, pointer);
    return false;
  }
  const Status values = ReadThreeValues(context.folder, dataFile, a, b, c, context.console);
  if (!values) {
    ReportOptionFileFailure(context, what, dataFile, group, values);
    return false;
  }
  if (dataFileName != nullptr) *dataFileName = dataFile;
  return true;
}

// Reads a pointer file naming a Bezier variable file; its integer is the
// optimize flag of that curve.
bool ReadBezierVariables(const RunContext& context, const char* pointerFile, const char* what,
                         double* values, int count, int* optimize, std::string* fileName) {
  const Status pointer = ReadNameAndFlag(context.folder, pointerFile, fileName, optimize, context.console);
  if (!pointer) {
    ReportOptionFileFailure(context, what, pointerFile, "Geometry", pointer);
    return false;
  }
  const Status read = ReadValueColumn(context.folder, *fileName, values, count, context.console);
  if (!read) {
    ReportOptionFileFailure(context, what, *fileName, "Geometry", read);
    return false;
  }
  return true;
}

// Says which check rejects the initial design, before the optimizer starts
// from it: the reason "korvane-cli blade" gives. Builds the blade without
// writing any file.
void ReportRejectedInitialDesign(const RunContext& context) {
  NullConsole quiet;
  GeometryRequest request;
  if (!ReadInitialDesign(context.folder, quiet, &request)) return;
  request.maxPanelLength = context.settings.maxPanelLength;
  GeometryScratch scratch;
  BladeProfile blade;
  GeometryResult result;
  if (BuildGeometry(request, scratch, blade, &result)) return;
  const char* check = GeometryFailureText(result.failure);
  const std::string text =
      IsAbsoluteConstraint(result.failure)
          ? std::string("The initial blade violates the absolute constraint ") + check + "."
          : std::string("The initial design is rejected: ") + check + ".";
  context.console.Print("\n%s\n", text.c_str());
  context.services.ShowMessage(text);
}

// A run that ends without optimizing leaves the previous results; it says
// so on the console and in a message.
RunOutcome NotOptimized(const RunContext& context, const std::string& why) {
  const std::string text = why + "\nNothing was optimized; the earlier result files are kept.";
  context.console.Print("\n%s\n", text.c_str());
  context.services.ShowMessage(text);
  return RunOutcome::kNotOptimized;
}

// A run whose optimizer ran but found no usable design: every design it
// computed scored at the level of a rejected one.
RunOutcome NothingUsable(const RunContext& context) {
  const std::string text = std::string(kNothingUsableMessage) +
                           "\nThe earlier result files are kept.";
  context.console.Print("\n%s\n", text.c_str());
  context.services.ShowMessage(text);
  return RunOutcome::kNotOptimized;
}

// The data files of the chosen optimizer that a run reads only once it is
// under way: checked here, so that a schedule or a count that cannot run
// stops the run before its first evaluation, with a message naming the
// file. A file that cannot be opened is left to the driver (a missing
// annealing file ends the run there; a missing DS file only turns the
// hybridization off), and a DS file is otherwise the engine's to judge: only
// values that no file may hold stop the run.
bool CheckOptimizerFiles(const RunContext& context, const std::string& keyword) {
  if (keyword == "SimAnneal") {
    AnnealingSchedule schedule;
    std::string dataFile;
    NullConsole quiet;  // the driver prints the readers' lines when it reads them again
    const Status read = ReadAnnealingSchedule(context.folder, quiet, &schedule, &dataFile);
    // A missing file ends the run in the driver, as it always has.
    if (read || read.cannotOpen) return true;
    const std::string file = dataFile.empty() ? kAnnealingPointerFile : dataFile;
    context.console.Print("\n%s\n", read.message.c_str());
    ReportOptionFileFailure(context, "annealing", file, "Optimization", read);
    return false;
  }
  if (keyword == "DE") {
    std::string dataFile;
    int flag = 0;
    NullConsole quiet;
    if (!ReadNameAndFlag(context.folder, kDsPointerFile, &dataFile, &flag, quiet)) return true;
    DeSettings settings;
    const Status read = ReadDsDataFile(context.folder, dataFile, &settings);
    if (read || read.cannotOpen) return true;
    context.console.Print("%s\n", read.message.c_str());
    ReportOptionFileFailure(context, "DS", dataFile, "Optimization", read);
    return false;
  }
  return true;
}

RunOutcome RunSteps(const RunContext& context, std::string_view optimizer) {
  RunState& state = context.state;

  state.bestError = -1.0;
  state.fit.reset();
  state.flowCalculations = 0;
  state.reportedFlowCalculations = -1;
  state.failures = 0;
  state.flowFailures = 0;

  if (!RewriteDeParameterCount(context)) return RunOutcome::kStopped;

  std::string word;
  int flag = 0;
  if (const Status read = ReadNameAndFlag(context.folder, kTargetTypeFile, &word, &flag, context.console);
      !read) {
    ReportOptionFileFailure(context, "Target", kTargetTypeFile, "Aerodynamic Target", read);
    return RunOutcome::kStopped;
  }
  state.targetKind = word == "Profile" ? TargetKind::kProfile : TargetKind::kPressureDistribution;
  state.target.kind = state.targetKind;

  if (state.targetKind == TargetKind::kPressureDistribution) {
    double ignored = 0.0;
    std::string spacingFile;
    if (!ReadPointedThreeValues(context, kSpacingPointerFile, "initial angle and spacing", "Geometry",
                                &state.spacing.pitchChord, &state.spacing.stagger, &ignored,
                                &spacingFile)) {
      return RunOutcome::kStopped;
    }
    // The checks `korvane-cli analyze` makes, with its messages: a spacing
    // that no blade row can have would let every design be rejected, or
    // run, without a word.
    Status spacing = CheckPitchChord(state.spacing.pitchChord);
    if (spacing && state.spacing.pitchChord > kMaxPitchChord) {
      spacing = Status::Error(StringPrintf("pitch/chord ratio %g is above the largest allowed, %g",
                                           state.spacing.pitchChord, kMaxPitchChord));
    }
    if (!spacing) {
      ReportBadValue(context, spacingFile, "Geometry", spacing.message);
      return RunOutcome::kStopped;
    }
    context.monitor.Update([&](MonitorState& m) {
      m.initialPitchChord = state.spacing.pitchChord;
      m.initialStagger = state.spacing.stagger;
    });
    std::string flowFile;
    if (!ReadPointedThreeValues(context, kFlowPointerFile, "flow angle", "Aerodynamic Target",
                                &state.flow.inletVelocity, &state.flow.inletAngle,
                                &state.flow.outletAngle, &flowFile)) {
      return RunOutcome::kStopped;
    }
    if (const Status velocity = CheckInletVelocity(state.flow.inletVelocity); !velocity) {
      ReportBadValue(context, flowFile, "Aerodynamic Target", velocity.message);
      return RunOutcome::kStopped;
    }
  }

  std::string targetFile;
  if (const Status read = ReadNameAndFlag(context.folder, kTargetFile, &targetFile, &flag, context.console);
      !read) {
    ReportOptionFileFailure(context, "Target descriptor", kTargetFile, "Aerodynamic Target", read);
    return RunOutcome::kStopped;
  }
  state.target.fileName = targetFile;
  context.monitor.Update([&](MonitorState& m) { m.targetFile = targetFile; });
  const bool naca = state.targetKind == TargetKind::kProfile && context.settings.nacaTarget;
  const Status targetRead =
      naca ? ReadNacaTarget(context.folder, targetFile, state.target.x.data(), state.target.y.data(),
                            &state.target.count, context.console)
           : ReadXYColumns(context.folder, targetFile, state.target.x.data(), state.target.y.data(),
                           &state.target.count, context.console);
  if (!targetRead) {
    ReportOptionFileFailure(context, "Target", targetFile, "Aerodynamic Target", targetRead);
    return RunOutcome::kStopped;
  }
  // An empty target file reads as zero points, which the target dialog
  // shows as such; a run against it would match nothing.
  if (state.target.count < 1) {
    ReportBadValue(context, targetFile, "Aerodynamic Target", "the target holds no points");
    return RunOutcome::kStopped;
  }

  BezierDesignData& bezier = state.bezier;
  if (!ReadBezierVariables(context, kCamberCurveFile, "Initial Camber", bezier.camber.data(), 8,
                           &bezier.optimizeCamber, &bezier.camberFile) ||
      !ReadBezierVariables(context, kThicknessCurveFile, "Initial Thickness", bezier.thickness.data(), 7,
                           &bezier.optimizeThickness, &bezier.thicknessFile)) {
    return RunOutcome::kStopped;
  }
  context.monitor.Update([&](MonitorState& m) {
    m.camberFile = bezier.camberFile;
    m.thicknessFile = bezier.thicknessFile;
  });

  if (const Status read = ReadNameAndFlag(context.folder, kGeometryTypeFile, &word, &flag, context.console);
      !read) {
    ReportOptionFileFailure(context, "geometry type", kGeometryTypeFile, "Geometry", read);
    return RunOutcome::kStopped;
  }
  state.geometryKind = word == "PARSEC"   ? GeometryKind::kParsec
                       : word == "BP3333" ? GeometryKind::kBP3333
                                          : GeometryKind::kBezier;

  int tolerancePoints = 0;
  if (const Status read = ReadNameAndFlag(context.folder, kOptimizerFile, &state.optimizerKeyword,
                                          &tolerancePoints, context.console);
      !read) {
    ReportOptionFileFailure(context, "optimizer type", kOptimizerFile, "Optimization", read);
    return RunOutcome::kStopped;
  }
  state.ftol = 1.0 / tolerancePoints;
  if (!optimizer.empty()) {
    state.optimizerKeyword = optimizer;
  } else if (!CheckOptimizerFiles(context, state.optimizerKeyword)) {
    return RunOutcome::kStopped;
  }

  if (!SetUpDesignVariables(context)) return RunOutcome::kStopped;

  std::string constraintFile;
  if (const Status read =
          ReadNameAndFlag(context.folder, kConstraintPointerFile, &constraintFile, &flag, context.console);
      !read) {
    ReportOptionFileFailure(context, "constraint", kConstraintPointerFile, "Constraints", read);
    return RunOutcome::kStopped;
  }
  ConstraintFile constraints;
  if (const Status read =
          ReadConstraintFile(context.folder, constraintFile, &constraints, context.console);
      !read) {
    ReportOptionFileFailure(context, "constraint", constraintFile, "Constraints", read);
    return RunOutcome::kStopped;
  }
  state.constraints = ConstraintTableFromFile(constraints, state.geometryKind,
                                              state.shapeTable.leCamberPoints);

  // "Viscous.r" is optional: without it the run is the inviscid one and
  // reads nothing more. A profile target has no flow to march.
  state.viscous.reset();
  if (state.targetKind == TargetKind::kPressureDistribution && HasViscousOptions(context.folder)) {
    ViscousOptions viscous;
    if (const Status read = ReadViscousOptions(context.folder, &viscous, context.console); !read) {
      ReportOptionFileFailure(context, "viscous", kViscousFileName, "Viscous", read);
      return RunOutcome::kStopped;
    }
    state.viscous = viscous;
  }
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

  ReportRejectedInitialDesign(context);

  bool known = false;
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
    known = true;
    optimized = entry.driver(context, state.design, state.ftol);
    break;
  }
  if (!known) {
    return NotOptimized(context, "Optimizr.r names no optimizer this program knows: \"" +
                                     state.optimizerKeyword + "\".");
  }
  // A refusing driver has said why.
  if (!optimized) return RunOutcome::kNotOptimized;
  if (state.flowCalculations == 0) {
    return NotOptimized(context, "No design of the run could be computed: every design was "
                                 "rejected or its flow could not be solved.");
  }
  // A best design at the level of a rejected one (a penalty that outweighs
  // every deviation) is no design the run found: it would replace the
  // earlier results with one that meets nothing.
  if (state.bestError < 0.0 || state.bestError >= kRejectedError) {
    return NothingUsable(context);
  }

  WriteRunFiles(context);
  return RunOutcome::kCompleted;
}

// Puts the result set of a completed run in place. Returns false, after
// naming every file that could not be written with the system's reason,
// when any could not: then none of them replaces its earlier file.
bool CommitResults(const RunContext& context, CaseFileSet& results, CaseLogConsole& log) {
  const std::string logFailure = log.Failure();
  if (!logFailure.empty()) results.AddFailure(kConsoleLogName, logFailure);
  if (results.Commit()) return true;
  std::string text;
  for (const CaseFileSet::Failure& failure : results.Failures()) {
    text += "Cannot write " + failure.name + ": " + failure.reason + ".\n";
  }
  text += "The run's results are incomplete; the earlier result files are kept.";
  context.console.Print("\n%s\n", text.c_str());
  context.services.ShowMessage(text);
  return false;
}

}  // namespace

void ReportOptionFileError(WindowServices& services, std::string_view what,
                           std::string_view fileName, std::string_view group) {
  std::string text = "Error opening ";
  text.append(what).append(" data file ").append(fileName).append(".\n");
  text.append("Redefine ").append(group).append(" options.");
  services.ShowMessage(text);
}

bool RunWasRefused(RunOutcome outcome, const RunState& state) {
  if (outcome != RunOutcome::kStopped && outcome != RunOutcome::kNotOptimized) return false;
  return state.flowCalculations == 0 && state.failures == 0 && state.flowFailures == 0;
}

namespace {

// The largest previous log kept to be put back after a refused run.
constexpr std::uintmax_t kMaxKeptLogBytes = 64u << 20;

// The log of the folder's previous run, when there is one to keep.
std::optional<std::string> PreviousLog(const CaseFolder& folder) {
  const std::filesystem::path path = folder.Resolve(kConsoleLogName);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxKeptLogBytes) return std::nullopt;
  std::string text;
  if (!ReadRegularFile(path, &text)) return std::nullopt;
  return text;
}

RunOutcome RunWithLog(const RunContext& caller, std::string* fatalText, std::string_view optimizer);

}  // namespace

RunOutcome RunOptimization(const RunContext& caller, std::string* fatalText,
                           std::string_view optimizer) {
  // Every run starts its random sequences afresh, so that a case gives the
  // same result however many runs came before it in this process (a window
  // session, a list of folders on one command line).
  caller.generators = SessionGenerators{};
  caller.state.combinedShared = UniformCombinedState{};
  // What a run of this folder that was killed half-way left: a result set
  // whose commit had begun is finished, temporaries of one that had not are
  // removed.
  RecoverCaseFolder(caller.folder);
  // A run refused before its first design (an option file it cannot use,
  // nothing to optimize) leaves the log of the previous run as it was: its
  // reason has been shown, and the log still explains the results beside it.
  const std::optional<std::string> previous = PreviousLog(caller.folder);
  const RunOutcome outcome = RunWithLog(caller, fatalText, optimizer);
  if (previous && RunWasRefused(outcome, caller.state)) {
    NullConsole quiet;
    (void)ReplaceCaseFile(caller.folder, kConsoleLogName, *previous, quiet);
  }
  return outcome;
}

namespace {

RunOutcome RunWithLog(const RunContext& caller, std::string* fatalText, std::string_view optimizer) {
  std::string reason;
  std::FILE* logFile = OpenCaseLog(caller.folder, kConsoleLogName, &reason);
  if (logFile == nullptr) {
    // Without its log a run would lose every diagnostic line; refuse it.
    caller.services.ShowMessage("Cannot write the console log stdout.out in the case folder: " +
                                reason + ".");
    return RunOutcome::kStopped;
  }
  CaseLogConsole log(logFile);
  TeeConsole console(log, caller.console);
  // The run's result files are held back until it has written them all.
  CaseFileSet results;
  const CaseFolder folder = caller.folder.WithResultSet(&results);
  const RunContext context{folder,          caller.state,      caller.monitor, caller.services,
                           caller.settings, caller.generators, console,        caller.input,
                           caller.threads,  caller.flowArithmetic};
  try {
    const RunOutcome outcome = RunSteps(context, optimizer);
    if (outcome != RunOutcome::kCompleted) return outcome;
    if (context.monitor.AbandonRequested()) {
      const char* text = "The run was abandoned; the earlier result files are kept.";
      console.Print("\n%s\n", text);
      return RunOutcome::kStopped;
    }
    return CommitResults(context, results, log) ? outcome : RunOutcome::kStopped;
  } catch (const FatalNumericAbort& abort) {
    // The error stream already holds the report; the run ends here, the
    // program does not.
    console.Print("\n%s\n", abort.what());
    if (fatalText != nullptr) *fatalText = abort.what();
    return RunOutcome::kFatal;
  }
}

}  // namespace

}  // namespace korvane
