/*
 * Edits one ConstraintFile record through a form whose rows come from a table, kRows, built here
 * from the shape parameter table and the control tables below. The same kRows drives creating the
 * widgets, filling them and reading them back, so a row changed there changes in all three.
 * Widgets are found by numeric id through controls_, which BuildControls fills; nothing may look
 * one up before it has run. SetOptions copies a record in, and OK runs accept, which closes the
 * dialog only when ExchangeFromControls has read every field into options_.
 */
#include "app/constraints_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/shape_parameter_table.h"
#include "run/constraint_options.h"
#include "app/dialog_fields.h"
#include "app/dialog_layout.h"

namespace korvane {
namespace {

// An edit for one number, as wide as a bound in "%f" needs.
class NumberEdit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // Keeps the style's height and replaces only the width: the eleven characters of "1000.000000",
  // the largest bound and weight in six decimals, plus two x widths as room for frame and cursor.
  QSize sizeHint() const override {
    QSize size = QLineEdit::sizeHint();
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("1000.000000"));
    size.setWidth(text + 2 * fontMetrics().horizontalAdvance(QLatin1Char('x')));
    return size;
  }
};

// Plain text is forced because Qt otherwise guesses the format, and captions such as "0 <= b8 <
// sqrt(" contain characters that also open markup.
QLabel* PlainLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Uses the same formatting as the limits in the refusal messages, so a value reads alike in both
// places.
QString Number(double value) { return QString::fromStdString(FormatFieldNumber(value)); }

// Upper ends of what ExchangeFromControls accepts for percentages and weights; both ranges start
// at 0. The tooltips spell out 100 and 1000 as text, so a new limit has to be entered there too.
constexpr double kPercentHighest = 100.0;
constexpr double kWeightHighest = 1000.0;

}  // namespace

