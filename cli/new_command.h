// korvane-cli new: writes a complete case folder whose target is a standard
// blade section in cascade.
//
//   korvane-cli new CASE_DIR --from NAME --pitch-chord P --stagger DEG --beta1 DEG
//                   [--w1 V] [--camber DEG] [--target pd|profile]
//                   [--parameterization bezier|parsec3|parsec4|bp3333]
//                   [--optimizer de|hde|vbde|iade|simplex|powell|annealing|fit]
//                   [--generations N] [--population NP]
//
// The target is the pressure distribution the cascade solver computes for
// the section at the given cascade (with its outlet angle as the angle to
// match), or the section's profile in the two-column layout (with a
// "Settings.r" that switches the NACA layout off). The initial design and
// the optimizer settings are those of the bundled example cases.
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
