// The run files written after the optimizer has returned.
#pragma once

#include <string>
#include <string_view>

#include "base/case_files.h"
#include "base/case_folder.h"
#include "base/console.h"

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
// Each file appears complete or not at all (CaseFileWriter). A file that
// cannot be written is reported ("\nError opening %s") and the others still
// are. A case folder with a result set (a run) receives the files instead,
// to be put in place together with the run's other results.
void WriteRunFiles(const RunContext& context);

}  // namespace korvane