namespace {

// The controls and bound ranges of one constraint row.
struct RowControls {
  // The tables below fill this struct by position, so the field order must stay as it is. The four
  // ids become keys of controls_ and must differ between rows, because Register replaces an
  // earlier entry with the same id.
  int checkId;
  int lowerId;
  int upperId;
  int weightId;
  // This range applies to the lower and the upper bound alike, but not to the weight.
  double boundLowest;
  double boundHighest;
};

// The shape-parameter rows by the parameter they constrain; the names,
// meanings, sides, order and file rows come from the parameter table.
struct ParameterControls {
  // Where several quantities share a data-file row, only the first one in the parameter table is
  // looked up, so the entry has to carry that name.
  ShapeName name;
  RowControls controls;
};
// Looked up by name, so the order here does not affect the screen. The first entry, for example,
// gives rle the check box 1133, the bounds 1140 and 1141 and the weight 1203, with bounds accepted
// from 0 to 100.
constexpr ParameterControls kParameterControls[] = {
    {ShapeName::kRle, {1133, 1140, 1141, 1203, 0.0, 100.0}},
    {ShapeName::kB8, {1134, 1142, 1143, 1204, 0.0, 1.0}},
    {ShapeName::kXt, {1135, 1144, 1145, 1205, 0.0, 1.0}},
    {ShapeName::kYt, {1136, 1146, 1147, 1206, 0.0, 2.0}},
    {ShapeName::kB15, {1137, 1148, 1149, 1207, 0.0, 1.5}},
    {ShapeName::kDzte, {1138, 1150, 1151, 1208, 0.0, 1.0}},
    {ShapeName::kBetaTe, {1139, 1152, 1153, 1209, 0.0, 1.5}},
    {ShapeName::kGammaLe, {1154, 1162, 1163, 1213, 0.0, 1.5}},
    {ShapeName::kB0, {1155, 1164, 1165, 1214, 0.0, 1.0}},  // b0 or b1
    {ShapeName::kB2, {1156, 1166, 1167, 1215, -0.5, 1.0}},
    {ShapeName::kXc, {1157, 1168, 1169, 1216, 0.0, 1.0}},
    {ShapeName::kYc, {1158, 1170, 1171, 1217, 0.0, 2.0}},
    {ShapeName::kB17, {1159, 1172, 1173, 1218, 0.0, 1.5}},
    {ShapeName::kZte, {1160, 1174, 1175, 1219, 0.0, 100.0}},
    {ShapeName::kAlphaTe, {1161, 1176, 1177, 1220, 0.0, 1.5}},
};

// The crest curvatures have rows of their own among the shape measures, so
// that kc and kt are not constrained as parameters.
bool ConstrainedAsParameter(ShapeName name) {
  // With these two left out, 15 parameter rows remain; with the six measures below they make 21,
  // which matches data-file rows 2 to 22.
  return name != ShapeName::kKc && name != ShapeName::kKt;
}

// The shape measures of one curve, after its parameters.
struct MeasureRow {
  // Has to end in a colon: BuildControls cuts the last character off to form the field names.
  const char* label;
  RowControls controls;
  bool integerBounds;
  // The data-file row, used directly, unlike a parameter's row, to which RowsOfTable adds one.
  int fileRow;
  const char* meaning;
};
// The file rows run 20, 22, 21 because the screen shows the number of inflection points before
// their x-value, while the file holds them the other way round.
constexpr MeasureRow kThicknessMeasures[] = {
    {"curvature         at xt:", {1178, 1179, 1180, 1210, 0.0, 1000.0}, false, 20,
     "the curvature of the thickness curve at its crest xt, per chord"},
    {"number of inflection points (t.e.):", {1184, 1185, 1186, 1211, 0.0, 5.0}, true, 22,
     "the number of inflection points of the thickness trailing-edge curve"},
    {"x-value of inflection points (t.e.):", {1181, 1182, 1183, 1212, 0.0, 1.0}, false, 21,
     "the x of the inflection points of the thickness trailing-edge curve, chord fractions"},
};
// The same swap as on the thickness side: screen order curvature, number, x-value, but file rows
// 17, 19, 18.
constexpr MeasureRow kCamberMeasures[] = {
    {"curvature         at xc:", {1187, 1188, 1189, 1221, 0.0, 1000.0}, false, 17,
     "the curvature of the camber line at its crest xc, per chord"},
    {"number of inflection points (t.e.):", {1193, 1194, 1195, 1222, 0.0, 5.0}, true, 19,
     "the number of inflection points of the camber trailing-edge curve"},
    {"x-value of inflection points (t.e.):", {1190, 1191, 1192, 1223, 0.0, 1.0}, false, 18,
     "the x of the inflection points of the camber trailing-edge curve, chord fractions"},
};

// Each constrained parameter needs its own entry in the table. A name without one gets the first
// entry, and its row would then share the ids of rle.
const RowControls& ControlsOf(ShapeName name) {
  for (const ParameterControls& p : kParameterControls) {
    if (p.name == name) return p.controls;
  }
  return kParameterControls[0].controls;
}

// The result is filled by position, so this list has to follow the field order of RowSpec.
CConstraintsDlg::RowSpec Spec(bool thickness, std::string label, const RowControls& c,
                              bool integerBounds, int fileRow, std::string meaning) {
  return {thickness,     std::move(label), c.checkId, c.lowerId, c.upperId,
          c.weightId,    c.boundLowest,    c.boundHighest, integerBounds, fileRow,
          std::move(meaning)};
}

// The rows top to bottom, thickness side first: each side's shape
// parameters in the table's display order (one row for the quantities a
// data-file row holds, "b0 or b1"), then its shape measures. The constraint
// file keeps a parameter on the row after its parameter-file row.
std::array<CConstraintsDlg::RowSpec, kConstraintFileRows> RowsOfTable() {
  std::array<CConstraintsDlg::RowSpec, kConstraintFileRows> rows;
  // Runs on across both sides. The index is not checked, so parameters and measures together may
  // not exceed kConstraintFileRows.
  size_t next = 0;
  for (const ShapeCurve curve : {ShapeCurve::kThickness, ShapeCurve::kCamber}) {
    const bool thickness = curve == ShapeCurve::kThickness;
    // Parameter-file rows already handled on this side; a second quantity on the same row then
    // adds no second line.
    std::vector<int> done;
    for (const ShapeQuantity& q : ShapeQuantities()) {
      if (q.curve != curve || !ConstrainedAsParameter(q.id)) continue;
      if (std::find(done.begin(), done.end(), q.row) != done.end()) continue;
      done.push_back(q.row);
      std::string names;
      std::string what;
      // Collects the name and description of each quantity on this row, so that b0 and b1 give the
      // label "b0 or b1:" and a meaning that describes both.
      for (const ShapeQuantity& same : ShapeQuantities()) {
        if (same.row != q.row) continue;
        if (!names.empty()) names += " or ";
        names += same.name;
        if (!what.empty()) what += ", or ";
        what += std::string(same.name) + ", the " + std::string(same.description);
      }
      // Parameter-file row 1 becomes data-file row 2, which SetOptions finds at index 0 of the
      // record. The unit is taken from the first quantity, so quantities sharing a row need the
      // same one.
      rows[next++] = Spec(thickness, names + ":", ControlsOf(q.id), false, q.row + 1,
                          what + ", " + std::string(q.unit));
    }
    // Spans let the two tables differ in length, which plain arrays in a conditional expression
    // could not do here.
    for (const MeasureRow& m : thickness ? std::span<const MeasureRow>(kThicknessMeasures)
                                         : std::span<const MeasureRow>(kCamberMeasures)) {
      rows[next++] = Spec(thickness, m.label, m.controls, m.integerBounds, m.fileRow, m.meaning);
    }
  }
  return rows;
}

}  // namespace

