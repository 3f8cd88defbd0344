#include "design/constraints.h"

#include "run/option_files.h"
#include "run/run_state.h"

namespace korvane {
namespace {

// Constraint index of each data-file row 2..22 (position 0 = row 2);
// 0 = the row is read and discarded.
constexpr std::array<int, 21> kParsec4Rows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
constexpr std::array<int, 21> kParsec3Rows = {1, 0,  2,  3,  0,  4,  5,  6,  7,  8, 9,
                                              10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
constexpr std::array<int, 21> kBP3333Rows = {1, 0, 0, 0, 0, 0, 0, 2, 3, 4, 5,
                                             6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

constexpr double kPercent = 0.01;

}  // namespace

int ReadRunConstraints(const RunContext& context, std::string_view dataFile) {
  ConstraintFile file;
  if (!ReadConstraintFile(context.folder, dataFile, &file, context.console)) return 0;
  ConstraintTable table;
  table.method = file.method;
  table.PB = file.pb * kPercent;
  table.PE = file.pe * kPercent;
  table.PG = file.pg * kPercent;
  const RunState& state = context.state;
  const auto& rows = state.geometryKind == GeometryKind::kBP3333 ? kBP3333Rows
                     : state.geometryKind == GeometryKind::kParsec && state.shapeTable.leCamberPoints == 3
                         ? kParsec3Rows
                         : kParsec4Rows;
  for (size_t r = 0; r < rows.size(); ++r) {
    const int i = rows[r];
    if (i == 0) continue;
    const auto at = static_cast<size_t>(i);
    table.flag[at] = file.rows[r].flag;
    table.upper[at] = file.rows[r].upper;
    table.lower[at] = file.rows[r].lower;
    table.weight[at] = file.rows[r].weight;
  }
  context.state.constraints = table;
  return 1;
}

}  // namespace korvane
