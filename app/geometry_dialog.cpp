/*
 * Builds the geometry dialog from a table of control numbers and moves values between its widgets
 * and a GeometryOptions record. BuildControls creates the widgets and registers them under their
 * numbers; SetOptions, ApplyEnabling and ReadControls look them up by number, so it has to run
 * before them. An edit restarts a single-shot timer, and its timeout draws a copy of the record
 * filled from the fields, while OK and the preview buttons read into the record itself and report
 * a refused field. Clicks on the parameterization and degree buttons also reach the shared program
 * state at once, without waiting for OK.
 */
#include "app/geometry_dialog.h"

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
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <iterator>
#include <utility>
#include <vector>

#include "app/dialog_fields.h"
#include "app/dialog_layout.h"
#include "app/preview_pane.h"
#include "base/angle_limits.h"
#include "geometry/shape_parameter_table.h"

namespace korvane {
namespace {

// An edit for one number, as wide as a number in "%f" needs rather than
// the platform's wide default, so that the parameter tables stay compact.
class NumberEdit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // Keeps the height of the style's own hint and replaces the width by that of an 11-character
  // sample plus two x widths for frame and margins. Both are measured in the widget's font, so the
  // field grows with it.
  QSize sizeHint() const override {
    QSize size = QLineEdit::sizeHint();
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("-10.0000000"));
    size.setWidth(text + 2 * fontMetrics().horizontalAdvance(QLatin1Char('x')));
    return size;
  }
};

// The controls of each shape-parameter row and the ranges it accepts, in
// the order of the data file.
struct RowControls {
  // The four numbers become keys of controls_ and part of the object names, so a number may appear
  // once in the whole dialog, not just once in its row.
  int initialId;
  int optimizeId;
  int lowerId;
  int upperId;
  // The value range is applied to the initial value, the bound range to both population bounds.
  // They differ in two rows: b17 takes an initial value up to 1000 but bounds up to 1, and
  // gamma_le takes an initial value down to -0.5 but bounds from 0.
  double valueLowest;
  double valueHighest;
  double boundLowest;
  double boundHighest;
};
// The position is the link to the data file: entry 0 is file row 1. The names at the line ends are
// not read by the code, so a moved entry would tie its fields and ranges to another parameter.
constexpr std::array<RowControls, kParameterFileRows> kRowControls = {{
    {1083, 1122, 1096, 1106, -0.5, 1.507, -0.5, 1.507},  // alpha_te
    {1078, 1116, 1086, 1087, 0.0, 1.0, 0.0, 1.0},        // b0 / b1
    {1057, 1112, 1068, 1069, 0.0, 1.0, 0.0, 1.0},        // b15
    {1081, 1120, 1092, 1093, 0.0, 1000.0, 0.0, 1.0},     // b17
    {1098, 1117, 1099, 1100, 0.0, 1.0, 0.0, 1.0},        // b2
    {1054, 1109, 1062, 1063, 0.0, 1.0, 0.0, 1.0},        // b8
    {1059, 1114, 1072, 1073, 0.0, 1.507, 0.0, 1.507},    // beta_te
    {1058, 1113, 1070, 1071, 0.0, 1.0, 0.0, 1.0},        // dzte
    {1077, 1115, 1084, 1085, -0.5, 1.507, 0.0, 1.507},   // gamma_le
    {1053, 1108, 1060, 1061, 0.0, 1.0, 0.0, 1.0},        // rle
    {1079, 1118, 1088, 1089, 0.0, 1.0, 0.0, 1.0},        // xc
    {1055, 1110, 1064, 1065, 0.0, 1.0, 0.0, 1.0},        // xt
    {1080, 1119, 1090, 1091, 0.0, 1.0, 0.0, 1.0},        // yc
    {1056, 1111, 1066, 1067, 0.0, 1.0, 0.0, 1.0},        // yt
    {1082, 1121, 1094, 1095, 0.0, 1.0, 0.0, 1.0},        // zte
    {1097, 1125, 1102, 1105, -10.0, 0.0, -10.0, 0.0},    // kc
    {1107, 1126, 1127, 1128, -10.0, 0.0, -10.0, 0.0},    // kt
}};

// What one quantity is: "description, unit", and with the scale flag the
// range its value is a fraction of.
std::string QuantityPhrase(const ShapeQuantity& q) {
  std::string text(q.description);
  text += ", ";
  text += q.unit;
  // Quantities without a scaled range end after the unit; the others get the range appended, so
  // the tooltip explains both readings of the number.
  if (!q.scaledRange.empty()) {
    text += "; scaled, a fraction of the range ";
    text += q.scaledRange;
  }
  return text;
}