// Built once during static initialization and shared by all instances of the dialog.
const std::array<CConstraintsDlg::RowSpec, kConstraintFileRows> CConstraintsDlg::kRows =
    RowsOfTable();

// The order matters: SetOptions uses the edits and buttons without checking for null, so
// BuildControls has to come first. The initial record has no method chosen, which leaves both
// radio buttons clear and the percentages disabled.
CConstraintsDlg::CConstraintsDlg(WindowServices& services, QWidget* parent)
    : QDialog(parent), services_(services), options_(NewConstraintOptions()) {
  setWindowTitle(QStringLiteral("Constraints"));
  setObjectName(QStringLiteral("CConstraintsDlg"));
  BuildControls();
  SetOptions(options_);
  FitToScreen(this);
}

// The map only refers to the widget; its Qt parent owns it. The object name, such as
// "control1131", lets the widget be found from outside through Qt's own lookup.
void CConstraintsDlg::Register(int id, QWidget* control) {
  control->setObjectName(QStringLiteral("control%1").arg(id));
  controls_[id] = control;
}

// Gives null for an id that was never registered.
QWidget* CConstraintsDlg::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// Null as well when the id belongs to another kind of widget, as Edit(kImmuneId) would show.
QLineEdit* CConstraintsDlg::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }

// Serves push buttons, radio buttons and check boxes alike, since all of them derive from
// QAbstractButton.
QAbstractButton* CConstraintsDlg::Button(int id) const {
  return qobject_cast<QAbstractButton*>(Control(id));
}

