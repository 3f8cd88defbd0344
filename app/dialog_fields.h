// What the option dialogs do when a field's value is refused.
#pragma once

#include <string>

class QLineEdit;
class QWidget;

namespace korvane {

class WindowServices;

// Shows the message and puts the focus on the field, its text selected. A
// disabled field cannot take the focus, so the message then names it.
void RefuseField(WindowServices& services, QWidget* control, const std::string& message);

// Reads a number in [lowest, highest] from the field; refuses the field and
// returns false when its text is no such number.
bool ReadNumberField(WindowServices& services, QLineEdit* edit, double lowest, double highest,
                     double* value);

}  // namespace korvane
