#include "cli/blade_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "design/evaluation.h"
#include "run/initial_blade.h"
#include "base/case_folder.h"
#include "base/folder_lock.h"
#include "base/console.h"
#include "run/design_preview.h"
#include "run/headless_services.h"
#include "run/scratch_case.h"
#include "design/run_state.h"
#include "design/settings_file.h"

namespace korvane::cli {
namespace {

constexpr int kExitBuilt = 0;
constexpr int kExitRejected = 1;
constexpr int kExitUsage = 2;

// The geometry's console lines (reader diagnostics, output-file notes) go to
// standard output. Those lines start rather than end with a line end, so
// the console remembers whether one is still owed.
class StandardOutputConsole final : public Console {
 public:
  void Write(std::string_view text) override {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    openLine_ = text.back() != '\n';
  }
  // Ends a line left open, so that what follows starts on a line of its own.
  void EndLine() {
    if (openLine_) Write("\n");
    std::fflush(stdout);
  }

 private:
  bool openLine_ = false;
};

std::string_view FilePrefix(const DesignPreview& preview) {
  GeometryRequest request;
  request.kind = preview.kind;
  request.leCamberPoints = preview.leCamberPoints;
  return GeometryFilePrefix(request);
}

// The initial design with its cascade flow, as the pressure-distribution
// preview builds it. The streamline questions of the flow report are asked
// on a terminal (on the error stream, since standard output holds the
// report) and left unanswered otherwise, which counts as "no".
int RunFlowPreview(const BladeOptions& options, const CaseFolder& work,
                   const SessionSettings& caseSettings, const BoundaryLayerOptions* layerOptions,
                   StandardOutputConsole& console) {
  const bool interactive = ::isatty(::fileno(stdin)) != 0;
  HeadlessServices services(interactive ? AnswerMode::kAsk : AnswerMode::kNo, stderr,
                            interactive ? stdin : nullptr);
  SessionSettings settings = caseSettings;
  SessionGenerators generators;
  auto state = std::make_unique<RunState>();
  RunMonitor monitor;
  WindowServices* const answers = interactive ? &services : nullptr;
  const RunContext context{work,     *state,     monitor, services,
                           settings, generators, console, answers,
                           1};
  DesignPreview preview;
  const int built = BuildDesignFromFiles(context, true, &preview);
  console.EndLine();
  if (!built) {
    std::fprintf(stderr, "korvane-cli: %s: %s\n", options.folder.c_str(), preview.error.c_str());
    return kExitRejected;
  }
  const std::string_view prefix = FilePrefix(preview);
  std::printf("Initial design: %d points in %.*sdata.prn, %d-point pressure distribution in "
              "PresDist.prn, beta2 = %g degrees\n",
              preview.bladePoints, static_cast<int>(prefix.size()), prefix.data(),
              preview.pressurePoints, preview.beta2);
  if (layerOptions == nullptr) return kExitBuilt;

  // The preview keeps its solver's working lists to itself: the design it
  // has set up in the run state is solved once more, quietly and without
  // files, and marched.
  auto scratch = std::make_unique<EvaluationScratch>();
  auto evaluation = std::make_unique<DesignEvaluation>();
  NullConsole quiet;
  int count = 0;
  if (!EvaluateDesign(context, state->design, *evaluation, &count, *scratch, quiet)) {
    std::fprintf(stderr, "korvane-cli: %s: the cascade flow of the design has no solution\n",
                 options.folder.c_str());
    return kExitRejected;
  }
  MarchDesignLayers(context, state->design, *layerOptions, *evaluation, *scratch);
  StreamConsole err(stderr);
  const std::string what = "korvane-cli: " + options.folder;
  const int status =
      ReportLayers(work, what.c_str(), evaluation->layers, *layerOptions, console, err);
  console.EndLine();
  return status;
}

// The case's settings: its "Settings.r" when it has one, the defaults
// otherwise, with --max-panel-length on top when it was given.
Status CaseSettings(const CaseFolder& folder, const BladeOptions& options,
                    SessionSettings* settings) {
  *settings = SessionSettings{};
  NullConsole quiet;
  bool found = false;
  if (const Status read = ReadCaseSettings(folder, settings, &found, quiet); !read) return read;
  if (options.maxPanelLengthGiven) settings->maxPanelLength = options.maxPanelLength;
  return Status::Ok();
}

}  // namespace

CLI::App* AddBladeCommand(CLI::App& app, BladeOptions& options) {
  CLI::App* blade = app.add_subcommand(
      "blade",
      "Build the initial blade of a case folder and write its geometry files (default: .)");
  blade->add_option("CASE_DIR", options.folder, "Case folder holding the option files");
  blade
      ->add_option_function<double>(
          "--max-panel-length",
          [&options](double length) {
            options.maxPanelLength = length;
            options.maxPanelLengthGiven = true;
          },
          "Longest blade surface panel (chords; default: the case's Settings.r, else 0.04)")
      ->check(CLI::PositiveNumber);
  CLI::Option* flow = blade->add_flag(
      "--flow", options.flow,
      "Also solve the cascade flow of the initial design (PresDist.prn, Vbles.prn)");
  blade->add_option("-o,--output-dir", options.outputDir,
                     "Write the initial blade's files into this folder (created when missing) "
                     "instead of the case folder; needed for a case that holds a finished run");
  AddLayerOptions(*blade, options.layers, flow);
  return blade;
}

namespace {

// Builds the initial blade (and with --flow its flow) from the option files
// of `work` and writes its files there.
int BuildBlade(const BladeOptions& options, const CaseFolder& work,
               const SessionSettings& settings) {
  StandardOutputConsole console;
  if (options.flow) {
    if (!options.layers.Wanted()) return RunFlowPreview(options, work, settings, nullptr, console);
    BoundaryLayerOptions layers;
    if (const Status checked = LayerOptionsFromCommand(options.layers, &layers); !checked) {
      std::fprintf(stderr, "korvane-cli: %s\n", checked.message.c_str());
      return kExitUsage;
    }
    return RunFlowPreview(options, work, settings, &layers, console);
  }
  BladeProfile blade;
  GeometryResult result;
  GeometryRequest design;
  const Status built =
      BuildInitialBlade(work, settings.maxPanelLength, console, &blade, &result, &design);
  console.EndLine();
  if (!built) {
    std::fprintf(stderr, "korvane-cli: %s: %s\n", options.folder.c_str(), built.message.c_str());
    return kExitRejected;
  }
  const std::string_view prefix = GeometryFilePrefix(design);
  std::printf("Initial blade: %d points in %.*sdata.prn\n", blade.count,
              static_cast<int>(prefix.size()), prefix.data());
  return kExitBuilt;
}

// True when -o names the case folder itself.
bool IsTheCaseFolder(const std::string& output, const std::string& folder) {
  std::error_code ec;
  return std::filesystem::equivalent(output, folder, ec);
}

}  // namespace

int RunBladeCommand(const BladeOptions& options) {
  // Nothing, not even the lock, goes into a folder that is not a case.
  if (const std::string refusal = CaseFolderRefusal(options.folder); !refusal.empty()) {
    std::fprintf(stderr, "korvane-cli: %s\n", refusal.c_str());
    return kExitUsage;
  }
  const CaseFolder folder(options.folder);
  const bool inPlace =
      options.outputDir.empty() || IsTheCaseFolder(options.outputDir, options.folder);
  // The initial blade's files share their names with a run's result files
  // (the blade data, PresDist.prn, Vbles.prn): written into a case that
  // holds a finished run they would mix the initial design into that run's
  // result set.
  if (inPlace && HoldsFinishedRun(folder)) {
    std::fprintf(stderr,
                 "korvane-cli: %s holds a finished run, whose result files the initial blade "
                 "would replace; write the initial blade's files into another folder with "
                 "-o DIR\n",
                 options.folder.c_str());
    return kExitUsage;
  }
  std::string busy;
  const FolderLock lock = FolderLock::Take(options.folder, &busy);
  if (!lock) {
    std::fprintf(stderr, "korvane-cli: %s\n", busy.c_str());
    return kExitRejected;
  }
  SessionSettings settings;
  if (const Status read = CaseSettings(folder, options, &settings); !read) {
    std::fprintf(stderr, "korvane-cli: %s: %s\n", options.folder.c_str(), read.message.c_str());
    return kExitRejected;
  }
  if (inPlace) return BuildBlade(options, folder, settings);

  // -o DIR: built in a scratch copy of the case, whose new files go to DIR.
  ScratchCase scratch;
  std::string error;
  if (!scratch.Make(options.folder, &error)) {
    std::fprintf(stderr, "korvane-cli: %s: %s\n", options.folder.c_str(), error.c_str());
    return kExitRejected;
  }
  const int status = BuildBlade(options, scratch.Folder(), settings);
  if (!scratch.CopyWrittenFiles(options.outputDir, &error)) {
    std::fprintf(stderr, "korvane-cli: %s\n", error.c_str());
    return kExitRejected;
  }
  return status;
}

}  // namespace korvane::cli
