/*
 * Converts a case's target settings between the dialog's plain values and the case record, and
 * loads the target's points. Reading goes from the files through a CaseOptions record to
 * TargetOptions; writing first reads the record back from the folder, lays the options over it and
 * lets the record write its groups. Both directions use the same group mask and the same table of
 * kind words, so they have to change together.
 */
#include "run/target_options.h"

#include "base/case_file_names.h"
#include "base/option_files.h"

namespace korvane {

const char* TargetKindWord(int kind) {
  switch (kind) {
    case kPressureTargetKind:
      return "PD";
    case kProfileTargetKind:
      return "Profile";
    case kLiftDragTargetKind:
      return "LiftDrag";
    default:
      return nullptr;
  }
}

// Searches by way of TargetKindWord, so the spellings exist in one place; a new kind needs a case
// there and an entry in this list. The match is exact: "pd" gives kNoTargetKind.
int TargetKindOfWord(const std::string& word) {
  for (int kind : {kPressureTargetKind, kProfileTargetKind, kLiftDragTargetKind}) {
    if (word == TargetKindWord(kind)) return kind;
  }
  return kNoTargetKind;
}

int ReadTargetKind(const CaseFolder& folder, Console& console) {
  std::string word;
  int flag = 0;
  // The flag stored beside the word is read but plays no part in the kind.
  if (!ReadNameAndFlag(folder, kTargetTypeFile, &word, &flag, console)) return kNoTargetKind;
  return TargetKindOfWord(word);
}

TargetOptions TargetOptionsOf(const CaseOptions& record) {
  TargetOptions options;
  if (record.targetKind) options.targetKind = TargetKindOfWord(record.targetKind->word);
  if (record.targetFile) options.fileName = record.targetFile->word;
  if (record.flow) {
    options.inletVelocity = record.flow->values.w1;
    options.inletAngle = record.flow->values.beta1;
    options.outletAngle = record.flow->values.beta2;
  }
  return options;
}

void PutTargetOptions(const TargetOptions& options, CaseOptions* record) {
  // A kind without a word, or a target file not named yet, leaves its
  // file as it is.
  if (const char* word = TargetKindWord(options.targetKind)) {
    record->targetKind = WordAndFlag{word, 0};
  }
  if (!options.fileName.empty()) {
    record->targetFile = WordAndFlag{options.fileName, options.pointCount};
  }
  // The values are positional: velocity, inlet angle, outlet angle, matching w1, beta1 and beta2
  // in TargetOptionsOf and not the field order of TargetOptions. Unlike the two groups above, the
  // flow is replaced unconditionally.
  record->flow = Pointed<FlowValues>{
      kFlowDataFile, 0, FlowValues{options.inletVelocity, options.inletAngle, options.outletAngle}};
}

TargetOptions ReadTargetOptions(const CaseFolder& folder, Console& console) {
  CaseOptions record;
  // The status is dropped because a partly filled record is still usable: groups it lacks become
  // defaults.
  static_cast<void>(record.Read(folder, console, kTargetOptionGroups));
  return TargetOptionsOf(record);
}

Status WriteTargetOptions(const CaseFolder& folder, const TargetOptions& options,
                          Console& console) {
  // What is on file decides what changed.
  NullConsole quiet;
  CaseOptions record;
  // Messages and status of this preparatory read are discarded, so an unreadable old file does not
  // keep the new values from being written.
  static_cast<void>(record.Read(folder, quiet, kTargetOptionGroups));
  PutTargetOptions(options, &record);
  return record.Write(folder, console, kTargetOptionGroups);
}

Status ReadTargetPoints(const CaseFolder& folder, const std::string& name, int kind, bool naca,
                        TargetSpec* target, Console& console) {
  // Name and kind are set before the reader runs, so they stay changed even if it fails.
  target->fileName = name;
  // Any kind other than profile, including lift/drag and none, is treated as a pressure
  // distribution, and the NACA option then has no effect.
  target->kind =
      kind == kProfileTargetKind ? TargetKind::kProfile : TargetKind::kPressureDistribution;
  if (kind == kProfileTargetKind && naca) {
    return ReadNacaTarget(folder, name, target->x.data(), target->y.data(), &target->count,
                          console);
  }
  return ReadXYColumns(folder, name, target->x.data(), target->y.data(), &target->count, console);
}

}  // namespace korvane