// The label and meaning of a data-file row, from the parameter table: the
// names of its quantities ("b0: / b1:"), and what they are, after the
// parameterizations that use the row when not all do.
CGeometryDlg::RowSpec RowOfTable(int row) {
  // `row` counts from 1 as in the data file, the array from 0.
  const RowControls& c = kRowControls[static_cast<size_t>(row - 1)];
  CGeometryDlg::RowSpec spec{{}, c.initialId, c.optimizeId, c.lowerId, c.upperId,
                             c.valueLowest, c.valueHighest, c.boundLowest, c.boundHighest, {}};
  // The quantities are collected before any text is made because their count decides the form: a
  // row with one quantity needs no name in its meaning, while a shared row puts the name before
  // each part.
  std::vector<const ShapeQuantity*> quantities;
  for (const ShapeQuantity& q : ShapeQuantities()) {
    if (q.row == row) quantities.push_back(&q);
  }
  std::string meaning;
  for (const ShapeQuantity* q : quantities) {
    // For a row shared by b0 and b1 the label grows from "b0:" to "b0: / b1:", and the meaning
    // gets the same separator. BuildControls later strips colons and blanks from this label to
    // name the fields.
    if (!spec.label.empty()) spec.label += " / ";
    spec.label += std::string(q->name) + ":";
    if (!meaning.empty()) meaning += " / ";
    meaning += quantities.size() > 1 ? std::string(q->name) + ": " + QuantityPhrase(*q)
                                     : QuantityPhrase(*q);
  }
  const std::string users = RowUsers(row);
  // Without a list of users the meaning starts the sentence and gets a capital; after "users: " it
  // stays as the table has it. The test for an empty text guards the access to the first character
  // when no quantity lies on the row.
  if (users.empty()) {
    if (!meaning.empty()) meaning[0] = static_cast<char>(std::toupper(meaning[0]));
    spec.meaning = meaning + ".";
  } else {
    spec.meaning = users + ": " + meaning + ".";
  }
  return spec;
}

std::array<CGeometryDlg::RowSpec, kParameterFileRows> RowsOfTable() {
  std::array<CGeometryDlg::RowSpec, kParameterFileRows> rows;
  // Row 1 of the file lands at index 0, the index that ParameterFile::rows is read with too.
  for (int row = 1; row <= kParameterFileRows; ++row) rows[static_cast<size_t>(row - 1)] = RowOfTable(row);
  return rows;
}

// The rows (0-based, file order) of one curve in display order, each once.
std::vector<int> DisplayRows(ShapeCurve curve) {
  // The order is that of the quantity table, not of the file. Quantities that share a row would
  // list it twice, so a row already found is skipped and keeps the place of its first quantity.
  std::vector<int> rows;
  for (const ShapeQuantity& q : ShapeQuantities()) {
    if (q.curve != curve) continue;
    if (std::find(rows.begin(), rows.end(), q.row - 1) == rows.end()) rows.push_back(q.row - 1);
  }
  return rows;
}

// The row (0-based) of the b0 / b1 choice.
int LeadingRow() { return QuantityOf(ShapeName::kB0).row - 1; }

}  // namespace

// Filled during static initialization, normally before a QApplication exists, so RowOfTable must
// get by without widgets or fonts. It relies on kRowControls, which is constexpr and therefore set
// before this runs.
const std::array<CGeometryDlg::RowSpec, kParameterFileRows> CGeometryDlg::kRows = RowsOfTable();

// The order of the steps matters. The timer has to exist before SetOptions, whose changes to the
// fields call SchedulePreview; the controls have to exist before SetOptions fills them; and
// FitToScreen needs the finished layout for its size hint.
CGeometryDlg::CGeometryDlg(AppState& state, WindowServices& services, QWidget* parent)
    : QDialog(parent),
      state_(state),
      services_(services),
      preview_(std::make_unique<GeometryPreview>(state.folder)) {
  setWindowTitle(QStringLiteral("Geometry"));
  setObjectName(QStringLiteral("CGeometryDlg"));
  previewTimer_ = new QTimer(this);
  previewTimer_->setObjectName(QStringLiteral("previewTimer"));
  // Single shot, so a burst of edits ends in one refresh: each start() sets the pause back to its
  // full length, and the timer stays quiet after it has fired.
  previewTimer_->setSingleShot(true);
  previewTimer_->setInterval(kPreviewPauseMs);
  connect(previewTimer_, &QTimer::timeout, this, &CGeometryDlg::RefreshPreview);
  BuildControls();
  // Passes the dialog's own record, so the assignment inside SetOptions is a self-assignment that
  // changes nothing. Filling the empty number fields starts the timer, and a first preview follows
  // once the event loop runs.
  SetOptions(options_);
  FitToScreen(this);
}

// Defined here because destroying the owned GeometryPreview needs its complete type, which
// make_unique in the constructor needs as well.
CGeometryDlg::~CGeometryDlg() = default;

// Stores a plain pointer; the widget stays owned by its Qt parent. The object name, for example
// "control1083", lets the control be found from outside by number. Registering a number twice
// would make lookups return the later widget.
void CGeometryDlg::Register(int id, QWidget* control) {
  control->setObjectName(QStringLiteral("control%1").arg(id));
  controls_[id] = control;
}

QLineEdit* CGeometryDlg::MakeNumberEdit(int id, QWidget* parent) {
  auto* edit = new NumberEdit(parent);
  Register(id, edit);
  return edit;
}

// Returns null for a number that was not registered.
QWidget* CGeometryDlg::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// Null when the number is unknown or belongs to another kind of widget. SetOptions and
// ReadControls use the result without a test, so the numbers they pass must be registered as edits
// in BuildControls.
QLineEdit* CGeometryDlg::Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }

// Covers radio buttons, check boxes and push buttons alike, since they share this base class.
QAbstractButton* CGeometryDlg::Button(int id) const {
  return qobject_cast<QAbstractButton*>(Control(id));
}

