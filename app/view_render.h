// Rendering the view of a case's last finished run from what the run left
// in its folder, without a window:
// `korvane --render OUT.png|OUT.svg|OUT.pdf [--layout workspace|classic] [CASE_DIR]`.
// Also the writing of picture files that the exports of the window share.
#pragma once

#include <QRect>
#include <QSizeF>
#include <QString>

#include <functional>

#include "app/korvane_view.h"
#include "app/view_model.h"
#include "run/case_view.h"

class QPaintDevice;

namespace korvane {

// Resolution of the screen's logical pixels, in which the working view is
// laid out.
inline constexpr double kScreenDpi = 96.0;

// A picture's size in inches and the resolution each file type draws it at.
struct PictureSpec {
  QSizeF inches;
  int pngDpi = 150;
  int svgDpi = 96;
  int pdfDpi = 300;
};

// Draws the picture onto device within target (the whole picture at the
// type's resolution); vector is set for SVG and PDF. Begins and ends its own
// painter; returns false when the painter cannot be opened.
using PicturePainter = std::function<bool(QPaintDevice& device, const QRect& target, bool vector)>;

// Writes a PNG, SVG or PDF file, chosen by the extension of path. Returns
// false with *error set ("Cannot write PATH: why") for another extension or
// a file that cannot be written.
bool WritePictureFile(const QString& path, const PictureSpec& spec, const PicturePainter& paint,
                      QString* error);

// The classic picture into a picture file: 11 by 8 inches, 150 dpi as PNG.
bool WriteClassicPicture(const QString& path, const ViewInputs& inputs, const ConvergencePlot& plot,
                         QString* error);

// The view's inputs for a finished run read back from its case folder
// (run/case_view.h): the run's last design shown as its best, the options
// column as the run read its options, and the convergence plot rebuilt from
// the recorded history.
void CaseViewInputs(const CaseView& view, ViewInputs* inputs, ConvergencePlot* plot);

// Renders that view into a PNG, SVG or PDF file, chosen by the extension of
// outPath: the classic picture, or the working view laid out at
// kWorkViewRenderWidth by kWorkViewRenderHeight pixels with the case's
// initial blade and recorded history. An empty caseDir is the current
// folder. Returns 0 on success, 1 with *error set when the case has no
// finished run or the output cannot be written.
int RenderCaseView(const QString& outPath, const QString& caseDir, QString* error,
                   ViewLayout layout = ViewLayout::kClassic);

}  // namespace korvane
