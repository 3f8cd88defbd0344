/*
 * Builds the controls of the optimization options dialog and runs the dialog as a command. The
 * constructor gives nearly every input an object name made of its kind and identifier, and the
 * lookups Combo, Edit, Check and Spin find it again by that name, so the exchange of values needs
 * no stored pointers to single fields. Widgets that are switched together are gathered into lists
 * for ApplyEnabling, and the signals are connected before the first UpdateData(false) fills the
 * controls. EditOptimizationOptions reads the options, hands them to the dialog and gives it a
 * commit function, which writes them while the dialog is still open.
 */
#include "app/optimization_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/dialog_fields.h"
#include "app/dialog_layout.h"
#include "design/settings_file.h"
#include "optim/de_settings.h"

namespace korvane {
namespace {

// Name("check", 1405) gives "check1405". The constructor and the lookups must both build their
// names here, because a control named in any other way would not be found again.
QString Name(const char* kind, int id) {
  return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id);
}

// The two overloads let MakeList fill a list from C strings as well as from std::string; both are
// read as UTF-8.
QString ItemText(const char* item) { return QString::fromUtf8(item); }
QString ItemText(const std::string& item) { return QString::fromStdString(item); }

// Items may be any range whose elements ItemText can convert. The rows keep the order of the
// range, so a row number is also a position in it, which the spacing list relies on.
template <class Items>
QComboBox* MakeList(QWidget* parent, int id, const Items& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(Name("combo", id));
  combo->setEditable(false);  // only the items of the list can be chosen
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  for (const auto& item : items) combo->addItem(ItemText(item));
  // Qt makes the first item added to an empty combo box the current one. Going back to -1 leaves
  // the list without a choice, so that a value never set does not look like the first item.
  combo->setCurrentIndex(-1);
  return combo;
}

// No validator is set here, so the edit takes any text while the user types. What it holds is
// judged only when UpdateData(true) reads it.
QLineEdit* MakeEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(Name("edit", id));
  // Room for a number such as "-0.000123456" at any display scaling.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0.0001234567")) +
                        edit->fontMetrics().averageCharWidth() * 2);
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* text) {
  return new QLabel(QString::fromUtf8(text), parent);
}

// A field with its name for messages and its tooltip; the label beside it
// shows the same tooltip.
void Describe(QWidget* field, QLabel* label, const char* name, const char* tooltip) {
  // This call has to come first: the label copies its tooltip back from the field below.
  DescribeField(field, QString::fromUtf8(name), QString::fromUtf8(tooltip));
  // The check boxes carry their own text and pass nullptr, so there is no label to link to them.
  if (label != nullptr) {
    label->setToolTip(field->toolTip());
    label->setBuddy(field);
  }
}

}  // namespace