void CConstraintsDlg::BuildControls() {
  // Gathers the focusable widgets in the order Tab should visit them; the chain itself is set near
  // the end.
  std::vector<QWidget*> tabOrder;

  // Both groups scroll when the screen is too small for them; OK and
  // Cancel stay in view at the top right.
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("constraintFields"));

  // The absolute constraints, with OK and Cancel beside them.
  auto* absolute = new QGroupBox(QStringLiteral("Absolute Constraints"), content);
  auto* absoluteLayout = new QVBoxLayout(absolute);
  QLabel* rejection = PlainLabel(
      "If any absolute constraint is violated, no aerodynamic calculation is performed. (It would "
      "be meaningless.) The error function is assigned a random value between 5000 and 10,000.",
      absolute);
  rejection->setWordWrap(true);
  absoluteLayout->addWidget(rejection);
  absoluteLayout->addWidget(PlainLabel(
      "(1)  Each Bezier curve is a 1-1 function.    (2)  Lower and upper blades are functions.",
      absolute));
  absoluteLayout->addWidget(PlainLabel(
      "(3)  0 <= b8 < sqrt( 2 |rle| xt / 3 ).    (4)  Blade has fewer than 400 data points.",
      absolute));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  Register(kOkId, ok);
  Register(kCancelId, cancel);
  ok->setDefault(true);
  // An auto-default button becomes the default one while it has the focus. Switching that off for
  // Cancel leaves OK as the default throughout.
  cancel->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  tabOrder.insert(tabOrder.end(), {ok, cancel});

  // The user-defined constraints: the constrainer, then the two tables.
  auto* user = new QGroupBox(
      QStringLiteral("User-Defined Constraints (Available only for PARSEC - defined geometries)"),
      content);
  auto* userLayout = new QVBoxLayout(user);

  auto* constrainer = new QGroupBox(QStringLiteral("Constrainer"), user);
  auto* constrainerGrid = new QGridLayout(constrainer);
  auto* immune = new QRadioButton(QStringLiteral("&Immune System."), constrainer);
  auto* penalty = new QRadioButton(QStringLiteral("&Penalty function"), constrainer);
  Register(kImmuneId, immune);
  Register(kPenaltyId, penalty);
  methodGroup_ = new QButtonGroup(this);
  // The button ids are the method codes themselves, so SetOptions can find a button by
  // options.method and ExchangeFromControls can store checkedId() unchanged.
  methodGroup_->addButton(immune, kImmuneSystemMethod);
  methodGroup_->addButton(penalty, kPenaltyMethod);
  QLabel* choose = PlainLabel("Choose percentages:", constrainer);
  // Registered although it is only a label, because EnablePercentages greys it together with the
  // fields.
  Register(kChooseLabelId, choose);
  constrainerGrid->addWidget(immune, 0, 0);
  constrainerGrid->addWidget(penalty, 2, 0);
  constrainerGrid->addWidget(choose, 0, 1);
  tabOrder.insert(tabOrder.end(), {immune, penalty});
  // Each entry holds the caption, then the id of its label and the id of its edit.
  const std::initializer_list<std::pair<const char*, std::pair<int, int>>> percentages = {
      {"Antigens (PG)", {kPgLabelId, kPgId}},
      {"Antibodies (PB)", {kPbLabelId, kPbId}},
      {"Exposure (PE)", {kPeLabelId, kPeId}}};
  int column = 2;
  for (const auto& [text, ids] : percentages) {
    QLabel* label = PlainLabel(text, constrainer);
    auto* edit = new NumberEdit(constrainer);
    Register(ids.first, label);
    Register(ids.second, edit);
    DescribeField(edit, QString::fromLatin1(text),
                  QStringLiteral("Immune system: the share of the population in percent, 0 to "
                                 "100."));
    label->setBuddy(edit);
    constrainerGrid->addWidget(label, 0, column);
    constrainerGrid->addWidget(edit, 1, column);
    tabOrder.push_back(edit);
    ++column;
  }
  // The loop used columns 2 to 4, so column is now 5; this empty column takes the spare width and
  // keeps the fields together.
  constrainerGrid->setColumnStretch(column, 1);
  userLayout->addWidget(constrainer);

  // Builds the table of one side from the kRows entries of that side. It also appends to tabOrder,
  // so the order of the two calls below decides which table Tab reaches first.
  auto makeTable = [&](const char* title, bool thickness) {
    auto* group = new QGroupBox(QString::fromLatin1(title), user);
    auto* grid = new QGridLayout(group);
    int col = 1;
    for (const char* head : {" Constrain parameter?", "Lower bound", "Upper bound", "Weight"}) {
      grid->addWidget(PlainLabel(head, group), 0, col++, Qt::AlignCenter | Qt::AlignBottom);
    }
    // Grid row 0 holds the column heads.
    int line = 1;
    for (const RowSpec& spec : kRows) {
      if (spec.thickness != thickness) continue;
      QLabel* label = PlainLabel(spec.label.c_str(), group);
      grid->addWidget(label, line, 0);
      auto* check = new QCheckBox(QStringLiteral("yes"), group);
      Register(spec.checkId, check);
      // "rle:" names the fields "rle lower bound" and so on; the shape
      // measures, which both sides have, name their curve.
      QString name = QString::fromStdString(spec.label).simplified();
      // Drops the colon. Since simplified() has already folded the padding, "curvature         at
      // xt:" ends up as "curvature at xt".
      name.chop(1);
      if (name.startsWith(QStringLiteral("number")) ||
          name.startsWith(QStringLiteral("x-value"))) {
        name += thickness ? QStringLiteral(", thickness,") : QStringLiteral(", camber,");
      }
      const QString meaning = QString::fromStdString(spec.meaning);
      label->setToolTip(QStringLiteral("Constrains %1.").arg(meaning));
      DescribeField(check, name + QStringLiteral(" constrain parameter"),
                    QStringLiteral("Keeps %1 between the bounds.").arg(meaning));
      grid->addWidget(check, line, 1, Qt::AlignCenter);
      tabOrder.push_back(check);
      const QString accepted = spec.integerBounds
                                   ? QStringLiteral("whole numbers from %1 to %2")
                                   : QStringLiteral("%1 to %2");
      // Gives "whole numbers from 0 to 5" for an inflection point count and "-0.5 to 1" for b2.
      const QString range = accepted.arg(spec.boundLowest).arg(spec.boundHighest);
      int at = 2;
      for (const auto& [id, column, tooltip] :
           {std::tuple{spec.lowerId, " lower bound", QStringLiteral("Lowest %1 allowed; %2.")},
            std::tuple{spec.upperId, " upper bound", QStringLiteral("Highest %1 allowed; %2.")},
            std::tuple{spec.weightId, " weight",
                       QStringLiteral("Weight of the penalty when %1 is outside its bounds; "
                                      "%2.")}}) {
        auto* edit = new NumberEdit(group);
        // The two-argument arg() fills both places in one pass, so a percent sign followed by a
        // digit inside meaning is not taken for a place. The weight states its own range because
        // the row's range limits only the bounds.
        DescribeField(edit, name + QString::fromLatin1(column),
                      id == spec.weightId ? tooltip.arg(meaning, QStringLiteral("0 to 1000"))
                                          : tooltip.arg(meaning, range));
        Register(id, edit);
        grid->addWidget(edit, line, at++);
        tabOrder.push_back(edit);
      }
      ++line;
    }
    // The empty line after the last row takes the spare height, so the rows stay packed at the
    // top.
    grid->setRowStretch(line, 1);
    return group;
  };
  auto* tables = new QHBoxLayout;
  tables->addWidget(makeTable("Thickness Parameters", true));
  tables->addWidget(makeTable("Camber Parameters", false));
  userLayout->addLayout(tables);

  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->addWidget(absolute);
  contentLayout->addWidget(user, 1);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(ScrollingContent(content, this), 1);
  layout->addLayout(buttons);

  DescribeField(immune, QStringLiteral("Immune System"),
                QStringLiteral("Infeasible designs are moved towards feasible ones by the "
                               "immune system, with the three percentages."));
  DescribeField(penalty, QStringLiteral("Penalty function"),
                QStringLiteral("A design outside a constraint's bounds is charged the weighted "
                               "penalty."));

  // Links each widget to its predecessor: OK, Cancel, the two methods, the percentages, then the
  // thickness rows and the camber rows.
  for (size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  // clicked is emitted for user action but not by setChecked, so neither SetOptions nor the
  // handlers' own setChecked calls trigger these slots.
  connect(immune, &QRadioButton::clicked, this, &CConstraintsDlg::OnImmuneSystem);
  connect(penalty, &QRadioButton::clicked, this, &CConstraintsDlg::OnPenaltyFunction);
  connect(ok, &QPushButton::clicked, this, &CConstraintsDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CConstraintsDlg::reject);
}

