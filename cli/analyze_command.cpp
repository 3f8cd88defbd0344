#include "cli/analyze_command.h"

#include <cstdio>
#include <string_view>

#include "flow/contour_file.h"
#include "base/case_folder.h"
#include "base/console.h"

namespace korvane {
namespace {

// The command's own output streams.
class StreamConsole final : public Console {
 public:
  explicit StreamConsole(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stream_); }

 private:
  std::FILE* stream_;
};

}  // namespace

CLI::App* AddAnalyzeCommand(CLI::App& app, AnalyzeOptions& options) {
  CLI::App* analyze =
      app.add_subcommand("analyze", "Compute the cascade flow about a blade contour file");
  analyze->add_option("CONTOUR_FILE", options.contourFile,
                      "Contour (x y per line, closed, leading edge first) or Selig airfoil file")
      ->required();
  analyze->add_option("--pitch-chord", options.pitchChord, "Pitch/chord ratio (at least 0.01)")
      ->required();
  analyze->add_option("--stagger", options.staggerDeg, "Stagger angle, degrees")->required();
  analyze->add_option("--beta1", options.beta1Deg, "Inlet flow angle, degrees")->required();
  analyze->add_option("--w1", options.W1, "Inlet velocity (default 1)");
  analyze->add_option("-o,--output", options.outputFile,
                      "Pressure distribution file (default PresDist.prn)");
  return analyze;
}

int RunAnalyzeCommand(const AnalyzeOptions& options) {
  StreamConsole out(stdout);
  StreamConsole err(stderr);
  ContourAnalysisRequest request;
  request.contourFile = options.contourFile;
  request.pitchChord = options.pitchChord;
  request.staggerDeg = options.staggerDeg;
  request.beta1Deg = options.beta1Deg;
  request.W1 = options.W1;
  request.outputFile = CaseFolder().Resolve(options.outputFile).string();
  return RunContourAnalysis(request, out, err);
}

}  // namespace korvane
