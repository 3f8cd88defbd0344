// The checks the option dialogs apply to their fields, and what they do
// with a field they refuse. Every message names the field and what it
// accepts ("Inlet flow angle: enter a number between -180 and 180."); the
// dialog stays open and the field gets the focus, its text selected.
//
// A field goes by its accessible name, which every dialog sets on its
// edits, so that the message and a screen reader say the same.
#pragma once

#include <limits>
#include <string>
#include <string_view>

class QComboBox;
class QLineEdit;
class QString;
class QWidget;

namespace korvane {

class WindowServices;

// A field the dialog refuses: the control and the message naming it.
struct FieldProblem {
  QWidget* control = nullptr;
  std::string message;
};

inline constexpr double kNoLowerLimit = -std::numeric_limits<double>::infinity();
inline constexpr double kNoUpperLimit = std::numeric_limits<double>::infinity();
inline constexpr int kNoLowerCount = std::numeric_limits<int>::min();
inline constexpr int kNoUpperCount = std::numeric_limits<int>::max();

// The name a field goes by in messages: its accessible name.
std::string FieldName(const QWidget* control);

// A number as an edit shows it: up to 15 significant digits, so that what
// a file holds in "%f" comes back unchanged.
std::string FormatFieldNumber(double value);

// What a field accepts, as the message words it: "a number between -90 and
// 90", "a number of at least 0", "a whole number between 0 and 5", "a
// number" (no limits). Infinite limits and kNoLowerCount / kNoUpperCount
// are no limit.
std::string AcceptedNumbers(double lowest, double highest);
std::string AcceptedWholeNumbers(int lowest, int highest);

// "NAME: enter ACCEPTED." followed by the reason, when there is one.
std::string FieldMessage(const QWidget* control, std::string_view accepted,
                         std::string_view reason = {});

// "NAME: choose WHAT." followed by the reason, for a list without a choice.
std::string ChoiceMessage(const QWidget* control, std::string_view what,
                          std::string_view reason = {});

// Reads a real number between lowest and highest (both allowed) from the
// edit. On failure *value is unchanged and *problem names the field.
bool ReadNumberField(QLineEdit* edit, double lowest, double highest, double* value,
                     FieldProblem* problem);
// The same for whole numbers.
bool ReadIntegerField(QLineEdit* edit, int lowest, int highest, int* value, FieldProblem* problem);

// Shows the message and puts the focus on the field, its text selected. A
// disabled field cannot take the focus: the message then says that it is
// disabled for the current choice.
void RefuseField(WindowServices& services, const FieldProblem& problem);

// Sets the field's accessible name (the name messages use) and its tooltip,
// the field's meaning and unit.
void DescribeField(QWidget* control, const QString& name, const QString& tooltip);

// A new edit holding text, described as DescribeField describes it.
QLineEdit* DescribedEdit(QWidget* parent, const QString& text, const QString& name,
                         const QString& tooltip);

// A number as an edit shows it: with enough digits to give back the value
// it came from when it is read again.
QString FormatEditNumber(double value);

// Chooses the list item whose text is name (no item when none is).
void ShowListItem(QComboBox* combo, const std::string& name);
// The text of the chosen list item; "" when none is chosen.
std::string ChosenListItem(const QComboBox* combo);

}  // namespace korvane