void CConstraintsDlg::SetOptions(const ConstraintFile& options) {
  options_ = options;
  if (QAbstractButton* chosen = methodGroup_->button(options.method)) {
    chosen->setChecked(true);
  } else {
    // An exclusive group does not let its checked button be cleared, so exclusivity is lifted
    // while both are unchecked and then restored.
    methodGroup_->setExclusive(false);
    for (QAbstractButton* button : methodGroup_->buttons()) button->setChecked(false);
    methodGroup_->setExclusive(true);
  }
  Edit(kPgId)->setText(Number(options.pg));
  Edit(kPbId)->setText(Number(options.pb));
  Edit(kPeId)->setText(Number(options.pe));
  for (const RowSpec& spec : kRows) {
    // Data-file rows start at 2 and the array at 0: the curvature at xt, on row 20, is rows[18].
    const ConstraintFileRow& row = options.rows[static_cast<size_t>(spec.fileRow - 2)];
    Button(spec.checkId)->setChecked(row.flag != 0);
    // The counts are whole numbers: a fraction in the file shows truncated,
    // as it is written back.
    const double lower = spec.integerBounds ? std::trunc(row.lower) : row.lower;
    // Left as it is, an upper bound of 2.7 would show a text that ReadIntegerField refuses,
    // because parsing stops at the point; truncated, it shows 2 and reads back.
    const double upper = spec.integerBounds ? std::trunc(row.upper) : row.upper;
    Edit(spec.lowerId)->setText(Number(lower));
    Edit(spec.upperId)->setText(Number(upper));
    Edit(spec.weightId)->setText(Number(row.weight));
  }
  EnablePercentages(options.method == kImmuneSystemMethod);
}

