#include "app/dialog_fields.h"

#include <QLineEdit>
#include <QWidget>

#include "app/geometry_command.h"
#include "base/window_services.h"

namespace korvane {

void RefuseField(WindowServices& services, QWidget* control, const std::string& message) {
  if (!control->isEnabled()) {
    services.ShowMessage(message + "\nThe field is " + control->accessibleName().toStdString() +
                         ", disabled for the current choice.");
    return;
  }
  services.ShowMessage(message);
  control->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

bool ReadNumberField(WindowServices& services, QLineEdit* edit, double lowest, double highest,
                     double* value) {
  std::string message;
  if (ParseFieldNumber(edit->text().toStdString(), lowest, highest, value, &message)) return true;
  RefuseField(services, edit, message);
  return false;
}

}  // namespace korvane
