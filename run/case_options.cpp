/*
 * Reads, checks and writes the options a case folder keeps in its small files, and describes the
 * numeric ones in a table of fields. Read fills the wanted groups and stores a copy of them in
 * read_; Changed compares the current values with that copy, and Write saves the groups that
 * differ and then updates the copy. Many groups are a pointer file, holding a name and a flag,
 * plus the data file it names. The field table gives get and set access by key and supplies the
 * ranges that Check applies. Write does not call Check, so a caller that wants valid files checks
 * first.
 */
#include "run/case_options.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "base/case_file_names.h"
#include "base/text_format.h"
#include "design/settings_file.h"
#include "run/classic_drivers.h"

namespace korvane {
namespace {

// An infinite bound marks an end without a limit: CaseFieldRange leaves that end out of its text,
// and CheckCaseField's comparison with it holds for any finite value.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Appends a failure to the list of them, one line each.
void Note(Status* all, const Status& one, const std::string& fallback) {
  if (one) return;
  // A failure without text gets the caller's wording. Line ends at both edges are cut because
  // messages come in console form: "\nA" followed by "B\n" is joined as "A\nB", without a blank
  // line between them.
  std::string message = one.message.empty() ? fallback : one.message;
  while (!message.empty() && message.front() == '\n') message.erase(message.begin());
  while (!message.empty() && message.back() == '\n') message.pop_back();
  // The first failure turns the ok status into an error; later ones are appended, so the caller
  // gets them in the order they happened.
  if (all->ok) {
    *all = Status::Error(message);
  } else {
    all->message += "\n" + message;
  }
}

// A keyword or pointer file; empty when the case has none (or it cannot be
// read, which the group's readers report no further).
std::optional<WordAndFlag> ReadWord(const CaseFolder& folder, const char* file) {
  // A missing keyword file is an ordinary state of a case, so the reader's message is not shown
  // and the caller just gets an empty value.
  NullConsole quiet;
  WordAndFlag value;
  if (!ReadNameAndFlag(folder, file, &value.word, &value.flag, quiet)) return std::nullopt;
  return value;
}

bool FileExists(const CaseFolder& folder, const std::string& name) {
  std::error_code error;
  // The overload with an error code returns false on failure instead of throwing, and a directory
  // of that name does not count as a file.
  return std::filesystem::is_regular_file(folder.Resolve(name), error);
}

// Reads a pointer file and the data file it names with `read`; empty when
// the pointer file is missing or the data file cannot be read (its failure
// noted).
template <class T, class ReadData>
std::optional<Pointed<T>> ReadPointed(const CaseFolder& folder, const char* pointer, Status* all,
                                      ReadData read) {
  // A missing pointer file is not noted as a failure: the case simply does not have this group. A
  // pointer that names an unreadable data file is noted below.
  const std::optional<WordAndFlag> word = ReadWord(folder, pointer);
  if (!word) return std::nullopt;
  Pointed<T> group;
  group.file = word->word;
  // The flag is kept as read, so that WritePointed can put it back unchanged when only the values
  // were edited.
  group.flag = word->flag;
  const Status status = read(group.file, &group.values);
  if (!status) {
    Note(all, status, "Error reading " + group.file);
    return std::nullopt;
  }
  return group;
}

Status WriteWord(const CaseFolder& folder, const char* file, const WordAndFlag& value,
                 Console& console) {
  return WriteNameAndFlag(folder, file, value.word, value.flag, console);
}

// Writes a pointer file and then its data file with `write`.
template <class T, class WriteData>
Status WritePointed(const CaseFolder& folder, const char* pointer, const Pointed<T>& group,
                    Console& console, WriteData write) {
  // A failure here returns before the data file is touched.
  if (Status written = WriteNameAndFlag(folder, pointer, group.file, group.flag, console);
      !written) {
    return written;
  }
  return write(group.file, group.values);
}

// A writer that says only whether it worked.
Status Written(bool ok, const std::string& name) {
  // Gives the DE and DS writers, which return a bool, the Status that the other group writers
  // return.
  return ok ? Status::Ok() : Status::Error("Error writing " + name);
}

std::string Number(double value) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Ten digits are enough to print the largest int, 2147483647, in full; with nine it would appear
  // as 2.14748365e+09 in the range messages.
  return StringPrintf("%.10g", value);
}

// Accessors of a field in an optional group.
template <class Group, class Member>
CaseField Field(const char* key, const char* file, CaseFieldType type, double defaultValue,
                double min, double max, bool minOpen, bool maxOpen, const char* description,
                std::optional<Group> CaseOptionValues::* group, Member member) {
  CaseField field{key, file, type, defaultValue, min, max, minOpen, maxOpen, description, {}, {}};
  // member is a generic lambda, so the same one serves the const group here and the writable group
  // in set.
  field.get = [group, member](const CaseOptions& c) -> std::optional<double> {
    const auto& g = c.*group;
    // No value is reported for a group the case does not have, and Check skips the field.
    if (!g) return std::nullopt;
    return static_cast<double>(member(*g));
  };
  field.set = [group, member](CaseOptions& c, double value) {
    auto& g = c.*group;
    // A missing group is not created: the caller learns from false that there was nothing to set.
    if (!g) return false;
    auto& slot = member(*g);
    static_assert(!std::is_const_v<std::remove_reference_t<decltype(slot)>>);
    // No range is tested here, and an integer slot cuts 2.7 to 2, so a value should pass
    // CheckCaseField before it is set.
    slot = static_cast<std::remove_reference_t<decltype(slot)>>(value);
    return true;
  };
  return field;
}

// The settings of "Settings.r", which every case has (defaults without a file).
template <class Member>
CaseField SettingsField(const char* key, CaseFieldType type, double min, double max, bool minOpen,
                        bool maxOpen, const char* description, Member member) {
  // The default comes from a freshly made SessionSettings, so the table follows when a default
  // there changes.
  SessionSettings defaults;
  CaseField field{key,     kCaseSettingsFile, type,        static_cast<double>(member(defaults)),
                  min,     max,               minOpen,     maxOpen,
                  description, {},            {}};
  field.get = [member](const CaseOptions& c) -> std::optional<double> {
    // The member functions take a writable reference and c is const, so the value is read from a
    // copy.
    SessionSettings settings = c.settings;
    return static_cast<double>(member(settings));
  };
  // Setting cannot fail, because the settings are not optional. settingsOnFile is left alone;
  // Write works out whether a file is needed.
  field.set = [member](CaseOptions& c, double value) {
    auto& slot = member(c.settings);
    slot = static_cast<std::remove_reference_t<decltype(slot)>>(value);
    return true;
  };
  return field;
}

std::vector<CaseField> MakeCaseFields() {
  using T = CaseFieldType;
  // The order of this table is the order in which Check tests the fields, and so decides which
  // failure is reported first. The two flags after the bounds say whether the lower and the upper
  // bound itself is excluded.
  std::vector<CaseField> fields = {
      Field("pitch_chord", kSpacingDataFile, T::kReal, 0.0, 0.0, kNoLimit, true, false,
            "Pitch/chord ratio of the cascade's initial design", &CaseOptionValues::spacing,
            [](auto& g) -> auto& { return g.values.pitchChord; }),
      Field("stagger", kSpacingDataFile, T::kReal, 0.0, -90.0, 90.0, false, false,
            "Stagger angle of the initial design, degrees", &CaseOptionValues::spacing,
            [](auto& g) -> auto& { return g.values.stagger; }),
      Field("w1", kFlowDataFile, T::kReal, 1.0, 0.0, 180.0, false, false,
            "Inlet velocity of the design point", &CaseOptionValues::flow,
            [](auto& g) -> auto& { return g.values.w1; }),
      Field("beta1", kFlowDataFile, T::kReal, 0.0, -180.0, 180.0, false, false,
            "Inlet angle of the design point, degrees", &CaseOptionValues::flow,
            [](auto& g) -> auto& { return g.values.beta1; }),
      Field("beta2", kFlowDataFile, T::kReal, 0.0, -180.0, 180.0, false, false,
            "Outlet angle to be met, degrees", &CaseOptionValues::flow,
            [](auto& g) -> auto& { return g.values.beta2; }),
      SettingsField("naca_target", T::kSwitch, 0.0, 1.0, false, false,
                    "Profile targets are read in the NACA layout",
                    [](SessionSettings& s) -> bool& { return s.nacaTarget; }),
      SettingsField("max_panel_length", T::kReal, 0.0, 1.0, true, false,
                    "Longest blade surface panel, chords",
                    [](SessionSettings& s) -> double& { return s.maxPanelLength; }),
      SettingsField("min_value", T::kReal, 0.0, kNoLimit, false, false,
                    "Differential Evolution stops at this error",
                    [](SessionSettings& s) -> double& { return s.minimumValue; }),
      SettingsField("stagger_range", T::kReal, 0.0, kNoLimit, true, false,
                    "Half-width of DE's first population around the case's stagger, degrees",
                    [](SessionSettings& s) -> double& { return s.design.staggerRange; }),
      SettingsField("pitch_range", T::kReal, 0.0, 1.0, true, true,
                    "Half-width around the case's pitch/chord ratio, a fraction of it",
                    [](SessionSettings& s) -> double& { return s.design.pitchRange; }),
  };
  // The single-value keyword lines of "Settings.r", from that file's table.
  for (const DesignSettingLine& line : DesignSettingLines()) {
    CaseField field{line.key, kCaseSettingsFile, T::kReal, 0.0, line.min, line.max,
                    false,    false,             line.description, {}, {}};
    // Kinds other than kCount and kSwitch, kPositive among them, become real numbers, for which
    // CheckCaseField accepts fractions.
    field.type = line.kind == DesignValueKind::kCount    ? T::kCount
                 : line.kind == DesignValueKind::kSwitch ? T::kSwitch
                                                         : T::kReal;
    // Taken from default design settings through the same accessor that get uses, so no default is
    // typed in twice.
    field.defaultValue = DesignSettingValue(line, CaseDesignSettings{});
    // outlet-weight 0 would drop the outlet angle from the error; a
    // bezier-range of 0 is the classic range.
    field.minOpen = line.kind == DesignValueKind::kPositive && field.defaultValue > 0.0;
    // The accessors refer to the entry in the DesignSettingLines table instead of copying it, so
    // that table has to stay in place as long as the fields are used.
    field.get = [&line](const CaseOptions& c) -> std::optional<double> {
      return DesignSettingValue(line, c.settings.design);
    };
    field.set = [&line](CaseOptions& c, double value) {
      SetDesignSettingValue(line, value, &c.settings.design);
      return true;
    };
    fields.push_back(std::move(field));
  }
  // Fills in what the DE fields share: the data file, the group and bounds that are themselves
  // allowed, so that F may be exactly 0 or 2.
  const auto de = [&fields](const char* key, CaseFieldType type, double def, double min,
                            double max, const char* description, auto member) {
    fields.push_back(Field(key, kDeDataFile, type, def, min, max, false, false, description,
                           &CaseOptionValues::de, member));
  };
    // The defaults are those korvane-cli new writes.
  de("strategy", T::kCount, 6, 1, kStrategyCount, "DE strategy, 1 to 10 (6: DE/best/1/bin)",
     [](auto& g) -> auto& { return g.values.strategy; });
  // The upper bound is the largest int, so a value that passed the check can be converted to an
  // int without overflow.
  de("generations", T::kCount, 1000, 1, std::numeric_limits<int>::max(),
     "Generation limit of Differential Evolution (new: 1000, 100 for a profile target)", [](auto& g) -> auto& { return g.values.genmax; });
  de("refresh", T::kCount, 10, 1, std::numeric_limits<int>::max(),
     "Progress is published every this many generations",
     [](auto& g) -> auto& { return g.values.refresh; });
  de("population", T::kCount, 150, 1, MAXPOP,
     "Population size NP (new: 150, 60 for a profile target)",
     [](auto& g) -> auto& { return g.values.NP; });
  de("F", T::kReal, 0.7, 0.0, 2.0, "Weight F of the difference vectors",
     [](auto& g) -> auto& { return g.values.F; });
  de("CR", T::kReal, 0.9, 0.0, 1.0, "Crossover constant CR",
     [](auto& g) -> auto& { return g.values.CR; });
  de("seed", T::kCount, 3, 1, std::numeric_limits<int>::max(), "Seed of the random generator",
     [](auto& g) -> auto& { return g.values.seed; });
  return fields;
}

// A wrong geometry word X gives: geometry (GeomType.r) must be BEZIER, PARSEC or BP3333, not "X".
Status BadWord(const char* what, const std::string& word, const char* allowed) {
  return Status::Error(std::string(what) + " must be " + allowed + ", not \"" + word + "\"");
}

}  // namespace

