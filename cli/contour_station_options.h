// The options of analyze and sweep that say how a contour file is brought
// to the solver's paired stations (flow/contour_file.h).
#pragma once

#include <CLI/CLI.hpp>

#include "flow/contour_file.h"

namespace korvane {

// Adds --points N (re-sample the contour onto N paired stations, whether
// or not its own points face each other) and --keep-points (solve it on its
// own points), which exclude each other.
void AddContourStationOptions(CLI::App& command, ContourStationOptions& stations);

}  // namespace korvane
