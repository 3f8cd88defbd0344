// How the option dialogs fit their screen. The content of a dialog lies in
// a scroll area that asks for the content's whole size, and a dialog opens
// no larger than the screen it is on, so that a small or highly scaled
// screen scrolls the content instead of cutting it off. OK and Cancel stay
// outside the scroll area, always in reach.
#pragma once

class QDialog;
class QScrollArea;
class QWidget;

namespace korvane {

// A frameless scroll area holding `content`, which it resizes to fill the
// area and never below the content's own minimum size. The area asks for
// the content's full size; it takes no focus of its own (Tab moves between
// the fields, and the area scrolls to the field that gets the focus).
QScrollArea* ScrollingContent(QWidget* content, QWidget* parent);

// Resizes the dialog to its size hint, but no larger than the available
// geometry of its screen; where the height is cut, the width gains room for
// the vertical scroll bar.
void FitToScreen(QDialog* dialog);

}  // namespace korvane