// Creates widgets in reading order and collects them in tabOrder, which is chained once at the
// end. The signals are connected last, so nothing done to a control during construction starts a
// preview or a handler.
void CGeometryDlg::BuildControls() {
  std::vector<QWidget*> tabOrder;
  const int indent = fontMetrics().horizontalAdvance(QStringLiteral("MM"));
  // The fields scroll when the screen is too small for them; the pane and
  // the buttons stay in view.
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("geometryFields"));

  // The parameterization, each type with the options that belong to it.
  typeGroup_ = new QButtonGroup(this);
  // Radio buttons with the same parent exclude one another unless they are in groups. The type and
  // degree buttons share `content`, so without separate groups choosing a degree would clear the
  // type.
  degreeGroup_ = new QButtonGroup(this);
  leadingGroup_ = new QButtonGroup(this);

  auto* typeGrid = new QGridLayout;
  // Column 0 is an indent: the type buttons start in it and span the grid, while the options that
  // belong to a type start in column 1 below it.
  typeGrid->setColumnMinimumWidth(0, indent);
  auto* parsec =
      new QRadioButton(QStringLiteral("&PARSEC parameters used to define blade profiles."), content);
  Register(kParsecId, parsec);
  typeGroup_->addButton(parsec, kParsecType);
  typeGrid->addWidget(parsec, 0, 0, 1, 4);

  auto* degreeLabel = new QLabel(QStringLiteral("Degree of the leading-edge camber curve:"), content);
  auto* degree2 = new QRadioButton(QStringLiteral("&2"), content);
  auto* degree3 = new QRadioButton(QStringLiteral("&3"), content);
  Register(kDegree2Id, degree2);
  Register(kDegree3Id, degree3);
  // The group ids are not the degrees: 0 means degree 2 with 3 control points, 1 means degree 3
  // with 4. SetOptions, ApplyEnabling and ReadControls translate by these ids.
  degreeGroup_->addButton(degree2, 0);
  degreeGroup_->addButton(degree3, 1);
  auto* degreeRow = new QHBoxLayout;
  degreeRow->addWidget(degree2);
  degreeRow->addWidget(degree3);
  degreeRow->addStretch(1);
  typeGrid->addWidget(degreeLabel, 1, 1);
  typeGrid->addLayout(degreeRow, 1, 2, 1, 2);

  auto* scale = new QCheckBox(QStringLiteral("Scale variables bi as percentage between bounds."), content);
  Register(kScaleId, scale);
  typeGrid->addWidget(scale, 2, 1, 1, 3);

  auto* bezier = new QRadioButton(QStringLiteral("&Bezier control points"), content);
  Register(kBezierId, bezier);
  typeGroup_->addButton(bezier, kBezierType);
  typeGrid->addWidget(bezier, 3, 0, 1, 4);

  // File names become words of pointer files: no white space, at most
  // kMaxWordLength characters.
  const QRegularExpression word(QStringLiteral("\\S*"));
  auto* camberLabel = new QLabel(QStringLiteral("Camber variable file:"), content);
  auto* camberFile = new QLineEdit(content);
  Register(kCamberFileId, camberFile);
  camberFile->setMaxLength(kMaxWordLength);
  // The validator restrains typing and pasting; text put in by setText() does not pass through it.
  // The pattern also matches an empty text, so the field can be cleared.
  camberFile->setValidator(new QRegularExpressionValidator(word, camberFile));
  camberLabel->setBuddy(camberFile);
  auto* optimizeCamber = new QCheckBox(QStringLiteral("Optimize &camber curve"), content);
  Register(kOptimizeCamberId, optimizeCamber);
  typeGrid->addWidget(camberLabel, 4, 1);
  typeGrid->addWidget(camberFile, 4, 2);
  typeGrid->addWidget(optimizeCamber, 4, 3);

  auto* thicknessLabel = new QLabel(QStringLiteral("Thickness variable file:"), content);
  auto* thicknessFile = new QLineEdit(content);
  Register(kThicknessFileId, thicknessFile);
  thicknessFile->setMaxLength(kMaxWordLength);
  thicknessFile->setValidator(new QRegularExpressionValidator(word, thicknessFile));
  thicknessLabel->setBuddy(thicknessFile);
  auto* optimizeThickness = new QCheckBox(QStringLiteral("Optimize &thickness curve"), content);
  Register(kOptimizeThicknessId, optimizeThickness);
  typeGrid->addWidget(thicknessLabel, 5, 1);
  typeGrid->addWidget(thicknessFile, 5, 2);
  typeGrid->addWidget(optimizeThickness, 5, 3);

  auto* bp3333 =
      new QRadioButton(QStringLiteral("BP3333 parameters used to define blade profiles."), content);
  Register(kBp3333Id, bp3333);
  typeGroup_->addButton(bp3333, kBp3333Type);
  typeGrid->addWidget(bp3333, 6, 0, 1, 4);
  typeGrid->setColumnStretch(3, 1);

  // The ampersand marks the keyboard shortcut in the button text and has no place in a spoken or
  // displayed description, so it is removed here.
  DescribeField(parsec, parsec->text().remove(QLatin1Char('&')),
                QStringLiteral("PARSEC: the blade from leading-edge radius, thickness and camber "
                               "crests and trailing-edge angles (the parameter tables)."));
  DescribeField(degree2, QStringLiteral("Leading-edge camber curve of degree 2"),
                QStringLiteral("PARSEC: a quadratic camber leading-edge curve (3 control points); "
                               "b0 or b1 and b2 are not used."));
  DescribeField(degree3, QStringLiteral("Leading-edge camber curve of degree 3"),
                QStringLiteral("PARSEC: a cubic camber leading-edge curve (4 control points), "
                               "shaped by b0 or b1 and b2."));
  DescribeField(scale, scale->text(),
                QStringLiteral("PARSEC: b0, b1, b2, b8, b15 and b17 are fractions of the range "
                               "each may take, so that every value from 0 to 1 gives a blade."));
  DescribeField(bezier, bezier->text().remove(QLatin1Char('&')),
                QStringLiteral("Bezier: the camber and thickness curves from the control points "
                               "of the two variable files."));
  DescribeField(camberFile, QStringLiteral("Camber variable file"),
                QStringLiteral("File with the initial Bezier camber variables c0 to c7, one a "
                               "line; at most 15 characters, no spaces."));
  DescribeField(optimizeCamber, QStringLiteral("Optimize camber curve"),
                QStringLiteral("The camber variables are design variables of the run."));
  DescribeField(thicknessFile, QStringLiteral("Thickness variable file"),
                QStringLiteral("File with the initial Bezier thickness variables t0 to t6, one a "
                               "line; at most 15 characters, no spaces."));
  DescribeField(optimizeThickness, QStringLiteral("Optimize thickness curve"),
                QStringLiteral("The thickness variables are design variables of the run."));
  DescribeField(bp3333, bp3333->text(),
                QStringLiteral("BP3333: four cubic Bezier curves from the Bezier-PARSEC "
                               "parameters, with the crest curvatures kc and kt."));

  tabOrder.insert(tabOrder.end(), {parsec, degree2, degree3, scale, bezier, camberFile,
                                   optimizeCamber, thicknessFile, optimizeThickness, bp3333});

  // The spacing and the panel length.
  auto* spacingRow = new QHBoxLayout;
  struct SpacingField {
    const char* label;
    int id;
    const char* tooltip;
  };
  const SpacingField spacing[] = {
      {"Initial pitch/chord ratio:", kPitchChordId,
       "Blade spacing (pitch) over chord of the initial cascade; 0 to 100."},
      {"Initial stagger angle (degrees):", kStaggerId,
       "Stagger angle of the initial cascade, degrees; -90 to 90."},
      {"Maximum panel length:", kPanelLengthId,
       "Longest surface panel of the flow calculation, chord fractions; 0.001 to 1. Kept in "
       "memory only, 0.04 whenever the dialog opens."}};
  for (const auto& [text, id, tooltip] : spacing) {
    auto* label = new QLabel(QString::fromLatin1(text), content);
    QLineEdit* edit = MakeNumberEdit(id, content);
    // chopped(1) drops the colon, making "Maximum panel length:" into "Maximum panel length". A
    // label added to this list therefore has to end with a colon, or it loses its last letter.
    DescribeField(edit, QString::fromLatin1(text).chopped(1), QString::fromLatin1(tooltip));
    // Copies the tooltip from the edit, so it has to come after DescribeField.
    label->setToolTip(edit->toolTip());
    label->setBuddy(edit);
    spacingRow->addWidget(label);
    spacingRow->addWidget(edit);
    spacingRow->addSpacing(indent);
    tabOrder.push_back(edit);
  }
  spacingRow->addStretch(1);

  // The two shape-parameter tables.
  auto makeGroup = [&](const char* title, ShapeCurve curve) {
    // Holds 0-based file rows in display order: `k` below is the place in the table on screen, and
    // rows[k] is the index into kRows.
    const std::vector<int> rows = DisplayRows(curve);
    const int rowCount = static_cast<int>(rows.size());
    auto* group = new QGroupBox(QString::fromLatin1(title), content);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Initial value"), group), 0, 1, Qt::AlignCenter);
    // The header takes two grid rows. This title spans both, and "Initial population" spans the
    // two columns whose bounds are titled in the second row.
    grid->addWidget(new QLabel(QStringLiteral(" Optimize parameter?"), group), 0, 2, 2, 1,
                    Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Initial population"), group), 0, 3, 1, 2,
                    Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Lower bound"), group), 1, 3, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Upper bound"), group), 1, 4, Qt::AlignCenter);
    for (int k = 0; k < rowCount; ++k) {
      const RowSpec& spec = kRows[static_cast<size_t>(rows[static_cast<size_t>(k)])];
      // Skips the two header rows, so the first parameter sits in grid row 2.
      const int line = k + 2;
      // This file row stores one number that is either b0 or b1, so two radio buttons take the
      // place of the label and the four fields beside them serve whichever is chosen.
      if (rows[static_cast<size_t>(k)] == LeadingRow()) {
        auto* b0 = new QRadioButton(QStringLiteral("b&0:"), group);
        auto* b1 = new QRadioButton(QStringLiteral("b&1:"), group);
        Register(kB0Id, b0);
        Register(kB1Id, b1);
        // The ids 0 and 1 are the values of freeLeadingParameter itself; SetOptions and
        // ReadControls pass them through without translation.
        leadingGroup_->addButton(b0, 0);
        leadingGroup_->addButton(b1, 1);
        auto* choice = new QHBoxLayout;
        choice->addWidget(b0);
        choice->addWidget(b1);
        grid->addLayout(choice, line, 0);
        tabOrder.push_back(b0);
        tabOrder.push_back(b1);
        b0->setToolTip(QStringLiteral("The parameter of this row is b0, the x of the control "
                                      "point; b1 follows from gamma_le."));
        b1->setToolTip(QStringLiteral("The parameter of this row is b1, the y of the control "
                                      "point; b0 follows from gamma_le."));
      } else {
        auto* label = new QLabel(QString::fromStdString(spec.label), group);
        label->setToolTip(QString::fromStdString(spec.meaning));
        grid->addWidget(label, line, 0);
      }
      QLineEdit* initial = MakeNumberEdit(spec.initialId, group);
      auto* optimize = new QCheckBox(QStringLiteral("yes"), group);
      Register(spec.optimizeId, optimize);
      QLineEdit* lower = MakeNumberEdit(spec.lowerId, group);
      QLineEdit* upper = MakeNumberEdit(spec.upperId, group);
      // "alpha_te:" names the fields "alpha_te initial value" and so on.
      const QString name = QString::fromStdString(spec.label).remove(QLatin1Char(':')).remove(
          QLatin1Char(' '));
      const QString meaning = QString::fromStdString(spec.meaning);
      // The shared row's label "b0: / b1:" becomes "b0/b1", so its first field is called "b0/b1
      // initial value".
      DescribeField(initial, name + QStringLiteral(" initial value"),
                    meaning + QStringLiteral(" Initial value of the design."));
      DescribeField(optimize, name + QStringLiteral(" optimize parameter"),
                    QStringLiteral("%1 is a design variable of the run.").arg(name));
      DescribeField(lower, name + QStringLiteral(" lower bound"),
                    meaning + QStringLiteral(" Lowest value of the initial DE population; "
                                             "not above the upper bound when optimized."));
      DescribeField(upper, name + QStringLiteral(" upper bound"),
                    meaning + QStringLiteral(" Highest value of the initial DE population."));
      grid->addWidget(initial, line, 1);
      grid->addWidget(optimize, line, 2, Qt::AlignCenter);
      grid->addWidget(lower, line, 3);
      grid->addWidget(upper, line, 4);
      tabOrder.insert(tabOrder.end(), {initial, optimize, lower, upper});
    }
    // Gives spare height to the first free grid row. With 8 parameters they fill grid rows 2 to 9
    // and row 10 stretches, so the shorter of the two tables keeps its rows together at the top.
    grid->setRowStretch(rowCount + 2, 1);
    return group;
  };
  auto* tables = new QHBoxLayout;
  // makeGroup appends to tabOrder as it runs, so the order of these two calls is also the order in
  // which Tab visits the tables.
  tables->addWidget(makeGroup(" Thickness curve parameters:", ShapeCurve::kThickness));
  tables->addWidget(makeGroup(" Camber curve parameters:", ShapeCurve::kCamber));

  auto* fields = new QVBoxLayout(content);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->addLayout(typeGrid);
  fields->addLayout(spacingRow);
  fields->addLayout(tables);
  fields->addStretch(1);

  // The pane with its two buttons beside the fields, OK and Cancel below.
  pane_ = new CPreviewPane(this);
  auto* previewBlade = new QPushButton(QStringLiteral("Preview initial blade only"), this);
  auto* previewPressure =
      new QPushButton(QStringLiteral("Preview initial pressure distribution"), this);
  previewBlade->setToolTip(
      QStringLiteral("Draws the initial blade of the entries in the pane now; the pane then "
                     "follows the entries."));
  previewPressure->setToolTip(
      QStringLiteral("Solves the flow of the initial design with the flow quantities of the "
                     "aerodynamic target and draws its pressure distribution; the pane keeps "
                     "solving it as the entries change. OK then leaves the geometry files and "
                     "PresDist.prn in the case folder."));
  Register(kPreviewBladeId, previewBlade);
  Register(kPreviewPressureId, previewPressure);
  // In a dialog a push button with autoDefault becomes the default while it has the focus.
  // Switching that off for both preview buttons leaves OK as the marked default for Enter.
  previewBlade->setAutoDefault(false);
  previewPressure->setAutoDefault(false);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  okButton_ = box->button(QDialogButtonBox::Ok);
  cancelButton_ = box->button(QDialogButtonBox::Cancel);
  okButton_->setDefault(true);
  tabOrder.insert(tabOrder.end(), {previewBlade, previewPressure, okButton_, cancelButton_});

  auto* previewColumn = new QVBoxLayout;
  previewColumn->addWidget(pane_, 1);
  previewColumn->addWidget(previewBlade);
  previewColumn->addWidget(previewPressure);
  // The fields take the width they ask for; the pane takes what is left.
  auto* top = new QHBoxLayout;
  // The scroll area becomes the parent of `content`. QScrollArea needs the widget's layout to be
  // set before it takes the widget, so this has to stay after `fields` is built.
  top->addWidget(ScrollingContent(content, this));
  top->addLayout(previewColumn, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(box);

  // Each call links one neighbouring pair, and together they form the chain. Both widgets of a
  // pair must be in the same window, which holds now that the whole tree hangs below the dialog.
  for (size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  // clicked() comes from the user's action and not from setChecked(), so filling the dialog in
  // SetOptions does not run these handlers and leaves the shared program state alone.
  connect(parsec, &QRadioButton::clicked, this, &CGeometryDlg::OnParsec);
  connect(bezier, &QRadioButton::clicked, this, &CGeometryDlg::OnBezier);
  connect(bp3333, &QRadioButton::clicked, this, &CGeometryDlg::OnBp3333);
  connect(degree2, &QRadioButton::clicked, this, &CGeometryDlg::OnDegree2);
  connect(degree3, &QRadioButton::clicked, this, &CGeometryDlg::OnDegree3);
  connect(previewBlade, &QPushButton::clicked, this, &CGeometryDlg::OnPreviewBlade);
  connect(previewPressure, &QPushButton::clicked, this, &CGeometryDlg::OnPreviewPressure);
  connect(box, &QDialogButtonBox::accepted, this, &CGeometryDlg::accept);
  connect(box, &QDialogButtonBox::rejected, this, &CGeometryDlg::reject);

  // Every entry the preview depends on restarts the pause.
  for (const auto& [id, control] : controls_) {
    // textChanged and toggled, unlike clicked, also fire for changes made by code, so SetOptions
    // leads to a refresh too. The two preview buttons are registered as well but are not
    // checkable, which keeps them out.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      connect(edit, &QLineEdit::textChanged, this, &CGeometryDlg::SchedulePreview);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control);
               button != nullptr && button->isCheckable()) {
      connect(button, &QAbstractButton::toggled, this, &CGeometryDlg::SchedulePreview);
    }
  }
}

