// korvane-cli new: writes a complete case folder whose target is a standard
// blade section in cascade or the designer's own pressure distribution (the
// options and what the case holds: run/new_case.h).
#pragma once

#include <CLI/CLI.hpp>

#include "base/console.h"
#include "run/new_case.h"

namespace korvane::cli {

using NewCommandOptions = NewCaseRequest;

// Registers the subcommand; its options land in options.
CLI::App* AddNewCommand(CLI::App& app, NewCommandOptions& options);

// CreateNewCase with its reason prefixed "korvane-cli new: "; the same exit
// statuses.
int RunNewCommand(const NewCommandOptions& options, Console& out, Console& err);
// The same on standard output and standard error.
int RunNewCommand(const NewCommandOptions& options);

}  // namespace korvane::cli
