// korvane-cli sweep: the off-design behaviour of one blade, over a range of
// inlet angles.
//
//   korvane-cli sweep CONTOUR|CASE_DIR --beta1 FROM:TO:STEP
//                     [--pitch-chord P --stagger DEG] [--w1 V]
//                     [--re RE [--ncrit N] ...] [-o FILE.csv] [--plot FILE.svg]
//                     [--points N | --keep-points]
//
// The blade is a contour file (as `analyze` reads it), or the blade of a case
// folder: the best blade of its finished run, else its initial blade. A case
// folder gives the spacing its pressure-distribution run optimized, else the
// one of "InitFan.r", unless --pitch-chord and --stagger are given; a
// contour file needs both.
//
// Each inlet angle is solved as `analyze` solves it, on the same paired
// stations (a contour whose surfaces' points do not face each other is
// re-sampled onto N of them first; the output's last line says which). The CSV file has one
// line per angle: beta1, the incidence against the blade's inlet metal
// angle, beta2, the deviation from its outlet metal angle, CL, the
// circulation, the lowest Cp with its x/c, the diffusion factor, and with
// --re the transition and separation points of both surfaces and the loss
// coefficient (the drag coefficient of an isolated section). The plot is an
// SVG line plot of beta2, the diffusion factor and (with --re) the loss
// against beta1.
//
// The figures and the metal angles: run/incidence_sweep.h.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "base/console.h"
#include "base/records.h"
#include "cli/layer_options.h"
#include "flow/cascade_solver.h"
#include "flow/contour_file.h"
#include "run/incidence_sweep.h"

namespace korvane::cli {

struct SweepCommandOptions {
  std::string input;       // contour file or case folder
  std::string beta1Range;  // FROM:TO:STEP, degrees
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  bool pitchChordGiven = false;
  bool staggerGiven = false;
  double W1 = 1.0;
  std::string outputFile = "sweep.csv";
  std::string plotFile;  // default: the CSV file's name with .svg
  double maxPanelLength = 0.04;  // of an initial blade
  FlowArithmetic solver = FlowArithmetic::kExact;
  ContourStationOptions stations;  // --points, --keep-points
  LayerCommandOptions layers;
};

// Registers the subcommand; its options land in options.
CLI::App* AddSweepCommand(CLI::App& app, SweepCommandOptions& options);

// 0 when the CSV file and the plot are written (angles without a flow
// solution leave their figures empty and are counted on err); 1 when the
// blade cannot be read or built, no angle has a solution or a file cannot
// be written; 2 for a usage error (a bad range, a missing spacing, a bad
// boundary-layer option), with nothing written.
int RunSweepCommand(const SweepCommandOptions& options, Console& out, Console& err);
int RunSweepCommand(const SweepCommandOptions& options);

}  // namespace korvane::cli
