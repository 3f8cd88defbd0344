// The initial design of a case, as its option files describe it
// ("GeomType.r" and, for Bezier, "InitCamb.r" / "InitThic.r" with their
// camber and thickness files, for PARSEC and BP3333 "PARSInfo.r" with its
// parameter file; for pressure-distribution targets the spacing of
// "InitFan.r"):
// - the design vector a run starts from, and its size for the DE data file;
// - the initial blade, built once with the geometry output files written
//   into the case folder, for the geometry dialog's blade preview and the
//   headless "blade" command.
#pragma once

#include <string>
#include <string_view>

#include "design/design_variables.h"
#include "geometry/geometry.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "design/run_state.h"

namespace korvane {

// The design vector -----------------------------------------------------------

// The number of design variables the option files describe; files that
// cannot be read count as nothing, without a message. The run writes it into
// the DE data file, the optimization dialog shows it. It counts a Bezier
// curve only for the optimize flag 1, and the spacing variables (those the
// case's spacing mode leaves free) only for the target word "PD".
int CountDesignVariables(const CaseFolder& folder, SpacingMode spacing, Console& console);

// Fills the run's design vector (and, for PARSEC and BP3333, its shape
// parameter table) from the option files, after the run has read the target
// kind, the geometry kind and the Bezier variables. Returns true on success, 0
// after a message when the options give nothing to optimize or the parameter
// files cannot be read.
bool SetUpDesignVariables(const RunContext& context);

// Reads a parameter data file into the table (FillShapeParameterTable).
// Returns false, after the reader's message, when it cannot be read.
bool ReadShapeParameterTable(const CaseFolder& folder, std::string_view dataFile, bool bp3333,
                            ShapeParameterTable* table, Console& console);

// The initial blade --------------------------------------------------------------

// Reads the initial design from the option files into request (kind,
// Bezier variables or shape parameters with their bounds and header
// fields). The panel length, the final output and the console are left for
// the caller. On failure the message names the file that could not be read
// (the readers' own lines go to console).
Status ReadInitialDesign(const CaseFolder& folder, Console& console, GeometryRequest* request);

// Reads the initial design and builds its blade with the final output into
// the case folder, the contour in blade. On failure the message says why:
// an option file that cannot be read (result->failure stays kNone) or the
// check the design fails (result->failure names it). design, when given,
// receives the request that was built.
Status BuildInitialBlade(const CaseFolder& folder, double maxPanelLength, Console& console,
                         BladeProfile* blade, GeometryResult* result,
                         GeometryRequest* design = nullptr);

// The same blade built for a look only: nothing is written into the folder
// and no message is printed; the status says why there is no blade.
Status BuildInitialContour(const CaseFolder& folder, double maxPanelLength, BladeProfile* blade);

// Prefix of the geometry output files of a design ("B", "BP24", "BP34",
// "BP33"); the blade data file is the prefix followed by "data.prn".
std::string_view GeometryFilePrefix(const GeometryRequest& request);

// True for the four absolute constraints of a blade, which every design of
// a run must meet whatever the constraint options say.
bool IsAbsoluteConstraint(GeometryFailure failure);

}  // namespace korvane
