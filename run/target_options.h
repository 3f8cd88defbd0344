// The aerodynamic target options of a case as the target dialog shows
// them: the target kind ("TargType.r"), the target file ("Target.r") and
// the flow quantities to match ("Design.r" naming "InterDes.r"). They are
// read from the case and written to it through the case record
// (CaseOptions), so that OK writes only the groups whose values changed.
#pragma once

#include <string>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"
#include "run/case_options.h"

namespace korvane {

// Target kinds as the shell numbers them.
inline constexpr int kNoTargetKind = -1;
inline constexpr int kPressureTargetKind = 0;
inline constexpr int kProfileTargetKind = 1;
inline constexpr int kLiftDragTargetKind = 2;

// The target file name is stored as a pointer-file word.
inline constexpr int kTargetFileNameLength = kMaxWordLength;

// The groups of the record the target options fill.
inline constexpr unsigned kTargetOptionGroups = kTargetKindGroup | kTargetFileGroup | kFlowGroup;

// The target dialog's values, in the order they are exchanged with its
// controls.
struct TargetOptions {
  std::string fileName;
  double inletAngle = 0.0;   // degrees, -180 to 180
  int pointCount = 0;        // changed only by Preview target
  double outletAngle = 0.0;  // degrees, -180 to 180
  double inletVelocity = 0.0;  // 0 to 180
  int targetKind = kNoTargetKind;  // 0 pressure distribution, 1 blade profile, -1 none
  bool naca = false;  // the session's option, not a file of the case
};

// The word "TargType.r" holds for a target kind: "PD", "Profile",
// "LiftDrag"; nullptr for any other kind.
const char* TargetKindWord(int kind);
// The kind of a "TargType.r" word; -1 for any other word.
int TargetKindOfWord(const std::string& word);
// "TargType.r" as a kind; -1 for an unreadable file or an unknown word.
int ReadTargetKind(const CaseFolder& folder, Console& console);

// The options as the record holds them; groups the record lacks leave
// their fields at the defaults. The point count starts from 0 (every
// reader of the target recounts it) until a preview counts the points.
TargetOptions TargetOptionsOf(const CaseOptions& record);

// Puts the options into the record's target groups: "TargType.r" (not for
// a kind without a word), "Target.r" (only for a named file) with the
// point count, and "Design.r" naming "InterDes.r" with the inlet
// velocity, the inlet and the outlet angle.
void PutTargetOptions(const TargetOptions& options, CaseOptions* record);

// Reads the options from the files of the folder. Missing keyword and
// pointer files leave their values at the defaults without a message; a
// data file that cannot be read is reported on the console.
TargetOptions ReadTargetOptions(const CaseFolder& folder, Console& console);

// Writes the target groups whose values differ from those on file:
// "TargType.r", "Target.r", then "Design.r" with "InterDes.r". A file that
// cannot be written does not stop the others; the result names every one
// that failed.
Status WriteTargetOptions(const CaseFolder& folder, const TargetOptions& options,
                          Console& console);

// Reads the target file `name` into *target: as a NACA file for a profile
// target with the NACA option, else as two columns; the target takes the
// name and the kind. Returns the reader's result; a failing reader leaves
// the count as it was.
Status ReadTargetPoints(const CaseFolder& folder, const std::string& name, int kind, bool naca,
                        TargetSpec* target, Console& console);

}  // namespace korvane
