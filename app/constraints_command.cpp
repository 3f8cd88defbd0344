#include "app/constraints_command.h"

#include <string>

namespace korvane {
namespace {

constexpr const char* kConstraintPointer = "Cnstrain.r";
constexpr const char* kConstraintData = "InterCon.r";

}  // namespace

ConstraintFile NewConstraintOptions() {
  ConstraintFile options;
  options.method = kNoConstraintMethod;
  return options;
}

ConstraintFile ReadConstraintOptions(const CaseFolder& folder, Console& console) {
  ConstraintFile options = NewConstraintOptions();
  std::string dataFile;
  int flag = 0;
  // A missing pointer file is no error here: the dialog opens with its
  // defaults. Only a data file that cannot be read is reported.
  NullConsole quiet;
  if (!ReadNameAndFlag(folder, kConstraintPointer, &dataFile, &flag, quiet)) return options;
  ConstraintFile read;
  if (!ReadConstraintFile(folder, dataFile, &read, console)) return options;
  options = read;
  if (options.method != kImmuneSystemMethod && options.method != kPenaltyMethod) {
    options.method = kNoConstraintMethod;
  }
  return options;
}

Status WriteConstraintOptions(const CaseFolder& folder, const ConstraintFile& options,
                              Console& console) {
  if (Status written = WriteNameAndFlag(folder, kConstraintPointer, kConstraintData, 0, console);
      !written) {
    return written;
  }
  return WriteConstraintFile(folder, kConstraintData, options, console);
}

}  // namespace korvane
