// The initial blade of a design case: the design that the geometry option
// files describe ("GeomType.r" and, for Bezier, "InitCamb.r" / "InitThic.r"
// with their camber and thickness files, for PARSEC and BP3333 "PARSInfo.r"
// with its parameter file), built once with the geometry output files
// written into the case folder. The geometry dialog's blade preview and the
// headless "blade" command both use it.
#pragma once

#include <string>
#include <string_view>

#include "geometry/geometry.h"
#include "base/case_folder.h"
#include "base/console.h"

namespace korvane {

// Reads the initial design from the option files into request (kind,
// Bezier variables or shape parameters with their bounds and header
// fields). The panel length, the final output and the console are left for
// the caller. Returns 1 on success; 0 with *error naming the file that could
// not be read (the readers' own messages go to console).
int ReadInitialDesign(const CaseFolder& folder, Console& console, GeometryRequest* request,
                      std::string* error);

// Reads the initial design and builds its blade with the final output into
// the case folder. Returns 1 with the contour in blade on success. On
// failure returns 0 and *error says why: an option file that cannot be
// read (result->failure stays kNone) or the check the design fails
// (result->failure names it). design, when given, receives the request that
// was built.
int BuildInitialBlade(const CaseFolder& folder, double maxPanelLength, Console& console,
                      BladeProfile* blade, GeometryResult* result, std::string* error,
                      GeometryRequest* design = nullptr);

// Prefix of the geometry output files of a design ("B", "BP24", "BP34",
// "BP33"); the blade data file is the prefix followed by "data.prn".
std::string_view GeometryFilePrefix(const GeometryRequest& request);

// True for the four absolute constraints of a blade, which every design of
// a run must meet whatever the constraint options say.
bool IsAbsoluteConstraint(GeometryFailure failure);

}  // namespace korvane
