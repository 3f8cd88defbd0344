// Rendering the view of a case's last finished run from what the run left
// in its folder, without a window: `korvane --render OUT.png|OUT.svg|OUT.pdf [CASE_DIR]`.
#pragma once

#include <QString>

#include "app/korvane_view.h"
#include "run/case_view.h"

namespace korvane {

// The view's inputs for a finished run read back from its case folder
// (run/case_view.h): the run's last design shown as its best, the options
// column as the run read its options, and the convergence plot rebuilt from
// the recorded history.
void CaseViewInputs(const CaseView& view, ViewInputs* inputs, ConvergencePlot* plot);

// Renders that view into a PNG, SVG or PDF file, chosen by the extension of
// outPath. An empty caseDir is the current folder. Returns 0 on success, 1
// with *error set when the case has no finished run or the output cannot be
// written.
int RenderCaseView(const QString& outPath, const QString& caseDir, QString* error);

}  // namespace korvane
