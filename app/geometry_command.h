// The geometry command without its window: what the geometry dialog shows,
// read from the option files of the case, and the files its OK and its two
// preview buttons write. The dialog only moves these values between the
// record and its controls.
//
// The small field checks at the end are shared by the option dialogs: they
// turn the text of an edit into a number and word the message of a value
// outside its range.
#pragma once

#include <string>
#include <string_view>

#include "app/app_state.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/option_files.h"
#include "base/window_services.h"

namespace korvane {

// Geometry types as the shell numbers them.
inline constexpr int kNoGeometryType = -1;
inline constexpr int kParsecType = 0;
inline constexpr int kBezierType = 1;
inline constexpr int kBp3333Type = 2;

// The maximum panel length the dialog shows whenever it opens.
inline constexpr double kDialogPanelLength = 0.04;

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

// Reads the options from the files of the folder. Files that are missing
// or incomplete leave their fields at the defaults of a new dialog; the
// shape-parameter header then takes defaultLeCamberPoints (3 or 4) and b0.
// Only data files that cannot be read are reported on the console.
// *headerLeCamberPoints receives the first header number of the data file
// as read (0 when the data file could not be read).
GeometryOptions ReadGeometryOptions(const CaseFolder& folder, int defaultLeCamberPoints,
                                    Console& console, int* headerLeCamberPoints = nullptr);

// The leading-edge camber count of the program (3 or 4) changes at once;
// while a run works the run keeps the count it read.
void SetLeCamberPoints(AppState& state, int points);

// Before the dialog opens: the type named in "GeomType.r" becomes the
// current geometry type, the options are read, and a data-file header of 3
// or 4 sets the leading-edge camber count.
GeometryOptions OpenGeometryOptions(AppState& state, Console& console);

// What OK and both previews write, in this order: "GeomType.r" (only for a
// chosen type), "InitCamb.r", "InitThic.r", then "PARSInfo.r" naming
// "InterPAR.r" and "InterPAR.r" itself.
void WriteGeometryDesignFiles(const CaseFolder& folder, const GeometryOptions& options,
                              Console& console);
// The spacing: "InitFan.r" naming "InterInF.r", and "InterInF.r" with the
// pitch/chord ratio, the stagger angle and 0.
void WriteSpacingFiles(const CaseFolder& folder, const GeometryOptions& options, Console& console);

// OK: the dialog's type becomes current, the design files and the spacing
// files are written, and the maximum panel length takes the dialog's value.
// While a run works the panel length, which the run reads as it goes, is
// left alone and false is returned (the caller says so).
bool AcceptGeometryOptions(AppState& state, const GeometryOptions& options, Console& console);

inline constexpr const char* kPanelLengthKeptMessage =
    "A run is working: it keeps its maximum panel length. The geometry options are saved; "
    "enter the panel length again when the run has ended.";
inline constexpr const char* kPreviewRefusedMessage =
    "A run is working. The initial design can be previewed when it has ended.";

// A preview of the initial design from the dialog's entries: the panel
// length is set, the design files are written (for a pressure preview the
// spacing files too, since the flow depends on them), the view's pressure
// distribution is cleared, and the design is rebuilt from the files and
// shown. The flow report's streamline question is answered "no". Refused
// while a run works. Returns 1 when the design was built; otherwise 0 with
// the message to show in *message.
int PreviewInitialDesign(AppState& state, WindowServices& services, const GeometryOptions& options,
                         bool pressure, std::string* message);

// Field checks of the option dialogs ----------------------------------------

// A number as an edit shows it: up to 15 significant digits, so that what
// a file holds in "%f" comes back unchanged.
std::string FormatFieldNumber(double value);

// Reads a real number between lowest and highest (both allowed). On
// failure *message is "Please enter a number." or "Please enter a number
// between %s and %s." and *value is unchanged.
bool ParseFieldNumber(std::string_view text, double lowest, double highest, double* value,
                      std::string* message);
// The same for whole numbers: "Please enter an integer." or "Please enter
// an integer between %d and %d.".
bool ParseFieldInteger(std::string_view text, int lowest, int highest, int* value,
                       std::string* message);

}  // namespace korvane