namespace {

// An id without a button, such as -1, means "no choice" and clears the group; checkedId() then
// returns -1, which the readers below have to expect.
void CheckInGroup(QButtonGroup* group, int id) {
  if (QAbstractButton* button = group->button(id)) {
    button->setChecked(true);
    return;
  }
  // No choice: an exclusive group lets go of its button only this way.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  // Exclusivity has to be restored, or later clicks could leave several buttons of the group
  // checked.
  group->setExclusive(true);
}

QString Number(double value) { return QString::fromStdString(FormatFieldNumber(value)); }

}  // namespace

// Takes over the whole record first, so that values the controls cannot show survive until they
// are read back. The shared program state is not touched here.
void CGeometryDlg::SetOptions(const GeometryOptions& options) {
  options_ = options;
  const ParameterFile& parameters = options.parameters;
  CheckInGroup(typeGroup_, options.geometryType);
  // A count of 3 selects id 0 and 4 selects id 1. Another count, say 5, selects nothing, and
  // ReadControls then keeps the 5 in the record.
  CheckInGroup(degreeGroup_, parameters.leCamberPoints == 3 ? 0 : parameters.leCamberPoints == 4 ? 1 : -1);
  CheckInGroup(leadingGroup_, parameters.freeLeadingParameter);
  Button(kScaleId)->setChecked(parameters.scaleFlag != 0);
  Edit(kCamberFileId)->setText(QString::fromStdString(options.camberFile));
  Edit(kThicknessFileId)->setText(QString::fromStdString(options.thicknessFile));
  Button(kOptimizeCamberId)->setChecked(options.optimizeCamber);
  Button(kOptimizeThicknessId)->setChecked(options.optimizeThickness);
  Edit(kPitchChordId)->setText(Number(options.pitchChord));
  Edit(kStaggerId)->setText(Number(options.stagger));
  Edit(kPanelLengthId)->setText(Number(options.maxPanelLength));
  for (size_t row = 0; row < kRows.size(); ++row) {
    const RowSpec& spec = kRows[row];
    const ParameterFileRow& values = parameters.rows[row];
    Edit(spec.initialId)->setText(Number(values.initial));
    // Any nonzero flag ticks the box, but ReadControls writes back 1: a flag of 2 is normalized by
    // a pass through the dialog.
    Button(spec.optimizeId)->setChecked(values.flag != 0);
    Edit(spec.lowerId)->setText(Number(values.lower));
    Edit(spec.upperId)->setText(Number(values.upper));
  }
  // Has to come after the groups are set, because it derives the enabling from their checked
  // buttons.
  ApplyEnabling();
}