const std::vector<CaseField>& CaseFields() {
  // Built on the first call and kept until the program ends, so the pointers FindCaseField returns
  // stay valid. The language makes this first call safe from several threads.
  static const std::vector<CaseField> fields = MakeCaseFields();
  return fields;
}

// The key must match exactly, including case (F and CR are upper case); an unknown key gives
// nullptr.
const CaseField* FindCaseField(std::string_view key) {
  for (const CaseField& field : CaseFields()) {
    if (key == field.key) return &field;
  }
  return nullptr;
}

std::string CaseFieldRange(const CaseField& field) {
  if (field.type == CaseFieldType::kSwitch) return "0 or 1";
  // An infinite bound is left out of the text. pitch_chord gives "above 0", stagger "from -90 to
  // 90", max_panel_length "above 0 and at most 1" and pitch_range "above 0 and below 1".
  const bool low = std::isfinite(field.min);
  const bool high = std::isfinite(field.max);
  const std::string min = Number(field.min);
  const std::string max = Number(field.max);
  if (low && high) {
    if (!field.minOpen && !field.maxOpen) return "from " + min + " to " + max;
    return std::string(field.minOpen ? "above " : "at least ") + min +
           (field.maxOpen ? " and below " : " and at most ") + max;
  }
  if (low) return (field.minOpen ? "above " : "at least ") + min;
  if (high) return (field.maxOpen ? "below " : "at most ") + max;
  return "a finite number";
}

