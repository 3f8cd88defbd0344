// korvane-cli blade [CASE_DIR]: builds the initial blade of a case folder
// from its geometry option files and writes the geometry output files into
// the folder, as the geometry dialog's blade preview does.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace korvane::cli {

struct BladeOptions {
  std::string folder = ".";
  double maxPanelLength = 0.04;
};

// Registers the subcommand; its options land in options.
CLI::App* AddBladeCommand(CLI::App& app, BladeOptions& options);

// 0 when the blade builds, 1 when an option file cannot be read or the
// design fails a check (the message names it), 2 when the folder is not a
// case folder.
int RunBladeCommand(const BladeOptions& options);

}  // namespace korvane::cli