// Every widget ends up with a parent, so Qt deletes them with the dialog and the raw pointers kept
// as members stay valid as long as it lives. The services are held by reference and must outlive
// the dialog. The order of the steps matters: the fields must exist before the enabling lists, the
// tab order and the connections use them, and UpdateData comes after all of them because it looks
// the controls up by name.
COptimizationDlg::COptimizationDlg(WindowServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
  setWindowTitle(QStringLiteral("Optimization options"));
  setObjectName(QStringLiteral("COptimizationDlg"));

  // The groups scroll when the screen is too small for them; OK and Cancel
  // stay in view.
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("optimizationFields"));

  // Choose optimizer -------------------------------------------------------
  auto* optimizerGroup = new QGroupBox(QStringLiteral("Choose optimizer"), content);
  // The optimizer, the strategy, the simplex choice and the replacement are exchanged by their
  // text and not by their row. ApplyEnabling compares the chosen text with kDeOptimizerName and
  // kAnnealingOptimizerName, so the items of this list must match those names exactly.
  QComboBox* optimizer = MakeList(optimizerGroup, kOptimizerId, OptimizerListNames());
  QLineEdit* tolerance = MakeEdit(optimizerGroup, kToleranceId);
  QLineEdit* minimum = MakeEdit(optimizerGroup, kMinimumValueId);
  QLabel* optimizerLabel = MakeLabel(optimizerGroup, "Optimizer:");
  QLabel* toleranceLabel = MakeLabel(optimizerGroup, "N = 1/Tol:");
  QLabel* minimumLabel = MakeLabel(optimizerGroup, "Minimum function value");
  auto* optimizerLayout = new QGridLayout(optimizerGroup);
  optimizerLayout->addWidget(optimizerLabel, 0, 0);
  optimizerLayout->addWidget(optimizer, 1, 0);
  optimizerLayout->addWidget(toleranceLabel, 0, 1);
  optimizerLayout->addWidget(tolerance, 1, 1);
  optimizerLayout->addWidget(minimumLabel, 0, 2);
  optimizerLayout->addWidget(minimum, 1, 2);
  Describe(optimizer, optimizerLabel, "Optimizer", "The optimizer a run uses.");
  Describe(tolerance, toleranceLabel, "N = 1/Tol",
           "The inverse of the tolerance: Downhill Simplex, Powell's method and annealing stop "
           "at the tolerance 1/N, Differential Evolution asks whether to go on when the error "
           "variance of its population falls below it; a whole number of at least 1.");
  Describe(minimum, minimumLabel, "Minimum function value",
           "Differential Evolution asks whether to go on once the error falls below this value; "
           "kept with the case's settings in Settings.r.");
  // These two sit in the optimizer group, which stays enabled for every optimizer, so they need a
  // list of their own to follow Differential Evolution.
  deOnly_ = {minimum, minimumLabel};

  // DE: Differential Evolution parameters ----------------------------------
  deGroup_ = new QGroupBox(QStringLiteral("DE: Differential Evolution parameters"), content);
  QComboBox* strategy = MakeList(deGroup_, kStrategyId, StrategyListNames());
  QLineEdit* d = MakeEdit(deGroup_, kDId);
  // A child disabled by itself stays disabled when Qt enables its group again, so ApplyEnabling
  // can switch deGroup_ without opening this field. Its text still counts: UpdateData(true) reads
  // D back from here.
  d->setEnabled(false);  // the case's design-variable count
  QLineEdit* np = MakeEdit(deGroup_, kNPId);
  QLineEdit* upper = MakeEdit(deGroup_, kUpperBoundId);
  QLineEdit* lower = MakeEdit(deGroup_, kLowerBoundId);
  QLineEdit* f = MakeEdit(deGroup_, kFId);
  QLineEdit* cr = MakeEdit(deGroup_, kCRId);
  QLineEdit* seed = MakeEdit(deGroup_, kSeedId);
  QLineEdit* genmax = MakeEdit(deGroup_, kGenmaxId);
  QLineEdit* refresh = MakeEdit(deGroup_, kRefreshId);
  auto* deLayout = new QGridLayout(deGroup_);
  QLabel* strategyLabel = MakeLabel(deGroup_, "Strategy: DE/perturbed/# difference/crossover");
  deLayout->addWidget(strategyLabel, 0, 0, 1, 3);
  deLayout->addWidget(strategy, 1, 0, 1, 3);
  Describe(strategy, strategyLabel, "Strategy",
           "How a trial member is made: the member perturbed (best, rand or rand-to-best), the "
           "number of difference vectors and the crossover (exponential or binomial).");
  // One line of a grid with a label on the left and an edit on the right, used for the annealing
  // group too. The strings are plain pointers, which is enough because the tables hold literals.
  struct DeRow {
    const char* label;
    QLineEdit* edit;
    const char* name;
    const char* tooltip;
  };
  // The order of the entries is the order on the screen. The tab order is a separate list further
  // down, so a field added or moved here has to be added or moved there too.
  const DeRow deRows[] = {
      {"Number of parameters D:", d, "Number of parameters D",
       "The design variables of the case, as the geometry and target options give them."},
      {"Population size NP (~=10D):", np, "Population size NP",
       "Members of the population, about ten times D; at most 500, and at least what the "
       "strategy, the hybridization and the immune acceleration take."},
      {"Parameter upper bound:", upper, "Parameter upper bound",
       "Kept in the DE data file and only compared with the lower bound: the initial "
       "population lies between the bounds of the geometry options."},
      {"Parameter lower bound:", lower, "Parameter lower bound",
       "Kept in the DE data file; not above the upper bound."},
      {"weighting factor F:", f, "Weighting factor F",
       "Weight of the difference vectors in a mutation, usually 0.5 to 1."},
      {"Crossover factor CR:", cr, "Crossover factor CR",
       "Probability that a variable is taken from the mutation; 0 to 1."},
      {"Random number seed:", seed, "Random number seed",
       "Start of the random sequence of the run; a whole number of at least 1."},
      {"Max # of generations:", genmax, "Max # of generations",
       "Generations before the run asks whether to go on; at least 1."}};
  // Rows 0 and 1 hold the strategy label and its list. The eight entries therefore take rows 2 to
  // 9, and the counter leaves the loop at 10 for the refresh line.
  int row = 2;
  for (const DeRow& r : deRows) {
    QLabel* label = MakeLabel(deGroup_, r.label);
    deLayout->addWidget(label, row, 0);
    deLayout->addWidget(r.edit, row, 1);
    Describe(r.edit, label, r.name, r.tooltip);
    ++row;
  }
  // The refresh line is built outside the table because it has a third part, the unit after the
  // edit.
  QLabel* refreshLabel = MakeLabel(deGroup_, "Refresh output every");
  deLayout->addWidget(refreshLabel, row, 0);
  deLayout->addWidget(refresh, row, 1);
  deLayout->addWidget(MakeLabel(deGroup_, "generations."), row, 2);
  Describe(refresh, refreshLabel, "Refresh interval",
           "Generations between two progress reports in the window; at least 1.");
  // The group takes the spare height of the left column and can grow taller than its rows. The
  // empty row 11 absorbs that height, so the fields stay together at the top.
  deLayout->setRowStretch(row + 1, 1);

  // SA: the annealing schedule ---------------------------------------------
  annealingGroup_ = new QGroupBox(QStringLiteral("SA: Simulated Annealing schedule"), content);
  QLineEdit* saM = MakeEdit(annealingGroup_, kAnnealingMId);
  QLineEdit* saEpsilon = MakeEdit(annealingGroup_, kAnnealingEpsilonId);
  QLineEdit* saK = MakeEdit(annealingGroup_, kAnnealingKId);
  auto* saLayout = new QGridLayout(annealingGroup_);
  const DeRow saRows[] = {
      {"Evaluations per temperature, m:", saM, "Evaluations per temperature m",
       "Function evaluations at each temperature; 0 to 1000000."},
      {"Cooling rate, epsilon:", saEpsilon, "Cooling rate epsilon",
       "Fraction by which the temperature falls after each stage; 0 to 1."},
      {"Start temperature factor, k:", saK, "Start temperature factor k",
       "The start temperature is k times the lowest error of the first simplex."}};
  // The counter is shared by all the grids and has to start again at 0 for each new one; the
  // annealing fields take rows 0 to 2.
  row = 0;
  for (const DeRow& r : saRows) {
    QLabel* label = MakeLabel(annealingGroup_, r.label);
    saLayout->addWidget(label, row, 0);
    saLayout->addWidget(r.edit, row, 1);
    Describe(r.edit, label, r.name, r.tooltip);
    ++row;
  }

  // HDE: Hybridized Differential Evolution ---------------------------------
  hdeGroup_ = new QGroupBox(QStringLiteral("HDE: Hybridized Differential Evolution"), content);
  auto* hybridize = new QCheckBox(QStringLiteral("&Hybridize DE with Downhill Simplex"), hdeGroup_);
  hybridize->setObjectName(Name("check", kHybridizeId));
  QComboBox* simplex = MakeList(hdeGroup_, kSimplexChoiceId, kSimplexChoiceNames);
  QComboBox* replacement = MakeList(hdeGroup_, kReplacementChoiceId, kReplacementListNames);
  QLineEdit* frequency = MakeEdit(hdeGroup_, kFrequencyId);
  QLineEdit* iterations = MakeEdit(hdeGroup_, kSimplexIterationsId);
  QLabel* simplexLabel = MakeLabel(hdeGroup_, "Simplex choice:");
  QLabel* replacementLabel = MakeLabel(hdeGroup_, "Replacement choice:");
  QLabel* frequencyLabel = MakeLabel(hdeGroup_, "Frequency:      Every");
  QLabel* frequencyUnit = MakeLabel(hdeGroup_, "generations.");
  QLabel* iterationsLabel = MakeLabel(hdeGroup_, "# simplex iterations:");
  auto* hdeLayout = new QGridLayout(hdeGroup_);
  hdeLayout->addWidget(hybridize, 0, 0, 1, 3);
  hdeLayout->addWidget(simplexLabel, 1, 0);
  hdeLayout->addWidget(simplex, 1, 1, 1, 2);
  hdeLayout->addWidget(replacementLabel, 2, 0);
  hdeLayout->addWidget(replacement, 2, 1, 1, 2);
  hdeLayout->addWidget(frequencyLabel, 3, 0);
  hdeLayout->addWidget(frequency, 3, 1);
  hdeLayout->addWidget(frequencyUnit, 3, 2);
  hdeLayout->addWidget(iterationsLabel, 4, 0);
  hdeLayout->addWidget(iterations, 4, 1);
  Describe(hybridize, nullptr, "Hybridize DE with Downhill Simplex",
           "Every few generations a Downhill Simplex search starts from members of the "
           "population.");
  Describe(simplex, simplexLabel, "Simplex choice",
           "Which members span the simplex of the hybrid step.");
  Describe(replacement, replacementLabel, "Replacement choice",
           "Which members the vertices of the simplex replace after its search.");
  Describe(frequency, frequencyLabel, "Frequency",
           "Generations between two hybrid steps; at least 1.");
  Describe(iterations, iterationsLabel, "# simplex iterations",
           "Iteration limit of each simplex search.");
  // Describe reaches only the field and its one label, so the unit behind the edit gets the same
  // tooltip by hand.
  frequencyUnit->setToolTip(frequency->toolTip());
  // The check box is left out of the list on purpose: it switches these fields, and if it were
  // disabled along with them the hybridization could not be turned on again.
  simplexFields_ = {simplex,   simplexLabel,  replacement, replacementLabel, frequency,
                    frequencyLabel, frequencyUnit, iterations, iterationsLabel};

  // VBDE: Variable Birthrate Differential Evolution ------------------------
  vbdeGroup_ =
      new QGroupBox(QStringLiteral("VBDE: Variable Birthrate Differential Evolution"), content);
  // This group has no check box. BR = 0 already stands for the fixed birthrate, so the field is
  // open whenever Differential Evolution is chosen.
  QLineEdit* br = MakeEdit(vbdeGroup_, kBRId);
  auto* vbdeLayout = new QGridLayout(vbdeGroup_);
  QLabel* brLabel = MakeLabel(vbdeGroup_, "Birthrate, BR:");
  vbdeLayout->addWidget(MakeLabel(vbdeGroup_, "(NB: for fixed birthrate, set BR = 0)"), 0, 0, 1, 2);
  vbdeLayout->addWidget(brLabel, 1, 0);
  vbdeLayout->addWidget(br, 1, 1);
  Describe(br, brLabel, "Birthrate BR",
           "Share of the population born again each generation; 0 to 1, 0 for a fixed "
           "birthrate.");

  // IADE: Immune Accelerated Differential Evolution ------------------------
  iadeGroup_ =
      new QGroupBox(QStringLiteral("IADE: Immune Accelerated Differential Evolution"), content);
  auto* iade =
      new QCheckBox(QStringLiteral("&Accelerate DE with simulated immune system"), iadeGroup_);
  iade->setObjectName(Name("check", kIadeId));
  QLineEdit* pga = MakeEdit(iadeGroup_, kPGAId);
  QLineEdit* pba = MakeEdit(iadeGroup_, kPBAId);
  QLineEdit* pea = MakeEdit(iadeGroup_, kPEAId);
  QLabel* pgaLabel = MakeLabel(iadeGroup_, "Percent antiGen for Accel, PGA:");
  QLabel* pbaLabel = MakeLabel(iadeGroup_, "Percent antiBody for Accel, PBA:");
  QLabel* peaLabel = MakeLabel(iadeGroup_, "Percent Exposure for Accel, PEA:");
  auto* iadeLayout = new QGridLayout(iadeGroup_);
  iadeLayout->addWidget(iade, 0, 0, 1, 2);
  iadeLayout->addWidget(pgaLabel, 1, 0);
  iadeLayout->addWidget(pga, 1, 1);
  iadeLayout->addWidget(pbaLabel, 2, 0);
  iadeLayout->addWidget(pba, 2, 1);
  iadeLayout->addWidget(peaLabel, 3, 0);
  iadeLayout->addWidget(pea, 3, 1);
  Describe(iade, nullptr, "Accelerate DE with simulated immune system",
           "The best members act as antigens that the others, as antibodies, are moved towards.");
  Describe(pga, pgaLabel, "PGA", "Share of the population taken as antigens, percent; 0 to 100.");
  Describe(pba, pbaLabel, "PBA",
           "Share of the population taken as antibodies, percent; 0 to 100.");
  Describe(pea, peaLabel, "PEA",
           "Share of each antibody exposed to an antigen, percent; 0 to 100.");
  // As with the simplex fields, the box that switches these percentages is not in the list.
  immuneFields_ = {pga, pgaLabel, pba, pbaLabel, pea, peaLabel};

  // The design search: the case's own choices of Settings.r ---------------
  designGroup_ = new QGroupBox(QStringLiteral("Design search"), content);
  // The object name stays the same while ApplyEnabling changes the title of the group with the
  // lock of the design search.
  designGroup_->setObjectName(QStringLiteral("designSearch"));
  std::vector<std::string> spacingWords;
  // The rows must follow kSpacingListOrder, because ExchangeDesign turns the chosen row back into
  // a mode by indexing that array. UpdateData and ApplyEnabling go further and use the number of a
  // mode as its row, so the numbering of SpacingMode and this order must agree.
  for (SpacingMode mode : kSpacingListOrder) spacingWords.emplace_back(SpacingModeWord(mode));
  QComboBox* spacing = MakeList(designGroup_, kSpacingId, spacingWords);
  QLineEdit* staggerRange = MakeEdit(designGroup_, kStaggerRangeId);
  QLineEdit* pitchRange = MakeEdit(designGroup_, kPitchRangeId);
  QLineEdit* bezierRange = MakeEdit(designGroup_, kBezierRangeId);
  auto* polish = new QCheckBox(QStringLiteral("Polish the best design by &least squares"),
                               designGroup_);
  polish->setObjectName(Name("check", kPolishId));
  auto* rounds = new QSpinBox(designGroup_);
  rounds->setObjectName(Name("spin", kFurtherRoundsId));
  // The spin box keeps to this range by itself: typed numbers cannot leave it, and setValue pulls
  // a larger stored count down to the limit. ExchangeDesign can therefore take the value without a
  // check.
  rounds->setRange(0, kMostFurtherRounds);
  // As wide as the edits, with room for the arrows besides.
  rounds->setMinimumWidth(staggerRange->minimumWidth() + 2 * rounds->fontMetrics().height());
  QLineEdit* outletWeight = MakeEdit(designGroup_, kOutletWeightId);
  QLabel* spacingLabel = MakeLabel(designGroup_, "Spacing:");
  QLabel* staggerLabel = MakeLabel(designGroup_, "Stagger range, \u00b1 deg:");
  QLabel* pitchLabel = MakeLabel(designGroup_, "Pitch/chord range, \u00b1 fraction:");
  QLabel* bezierLabel = MakeLabel(designGroup_, "Bezier range, \u00b1 chords (0 = classic):");
  QLabel* roundsLabel = MakeLabel(designGroup_, "Further rounds of DE:");
  QLabel* weightLabel = MakeLabel(designGroup_, "Outlet-angle weight:");
  auto* designLayout = new QGridLayout(designGroup_);
  const std::pair<QLabel*, QWidget*> designRows[] = {
      {spacingLabel, spacing}, {staggerLabel, staggerRange}, {pitchLabel, pitchRange},
      {bezierLabel, bezierRange}, {nullptr, polish},         {roundsLabel, rounds},
      {weightLabel, outletWeight}};
  row = 0;
  for (const auto& [label, field] : designRows) {
    // A null label marks a field with text of its own. Here that is the polish box, which spans
    // both columns of row 4.
    if (label == nullptr) {
      designLayout->addWidget(field, row, 0, 1, 2);
    } else {
      designLayout->addWidget(label, row, 0);
      designLayout->addWidget(field, row, 1);
    }
    ++row;
  }
  Describe(spacing, spacingLabel, "Spacing",
           "Which spacing variables a pressure-distribution design carries: classic (stagger "
           "and pitch/chord free over -15..15 degrees and 0.1..2), free (both free around the "
           "case's own spacing), pitch-fixed (the case's pitch/chord, the stagger free around "
           "its own) or fixed (the case's own spacing).");
  Describe(staggerRange, staggerLabel, "Stagger range",
           "Half-width of the stagger range around the case's stagger, degrees; above 0 and at "
           "most 90. Used by the spacings free and pitch-fixed.");
  Describe(pitchRange, pitchLabel, "Pitch/chord range",
           "Half-width of the pitch/chord range around the case's ratio, as a fraction of it; "
           "above 0 and below 1. Used by the spacing free.");
  Describe(bezierRange, bezierLabel, "Bezier range",
           "Half-width of Differential Evolution's first population around each initial Bezier "
           "control value, chords; 0 keeps the classic range (+0.05 / -0.02).");
  Describe(polish, nullptr, "Polish the best design by least squares",
           "At the end of every run of a pressure-distribution target the best design is "
           "improved by a least-squares fit to the target.");
  Describe(rounds, roundsLabel, "Further rounds",
           "Further rounds of Differential Evolution, each from the initial design with a seed "
           "of its own and polished, until a design comes close to the target; the best of all "
           "rounds is the run's. 0 to 100.");
  // The spin box's own edit is what a screen reader reaches first.
  if (auto* roundsEdit = rounds->findChild<QLineEdit*>()) {
    // The name and the tooltip are copied from the spin box, so this has to follow the Describe
    // call that set them.
    DescribeField(roundsEdit, rounds->accessibleName(), rounds->toolTip());
  }
  Describe(outletWeight, weightLabel, "Outlet-angle weight",
           "Weight of the outlet-angle term of a pressure target's error; 1 is classic (one "
           "degree weighs as a Cp difference of 2 pi / 360 at one target point); above 0.");
  staggerFields_ = {staggerRange, staggerLabel};
  pitchFields_ = {pitchRange, pitchLabel};
  // These fields lie in the design group but depend on the optimizer, not on the spacing. The
  // spacing list, the polish box and the outlet-angle weight are in no list and follow the group
  // alone.
  deSearchFields_ = {bezierRange, bezierLabel, rounds, roundsLabel};

  // OK and Cancel at the top right ------------------------------------------
  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("button1"));
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("button2"));
  // Push buttons in a QDialog are auto-default, so a focused Cancel would otherwise take over the
  // Enter key. Without it Enter still goes to OK, while Space presses a focused Cancel.
  cancelButton_->setAutoDefault(false);

  // The layouts made here without a parent pass to the layout they are added to, which then owns
  // them.
  auto* leftColumn = new QVBoxLayout;
  leftColumn->addWidget(deGroup_, 1);
  leftColumn->addWidget(annealingGroup_);
  auto* rightColumn = new QVBoxLayout;
  rightColumn->addWidget(hdeGroup_);
  rightColumn->addWidget(vbdeGroup_);
  rightColumn->addWidget(iadeGroup_);
  rightColumn->addWidget(designGroup_);
  rightColumn->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(leftColumn, 1);
  columns->addLayout(rightColumn, 1);
  auto* fields = new QVBoxLayout(content);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->addWidget(optimizerGroup);
  fields->addLayout(columns, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  // The content takes all the stretch, so a wider window widens the fields and not the column of
  // buttons.
  layout->addWidget(ScrollingContent(content, this), 1);
  layout->addLayout(buttons);

  // Tab order: the groups from top to bottom, the left column before the
  // right one, then OK and Cancel.
  const std::vector<QWidget*> order = {
      optimizer, tolerance, minimum,  strategy,    d,         np,    upper,      lower,
      f,         cr,        seed,     genmax,      refresh,   saM,   saEpsilon,  saK,
      hybridize, simplex,   replacement, frequency, iterations, br,  iade,       pga,
      pba,       pea,       spacing,   staggerRange, pitchRange, bezierRange, polish, rounds,
      outletWeight, okButton_, cancelButton_};
  // setTabOrder links two widgets at a time, so each call has to start with the widget the call
  // before ended on: optimizer to tolerance, then tolerance to minimum, and so on. A field missing
  // from the list would not get its place in the chain. Disabled fields may stay in it, as Tab
  // passes over them.
  for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  connect(okButton_, &QPushButton::clicked, this, &COptimizationDlg::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &COptimizationDlg::reject);
  // These connections exist before the controls are filled, so ApplyEnabling can run while
  // UpdateData(false) is only part of the way through. That does no harm, since it sets its states
  // from scratch each time and UpdateData calls it once more at the end.
  connect(optimizer, &QComboBox::currentIndexChanged, this, &COptimizationDlg::ApplyEnabling);
  connect(hybridize, &QCheckBox::toggled, this, &COptimizationDlg::ApplyEnabling);
  connect(iade, &QCheckBox::toggled, this, &COptimizationDlg::ApplyEnabling);
  connect(spacing, &QComboBox::currentIndexChanged, this, [this](int index) {
    // D follows the spacing variables the chosen spacing frees.
    const std::vector<int>& counts = values_.variablesBySpacing;
    // The counts are indexed by the row of the spacing list: if they were {10, 10, 9, 8}, choosing
    // row 2 would put 9 into D. The index is -1 when nothing is chosen, and the vector may be
    // shorter than the list; in both cases D keeps its text.
    if (index >= 0 && static_cast<size_t>(index) < counts.size()) {
      // Only the text of the field changes here. The value in values_ follows when OK reads the
      // controls.
      Edit(kDId)->setText(QString::number(counts[static_cast<size_t>(index)]));
    }
    // The spacing also decides which range fields are open, so the states are renewed here as they
    // are for the other switches.
    ApplyEnabling();
  });

  // Until SetValues is called the controls show the default contents of values_. This also sets
  // the first enabled states.
  UpdateData(false);
  FitToScreen(this);
}

