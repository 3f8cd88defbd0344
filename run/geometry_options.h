// The geometry options of a case as the geometry dialog shows them: the
// parameterization, the initial camber and thickness curves, the initial
// spacing and the shape-parameter data. They are read from the case and
// written to it through the case record (CaseOptions), so that OK writes
// only the groups whose values changed.
#pragma once

#include <string>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/option_files.h"
#include "run/case_options.h"

namespace korvane {

// Geometry types as the shell numbers them.
inline constexpr int kNoGeometryType = -1;
inline constexpr int kParsecType = 0;
inline constexpr int kBezierType = 1;
inline constexpr int kBp3333Type = 2;

// The maximum panel length the dialog shows whenever it opens.
inline constexpr double kDialogPanelLength = 0.04;

// The groups of the record the geometry options fill: the design files
// ("GeomType.r", the curve files, the shape-parameter files) and the
// spacing files.
inline constexpr unsigned kGeometryDesignGroups = kGeometryGroup | kCurveGroup | kParameterGroup;
inline constexpr unsigned kGeometryOptionGroups = kGeometryDesignGroups | kSpacingGroup;

// Everything the geometry dialog exchanges.
struct GeometryOptions {
  int geometryType = kNoGeometryType;  // 0 PARSEC, 1 BEZIER, 2 BP3333, -1 none
  std::string camberFile;              // at most kMaxWordLength characters
  std::string thicknessFile;
  bool optimizeCamber = false;
  bool optimizeThickness = false;
  double pitchChord = 0.0;
  double stagger = 0.0;  // degrees
  double maxPanelLength = kDialogPanelLength;
  // The shape-parameter data: header (3 or 4 leading-edge camber points,
  // b0 or b1 free, scale flag) and the seventeen rows in file order.
  ParameterFile parameters;
};

// "BEZIER", "PARSEC" or "BP3333"; nullptr for no choice.
const char* GeometryKeyword(int geometryType);
// The type of a "GeomType.r" word: "PARSEC" 0, "BEZIER" 1, "BP3333" 2,
// any other word -1.
int GeometryTypeOfWord(const std::string& word);
// "GeomType.r" as a type; -1 for an unreadable file or an unknown word.
int ReadGeometryType(const CaseFolder& folder, Console& console);

// The options as the record holds them. Groups the record lacks leave
// their fields at the defaults of a new dialog; the shape-parameter header
// then takes defaultLeCamberPoints (3 or 4) and b0.
GeometryOptions GeometryOptionsOf(const CaseOptions& record, int defaultLeCamberPoints);

// Puts the options into the record's geometry groups: "GeomType.r" (only
// for a chosen type), the curve files (only those named), "PARSInfo.r"
// naming "InterPAR.r" with the shape-parameter data, and "InitFan.r"
// naming "InterInF.r" with the pitch/chord ratio, the stagger angle and 0.
void PutGeometryOptions(const GeometryOptions& options, CaseOptions* record);

// Reads the options from the files of the folder. Files that are missing
// or incomplete leave their fields at the defaults of a new dialog. Only
// data files that cannot be read are reported on the console.
// *headerLeCamberPoints receives the first header number of the data file
// as read (0 when the data file could not be read).
GeometryOptions ReadGeometryOptions(const CaseFolder& folder, int defaultLeCamberPoints,
                                    Console& console, int* headerLeCamberPoints = nullptr);

// Writes the options' groups of `groups` (kGeometryOptionGroups or a part
// of them) whose values differ from those on file, in the record's order:
// "GeomType.r", "InitCamb.r", "InitThic.r", "PARSInfo.r" with "InterPAR.r",
// "InitFan.r" with "InterInF.r". A file that cannot be written does not
// stop the others; the result names every one that failed.
Status WriteGeometryOptions(const CaseFolder& folder, const GeometryOptions& options,
                            Console& console, unsigned groups = kGeometryOptionGroups);

}  // namespace korvane
