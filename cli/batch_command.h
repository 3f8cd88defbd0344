// korvane-cli batch: many case folders on one machine, or over MPI.
//
//   korvane-cli batch CASE_DIR... [--jobs N] [--threads T] [--report FILE.csv]
//                     [--answer yes|no] [--naca on|off] [--max-panel-length L]
//                     [--min-value V] [--solver exact|vector] [--mpi] [--json]
//
// N runs go at once (default: one per core), the T threads of the machine
// (default: all cores) shared among them. Each case is a folder of its own,
// locked as a single run locks it, and gives the files `korvane-cli run
// CASE_DIR` gives it alone. One progress line shows the batch on a
// terminal; elsewhere each finished case prints a line. Each finished case
// prints its summary on standard output (one JSON line with --json), as
// korvane-cli run does. The report has a line per case: its folder, exit
// status, final error, beta2, flow calculations, wall time, then the RMS
// and largest Cp differences and the target outlet angle (run/case_batch.h).
//
// With --mpi (under mpirun) rank 0 deals the folders to the other ranks
// one at a time, as each becomes free, and writes the report; the folders
// must lie on a file system that every rank sees. The ranks on one machine
// share its threads.
//
// Exit status: 0 when every case completed, 1 when any did not, 2 for a
// usage error (a folder that is not one, --mpi in a build without MPI), 3
// when Ctrl-C stopped the batch.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "flow/cascade_solver.h"

namespace korvane::cli {

struct BatchCommandOptions {
  std::vector<std::string> folders;
  int jobs = 0;     // 0: one per core
  int threads = 0;  // 0: all cores
  std::string report = "batch-report.csv";
  std::string answer = "no";
  std::string naca;  // "" when not given
  double maxPanelLength = 0.0;
  double minValue = 0.0;
  bool maxPanelLengthGiven = false;
  bool minValueGiven = false;
  FlowArithmetic solver = FlowArithmetic::kExact;
  bool mpi = false;
  bool json = false;  // the summaries as JSON lines
};

// Registers the subcommand; its options land in options.
CLI::App* AddBatchCommand(CLI::App& app, BatchCommandOptions& options);

// Runs the batch; argc and argv go to MPI with --mpi.
int RunBatchCommand(const BatchCommandOptions& options, int argc, char** argv);

}  // namespace korvane::cli