// findChild searches the whole tree of children on each call, so it also reaches controls nested
// in the groups and the scrolling content. The class uses the results of these lookups without a
// null check, so an identifier has to be passed to the lookup of its own kind.
QComboBox* COptimizationDlg::Combo(int id) const {
  return findChild<QComboBox*>(Name("combo", id));
}
QLineEdit* COptimizationDlg::Edit(int id) const {
  return findChild<QLineEdit*>(Name("edit", id));
}
QCheckBox* COptimizationDlg::Check(int id) const {
  return findChild<QCheckBox*>(Name("check", id));
}
// The further rounds are the one value held in a spin box; Edit(kFurtherRoundsId) would return
// nullptr.
QSpinBox* COptimizationDlg::Spin(int id) const {
  return findChild<QSpinBox*>(Name("spin", id));
}

// The dialog is modal and lives only for this call. What was read at the start stays in options,
// so that the commit can pass it to WriteOptimizationOptions beside the edited values.
bool EditOptimizationOptions(AppState& state, WindowServices& services, QWidget* parent) {
  // The option files report what they lack on a console nobody reads, as
  // the other option commands do; Settings.r's failure goes to the dialog.
  NullConsole console;
  const OptimizationOptions options = ReadOptimizationOptions(state, console);
  COptimizationDlg dialog(services, parent);
  dialog.SetValues(options.values);
  // The lambda captures state, options and console by reference. All three outlive the dialog,
  // which is declared after the two local ones and destroyed before them. The commit may run more
  // than once, since OK can be pressed again after a failed write.
  dialog.SetCommit([&](const OptimizationDialogValues& values) {
    return WriteOptimizationOptions(state, options.read, values, console);
  });
  // exec returns Accepted only after COptimizationDlg::accept has reached its end, so true also
  // means that the commit reported success.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace korvane