// Each id in kPercentageGroup must have been registered, as the lookup is used unchecked.
// Disabling keeps the text, so the values are still there when the immune system is chosen again.
void CConstraintsDlg::EnablePercentages(bool enabled) {
  for (int id : kPercentageGroup) Control(id)->setEnabled(enabled);
}

// After a click the button is already checked; setting it here makes a direct call have the same
// effect, and the group clears the other button.
void CConstraintsDlg::OnImmuneSystem() {
  Button(kImmuneId)->setChecked(true);
  EnablePercentages(true);
}

void CConstraintsDlg::OnPenaltyFunction() {
  Button(kPenaltyId)->setChecked(true);
  EnablePercentages(false);
}

// On failure the user has already been told and *value is unchanged, so callers just return false.
bool CConstraintsDlg::ReadNumber(int id, double lowest, double highest, double* value) {
  FieldProblem problem;
  if (ReadNumberField(Edit(id), lowest, highest, value, &problem)) return true;
  RefuseField(services_, problem);
  return false;
}

// Parses as int but stores a double, because the record keeps counts and real bounds in the same
// fields.
bool CConstraintsDlg::ReadInteger(int id, int lowest, int highest, double* value) {
  FieldProblem problem;
  int read = 0;
  if (ReadIntegerField(Edit(id), lowest, highest, &read, &problem)) {
    *value = read;
    return true;
  }
  RefuseField(services_, problem);
  return false;
}

// Writes straight into options_ rather than a copy, so after a refusal the record mixes new and
// old values; it is consistent only once this returns true.
bool CConstraintsDlg::ExchangeFromControls() {
  ConstraintFile& o = options_;
  o.method = methodGroup_->checkedId();
  // The percentages are read whichever method is chosen. A bad value is refused even while its
  // field is disabled, and RefuseField words its message for that case.
  if (!ReadNumber(kPgId, 0.0, kPercentHighest, &o.pg)) return false;
  if (!ReadNumber(kPbId, 0.0, kPercentHighest, &o.pb)) return false;
  if (!ReadNumber(kPeId, 0.0, kPercentHighest, &o.pe)) return false;
  for (const RowSpec& spec : kRows) {
    ConstraintFileRow& row = o.rows[static_cast<size_t>(spec.fileRow - 2)];
    row.flag = Button(spec.checkId)->isChecked() ? 1 : 0;
    if (spec.integerBounds) {
      // These casts lose nothing, as the count rows have the whole limits 0 and 5.
      const int lowest = static_cast<int>(spec.boundLowest);
      const int highest = static_cast<int>(spec.boundHighest);
      if (!ReadInteger(spec.lowerId, lowest, highest, &row.lower)) return false;
      if (!ReadInteger(spec.upperId, lowest, highest, &row.upper)) return false;
    } else {
      if (!ReadNumber(spec.lowerId, spec.boundLowest, spec.boundHighest, &row.lower)) return false;
      if (!ReadNumber(spec.upperId, spec.boundLowest, spec.boundHighest, &row.upper)) return false;
    }
    if (!ReadNumber(spec.weightId, 0.0, kWeightHighest, &row.weight)) return false;
  }
  // A constrained quantity with its lower bound above its upper bound
  // could never be met: every design would pay the penalty.
  for (const RowSpec& spec : kRows) {
    const ConstraintFileRow& row = o.rows[static_cast<size_t>(spec.fileRow - 2)];
    // Rows that are not constrained may hold reversed bounds, and equal bounds pass.
    if (row.flag == 0 || row.lower <= row.upper) continue;
    QLineEdit* lower = Edit(spec.lowerId);
    // The message offers the range that fits the upper bound just read: with xt set to lower 0.6
    // and upper 0.4, it asks for a number between 0 and 0.4.
    const std::string accepted =
        spec.integerBounds
            ? AcceptedWholeNumbers(static_cast<int>(spec.boundLowest), static_cast<int>(row.upper))
            : AcceptedNumbers(spec.boundLowest, row.upper);
    RefuseField(services_, {lower, FieldMessage(lower, accepted,
                                                "The lower bound may not lie above the upper "
                                                "bound.")});
    return false;
  }
  return true;
}

// A refused field leaves the dialog open, because the base class call that closes it is never
// reached.
void CConstraintsDlg::accept() {
  if (!ExchangeFromControls()) return;
  QDialog::accept();
}

}  // namespace korvane