// Derives the enabling from the checked type and degree and changes no values: a disabled field
// keeps its text. ReadControls looks at the result when it decides which pairs of bounds to check,
// so this has to run after each change of type or degree.
void CGeometryDlg::ApplyEnabling() {
  const int type = typeGroup_->checkedId();
  const bool threePoints = degreeGroup_->checkedId() == 0;

  bool bezierControls = true;
  bool degreeButtons = true;
  bool leadingButtons = true;
  bool scaleBox = true;
  // The rows of the parameterization chosen; with no choice every row but
  // those of the 4-point camber leading edge when 3 points are chosen.
  const ShapeParameterization* table = nullptr;
  // `table` stays null for Bezier and for no choice. PARSEC without a chosen degree counts as the
  // 4-point form, since threePoints is false then.
  if (type == kParsecType) table = threePoints ? &Parsec3Parameterization() : &Parsec4Parameterization();
  if (type == kBp3333Type) table = &Bp3333Parameterization();
  std::array<bool, kParameterFileRows> rows{};
  for (int row = 1; row <= kParameterFileRows; ++row) {
    bool used = true;
    if (type == kBezierType) {
      used = false;
    } else if (table != nullptr) {
      used = ParameterOnRow(*table, row) != nullptr;
    } else if (threePoints) {
      // Reached with no type chosen but 3 points selected. A row is disabled here when the 4-point
      // table has it and the 3-point table does not; a row found in neither table stays enabled.
      used = ParameterOnRow(Parsec3Parameterization(), row) != nullptr ||
             ParameterOnRow(Parsec4Parameterization(), row) == nullptr;
    }
    rows[static_cast<size_t>(row - 1)] = used;
  }

  // Starting from everything enabled, Bezier keeps just its file controls and PARSEC gives those
  // up. With 3 points the b0 / b1 choice goes as well, whatever the type, and BP3333 switches all
  // four sets off. With no type and 4 points everything stays enabled.
  if (type == kBezierType) {
    degreeButtons = leadingButtons = scaleBox = false;
  } else if (type == kParsecType) {
    bezierControls = false;
  }
  if (threePoints) leadingButtons = false;
  if (type == kBp3333Type) bezierControls = degreeButtons = leadingButtons = scaleBox = false;

  for (int id : {kCamberFileId, kThicknessFileId, kOptimizeCamberId, kOptimizeThicknessId}) {
    Control(id)->setEnabled(bezierControls);
  }
  Control(kDegree2Id)->setEnabled(degreeButtons);
  Control(kDegree3Id)->setEnabled(degreeButtons);
  Control(kB0Id)->setEnabled(leadingButtons);
  Control(kB1Id)->setEnabled(leadingButtons);
  Control(kScaleId)->setEnabled(scaleBox);
  for (size_t row = 0; row < kRows.size(); ++row) {
    const RowSpec& spec = kRows[row];
    for (int id : {spec.initialId, spec.optimizeId, spec.lowerId, spec.upperId}) {
      Control(id)->setEnabled(rows[row]);
    }
  }
}

