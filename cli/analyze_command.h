// korvane-cli analyze: the cascade flow about one contour file.
//
//   korvane-cli analyze CONTOUR_FILE --pitch-chord P --stagger DEG --beta1 DEG
//                       [--w1 V] [-o OUT]
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace korvane {

struct AnalyzeOptions {
  std::string contourFile;
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double beta1Deg = 0.0;
  double W1 = 1.0;
  std::string outputFile = "PresDist.prn";
};

// Registers the analyze subcommand; the parsed values land in options.
CLI::App* AddAnalyzeCommand(CLI::App& app, AnalyzeOptions& options);

// Runs the analysis; returns the exit status (0 ok, 1 bad input or no
// solution).
int RunAnalyzeCommand(const AnalyzeOptions& options);

}  // namespace korvane
