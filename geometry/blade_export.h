// Blade contours in the coordinate files that other programs read (CAD,
// meshers, other analysis codes) and in the program's own profile-target
// layouts.
//
// Every writer takes a closed contour in the blade builder's layout
// (geometry/blade.h): an odd number of points, P_0 the leading edge and the
// last point the same leading edge again, the trailing edge at the middle
// point, the upper surface first. Coordinates are chord fractions (per cent
// in the NACA layout); the Selig and CSV files print fifteen decimals, so
// that a file read back gives the same points to the last digit or two and
// the same flow, the others ten.
//
// The layouts:
// - Selig airfoil file: a name line, then the upper surface from the
//   trailing edge to the leading edge and the lower surface from the point
//   after the leading edge to the trailing edge, one "x y" per line; the
//   trailing edge stands first and last. flow/contour_file.h reads it (the
//   "analyze" command).
// - CSV: the header line "x,y", then the contour in its own order, closed.
// - DXF: an ASCII DXF R12 file holding one closed POLYLINE (flag 70 = 1)
//   with a VERTEX per contour point; the repeated leading edge is left out,
//   as the closed flag joins the last vertex to the first.
// - NACA-layout profile target: the header "NACA NAME profile", the count
//   and points of the upper surface from the leading to the trailing edge,
//   then the same for the lower surface, in per cent (read by
//   ReadNacaTarget, base/option_files.h).
// - Two-column profile target: the contour in its own order, "x y" per line
//   (read by ReadXYColumns).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/records.h"
#include "geometry/blade.h"

namespace korvane {

enum class BladeFileFormat { kSelig, kCsv, kDxf, kNacaTarget, kTwoColumnTarget };

// Checks that a contour has the layout the writers expect: an odd number of
// points, at least five, finite, first and last point the same.
Status CheckExportContour(const BladeProfile& blade);

// The file text of a checked contour. name goes on the Selig name line and
// into the NACA header; the other formats do not use it. A name that would
// not read as a name (empty, beginning like a number or a comment) is
// prefixed, and the NACA header word is cut to the 15 characters its reader
// takes.
std::string BladeFileText(BladeFileFormat format, const BladeProfile& blade, std::string_view name);

// Checks the contour and writes its file through a temporary and a rename
// (base/case_files.h), so that the file appears complete or not at all. The
// message of a failure names the file and the reason.
Status WriteBladeFile(const std::filesystem::path& path, BladeFileFormat format,
                      const BladeProfile& blade, std::string_view name);

}  // namespace korvane
