// What the lines of the working view's status and options columns mean,
// for their tool tips, and numbers as readable axis labels.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "app/view_model.h"

namespace korvane {

// A number as an axis label that stays readable at any magnitude: plain
// for 0.01 <= |v| < 1e6 ("0.25", "1500"), else as mantissa and exponent
// ("1e-3", "2.5e-4").
QString ReadableNumber(double value);

// What a line of the status or options column means, for its tool tip;
// empty for a blank line. lines is the whole column, so that a line can be
// read in its section (the thickness or the camber listing).
QString ColumnLineMeaning(const std::vector<std::string>& lines, size_t index, const ViewInputs& inputs);

}  // namespace korvane
