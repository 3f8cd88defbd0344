// ReadParameterFile, and ReadShapeParameterTable and CountParameterVariables
// for PARSEC and BP3333, on a shape parameter file ("InterPAR.r") of
// arbitrary content.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "design/design_variables.h"
#include "fuzz/support/fuzz_support.h"
#include "run/initial_blade.h"
#include "base/option_files.h"

namespace {

// Compares the rows as raw bytes, so a NaN equals an identical NaN, which == would deny. The three
// header fields are integers or flags compared by value.
bool SameBytes(const korvane::ParameterFile& a, const korvane::ParameterFile& b) {
  return a.leCamberPoints == b.leCamberPoints && a.freeLeadingParameter == b.freeLeadingParameter &&
         a.scaleFlag == b.scaleFlag &&
         std::memcmp(a.rows.data(), b.rows.data(), sizeof a.rows) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const CaseFolder folder = fuzz::ScratchCase();
  fuzz::WriteFile(folder.Resolve("InterPAR.r"), fuzz::AsText(data, size));

  ParameterFile file;
  file.leCamberPoints = -7;
  // Fills the rows with a recognisable pattern, so that a row stored before a failure shows up
  // against the copy in before.
  for (ParameterFileRow& row : file.rows) row = {-7, -7.0, -7.0, -7.0};
  const ParameterFile before = file;
  StringConsole console;
  const int read = ReadParameterFile(folder, "InterPAR.r", &file, console);
  if (read == 1) {
    fuzz::Check(console.Text().empty(), "a successful read printed a message", console.Text());
  } else {
    fuzz::Check(read == 0, "unexpected return value");
    fuzz::Check(console.Text().rfind("Error reading InterPAR.r", 0) == 0, "unexpected message", console.Text());
    fuzz::Check(SameBytes(file, before), "record changed on failure");
  }

  // Builds the table from the same file under both parameterizations, since the file content alone
  // does not say which one is meant.
  for (const bool bp3333 : {false, true}) {
    ShapeParameterTable table;
    NullConsole quiet;
    const int built = ReadShapeParameterTable(folder, "InterPAR.r", bp3333, &table, quiet);
    // Success must not depend on the parameterization. It also means that file holds the rows just
    // read, not the -7 pattern, wherever built is 1 below.
    fuzz::Check(built == read, "the table and the file reader disagree");
    if (built == 1) {
      fuzz::Check(table.size == 12 || table.size == 13 || table.size == 15, "table size");
      DesignVector design;
      CollectParameterVariables(table, &design);
      fuzz::Check(design.n >= 0 && design.n <= table.size, "variable count");
      // With flags of 0 and 1 the DE parameter count is the vector's length.
      bool plainFlags = true;
      // Flags are arbitrary integers from the input. One row with a flag of 2, for example, turns
      // plainFlags off and skips the comparison of the count with the vector, while the size and
      // bound checks still run.
      for (const ParameterFileRow& row : file.rows) {
        plainFlags = plainFlags && (row.flag == 0 || row.flag == 1);
      }
      if (plainFlags) {
        fuzz::Check(CountParameterVariables(file, bp3333) == design.n,
                    "the count and the vector disagree");
      }
      for (const TargetKind kind : {TargetKind::kPressureDistribution, TargetKind::kProfile}) {
        DesignVector upper;
        DesignVector lower;
        CollectParameterBounds(table, kind, &upper, &lower);
        // The two bound vectors are used in pairs, so their lengths have to match, and
        // LastVariableSlot limits them separately for each target kind.
        fuzz::Check(upper.n == lower.n && upper.n <= LastVariableSlot(table, kind), "bound count");
      }
    }
  }
  return 0;
}
