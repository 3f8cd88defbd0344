// The run files written after the optimizer has returned.
#pragma once

namespace korvane {

struct RunContext;

// Writes the convergence and animation files of the run into its case
// folder: "ConvHistory.prn"; for PARSEC and BP3333 geometries
// "animPVbl.prn" and "PARxcel.prn"; "animPD.prn", "animGEOM.prn" and
// "NumAnim.prn".
void WriteRunFiles(const RunContext& context);

}  // namespace korvane
