/*
 * Turns the text of edit fields into checked numbers and words the messages for input that fails.
 * The two readers trim, parse and range-check the text and describe a failure in a FieldProblem,
 * which the caller hands to RefuseField to show it and move the focus. Messages take the field's
 * name from its accessible name, so DescribeField or an equivalent must have set it beforehand.
 */
#include "app/dialog_fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/window_services.h"

namespace korvane {
namespace {

// The casts are needed because the text is UTF-8: isspace is undefined for the negative values
// that its bytes can have as plain char. Blank text gives an empty string.
std::string Trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return std::string(text.substr(begin, end - begin));
}

// The limits as words: "between A and B", "of at least A", "of at most B"
// or nothing.
std::string Limits(bool haveLowest, const std::string& lowest, bool haveHighest,
                   const std::string& highest) {
  if (haveLowest && haveHighest) return " between " + lowest + " and " + highest;
  if (haveLowest) return " of at least " + lowest;
  if (haveHighest) return " of at most " + highest;
  return "";
}

}  // namespace

std::string FieldName(const QWidget* control) {
  if (control == nullptr) return "This field";
  const QString name = control->accessibleName();
  return name.isEmpty() ? std::string("This field") : name.toStdString();
}

// "%.15g" drops trailing zeros, so 100.0 shows as "100", and 64 characters hold the longest result
// with sign, point and exponent.
std::string FormatFieldNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// An infinite limit is formatted too, but Limits leaves it out of the text.
std::string AcceptedNumbers(double lowest, double highest) {
  return "a number" + Limits(std::isfinite(lowest), FormatFieldNumber(lowest),
                             std::isfinite(highest), FormatFieldNumber(highest));
}

std::string AcceptedWholeNumbers(int lowest, int highest) {
  return "a whole number" + Limits(lowest != kNoLowerCount, std::to_string(lowest),
                                   highest != kNoUpperCount, std::to_string(highest));
}

std::string FieldMessage(const QWidget* control, std::string_view accepted,
                         std::string_view reason) {
  std::string message = FieldName(control) + ": enter " + std::string(accepted) + ".";
  if (!reason.empty()) message += " " + std::string(reason);
  return message;
}

std::string ChoiceMessage(const QWidget* control, std::string_view what,
                          std::string_view reason) {
  std::string message = FieldName(control) + ": choose " + std::string(what) + ".";
  if (!reason.empty()) message += " " + std::string(reason);
  return message;
}

bool ReadNumberField(QLineEdit* edit, double lowest, double highest, double* value,
                     FieldProblem* problem) {
  const std::string field = Trimmed(edit->text().toStdString());
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  const double read = field.empty() ? 0.0 : std::strtod(field.c_str(), &end);
  // Each test stops something strtod lets through: *end catches trailing text as in "12abc",
  // ERANGE catches overflow, and isfinite catches "inf" and "nan".
  const bool number =
      !field.empty() && end != nullptr && *end == '\0' && errno != ERANGE && std::isfinite(read);
  if (number && read >= lowest && read <= highest) {
    *value = read;
    return true;
  }
  if (problem != nullptr) *problem = {edit, FieldMessage(edit, AcceptedNumbers(lowest, highest))};
  return false;
}

bool ReadIntegerField(QLineEdit* edit, int lowest, int highest, int* value,
                      FieldProblem* problem) {
  const std::string field = Trimmed(edit->text().toStdString());
  char* end = nullptr;
  errno = 0;
  // Base 10 reads "010" as ten rather than octal; "2.5" stops at the point and is refused.
  const long read = field.empty() ? 0 : std::strtol(field.c_str(), &end, 10);
  const bool number = !field.empty() && end != nullptr && *end == '\0' && errno != ERANGE;
  // Compared as long, before the cast, so a value too large for int is refused instead of wrapped.
  if (number && read >= lowest && read <= highest) {
    *value = static_cast<int>(read);
    return true;
  }
  if (problem != nullptr) {
    *problem = {edit, FieldMessage(edit, AcceptedWholeNumbers(lowest, highest))};
  }
  return false;
}

void RefuseField(WindowServices& services, const FieldProblem& problem) {
  QWidget* control = problem.control;
  if (control != nullptr && !control->isEnabled()) {
    services.ShowMessage(problem.message + "\nThe field is disabled for the current choice.");
    return;
  }
  services.ShowMessage(problem.message);
  if (control == nullptr) return;
  control->setFocus(Qt::OtherFocusReason);
  // Only an edit has text to select; other controls, such as a list, just get the focus.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void DescribeField(QWidget* control, const QString& name, const QString& tooltip) {
  control->setAccessibleName(name);
  control->setToolTip(tooltip);
}

QLineEdit* DescribedEdit(QWidget* parent, const QString& text, const QString& name,
                         const QString& tooltip) {
  auto* edit = new QLineEdit(text, parent);
  DescribeField(edit, name, tooltip);
  return edit;
}

QString FormatEditNumber(double value) { return QString::number(value, 'g', 15); }

void ShowListItem(QComboBox* combo, const std::string& name) {
  // findText gives -1 when nothing matches, and setting that index clears the choice.
  combo->setCurrentIndex(combo->findText(QString::fromStdString(name), Qt::MatchExactly));
}

std::string ChosenListItem(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? std::string() : combo->currentText().toStdString();
}

}  // namespace korvane