Status CheckCaseField(const CaseField& field, double value) {
  // NaN and infinities are refused first, also for a field without an upper limit. Each later test
  // runs only while the value is still good.
  bool ok = std::isfinite(value);
  // Counts and switches need a whole number: a population of 60.5 differs from its floor 60 and is
  // refused.
  if (ok && field.type != CaseFieldType::kReal) ok = value == std::floor(value);
  // An open bound excludes itself: pitch_chord 0 is refused, while stagger -90 passes because its
  // bound is closed.
  if (ok) ok = field.minOpen ? value > field.min : value >= field.min;
  if (ok) ok = field.maxOpen ? value < field.max : value <= field.max;
  if (ok) return Status::Ok();
  return Status::Error(std::string(field.key) + " (" + field.file + ") must be " +
                       (field.type == CaseFieldType::kReal ? "a number " : "a whole number ") +
                       CaseFieldRange(field) + ", not " + Number(value));
}

Status ReadSpacingFiles(const CaseFolder& folder, SpacingValues* spacing, Console& console,
                        std::string* dataFile) {
  WordAndFlag pointer;
  if (Status read = ReadNameAndFlag(folder, kSpacingPointerFile, &pointer.word, &pointer.flag,
                                    console);
      !read) {
    return read;
  }
  // Handed over before the data file is read, so the caller can name that file even when reading
  // it fails.
  if (dataFile != nullptr) *dataFile = pointer.word;
  // Filled in a local first: when the data file fails, the caller's spacing stays as it was.
  SpacingValues values;
  if (Status read = ReadThreeValues(folder, pointer.word, &values.pitchChord, &values.stagger,
                                    &values.third, console);
      !read) {
    return read;
  }
  *spacing = values;
  return Status::Ok();
}

