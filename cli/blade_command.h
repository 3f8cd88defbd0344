// korvane-cli blade [--flow] [CASE_DIR]: builds the initial blade of a case
// folder from its geometry option files and writes the geometry output files
// into the folder, as the geometry dialog's blade preview does. With --flow
// the initial design is also evaluated with the cascade flow solver, as the
// dialog's pressure-distribution preview does: the flow report goes to
// standard output, "PresDist.prn" and "Vbles.prn" into the folder. With
// --flow --re RE the boundary layers of that flow are marched too
// ("BLayer.prn" into the folder, their figures to standard output).
//
// Those files share their names with a run's result files. With -o DIR they
// are written into DIR instead (the blade is built in a scratch copy of the
// case, and the case folder is left as it is); without -o, a case that
// holds a finished run is refused, so that its result files stay one run's
// set.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/layer_options.h"

namespace korvane::cli {

struct BladeOptions {
  std::string folder = ".";
  double maxPanelLength = 0.04;
  bool maxPanelLengthGiven = false;  // the flag was given: it overrides the case's "Settings.r"
  bool flow = false;
  std::string outputDir;  // -o: where the files go; empty: the case folder
  LayerCommandOptions layers;
};

// Registers the subcommand; its options land in options.
CLI::App* AddBladeCommand(CLI::App& app, BladeOptions& options);

// 0 when the blade builds (and with --flow its flow is solved, with --re
// its layers marched), 1 when an option file cannot be read, the design
// fails a check, its flow has no solution or cannot be marched (the message
// names it), 2 when the folder is not a case folder, holds a finished run
// and no -o was given, or a boundary-layer option is out of range.
int RunBladeCommand(const BladeOptions& options);

}  // namespace korvane::cli
