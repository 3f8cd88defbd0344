// The constraints command without its window: the constraint method, the
// immune-system percentages and the user-defined constraint rows as the
// constraints dialog shows them, read through "Cnstrain.r" and written to
// "Cnstrain.r" and "InterCon.r".
#pragma once

#include "base/case_folder.h"
#include "base/console.h"
#include "base/option_files.h"
#include "run/case_options.h"

namespace korvane {

// Constraint methods as the file numbers them.
inline constexpr int kNoConstraintMethod = -1;
inline constexpr int kImmuneSystemMethod = 0;
inline constexpr int kPenaltyMethod = 1;

// What a new constraints dialog holds: no method chosen, everything else 0.
ConstraintFile NewConstraintOptions();

// Reads the data file named in "Cnstrain.r". Without a readable pointer
// file, or with a data file that cannot be read, the new-dialog values are
// returned; only a data file that cannot be read is reported on the
// console. A method
// other than 0 or 1 reads as no choice.
ConstraintFile ReadConstraintOptions(const CaseFolder& folder, Console& console);

// OK: when the options differ from those on file, "Cnstrain.r" names
// "InterCon.r", then "InterCon.r" gets the header and the 21 rows; the
// failure of a file that cannot be written is returned.
Status WriteConstraintOptions(const CaseFolder& folder, const ConstraintFile& options,
                              Console& console);

}  // namespace korvane