// Groups outside the mask keep their current values. A failure does not end the reading: the other
// groups are still read, and the returned status lists the noted failures together.
Status CaseOptions::Read(const CaseFolder& folder, Console& console, unsigned groups) {
  Status all = Status::Ok();
  const auto want = [groups](CaseGroup group) { return (groups & group) != 0; };
  if (want(kTargetKindGroup)) targetKind = ReadWord(folder, kTargetTypeFile);
  if (want(kTargetFileGroup)) targetFile = ReadWord(folder, kTargetFile);
  if (want(kFlowGroup)) {
    flow = ReadPointed<FlowValues>(folder, kFlowPointerFile, &all,
                                   [&](const std::string& file, FlowValues* v) {
                                     return ReadThreeValues(folder, file, &v->w1, &v->beta1,
                                                            &v->beta2, console);
                                   });
  }
  if (want(kGeometryGroup)) geometry = ReadWord(folder, kGeometryTypeFile);
  if (want(kCurveGroup)) {
    // The two curves are read separately, so a case may have one without the other.
    camber = ReadWord(folder, kCamberCurveFile);
    thickness = ReadWord(folder, kThicknessCurveFile);
  }
  if (want(kParameterGroup)) {
    parameters = ReadPointed<ParameterFile>(
        folder, kParameterPointerFile, &all, [&](const std::string& file, ParameterFile* v) {
          return ReadParameterFile(folder, file, v, console);
        });
  }
  if (want(kSpacingGroup)) {
    spacing = ReadPointed<SpacingValues>(
        folder, kSpacingPointerFile, &all, [&](const std::string& file, SpacingValues* v) {
          return ReadThreeValues(folder, file, &v->pitchChord, &v->stagger, &v->third, console);
        });
  }
  if (want(kOptimizerGroup)) optimizer = ReadWord(folder, kOptimizerFile);
  // The DE and DS readers leave the report to their callers.
  const auto reported = [&console](Status status) {
    // The message is passed as an argument and not as the format, so a percent sign in a file name
    // prints as it stands. The same status also goes back to ReadPointed, which adds it to the
    // list.
    if (!status) console.Print(status.cannotOpen ? "\n%s" : "%s\n", status.message.c_str());
    return status;
  };
  if (want(kDeGroup)) {
    de = ReadPointed<DeSettings>(folder, kDePointerFile, &all,
                                 [&](const std::string& file, DeSettings* v) {
                                   return reported(ReadDeDataFile(folder, file, v));
                                 });
  }
  if (want(kDsGroup)) {
    ds = ReadPointed<DeSettings>(folder, kDsPointerFile, &all,
                                 [&](const std::string& file, DeSettings* v) {
                                   return reported(ReadDsDataFile(folder, file, v));
                                 });
  }
  if (want(kAnnealingGroup)) {
    // Items of the schedule that do not convert stay 0; only a missing
    // data file leaves the group empty.
    annealing = ReadPointed<AnnealingSchedule>(
        folder, kAnnealingPointerFile, &all,
        [&](const std::string& file, AnnealingSchedule* v) {
          // Tested beforehand because the result of the read below is ignored, which would
          // otherwise hide a missing file.
          if (!FileExists(folder, file)) {
            console.Print("\nError opening %s", file.c_str());
            return Status::OpenError("Error opening " + file);
          }
          // A schedule read in part counts as read; Check later refuses a negative m and an
          // epsilon or k that is not finite.
          static_cast<void>(ReadAnnealingDataFile(folder, file, v));
          return Status::Ok();
        });
  }
  if (want(kConstraintGroup)) {
    constraints = ReadPointed<ConstraintFile>(
        folder, kConstraintPointerFile, &all, [&](const std::string& file, ConstraintFile* v) {
          return ReadConstraintFile(folder, file, v, console);
        });
  }
  if (want(kSettingsGroup)) {
    SessionSettings read;
    bool found = false;
    NullConsole quiet;
    if (const Status status = ReadCaseSettings(folder, &read, &found, quiet); !status) {
      Note(&all, status, std::string("Error reading ") + kCaseSettingsFile);
      // A failed read may have filled some of the values, so the defaults replace them as a whole.
      read = SessionSettings{};
    }
    settings = read;
    settingsOnFile = found;
  }
  // What is on file now, for Write's comparison.
  CaseOptionValues& r = read_;
  // Groups that were not asked for keep their earlier copy, so unsaved edits in them still show as
  // changes. A group that failed to read is empty in both places, counts as unchanged and has its
  // files left alone until it is filled.
  if (want(kTargetKindGroup)) r.targetKind = targetKind;
  if (want(kTargetFileGroup)) r.targetFile = targetFile;
  if (want(kFlowGroup)) r.flow = flow;
  if (want(kGeometryGroup)) r.geometry = geometry;
  if (want(kCurveGroup)) {
    r.camber = camber;
    r.thickness = thickness;
  }
  if (want(kParameterGroup)) r.parameters = parameters;
  if (want(kSpacingGroup)) r.spacing = spacing;
  if (want(kOptimizerGroup)) r.optimizer = optimizer;
  if (want(kDeGroup)) r.de = de;
  if (want(kDsGroup)) r.ds = ds;
  if (want(kAnnealingGroup)) r.annealing = annealing;
  if (want(kConstraintGroup)) r.constraints = constraints;
  if (want(kSettingsGroup)) {
    r.settings = settings;
    r.settingsOnFile = settingsOnFile;
  }
  return all;
}

