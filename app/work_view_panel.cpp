// The working view's side panel: the status and options lines of the
// classic picture, with the glossary's tool tips, and the lines of the best
// design's boundary layers.
#include "app/work_view.h"

#include <QLabel>
#include <QListWidget>

#include <string>
#include <vector>

#include "app/korvane_view.h"
#include "app/view_glossary.h"
#include "base/text_format.h"

namespace korvane {

// Turns boundary-layer results into text and keeps the side panel's three lists in step with the
// model. UpdateSidePanel reads the model's inputs, gets the lines of each list and passes them
// through one local helper that edits the rows in place. ViscousLines touches no widget, and its
// empty result is what hides the boundary-layer title and list.
std::vector<std::string> ViscousLines(const ViscousView& v) {
  std::vector<std::string> lines;
  if (!v.present) return lines;
  lines.push_back(StringPrintf("Re = %.3g", v.reynolds));
  // A failed march still gives two lines, Re and the reason, so the panel stays visible; a
  // completed one gives twelve.
  if (!v.marched) {
    lines.push_back("No boundary layers: " + v.failure);
    return lines;
  }
  static constexpr const char* kSurfaceNames[2] = {"Upper", "Lower"};
  // Index 0 is the upper surface and 1 the lower, the same order UpdatePressure uses for its
  // marks.
  for (size_t k = 0; k < 2; ++k) {
    std::string line = std::string(kSurfaceNames[k]) + ": ";
    line += v.transition[k] ? StringPrintf("transition x/c = %.3f", v.transitionXc[k])
                            : std::string("laminar to the trailing edge");
    lines.push_back(line);
    lines.push_back(v.separated[k] ? StringPrintf("  separates at x/c = %.3f", v.separationXc[k])
                                   : std::string("  attached"));
    lines.push_back(StringPrintf("  theta/c at TE = %.5f", v.trailingEdgeTheta[k]));
  }
  if (v.lossAvailable) {
    // The isolated flag changes only the label; the value is the same field.
    lines.push_back(v.isolated ? StringPrintf("CD = %.5f", v.loss)
                               : StringPrintf("Loss coefficient = %.5f", v.loss));
  } else {
    lines.push_back("Loss: not known (separated)");
  }
  lines.push_back(StringPrintf("Diffusion factor = %.3f", v.diffusionFactor));
  lines.push_back(StringPrintf("W_max/W2 = %.3f", v.equivalentDiffusion));
  lines.push_back(StringPrintf("de Haller W2/W1 = %.3f", v.deHaller));
  lines.push_back(StringPrintf("Peak suction at x/c = %.3f", v.peakSuctionXc));
  return lines;
}

void CWorkView::UpdateSidePanel() {
  const ViewInputs& in = model_.Inputs();
  auto fill = [&in](QListWidget* list, const std::vector<std::string>& lines) {
    // Items are reused, so a refresh during a run changes only the texts
    // that changed.
    while (list->count() > static_cast<int>(lines.size())) delete list->takeItem(list->count() - 1);
    for (size_t i = 0; i < lines.size(); ++i) {
      const QString text = QString::fromStdString(lines[i]);
      QListWidgetItem* item = nullptr;
      if (static_cast<int>(i) < list->count()) {
        item = list->item(static_cast<int>(i));
      } else {
        // Constructing the item with the list as parent appends it, which puts it at row i because
        // rows are filled in ascending order.
        item = new QListWidgetItem(list);
      }
      if (item->text() != text) item->setText(text);
      // The tip is looked up from the whole list and the inputs, so it is compared separately from
      // the row's text.
      const QString tip = ColumnLineMeaning(lines, i, in);
      if (item->toolTip() != tip) item->setToolTip(tip);
    }
  };
  fill(statusList_, StatusColumnLines(in));
  fill(optionsList_, OptionsColumnLines(in));
  const std::vector<std::string> viscous = ViscousLines(in.monitor.viscous);
  fill(viscousList_, viscous);
  viscousTitle_->setVisible(!viscous.empty());
  viscousList_->setVisible(!viscous.empty());
}

}  // namespace korvane
