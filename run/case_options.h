// The options of a case folder as one record: every option file a script
// or a dialog changes, typed, with the defaults a case without the file
// has. Read() takes them from the folder, Check() tells whether every value
// can be saved, Write() writes the files whose values changed since Read()
// through the files' own safe writers and reports every file it could not
// write.
//
// The scalar options are described once, in the field table (CaseFields):
// their key as scripts spell it, their file, type, default, range and a
// line of description. The check, the Python attributes and their
// docstrings, and any listing go through that table. The single-value
// "Settings.r" keyword lines come from the table of that file
// (DesignSettingLines), so a new keyword line is one row there.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/case_file_names.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/option_files.h"
#include "base/records.h"
#include "design/run_state.h"
#include "optim/annealing.h"
#include "optim/de_settings.h"

namespace korvane {

// A keyword file: its word and the integer after it ("GeomType.r",
// "Optimizr.r", "Target.r", "InitCamb.r", ...).
struct WordAndFlag {
  std::string word;
  int flag = 0;
  bool operator==(const WordAndFlag&) const = default;
};

// A pointer file and the data file it names.
template <class T>
struct Pointed {
  std::string file;  // the data file the pointer file names
  int flag = 0;      // the pointer file's integer
  T values{};
  bool operator==(const Pointed&) const = default;
};

// "InterInF.r": the pitch/chord ratio, the stagger angle (degrees) and a
// third value no run uses.
struct SpacingValues {
  double pitchChord = 0.0;
  double stagger = 0.0;
  double third = 0.0;
  bool operator==(const SpacingValues&) const = default;
};

// "InterDes.r": the inlet velocity, the inlet and the outlet angle.
struct FlowValues {
  double w1 = 1.0;
  double beta1 = 0.0;  // degrees
  double beta2 = 0.0;  // degrees
  bool operator==(const FlowValues&) const = default;
};

// The groups of the record, one per file or pointer/data pair, for reading
// or writing a part of it.
enum CaseGroup : unsigned {
  kTargetKindGroup = 1u << 0,   // "TargType.r"
  kTargetFileGroup = 1u << 1,   // "Target.r"
  kFlowGroup = 1u << 2,         // "Design.r" -> "InterDes.r"
  kGeometryGroup = 1u << 3,     // "GeomType.r"
  kCurveGroup = 1u << 4,        // "InitCamb.r", "InitThic.r"
  kParameterGroup = 1u << 5,    // "PARSInfo.r" -> "InterPAR.r"
  kSpacingGroup = 1u << 6,      // "InitFan.r" -> "InterInF.r"
  kOptimizerGroup = 1u << 7,    // "Optimizr.r"
  kDeGroup = 1u << 8,           // "DEin.r" -> DE data
  kDsGroup = 1u << 9,           // "DSin.r" -> DS data
  kAnnealingGroup = 1u << 10,   // "SimAnnIn.r" -> annealing schedule
  kConstraintGroup = 1u << 11,  // "Cnstrain.r" -> "InterCon.r"
  kSettingsGroup = 1u << 12,    // "Settings.r"
  kAllGroups = (1u << 13) - 1,
};

// The values of the record. A group whose file the case does not have is
// empty (std::nullopt); "Settings.r" is optional and its absence means the
// defaults.
struct CaseOptionValues {
  std::optional<WordAndFlag> targetKind;  // "PD", "Profile", "LiftDrag"
  std::optional<WordAndFlag> targetFile;  // the target file and its point count
  std::optional<Pointed<FlowValues>> flow;
  std::optional<WordAndFlag> geometry;  // "PARSEC", "BEZIER", "BP3333"
  std::optional<WordAndFlag> camber;    // the camber curve file, 1 = optimized
  std::optional<WordAndFlag> thickness;
  std::optional<Pointed<ParameterFile>> parameters;
  std::optional<Pointed<SpacingValues>> spacing;
  std::optional<WordAndFlag> optimizer;  // the keyword and N = 1/tolerance
  std::optional<Pointed<DeSettings>> de;
  std::optional<Pointed<DeSettings>> ds;  // the hybridization items alone
  std::optional<Pointed<AnnealingSchedule>> annealing;
  std::optional<Pointed<ConstraintFile>> constraints;
  SessionSettings settings;
  bool settingsOnFile = false;  // the case has a "Settings.r"

  bool operator==(const CaseOptionValues&) const = default;
};

class CaseOptions : public CaseOptionValues {
 public:
  // Reads the groups from the folder. A missing keyword or pointer file
  // leaves its group empty without a message. A data file that cannot be
  // read leaves its group empty and is reported on the console as its
  // reader reports it; every such failure is in the returned message, one
  // line each, naming the file.
  Status Read(const CaseFolder& folder, Console& console, unsigned groups = kAllGroups);

  // Ok when every value can be saved; otherwise the first bad field by its
  // key (CaseFields) or its file, with the allowed values.
  Status Check() const;

  // Writes every group of `groups` whose values differ from those Read()
  // found (or the last Write() wrote): the pointer file, then its data
  // file. "Settings.r" is written only when the case has one or the
  // settings are no longer the defaults. A file that cannot be written does
  // not stop the others: the result names every one that failed, one line
  // each. Written groups count as read from then on.
  Status Write(const CaseFolder& folder, Console& console, unsigned groups = kAllGroups);

  // The groups whose values differ from those on file.
  unsigned Changed() const;

  // The values as Read() found them.
  const CaseOptionValues& AsRead() const { return read_; }

 private:
  CaseOptionValues read_;
};

// Reads "InitFan.r" and the spacing data file it names: the one reader of
// the case's initial spacing. Either file that cannot be read fails with
// its reader's message (and report on the console); *spacing changes only
// on success. *dataFile (may be null) receives the data file's name once
// the pointer file was read.
Status ReadSpacingFiles(const CaseFolder& folder, SpacingValues* spacing, Console& console,
                        std::string* dataFile = nullptr);

// The field table -----------------------------------------------------------

enum class CaseFieldType { kReal, kCount, kSwitch };

struct CaseField {
  const char* key;   // as the Python attribute spells it
  const char* file;  // the data file that holds it (as the record names it anew)
  CaseFieldType type;
  double defaultValue;  // the value of a new group
  double min;
  double max;
  bool minOpen = false;  // min itself is not allowed
  bool maxOpen = false;
  const char* description = "";
  // The value; empty when the case lacks the field's group.
  std::function<std::optional<double>(const CaseOptions&)> get;
  // Sets the value; false when the case lacks the field's group.
  std::function<bool(CaseOptions&, double)> set;
};

// Every scalar option of a case, in the order listings show them.
const std::vector<CaseField>& CaseFields();
// The field of a key; nullptr for none.
const CaseField* FindCaseField(std::string_view key);
// "KEY must be between MIN and MAX (...), not VALUE" when the value is
// outside the field's range (or not finite); ok otherwise.
Status CheckCaseField(const CaseField& field, double value);
// The allowed values in words: "from 1 to 500", "above 0", "0 or 1", ...
std::string CaseFieldRange(const CaseField& field);

}  // namespace korvane