// Stops at the first failure, unlike Read and Write, which collect theirs. Groups the case does
// not have pass, since a missing option is not an invalid one.
Status CaseOptions::Check() const {
  for (const CaseField& field : CaseFields()) {
    if (const std::optional<double> value = field.get(*this)) {
      if (Status checked = CheckCaseField(field, *value); !checked) return checked;
    }
  }
  // The words are compared exactly, so "bezier" is refused. These keywords are not numbers and so
  // have no entry in the field table.
  if (geometry && geometry->word != "BEZIER" && geometry->word != "PARSEC" &&
      geometry->word != "BP3333") {
    return BadWord("geometry (GeomType.r)", geometry->word, "BEZIER, PARSEC or BP3333");
  }
  if (targetKind && targetKind->word != "PD" && targetKind->word != "Profile" &&
      targetKind->word != "LiftDrag") {
    return BadWord("target (TargType.r)", targetKind->word, "PD, Profile or LiftDrag");
  }
  // The schedule has no entries in CaseFields either, so its limits are tested here.
  if (annealing) {
    const AnnealingSchedule& s = annealing->values;
    if (s.m < 0 || !std::isfinite(s.epsilon) || !std::isfinite(s.k)) {
      return Status::Error(annealing->file +
                           ": the annealing schedule needs m of 0 or more and finite epsilon "
                           "and k");
    }
  }
  return Status::Ok();
}

