#include "run/de_driver.h"

#include <cstdio>
#include <string>

#include "design/design_variables.h"
#include "run/run_objective.h"
#include "optim/de_extensions.h"
#include "run/driver_frame.h"
#include "base/option_files.h"

namespace korvane {
namespace {

constexpr int kImmuneSystemMethod = 0;

class InputFile {
 public:
  InputFile(const CaseFolder& folder, std::string_view name)
      : file_(std::fopen(folder.Resolve(name).c_str(), "r")) {}
  ~InputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

// Reads "%d" items in turn; stops at the first that does not convert.
bool ReadInts(std::FILE* file, std::initializer_list<int*> targets) {
  for (int* target : targets) {
    if (std::fscanf(file, "%d", target) != 1) return false;
  }
  return true;
}

bool ReadDoubles(std::FILE* file, std::initializer_list<double*> targets) {
  for (double* target : targets) {
    if (std::fscanf(file, "%lf", target) != 1) return false;
  }
  return true;
}

// A fatal file problem of the engine: the line goes to the run's console
// and to the error stream, and the run goes on without optimizing.
void ReportFatal(const RunContext& context, const char* line) {
  context.console.Write(line);
  std::fputs(line, stderr);
}

}  // namespace

bool ReadDeDataFile(const CaseFolder& folder, std::string_view fileName, DeSettings* s) {
  InputFile in(folder, fileName);
  std::FILE* f = in.get();
  if (f == nullptr) return false;
  // Reading stops at the first item that does not convert; the rest keep
  // their values, and the engine's checks refuse what cannot run.
  ReadInts(f, {&s->strategy, &s->genmax, &s->refresh, &s->D, &s->NP}) &&
      ReadDoubles(f, {&s->inibound_h, &s->inibound_l, &s->F, &s->CR}) && ReadInts(f, {&s->seed}) &&
      ReadDoubles(f, {&s->BR}) && ReadInts(f, {&s->iade}) &&
      ReadDoubles(f, {&s->PBA, &s->PEA, &s->PGA});
  return true;
}

bool ReadDsDataFile(const CaseFolder& folder, std::string_view fileName, DeSettings* s) {
  InputFile in(folder, fileName);
  std::FILE* f = in.get();
  if (f == nullptr) return false;
  ReadInts(f, {&s->hybridization, &s->frequency, &s->simplexIterations});
  return true;
}

void BuildDeBounds(const RunState& state, const DesignVector& design, DesignVector* upper,
                   DesignVector* lower) {
  const int n = design.n;
  if (state.geometryKind == GeometryKind::kBezier) {
    for (int i = 1; i <= n; ++i) {
      (*upper)[i] = design[i] + 0.05;
      (*lower)[i] = design[i] - 0.02;
    }
    upper->n = n;
    lower->n = n;
  } else {
    CollectParameterBounds(state.shapeTable, state.targetKind, upper, lower);
  }
  if (state.targetKind == TargetKind::kPressureDistribution && n >= 2) {
    (*lower)[n - 1] = 0.0;
    (*upper)[n - 1] = 1.0;
    (*lower)[n] = 0.1;
    (*upper)[n] = 2.0;
  }
}

bool OptimizeDifferentialEvolution(const RunContext& context, DesignVector& design, double ftol) {
  RunState& state = context.state;
  DriverFrame frame(context, "\nOptimizing using Differential Evolution.\n\n");
  state.finalOutput = 0;

  DeSettings settings;
  std::string deFile;
  std::string dsFile;
  int ignored = 0;
  if (!ReadNameAndFlag(context.folder, "DEin.r", &deFile, &ignored, context.console) ||
      !ReadDeDataFile(context.folder, deFile, &settings)) {
    ReportFatal(context, "\nCannot open DE input file\n");
    return false;
  }
  if (!ReadNameAndFlag(context.folder, "DSin.r", &dsFile, &ignored, context.console) ||
      !ReadDsDataFile(context.folder, dsFile, &settings)) {
    context.console.Write("\nCannot open DS input file\n");
    settings.hybridization = 0;
  }

  DesignVector upper;
  DesignVector lower;
  BuildDeBounds(state, design, &upper, &lower);

  RunObjective objective(context);
  DeVariantSteps extensions(ImmuneFractionsOf(state.constraints));
  DifferentialEvolution engine(settings, &extensions);
  const DeProblem problem{objective, design, upper, lower, ftol,
                          state.constraints.method == kImmuneSystemMethod};
  const DeSession session{context.services, context.monitor, context.console, state.combinedShared,
                          context.settings.minimumValue, context.folder.Resolve(kDeOutputFile)};
  const DeResult result = engine.Optimize(problem, session);

  switch (result.status) {
    case DeStatus::kCompleted: {
      DriverSummary summary;
      summary.bestError = result.cost;
      summary.functionCalls = FlowAndFailureCalls(state);
      frame.Finish(objective, design, summary);
      return true;
    }
    case DeStatus::kRefused:
      frame.Abandon("\nDifferential Evolution did not run: " + result.refusal);
      return false;
    case DeStatus::kCannotOpenOutput:
      ReportFatal(context, "\nCannot open output file\n");
      return false;
  }
  return false;
}

}  // namespace korvane