// After a user's click the button is checked already; CheckInGroup makes the handler give the same
// result when called directly. The shared state takes the type now, options_ takes it when the
// controls are next read.
void CGeometryDlg::OnParsec() {
  CheckInGroup(typeGroup_, kParsecType);
  state_.shell.geometryType = kParsecType;
  ApplyEnabling();
}

void CGeometryDlg::OnBezier() {
  CheckInGroup(typeGroup_, kBezierType);
  state_.shell.geometryType = kBezierType;
  ApplyEnabling();
}

void CGeometryDlg::OnBp3333() {
  CheckInGroup(typeGroup_, kBp3333Type);
  state_.shell.geometryType = kBp3333Type;
  ApplyEnabling();
}

// Degree 2 means three control points. SetLeCamberPoints ignores the call while a run is active,
// but the dialog's own choice still changes and reaches the options through ReadControls.
void CGeometryDlg::OnDegree2() {
  CheckInGroup(degreeGroup_, 0);
  SetLeCamberPoints(state_, 3);
  ApplyEnabling();
}

// Degree 3 means four control points; the b0 / b1 buttons, disabled for three points, can be
// enabled again by ApplyEnabling.
void CGeometryDlg::OnDegree3() {
  CheckInGroup(degreeGroup_, 1);
  SetLeCamberPoints(state_, 4);
  ApplyEnabling();
}

