// The geometry command without its window: what the geometry dialog shows,
// read from the option files of the case, the files its OK writes, and the
// previews of the initial design its pane shows. The dialog only moves
// these values between the record and its controls.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/option_files.h"
#include "base/window_services.h"
#include "run/design_preview.h"
#include "run/scratch_case.h"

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

// What OK and a preview write, in this order: "GeomType.r" (only for a
// chosen type), "InitCamb.r", "InitThic.r", then "PARSInfo.r" naming
// "InterPAR.r" and "InterPAR.r" itself.
// Stops at the first file that cannot be written and returns its failure.
Status WriteGeometryDesignFiles(const CaseFolder& folder, const GeometryOptions& options,
                                Console& console);
// The spacing: "InitFan.r" naming "InterInF.r", and "InterInF.r" with the
// pitch/chord ratio, the stagger angle and 0.
Status WriteSpacingFiles(const CaseFolder& folder, const GeometryOptions& options,
                         Console& console);

// OK: the design files and the spacing files are written, the dialog's
// type becomes current and the maximum panel length takes the dialog's
// value. A file that cannot be written stops it there, with its failure
// returned and the session's settings unchanged. While a run works the
// panel length, which the run reads as it goes, is left alone and
// *panelLengthTaken is false (the caller says so).
Status AcceptGeometryOptions(AppState& state, const GeometryOptions& options, Console& console,
                             bool* panelLengthTaken = nullptr);

inline constexpr const char* kPanelLengthKeptMessage =
    "A run is working: it keeps its maximum panel length. The geometry options are saved; "
    "enter the panel length again when the run has ended.";

// Previews of the initial design -----------------------------------------
//
// The dialog's preview pane builds the initial design of the entries in a
// scratch copy of the case's option and data files, so that the case folder
// stays as it was whatever the pane shows and whether the dialog ends with
// OK or Cancel. OK, after a preview was asked for with one of the preview
// buttons, builds the design once more, in a scratch copy too, and shows it
// in the main window: the geometry and flow files of the case stay those
// of its last run, so that they are always one run's set.

// What a preview built: the design as a run would publish it (blade, camber
// and thickness lines, pressure distribution, shape parameters), the
// builder's report, and the pressure target of the case for comparison.
struct PreviewResult {
  bool built = false;
  bool pressure = false;  // the flow was solved
  std::string error;      // why nothing was built
  MonitorState design;
  DesignPreview report;
  TargetSpec target;  // count 0 when the case has no pressure target
};

// "The initial design could not be built: WHY."
std::string CouldNotBuildMessage(const std::string& why);

class GeometryPreview {
 public:
  // Nothing is copied yet: the scratch folder is made at the first build.
  explicit GeometryPreview(CaseFolder caseFolder);
  ~GeometryPreview();
  GeometryPreview(const GeometryPreview&) = delete;
  GeometryPreview& operator=(const GeometryPreview&) = delete;

  // Writes the options into the scratch folder as a preview does (the
  // design files; for a pressure preview the spacing files too) and builds
  // the initial design there with the options' panel length, solving the
  // flow for a pressure preview. Nothing of the program's state is used or
  // changed, so a preview may be built while a run works.
  PreviewResult Build(const GeometryOptions& options, bool pressure);

  // The scratch folder (empty before the first build).
  const std::filesystem::path& Dir() const { return scratch_.Dir(); }

 private:
  CaseFolder caseFolder_;
  ScratchCase scratch_;
  std::unique_ptr<RunState> run_;
};

// OK after a preview: builds the initial design of the options in a scratch
// copy of the case (the flow too for a pressure preview, its streamline
// question answered "no"), shows it in the main window's view and repaints
// it. Nothing is written into the case folder. Nothing is built while a run
// works; returns 1 when the design was built, else 0 with the reason in
// *message ("" while a run of the window works, which the window reports
// already).
int BuildAcceptedDesign(AppState& state, WindowServices& services, const GeometryOptions& options,
                        bool pressure, std::string* message);

}  // namespace korvane
