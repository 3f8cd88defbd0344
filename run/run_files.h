// The run files written after the optimizer has returned.
#pragma once

#include <string>
#include <string_view>

#include "run/case_folder.h"
#include "run/console.h"

namespace korvane {

struct RunContext;

// Writes the convergence and animation files of the run into its case
// folder, in this order: "ConvHistory.prn"; for PARSEC and BP3333
// geometries "animPVbl.prn" and then "PARxcel.prn"; "animPD.prn" and
// "animGEOM.prn"; "NumAnim.prn". The history comes from the run state, the
// Differential Evolution progress and the best design from the monitor.
//
// Run files of another geometry kind are left in place: a Bezier run does
// not touch the parameter files of an earlier PARSEC run.
//
// Each file appears complete or not at all: it is written to a temporary
// file in the case folder that then replaces the file. A file that cannot
// be written is reported ("\nError opening %s") and the others still are.
void WriteRunFiles(const RunContext& context);

// Replaces the file `name` of the case folder by `content`, through a
// temporary file in the same folder, so that readers never see half a file.
// Returns 1 on success; 0 after "\nError opening %s" when the file cannot be
// created or written, in which case an earlier file of that name is left
// as it was.
int ReplaceCaseFile(const CaseFolder& folder, std::string_view name, std::string_view content,
                    Console& console);

}  // namespace korvane