// Reads the controls in a fixed order and stops at the first refused number, described in
// *problem. The fields before it are stored in *options by then, so a false result means a partly
// updated record. Disabled number fields are read and checked against their ranges too.
bool CGeometryDlg::ReadControls(GeometryOptions* options, bool crossChecks,
                                FieldProblem* problem) {
  GeometryOptions& o = *options;
  ParameterFile& parameters = o.parameters;
  o.geometryType = typeGroup_->checkedId();
  const int degree = degreeGroup_->checkedId();
  // With no button checked the id is -1 and the record keeps its former count; the b0 / b1 choice
  // below follows the same rule.
  if (degree >= 0) parameters.leCamberPoints = degree == 0 ? 3 : 4;
  const int leading = leadingGroup_->checkedId();
  if (leading >= 0) parameters.freeLeadingParameter = leading;
  parameters.scaleFlag = Button(kScaleId)->isChecked() ? 1 : 0;
  o.camberFile = Edit(kCamberFileId)->text().toStdString();
  o.thicknessFile = Edit(kThicknessFileId)->text().toStdString();
  o.optimizeCamber = Button(kOptimizeCamberId)->isChecked();
  o.optimizeThickness = Button(kOptimizeThicknessId)->isChecked();
  if (!ReadNumberField(Edit(kPitchChordId), 0.0, 100.0, &o.pitchChord, problem)) return false;
  if (!ReadNumberField(Edit(kStaggerId), -kMaxStaggerDeg, kMaxStaggerDeg, &o.stagger, problem)) return false;
  if (!ReadNumberField(Edit(kPanelLengthId), 0.001, 1.0, &o.maxPanelLength, problem)) return false;
  for (size_t row = 0; row < kRows.size(); ++row) {
    const RowSpec& spec = kRows[row];
    ParameterFileRow& values = parameters.rows[row];
    // The initial value is held against the value range and the bounds against the bound range.
    // For b17, 250 lies within the limits as an initial value (0 to 1000) but not as a bound (0 to
    // 1).
    if (!ReadNumberField(Edit(spec.initialId), spec.valueLowest, spec.valueHighest, &values.initial,
                         problem)) {
      return false;
    }
    values.flag = Button(spec.optimizeId)->isChecked() ? 1 : 0;
    if (!ReadNumberField(Edit(spec.lowerId), spec.boundLowest, spec.boundHighest, &values.lower,
                         problem) ||
        !ReadNumberField(Edit(spec.upperId), spec.boundLowest, spec.boundHighest, &values.upper,
                         problem)) {
      return false;
    }
  }
  // The comparison of bounds is left to OK. Previews skip it, so a pair of bounds that is only
  // half edited does not hold up the drawing.
  if (!crossChecks) return true;

  // The initial population of an optimized parameter is drawn between its
  // bounds: a lower bound above the upper one leaves nothing to draw from.
  // Rows the current choice does not use are not checked.
  for (size_t row = 0; row < kRows.size(); ++row) {
    const RowSpec& spec = kRows[row];
    const ParameterFileRow& values = parameters.rows[row];
    QLineEdit* lower = Edit(spec.lowerId);
    // Equal bounds pass. For an optimized, enabled row with bounds 0.6 and 0.4 the lower field is
    // refused, and the message offers the range from the row's lowest bound up to 0.4, the upper
    // bound just read.
    if (values.flag == 0 || !lower->isEnabled() || values.lower <= values.upper) continue;
    *problem = {lower, FieldMessage(lower, AcceptedNumbers(spec.boundLowest, values.upper),
                                    "The lower bound may not lie above the upper bound.")};
    return false;
  }
  return true;
}

