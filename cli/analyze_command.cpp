#include "cli/analyze_command.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "bl/boundary_layer.h"
#include "cli/contour_station_options.h"
#include "flow/contour_file.h"
#include "base/angle_limits.h"
#include "base/case_folder.h"
#include "base/limits.h"
#include "base/console.h"
#include "run/scratch_case.h"

namespace korvane {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitBadInput = 1;  // as the analysis itself refuses its inputs

// The boundary layers of an analysis that has succeeded, marched on the
// element lists its solution left.
int AnalyzeLayers(const ContourAnalysisRequest& request, const ContourAnalysis& analysis,
                  const BoundaryLayerOptions& options, Console& out, Console& err) {
  const ContourPoints& contour = analysis.contour;
  const double chord = ContourChord(contour.count, contour.x.data(), contour.y.data());
  const SurfaceFlowView view = ViewFlowSolution(analysis.scratch, analysis.solution, chord,
                                                request.W1, request.beta1Deg, request.pitchChord);
  // The coupled solution of the layers, the wake and the flow.
  const ViscousFlowInput input =
      ContourViscousInput(contour, request.pitchChord, request.staggerDeg, request.W1,
                          request.beta1Deg, analysis.scratch, analysis.solution);
  ViscousFlowScratch scratch;
  ViscousFlowResult viscous;
  SolveViscousFlow(input, options, &viscous, scratch);
  // "BLayer.prn" goes beside the pressure file.
  const CaseFolder folder(std::filesystem::path(request.outputFile).parent_path());
  // The layers marched on the inviscid velocity give the loading measures,
  // and the report when there is no coupled solution.
  BoundaryLayerScratch layerScratch;
  BoundaryLayerResult layers;
  SolveBoundaryLayers(view, options, &layers, layerScratch);
  if (viscous.status.ok) {
    return ReportViscousFlow(folder, request.contourFile.c_str(), viscous, options,
                             layers.status.ok ? &layers.loading : nullptr, out, err);
  }
  const int status =
      ReportLayers(folder, request.contourFile.c_str(), layers, options, out, err);
  ReportViscousFailure(viscous, out);
  return status;
}

// The flow inputs of the command line, each a finite number in its range,
// checked before the contour is read: a bad one would otherwise show as a
// contour whose system cannot be solved. Empty when all are good.
std::string BadFlowInput(const AnalyzeOptions& options) {
  const struct {
    const char* flag;
    double value;
    double low;
    double high;
    const char* unit;
  } inputs[] = {
      {"--pitch-chord", options.pitchChord, kMinPitchChord, kMaxPitchChord, ""},
  };
  for (const auto& input : inputs) {
    if (input.value >= input.low && input.value <= input.high) continue;
    char text[256];
    std::snprintf(text, sizeof text, "korvane-cli analyze: %s %g is outside %g to %g%s",
                  input.flag, input.value, input.low, input.high, input.unit);
    return text;
  }
  for (const Status& angle : {CheckStaggerAngle("--stagger", options.staggerDeg),
                              CheckFlowAngle("--beta1", options.beta1Deg)}) {
    if (!angle) return "korvane-cli analyze: " + angle.message;
  }
  if (!(options.W1 > 0.0 && std::isfinite(options.W1))) {
    char text[160];
    std::snprintf(text, sizeof text, "korvane-cli analyze: --w1 %g must be a positive number",
                  options.W1);
    return text;
  }
  return {};
}

}  // namespace

CLI::Validator AtLeastZero() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || !(value >= 0.0) || !std::isfinite(value)) {
          return "takes a number of at least 0, not '" + text + "'";
        }
        return {};
      },
      "NUMBER >= 0");
}

void AddSolverOption(CLI::App& command, FlowArithmetic& solver) {
  command
      .add_option_function<std::string>(
          "--solver",
          [&solver](const std::string& name) {
            // The membership check below runs before this function, so a name other than vector
            // can only be exact here.
            solver = name == "vector" ? FlowArithmetic::kVector : FlowArithmetic::kExact;
          },
          "Arithmetic of the flow solver: exact (default; reproduces earlier results to the "
          "last digit) or vector (faster; agrees to about 1e-10, so optimizers may take "
          "another path)")
      ->check(CLI::IsMember({"exact", "vector"}));
}

CLI::App* AddAnalyzeCommand(CLI::App& app, AnalyzeOptions& options) {
  CLI::App* analyze =
      app.add_subcommand("analyze", "Compute the cascade flow about a blade contour file");
  analyze->add_option("CONTOUR_FILE", options.contourFile,
                      "Contour file: x y per line, closed, from the leading edge; or a Selig "
                      "or Lednicer airfoil file (the layout is told by the content)")
      ->required();
  analyze->add_option("--pitch-chord", options.pitchChord, "Pitch/chord ratio (at least 0.01)")
      ->required();
  analyze->add_option("--stagger", options.staggerDeg, "Stagger angle, degrees")->required();
  analyze->add_option("--beta1", options.beta1Deg, "Inlet flow angle, degrees")->required();
  analyze->add_option("--w1", options.W1, "Inlet velocity (default 1)");
  analyze->add_option_function<std::string>(
      "-o,--output",
      [&options](const std::string& file) {
        options.outputFile = file;
        options.outputGiven = true;
      },
      "Pressure distribution file (default PresDist.prn; needed in a case folder that holds a "
      "finished run)");
  AddSolverOption(*analyze, options.solver);
  AddContourStationOptions(*analyze, options.stations);
  AddLayerOptions(*analyze, options.layers);
  return analyze;
}

int RunAnalyzeCommand(const AnalyzeOptions& options) {
  StreamConsole out(stdout);
  StreamConsole err(stderr);
  // The default output is a run's result file: in a case folder that holds
  // a finished run it would mix this flow into that run's result set.
  if (!options.outputGiven && HoldsFinishedRun(CaseFolder())) {
    err.Print("korvane-cli: the current folder holds a finished run, whose %s the analysis "
              "would replace; name the pressure distribution file with -o FILE\n",
              options.outputFile.c_str());
    return kExitUsage;
  }
  if (const std::string bad = BadFlowInput(options); !bad.empty()) {
    err.Print("%s\n", bad.c_str());
    return kExitBadInput;
  }
  if (const std::string radians = RadiansWarning({options.staggerDeg, options.beta1Deg});
      !radians.empty()) {
    err.Print("korvane-cli analyze: warning: %s\n", radians.c_str());
  }
  ContourAnalysisRequest request;
  request.contourFile = options.contourFile;
  request.pitchChord = options.pitchChord;
  request.staggerDeg = options.staggerDeg;
  request.beta1Deg = options.beta1Deg;
  request.W1 = options.W1;
  request.outputFile = CaseFolder().Resolve(options.outputFile).string();
  request.arithmetic = options.solver;
  request.stations = options.stations;
  if (!options.layers.Wanted()) return RunContourAnalysis(request, out, err);

  BoundaryLayerOptions layers;
  if (const Status checked = LayerOptionsFromCommand(options.layers, &layers); !checked) {
    err.Print("%s\n", checked.message.c_str());
    return kExitBadLayerOption;
  }
  // The march reads the solver's element lists of the analysis itself.
  ContourAnalysis analysis;
  if (const int status = RunContourAnalysis(request, out, err, &analysis); status != 0) {
    return status;
  }
  return AnalyzeLayers(request, analysis, layers, out, err);
}

}  // namespace korvane
