// Previews of the initial design of a case's geometry options.
//
// The geometry dialog's preview pane builds the initial design of the
// entries in a scratch copy of the case's option and data files, so that
// the case folder stays as it was whatever the pane shows and whether the
// dialog ends with OK or Cancel. OK, after a preview was asked for, builds
// the design once more, in a scratch copy too, for the main window to
// show: the geometry and flow files of the case stay those of its last
// run, so that they are always one run's set.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/case_folder.h"
#include "base/records.h"
#include "base/run_monitor.h"
#include "run/design_preview.h"
#include "run/geometry_options.h"
#include "run/scratch_case.h"

namespace korvane {

struct RunState;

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

// The design OK shows after a preview: built from the options (all of
// their files written) in a fresh scratch copy of the case, the flow
// solved for a pressure preview with its streamline question answered
// "no". Nothing is written into the case folder. A file that cannot be
// written into the copy is the build's failure.
PreviewResult BuildAcceptedPreview(const CaseFolder& caseFolder, const GeometryOptions& options,
                                   bool pressure);

}  // namespace korvane
