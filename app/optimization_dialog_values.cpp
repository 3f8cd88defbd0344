// The optimization dialog's values: their exchange with the controls, and
// the checks OK makes before anything is written.
#include "app/optimization_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/dialog_fields.h"
#include "design/settings_file.h"
#include "optim/de_settings.h"

namespace korvane {
namespace {

// The largest evaluation budget of one annealing stage the dialog accepts.
constexpr int kMaxStageEvaluations = 1000000;
// The immune acceleration takes at least this many members as antibodies.
constexpr int kImmuneMembers = 3;
// The widest stagger range of the design search, degrees either side.
constexpr double kWidestStaggerRange = 90.0;
// The widest Bezier range, chords either side of each control value.
constexpr double kWidestBezierRange = 1.0;

}  // namespace

// Anything typed in the controls so far is overwritten. values_ has to be replaced before the
// exchange, because ApplyEnabling reads designLocked from it and the slot of the spacing list
// reads variablesBySpacing.
void COptimizationDlg::SetValues(const OptimizationDialogValues& values) {
  values_ = values;
  UpdateData(false);
}

// Works out every state anew from the current choices in the controls, with only the lock taken
// from values_, so it may be called at any time and repeatedly. The result is more than
// appearance: ExchangeDesign reads the stagger and pitch ranges only when their edits are enabled.
void COptimizationDlg::ApplyEnabling() {
  const std::string optimizer = ChosenListItem(Combo(kOptimizerId));
  const bool de = optimizer == kDeOptimizerName;
  for (QGroupBox* group : {deGroup_, hdeGroup_, vbdeGroup_, iadeGroup_}) group->setEnabled(de);
  for (QWidget* widget : deOnly_) widget->setEnabled(de);
  annealingGroup_->setEnabled(optimizer == kAnnealingOptimizerName);
  const bool hybridize = Check(kHybridizeId)->isChecked();
  // The box alone decides here. With another optimizer the whole group is disabled, and Qt keeps
  // its children disabled with it whatever is set on them.
  for (QWidget* widget : simplexFields_) widget->setEnabled(hybridize);
  const bool immune = Check(kIadeId)->isChecked();
  for (QWidget* widget : immuneFields_) widget->setEnabled(immune);

  // A working run reads the design search as it goes.
  designGroup_->setEnabled(!values_.designLocked);
  designGroup_->setTitle(values_.designLocked
                             ? QStringLiteral("Design search (fixed while a run is working)")
                             : QStringLiteral("Design search"));
  // The row is compared with the numbers of the modes. Pitch-fixed opens the stagger range alone,
  // free opens both ranges, and -1 for no choice matches neither mode and closes both.
  const int spacing = Combo(kSpacingId)->currentIndex();
  const bool stagger = spacing == static_cast<int>(SpacingMode::kFree) ||
                       spacing == static_cast<int>(SpacingMode::kPitchFixed);
  for (QWidget* widget : staggerFields_) widget->setEnabled(stagger);
  const bool pitch = spacing == static_cast<int>(SpacingMode::kFree);
  for (QWidget* widget : pitchFields_) widget->setEnabled(pitch);
  // These lie inside designGroup_, so a locked design search keeps them closed even with
  // Differential Evolution.
  for (QWidget* widget : deSearchFields_) widget->setEnabled(de);
}

// Any whole number passes at this stage. Limits that matter only for the chosen options, such as a
// seed of at least 1, are left to CheckChoices, so they do not hold up a run that has no use for
// the field.
bool COptimizationDlg::ExchangeInt(int id, int* value) {
  return ExchangeInt(id, kNoLowerCount, kNoUpperCount, value);
}

// A refused field has already been reported when this returns false. Callers only pass the false
// on and must not show a second message.
bool COptimizationDlg::ExchangeInt(int id, int low, int high, int* value) {
  FieldProblem problem;
  if (ReadIntegerField(Edit(id), low, high, value, &problem)) return true;
  RefuseField(services_, problem);
  return false;
}

bool COptimizationDlg::ExchangeDouble(int id, double* value) {
  return ExchangeDouble(id, kNoLowerLimit, kNoUpperLimit, value);
}

bool COptimizationDlg::ExchangeDouble(int id, double low, double high, double* value) {
  FieldProblem problem;
  if (ReadNumberField(Edit(id), low, high, value, &problem)) return true;
  RefuseField(services_, problem);
  return false;
}

// The number goes into a local first, so *value is untouched when the field is refused. The range
// 0 to high would admit 0 itself, which the second test shuts out. No problem is requested from
// ReadNumberField, since the message is put together below.
bool COptimizationDlg::ExchangePositive(int id, double high, double* value) {
  QLineEdit* edit = Edit(id);
  double read = 0.0;
  if (ReadNumberField(edit, 0.0, high, &read, nullptr) && read > 0.0) {
    *value = read;
    return true;
  }
  // Without a finite upper limit, as for the outlet-angle weight, the message names only the lower
  // end.
  const std::string accepted =
      std::isfinite(high) ? "a number above 0 and at most " + FormatFieldNumber(high)
                          : std::string("a number above 0");
  RefuseField(services_, {edit, FieldMessage(edit, accepted)});
  return false;
}

// The design search goes to the values only where it may change; a range
// its spacing does not use keeps its value, whatever its field holds.
bool COptimizationDlg::ExchangeDesign() {
  // While the design is locked nothing is read, and values_.design goes on to the commit as it was
  // given.
  if (values_.designLocked) return true;
  // The fields are collected in a copy that replaces values_.design only at the end, so a refusal
  // part of the way through leaves the whole design as it was.
  CaseDesignSettings design = values_.design;
  const int spacing = Combo(kSpacingId)->currentIndex();
  // A list without a choice has the index -1, which must be caught before it is used as a position
  // in kSpacingListOrder.
  if (spacing < 0 || static_cast<size_t>(spacing) >= kSpacingListOrder.size()) {
    QComboBox* combo = Combo(kSpacingId);
    RefuseField(services_, {combo, ChoiceMessage(combo, "classic, free, pitch-fixed or fixed")});
    return false;
  }
  design.spacing = kSpacingListOrder[static_cast<size_t>(spacing)];
  if (Edit(kStaggerRangeId)->isEnabled() &&
      !ExchangePositive(kStaggerRangeId, kWidestStaggerRange, &design.staggerRange)) {
    return false;
  }
  if (Edit(kPitchRangeId)->isEnabled()) {
    QLineEdit* edit = Edit(kPitchRangeId);
    double read = 0.0;
    // Both ends are excluded here, so ExchangePositive does not fit: it would accept 1 as its
    // highest value.
    if (!ReadNumberField(edit, 0.0, 1.0, &read, nullptr) || read <= 0.0 || read >= 1.0) {
      RefuseField(services_, {edit, FieldMessage(edit, "a number above 0 and below 1")});
      return false;
    }
    design.pitchRange = read;
  }
  if (!ExchangeDouble(kBezierRangeId, 0.0, kWidestBezierRange, &design.bezierRange)) return false;
  design.polish = Check(kPolishId)->isChecked();
  design.restarts = Spin(kFurtherRoundsId)->value();
  if (!ExchangePositive(kOutletWeightId, kNoUpperLimit, &design.outletWeight)) return false;
  values_.design = design;
  return true;
}

// Towards the values each accepted field lands in values_ at once, so after a false they hold a
// mixture of new and old contents and must not be committed. The next OK reads all the controls
// again.
bool COptimizationDlg::UpdateData(bool saveAndValidate) {
  OptimizationDialogValues& v = values_;
  if (!saveAndValidate) {
    ShowListItem(Combo(kStrategyId), v.strategyName);
    Check(kHybridizeId)->setChecked(v.hybridize);
    Edit(kFrequencyId)->setText(QString::number(v.de.frequency));
    Edit(kSimplexIterationsId)->setText(QString::number(v.de.simplexIterations));
    ShowListItem(Combo(kReplacementChoiceId), v.replacementName);
    ShowListItem(Combo(kSimplexChoiceId), v.simplexName);
    ShowListItem(Combo(kOptimizerId), v.optimizerName);
    Edit(kToleranceId)->setText(QString::number(v.toleranceInverse));
    Edit(kCRId)->setText(FormatEditNumber(v.de.CR));
    Edit(kBRId)->setText(FormatEditNumber(v.de.BR));
    Edit(kDId)->setText(QString::number(v.de.D));
    Edit(kFId)->setText(FormatEditNumber(v.de.F));
    Edit(kGenmaxId)->setText(QString::number(v.de.genmax));
    Edit(kUpperBoundId)->setText(FormatEditNumber(v.de.inibound_h));
    Edit(kLowerBoundId)->setText(FormatEditNumber(v.de.inibound_l));
    Edit(kNPId)->setText(QString::number(v.de.NP));
    Edit(kRefreshId)->setText(QString::number(v.de.refresh));
    Edit(kSeedId)->setText(QString::number(v.de.seed));
    Edit(kPBAId)->setText(FormatEditNumber(v.PBA));
    Edit(kPEAId)->setText(FormatEditNumber(v.PEA));
    Edit(kPGAId)->setText(FormatEditNumber(v.PGA));
    Check(kIadeId)->setChecked(v.de.iade);
    Edit(kMinimumValueId)->setText(FormatEditNumber(v.minimumValue));
    Edit(kAnnealingMId)->setText(QString::number(v.annealingStageEvaluations));
    Edit(kAnnealingEpsilonId)->setText(FormatEditNumber(v.annealingCooling));
    Edit(kAnnealingKId)->setText(FormatEditNumber(v.annealingStartFactor));
    const CaseDesignSettings& design = v.design;
    {
      // Showing the spacing must not yet update D: D was given with it.
      const QSignalBlocker quiet(Combo(kSpacingId));
      // The blocked signal would also have called ApplyEnabling, which the call at the end of this
      // branch makes up for.
      Combo(kSpacingId)->setCurrentIndex(static_cast<int>(design.spacing));
    }
    Edit(kStaggerRangeId)->setText(FormatEditNumber(design.staggerRange));
    Edit(kPitchRangeId)->setText(FormatEditNumber(design.pitchRange));
    Edit(kBezierRangeId)->setText(FormatEditNumber(design.bezierRange));
    Check(kPolishId)->setChecked(design.polish);
    Spin(kFurtherRoundsId)->setValue(design.restarts);
    Edit(kOutletWeightId)->setText(FormatEditNumber(design.outletWeight));
    ApplyEnabling();
    return true;
  }

  // Lists and check boxes are taken over without a check. A list left without a choice is noticed
  // only in CheckChoices, and only if the chosen options need it.
  v.strategyName = ChosenListItem(Combo(kStrategyId));
  v.hybridize = Check(kHybridizeId)->isChecked();
  if (!ExchangeInt(kFrequencyId, &v.de.frequency)) return false;
  if (!ExchangeInt(kSimplexIterationsId, &v.de.simplexIterations)) return false;
  v.replacementName = ChosenListItem(Combo(kReplacementChoiceId));
  v.simplexName = ChosenListItem(Combo(kSimplexChoiceId));
  v.optimizerName = ChosenListItem(Combo(kOptimizerId));
  if (!ExchangeInt(kToleranceId, &v.toleranceInverse)) return false;
  if (!ExchangeDouble(kCRId, &v.de.CR)) return false;
  // This range holds whichever optimizer is chosen, as do those of the percentages, m and epsilon.
  // CR is read without limits and is tested only for Differential Evolution.
  if (!ExchangeDouble(kBRId, 0.0, 1.0, &v.de.BR)) return false;
  // D cannot be typed, but it is still read back, because choosing another spacing changes only
  // the text of its field.
  if (!ExchangeInt(kDId, &v.de.D)) return false;
  if (!ExchangeDouble(kFId, &v.de.F)) return false;
  if (!ExchangeInt(kGenmaxId, &v.de.genmax)) return false;
  if (!ExchangeDouble(kUpperBoundId, &v.de.inibound_h)) return false;
  if (!ExchangeDouble(kLowerBoundId, &v.de.inibound_l)) return false;
  if (!ExchangeInt(kNPId, &v.de.NP)) return false;
  if (!ExchangeInt(kRefreshId, &v.de.refresh)) return false;
  if (!ExchangeInt(kSeedId, &v.de.seed)) return false;
  if (!ExchangeDouble(kPBAId, 0.0, 100.0, &v.PBA)) return false;
  if (!ExchangeDouble(kPEAId, 0.0, 100.0, &v.PEA)) return false;
  if (!ExchangeDouble(kPGAId, 0.0, 100.0, &v.PGA)) return false;
  v.de.iade = Check(kIadeId)->isChecked();
  if (!ExchangeDouble(kMinimumValueId, &v.minimumValue)) return false;
  if (!ExchangeInt(kAnnealingMId, 0, kMaxStageEvaluations, &v.annealingStageEvaluations)) {
    return false;
  }
  if (!ExchangeDouble(kAnnealingEpsilonId, 0.0, 1.0, &v.annealingCooling)) return false;
  if (!ExchangeDouble(kAnnealingKId, &v.annealingStartFactor)) return false;
  return ExchangeDesign();
}

// Judges values_ and not the controls, so it has a meaning only after UpdateData(true) returned
// true. It shows nothing itself; accept reports the problem.
bool COptimizationDlg::CheckChoices(FieldProblem* problem) const {
  const OptimizationDialogValues& v = values_;
  // Every optimizer uses the tolerance 1/N: the classic ones stop at it,
  // DE tests its population's error variance against it.
  if (!v.optimizerName.empty() && v.toleranceInverse < 1) {
    QLineEdit* edit = Edit(kToleranceId);
    *problem = {edit, FieldMessage(edit, AcceptedWholeNumbers(1, kNoUpperCount),
                                   "The optimizer's tolerance is 1/N.")};
    return false;
  }
  // The other optimizers need nothing more, as the annealing ranges were already enforced in the
  // exchange. Values without any optimizer pass as well.
  if (v.optimizerName == kDeOptimizerName) return CheckDifferentialEvolution(problem);
  return true;
}

// The checks the engine makes when a run starts (optim/de_settings.h),
// each on the field it concerns, and the choices the files cannot do
// without.
bool COptimizationDlg::CheckDifferentialEvolution(FieldProblem* problem) const {
  const OptimizationDialogValues& v = values_;
  const int strategy = StrategyNumberOf(v.strategyName);
  if (strategy == 0) {
    QComboBox* combo = Combo(kStrategyId);
    *problem = {combo, ChoiceMessage(combo, "one of the ten strategies")};
    return false;
  }

  // The population must hold the members that the strategy, the simplex
  // of the hybridization and the immune acceleration take.
  int smallest = SmallestPopulation(strategy);
  // This text always explains the rule that set smallest, so the two have to change together
  // below.
  std::string why = v.strategyName + " combines " + std::to_string(MembersDrawn(strategy)) +
                    " members besides the one it replaces, drawn one after the other.";
  if (v.de.iade && kImmuneMembers > smallest) {
    smallest = kImmuneMembers;
    why = "The immune acceleration takes " + std::to_string(kImmuneMembers) + " members.";
  }
  // With D = 9 the simplex has 10 vertices, drawn from all members but one, so the population
  // needs at least 11: NP = 10 is refused and 11 passes, unless another rule asks for more.
  if (v.hybridize && v.de.D + 2 > smallest) {
    smallest = v.de.D + 2;
    why = "The hybridization draws the D + 1 = " + std::to_string(v.de.D + 1) +
          " members of its simplex from all members but one.";
  }
  // The reason explains the lower end only, so it is left out when NP is above MAXPOP.
  if (v.de.NP < smallest || v.de.NP > MAXPOP) {
    QLineEdit* edit = Edit(kNPId);
    *problem = {edit, FieldMessage(edit, AcceptedWholeNumbers(smallest, MAXPOP),
                                   v.de.NP > MAXPOP ? std::string() : why)};
    return false;
  }
  // Equal bounds pass.
  if (v.de.inibound_l > v.de.inibound_h) {
    QLineEdit* edit = Edit(kLowerBoundId);
    *problem = {edit, FieldMessage(edit, AcceptedNumbers(kNoLowerLimit, v.de.inibound_h),
                                   "The lower bound may not lie above the upper bound.")};
    return false;
  }
  if (v.de.CR < 0.0 || v.de.CR > 1.0) {
    QLineEdit* edit = Edit(kCRId);
    *problem = {edit, FieldMessage(edit, AcceptedNumbers(0.0, 1.0))};
    return false;
  }
  const std::pair<int, int> counts[] = {
      {kSeedId, v.de.seed}, {kGenmaxId, v.de.genmax}, {kRefreshId, v.de.refresh}};
  // When several of these are below 1, the order of the table decides which is named first: the
  // seed, then the generations, then the refresh interval.
  for (const auto& [id, count] : counts) {
    if (count >= 1) continue;
    QLineEdit* edit = Edit(id);
    *problem = {edit, FieldMessage(edit, AcceptedWholeNumbers(1, kNoUpperCount))};
    return false;
  }

  // With the box off, empty choices and a frequency below 1 are accepted, since nothing uses them.
  if (v.hybridize) {
    QComboBox* simplex = Combo(kSimplexChoiceId);
    QComboBox* replacement = Combo(kReplacementChoiceId);
    if (v.simplexName.empty()) {
      *problem = {simplex, ChoiceMessage(simplex, "which members span the simplex",
                                         "Hybridization needs a simplex choice.")};
      return false;
    }
    if (v.replacementName.empty()) {
      *problem = {replacement, ChoiceMessage(replacement, "which members the simplex replaces",
                                             "Hybridization needs a replacement choice.")};
      return false;
    }
    // The simplex round the best member is made of no members, so none
    // can take its vertices back.
    const int code = HybridizationCode({}, v);
    // The tens of the code give the simplex choice and the ones the replacement: 41 splits into 4
    // and 1 and is refused, as is 45, while 4 with any other last digit passes.
    const int replacementDigit = code % 10;
    if (code / 10 == 4 && (replacementDigit == 1 || replacementDigit == 5)) {
      *problem = {replacement, ChoiceMessage(replacement,
                                             "\"D+1 worst\", \"D+1 random\", \"1 best\" or \"none\"",
                                             "\"mutate on best\" takes no members that could take "
                                             "back the simplex's vertices.")};
      return false;
    }
    if (v.de.frequency < 1) {
      QLineEdit* edit = Edit(kFrequencyId);
      *problem = {edit, FieldMessage(edit, AcceptedWholeNumbers(1, kNoUpperCount))};
      return false;
    }
  }

  // Whatever else the engine would refuse (with D of at least 1: the count
  // comes from the geometry options, not from this dialog).
  DeSettings settings = DeSettingsToWrite({}, v);
  // Only the copy is changed. A case with D = 0 is checked as if it had 1, and values_ keeps its
  // 0.
  settings.D = std::clamp(settings.D, 1, MAXDIM);
  if (const std::string refused = CheckDeSettings(settings); !refused.empty()) {
    // The engine's answer is a text that names no control, so the message is placed on the
    // strategy list.
    QComboBox* combo = Combo(kStrategyId);
    // The fixed opening words make sure that the loop stripping line ends meets another character
    // before the text runs out.
    std::string message = "Differential Evolution cannot run with these options: " + refused;
    while (message.back() == '\n') message.pop_back();
    *problem = {combo, message};
    return false;
  }
  return true;
}

// The steps run from reading to checking to writing, and each failure returns before the dialog
// closes, with the input still in the controls. UpdateData has already shown its own message,
// whereas CheckChoices only fills problem, so that one is reported here.
void COptimizationDlg::accept() {
  if (!UpdateData(true)) return;
  FieldProblem problem;
  if (!CheckChoices(&problem)) {
    RefuseField(services_, problem);
    return;
  }
  // Calling an empty std::function would throw, so a dialog without a commit goes straight on to
  // closing.
  if (commit_) {
    if (const Status committed = commit_(values_); !committed) {
      services_.ShowMessage(committed.message +
                            ": the options are not saved. OK tries again once the case folder "
                            "can be written; Cancel leaves the case as it was.");
      return;
    }
  }
  // The base class sets the result to Accepted and ends exec. The qualified name is needed, as a
  // plain accept() would call this method again.
  QDialog::accept();
}

}  // namespace korvane