// Reads straight into options_ and reports a refusal to the user. Callers must stop on false,
// since the record may then mix new and old values.
bool CGeometryDlg::Exchange(bool crossChecks) {
  FieldProblem problem;
  if (ReadControls(&options_, crossChecks, &problem)) return true;
  RefuseField(services_, problem);
  return false;
}

bool CGeometryDlg::ExchangeFromControls() { return Exchange(false); }

// A refused field returns before QDialog::accept, so the dialog stays open for correction.
void CGeometryDlg::accept() {
  if (!Exchange(true)) return;
  // After a preview button, the design is built once in the case folder,
  // which the previews in the scratch folder left untouched.
  if (requested_ != Requested::kNothing) {
    std::string message;
    // The message stays empty when an active run prevented the build, and then nothing is shown
    // here. In either case the dialog goes on to close: a failed build does not take back the
    // accepted options.
    if (!BuildAcceptedDesign(state_, services_, options_, requested_ == Requested::kPressure,
                             &message) &&
        !message.empty()) {
      services_.ShowMessage(message);
    }
  }
  QDialog::accept();
}

// QDialog sends both accept and reject through done(), so stopping the timer here keeps a pending
// refresh from firing after the dialog has closed.
void CGeometryDlg::done(int result) {
  previewTimer_->stop();
  QDialog::done(result);
}

// Stops the pending refresh first, as this call builds the current entries itself. When a field is
// refused it returns before the mode changes, so the pane keeps following the kind of preview it
// had.
void CGeometryDlg::Preview(bool pressure) {
  previewTimer_->stop();
  if (!ExchangeFromControls()) return;
  // Sets what later refreshes build, and the blade button switches it back. requested_ below does
  // not step back: after a pressure preview followed by a blade preview, the pane follows the
  // blade, but OK still builds with the pressure distribution.
  pressurePreview_ = pressure;
  if (pressure) {
    requested_ = Requested::kPressure;
  } else if (requested_ == Requested::kNothing) {
    requested_ = Requested::kBlade;
  }
  const PreviewResult result = preview_->Build(options_, pressure);
  pane_->ShowResult(result);
  // The pane gets the result in either case; the message box is added because the user asked for
  // this build, whereas a refresh by the timer shows its outcome in the pane alone.
  if (!result.built) {
    services_.ShowMessage(CouldNotBuildMessage(result.error));
  }
}

void CGeometryDlg::OnPreviewBlade() { Preview(false); }
void CGeometryDlg::OnPreviewPressure() { Preview(true); }

// start() on a running timer begins the interval anew, so the refresh comes one full pause after
// the last change.
void CGeometryDlg::SchedulePreview() { previewTimer_->start(); }

void CGeometryDlg::SetPreviewPause(int milliseconds) { previewTimer_->setInterval(milliseconds); }

const std::filesystem::path& CGeometryDlg::PreviewFolder() const { return preview_->Dir(); }

void CGeometryDlg::RefreshPreview() {
  // After a timeout the single-shot timer is stopped already; this matters when the method is
  // called directly while a refresh is still pending.
  previewTimer_->stop();
  // The pane follows what the fields hold now; the dialog's record changes
  // only through OK and the preview buttons.
  GeometryOptions entries = options_;
  FieldProblem problem;
  // Half-typed numbers are normal at this point, so the problem is passed to the pane as text and
  // no message box interrupts the typing.
  if (!ReadControls(&entries, false, &problem)) {
    pane_->ShowStale(QString::fromStdString(problem.message));
    return;
  }
  // Checked after the fields, so a bad number is reported ahead of a missing parameterization.
  if (entries.geometryType == kNoGeometryType) {
    pane_->ShowStale(QStringLiteral("Choose a parameterization to see the initial blade."));
    return;
  }
  // Builds the kind of preview that the last accepted button press selected.
  pane_->ShowResult(preview_->Build(entries, pressurePreview_));
}

}  // namespace korvane
