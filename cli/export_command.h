// korvane-cli export: writes the blade of a case folder for other programs.
//
//   korvane-cli export CASE_DIR [--format selig|csv|dxf] -o FILE
//                      [--max-panel-length L]
//
// The blade is the best one of the folder's finished run, from the blade
// data file its closing evaluation left (run/case_view.h); without a
// finished run it is the initial blade of the option files, built without
// writing anything into the folder (run/initial_blade.h). The formats:
// a Selig airfoil file, a two-column CSV file with a header, a closed
// polyline in an ASCII DXF R12 file (geometry/blade_export.h).
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "base/console.h"
#include "geometry/blade.h"

namespace korvane::cli {

struct ExportCommandOptions {
  std::string folder;
  std::string format;  // selig, csv or dxf; "" = from the output file's extension
  std::string outputFile;
  double maxPanelLength = kDefaultMaxPanelLength;  // of an initial blade
};

// Registers the subcommand; its options land in options.
CLI::App* AddExportCommand(CLI::App& app, ExportCommandOptions& options);

// 0 when the file is written; 1 when the folder has no blade to export (no
// finished run, and its initial blade cannot be built: the message says
// why) or the file cannot be written; 2 when the folder is not a case
// folder or an option is wrong. The summary goes to out, the messages to err.
int RunExportCommand(const ExportCommandOptions& options, Console& out, Console& err);
// The same on standard output and standard error.
int RunExportCommand(const ExportCommandOptions& options);

}  // namespace korvane::cli