// Editing just the stagger makes spacing differ from its copy and returns kSpacingGroup alone. A
// group that was added or taken away differs too, because an empty optional is unequal to a filled
// one.
unsigned CaseOptions::Changed() const {
  const CaseOptionValues& r = read_;
  unsigned changed = 0;
  const auto mark = [&changed](bool differs, CaseGroup group) {
    if (differs) changed |= group;
  };
  mark(targetKind != r.targetKind, kTargetKindGroup);
  mark(targetFile != r.targetFile, kTargetFileGroup);
  mark(flow != r.flow, kFlowGroup);
  mark(geometry != r.geometry, kGeometryGroup);
  // Both curves share one bit, so the result does not tell which of them differs; Write compares
  // them again.
  mark(camber != r.camber || thickness != r.thickness, kCurveGroup);
  mark(parameters != r.parameters, kParameterGroup);
  mark(spacing != r.spacing, kSpacingGroup);
  mark(optimizer != r.optimizer, kOptimizerGroup);
  mark(de != r.de, kDeGroup);
  mark(ds != r.ds, kDsGroup);
  mark(annealing != r.annealing, kAnnealingGroup);
  mark(constraints != r.constraints, kConstraintGroup);
  // Only the values are compared; whether the settings file exists does not count as a change.
  mark(settings != r.settings, kSettingsGroup);
  return changed;
}

