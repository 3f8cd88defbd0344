/*
 * Runs the least-squares fit of a case as a quiet run of its own and hands back the fitted blade.
 * The settings come from the case folder, while state, monitor and services are local to the call.
 * The resulting design vector is then translated into Bezier camber and thickness values or into
 * rows of the parameter file.
 */
#include "run/section_fit.h"

#include <memory>
#include <string>

#include "base/case_file_names.h"
#include "design/design_variables.h"
#include "run/case_run.h"
#include "run/fit_driver.h"
#include "run/headless_services.h"
#include "run/run_driver.h"

namespace korvane {

Status FitCaseDesign(const CaseFolder& folder, FittedDesign* out) {
  CaseRunOptions options;
  SessionSettings settings;
  std::string error;
  if (!CaseRunSettings(folder, options, &settings, &error)) return Status::Error(error);
  auto state = std::make_unique<RunState>();
  RunMonitor monitor;
  QuietServices services;
  SessionGenerators generators;
  NullConsole quiet;
  const RunContext context{folder,   *state,     monitor, services, settings,
                           generators, quiet,    nullptr, 1,        FlowArithmetic::kExact};
  const RunOutcome outcome = RunOptimization(context, nullptr, kLeastSquaresFitKeyword);
  if (outcome != RunOutcome::kCompleted || !state->fit) {
    return Status::Error("the least-squares fit did not run" +
                         (services.Messages().empty() ? std::string()
                                                      : ": " + services.Messages()));
  }
  // Filled locally and copied to *out only at the end, so an error return leaves the caller's
  // object untouched.
  FittedDesign fitted;
  fitted.fit = *state->fit;
  const DesignVector& design = state->design;
  if (state->geometryKind == GeometryKind::kBezier) {
    // The vector counts from 1: entries 1 to 8 are camber and 9 to 15 thickness, 8 + 7 = 15.
    // Another size would not fit this split.
    if (design.n != 15) return Status::Error("the fit did not free both Bezier curves");
    for (int i = 0; i < 8; ++i) fitted.camber[static_cast<size_t>(i)] = design[i + 1];
    for (int i = 0; i < 7; ++i) fitted.thickness[static_cast<size_t>(i)] = design[i + 9];
  } else {
    // The design holds the flagged parameters in the order of the geometry's
    // table; the table of a file whose rows hold their own row numbers says
    // which row each variable came from.
    std::string dataFile;
    int flag = 0;
    if (Status read = ReadNameAndFlag(folder, kParameterPointerFile, &dataFile, &flag, quiet); !read) {
      return read;
    }
    if (Status read = ReadParameterFile(folder, dataFile, &fitted.parameters, quiet); !read) {
      return read;
    }
    ParameterFile tagged = fitted.parameters;
    // The row numbers, from 1, pass through the same table and collection that order the
    // variables. If rows 2 and 5 are flagged and collected in that order, design[1] goes to the
    // file's rows[1] and design[2] to its rows[4].
    for (size_t row = 0; row < tagged.rows.size(); ++row) {
      tagged.rows[row].initial = static_cast<double>(row + 1);
    }
    const bool bp3333 = state->geometryKind == GeometryKind::kBP3333;
    ShapeParameterTable table;
    FillShapeParameterTable(tagged, bp3333, &table);
    DesignVector rows;
    CollectParameterVariables(table, &rows);
    if (rows.n != design.n) return Status::Error("the fit's design does not match its parameter file");
    for (int k = 1; k <= design.n; ++k) {
      fitted.parameters.rows[static_cast<size_t>(rows[k]) - 1].initial = design[k];
    }
  }
  *out = fitted;
  return Status::Ok();
}

}  // namespace korvane
