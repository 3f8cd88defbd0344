#include "run/constraint_options.h"

#include <string>

namespace korvane {
ConstraintFile NewConstraintOptions() {
  ConstraintFile options;
  options.method = kNoConstraintMethod;
  return options;
}

ConstraintFile ReadConstraintOptions(const CaseFolder& folder, Console& console) {
  // A missing pointer file is no error here: the dialog opens with its
  // defaults. Only a data file that cannot be read is reported.
  CaseOptions record;
  static_cast<void>(record.Read(folder, console, kConstraintGroup));
  if (!record.constraints) return NewConstraintOptions();
  ConstraintFile options = record.constraints->values;
  if (options.method != kImmuneSystemMethod && options.method != kPenaltyMethod) {
    options.method = kNoConstraintMethod;
  }
  return options;
}

Status WriteConstraintOptions(const CaseFolder& folder, const ConstraintFile& options,
                              Console& console) {
  // What is on file decides what changed.
  NullConsole quiet;
  CaseOptions record;
  static_cast<void>(record.Read(folder, quiet, kConstraintGroup));
  record.constraints = Pointed<ConstraintFile>{kConstraintDataFile, 0, options};
  return record.Write(folder, console, kConstraintGroup);
}

}  // namespace korvane