Status CaseOptions::Write(const CaseFolder& folder, Console& console, unsigned groups) {
  // Worked out once, before any group is written, because writing a group updates read_. Groups
  // outside the mask are not saved and remain marked as changed.
  const unsigned changed = Changed() & groups;
  Status all = Status::Ok();
  // Each group is written when it changed (and is not empty: a group that
  // was taken away leaves its files); a written group counts as on file.
  const auto write = [&](CaseGroup group, const std::string& name, auto&& writeGroup,
                         auto&& keep) {
    if ((changed & group) == 0) return;
    // A failure is noted and the next group still gets its turn.
    const Status written = writeGroup();
    Note(&all, written, "Error writing " + name);
    // After a failure read_ keeps the old value, so the group still counts as changed and the next
    // Write tries it again.
    if (written) keep();
  };
  // The member pointer picks the same field in the current values and in read_, so one helper
  // serves each group that is a single keyword file.
  const auto word = [&](CaseGroup group, const char* file,
                        std::optional<WordAndFlag> CaseOptionValues::* member) {
    write(
        group, file,
        [&] {
          // An empty group writes nothing but reports success, so its removal is recorded in read_
          // and it no longer counts as changed.
          return (this->*member) ? WriteWord(folder, file, *(this->*member), console)
                                 : Status::Ok();
        },
        [&] { read_.*member = this->*member; });
  };
  word(kTargetKindGroup, kTargetTypeFile, &CaseOptionValues::targetKind);
  word(kTargetFileGroup, kTargetFile, &CaseOptionValues::targetFile);
  write(
      kFlowGroup, kFlowPointerFile,
      [&] {
        if (!flow) return Status::Ok();
        return WritePointed(folder, kFlowPointerFile, *flow, console,
                            [&](const std::string& file, const FlowValues& v) {
                              return WriteThreeValues(folder, file, v.w1, v.beta1, v.beta2,
                                                      console);
                            });
      },
      [&] { read_.flow = flow; });
  word(kGeometryGroup, kGeometryTypeFile, &CaseOptionValues::geometry);
  // When only the camber was edited, the shared bit is set for both curves; the comparisons below
  // keep the thickness file from being rewritten.
  if ((changed & kCurveGroup) != 0) {
    // The two curve files are one group; each is written when it changed.
    if (camber != read_.camber) word(kCurveGroup, kCamberCurveFile, &CaseOptionValues::camber);
    if (thickness != read_.thickness) {
      word(kCurveGroup, kThicknessCurveFile, &CaseOptionValues::thickness);
    }
  }
  write(
      kParameterGroup, kParameterPointerFile,
      [&] {
        if (!parameters) return Status::Ok();
        // Writes the pointer file again even when only the parameters changed, since file name,
        // flag and values are compared and saved as one group.
        return WritePointed(folder, kParameterPointerFile, *parameters, console,
                            [&](const std::string& file, const ParameterFile& v) {
                              return WriteParameterFile(folder, file, v, console);
                            });
      },
      [&] { read_.parameters = parameters; });
  write(
      kSpacingGroup, kSpacingPointerFile,
      [&] {
        if (!spacing) return Status::Ok();
        return WritePointed(folder, kSpacingPointerFile, *spacing, console,
                            [&](const std::string& file, const SpacingValues& v) {
                              // The third value has no field in the table, but it is written back
                              // as it was read so that editing the pitch or stagger does not lose
                              // it.
                              return WriteThreeValues(folder, file, v.pitchChord, v.stagger,
                                                      v.third, console);
                            });
      },
      [&] { read_.spacing = spacing; });
  word(kOptimizerGroup, kOptimizerFile, &CaseOptionValues::optimizer);
  write(
      kDeGroup, kDePointerFile,
      [&] {
        if (!de) return Status::Ok();
        return WritePointed(folder, kDePointerFile, *de, console,
                            [&](const std::string& file, const DeSettings& v) {
                              // WriteDeDataFile says only whether it worked, so the name of the
                              // data file is added here for the failure message.
                              return Written(WriteDeDataFile(folder, file, v, console), file);
                            });
      },
      [&] { read_.de = de; });
  write(
      kDsGroup, kDsPointerFile,
      [&] {
        if (!ds) return Status::Ok();
        return WritePointed(folder, kDsPointerFile, *ds, console,
                            [&](const std::string& file, const DeSettings& v) {
                              // As for DE, but with the DS writer and its own pointer file; both
                              // groups hold their values in a DeSettings.
                              return Written(WriteDsDataFile(folder, file, v, console), file);
                            });
      },
      [&] { read_.ds = ds; });
  write(
      kAnnealingGroup, kAnnealingPointerFile,
      [&] {
        if (!annealing) return Status::Ok();
        // Items that did not convert on reading are 0 in the values and are written as such when
        // the group is saved.
        return WritePointed(folder, kAnnealingPointerFile, *annealing, console,
                            [&](const std::string& file, const AnnealingSchedule& v) {
                              return WriteAnnealingDataFile(folder, file, v, console);
                            });
      },
      [&] { read_.annealing = annealing; });
  write(
      kConstraintGroup, kConstraintPointerFile,
      [&] {
        // A constraint group that was taken away leaves both its pointer file and its data file in
        // the folder.
        if (!constraints) return Status::Ok();
        return WritePointed(folder, kConstraintPointerFile, *constraints, console,
                            [&](const std::string& file, const ConstraintFile& v) {
                              return WriteConstraintFile(folder, file, v, console);
                            });
      },
      [&] { read_.constraints = constraints; });
  write(
      kSettingsGroup, kCaseSettingsFile,
      [&] {
        // A case without the file whose settings are all the defaults
        // still needs none.
        if (!settingsOnFile && IsDefaultSettings(settings)) return Status::Ok();
        return WriteCaseSettings(folder, settings, console);
      },
      [&] {
        // Runs after a successful write and mirrors the test above: the file exists if it did
        // before or if the settings were worth writing. Once true it stays true here, so a later
        // return to the defaults still reaches the file.
        settingsOnFile = settingsOnFile || !IsDefaultSettings(settings);
        read_.settings = settings;
        read_.settingsOnFile = settingsOnFile;
      });
  // Holds the failures of the groups that could not be written; the others are saved even when
  // this is an error.
  return all;
}

}  // namespace korvane
