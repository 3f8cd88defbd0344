// korvane-cli analyze: the cascade flow about one contour file.
//
//   korvane-cli analyze CONTOUR_FILE --pitch-chord P --stagger DEG --beta1 DEG
//                       [--w1 V] [-o OUT] [--solver exact|vector]
//                       [--points N | --keep-points]
//                       [--re RE [--ncrit N] [--transition-upper X]
//                        [--transition-lower X]]
//
// A contour whose surfaces' points do not face each other is re-sampled
// onto N paired stations first (flow/contour_file.h); the first line of the
// output says which was done.
//
// With --re the boundary layers of the flow are marched as well: their
// stations go to "BLayer.prn" beside OUT, their figures to standard output.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "cli/layer_options.h"
#include "flow/cascade_solver.h"
#include "flow/contour_file.h"

namespace korvane {

struct AnalyzeOptions {
  std::string contourFile;
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double beta1Deg = 0.0;
  double W1 = 1.0;
  std::string outputFile = "PresDist.prn";
  bool outputGiven = false;  // -o was given
  FlowArithmetic solver = FlowArithmetic::kExact;
  ContourStationOptions stations;
  LayerCommandOptions layers;
};

// Adds --solver exact|vector to a command: the arithmetic of its flow
// solutions, into solver (left at its value when the option is not given).
void AddSolverOption(CLI::App& command, FlowArithmetic& solver);

// A check for an option that takes a number of at least 0, with a message
// that says so.
CLI::Validator AtLeastZero();

// Registers the analyze subcommand; the parsed values land in options.
CLI::App* AddAnalyzeCommand(CLI::App& app, AnalyzeOptions& options);

// Runs the analysis; returns the exit status (0 ok, 1 bad input, no flow
// solution or a flow whose boundary layers cannot be marched, 2 a
// boundary-layer option out of range, or no -o in a current folder that
// holds a finished run, whose "PresDist.prn" the default output would
// replace).
int RunAnalyzeCommand(const AnalyzeOptions& options);

}  // namespace korvane
