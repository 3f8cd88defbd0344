#include "design/design_variables.h"

#include <cstdio>
#include <string>

#include "base/option_files.h"
#include "design/run_state.h"

namespace korvane {
namespace {

constexpr int kNotUsed = 0;

// Table index of each parameter-file row (1..17), per geometry; 0 = the row
// is read and discarded.
constexpr std::array<int, kParameterRows + 1> kParsec3Index = {
    kNotUsed, 1, kNotUsed, 2, 3, kNotUsed, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::array<int, kParameterRows + 1> kParsec4Index = {
    kNotUsed, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, kNotUsed, kNotUsed};
constexpr std::array<int, kParameterRows + 1> kBP3333Index = {
    kNotUsed, 1, kNotUsed, kNotUsed, kNotUsed, kNotUsed, kNotUsed, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

constexpr int kParsec3Size = 13;
constexpr int kParsec4Size = 15;
constexpr int kBP3333Size = 12;

// Bounds of the spacing variables.
constexpr double kScaledStaggerUpper = 1.0;
constexpr double kScaledStaggerLower = 0.0;
constexpr double kPitchChordUpper = 2.0;
constexpr double kPitchChordLower = 0.1;

bool ReadWord(const CaseFolder& folder, const char* file, std::string* word, int* flag) {
  NullConsole quiet;
  return ReadNameAndFlag(folder, file, word, flag, quiet) == 1;
}

}  // namespace

int CountDesignVariables(const CaseFolder& folder, Console& console) {
  (void)console;  // unreadable files count as nothing, without a message
  int n = 0;
  std::string word;
  int flag = 0;
  if (ReadWord(folder, "TargType.r", &word, &flag) && word == "PD") n += 2;

  std::string geometry;
  if (!ReadWord(folder, "GeomType.r", &geometry, &flag)) return n;

  if (geometry == "PARSEC" || geometry == "BP3333") {
    std::string dataFile;
    ParameterFile file;
    NullConsole quiet;
    if (ReadWord(folder, "PARSInfo.r", &dataFile, &flag) &&
        ReadParameterFile(folder, dataFile, &file, quiet)) {
      const bool bp3333 = geometry == "BP3333";
      // Each row adds its flag's value: a flag other than 0 and 1 still
      // optimizes the row once, but counts as its value here.
      const auto counts = [&](int row) { return file.rows[static_cast<size_t>(row - 1)].flag; };
      if (file.leCamberPoints == 3 || bp3333) {
        n += counts(1);
        if (!bp3333) n += counts(3) + counts(4) + counts(6);
        for (int row = 7; row <= 15; ++row) n += counts(row);
        if (bp3333) n += counts(16) + counts(17);
      } else {
        for (int row = 1; row <= 15; ++row) n += counts(row);
      }
    }
  } else if (geometry == "BEZIER") {
    std::string name;
    if (ReadWord(folder, "InitCamb.r", &name, &flag) && flag == 1) n += 8;
    if (ReadWord(folder, "InitThic.r", &name, &flag) && flag == 1) n += 7;
  }
  return n;
}

int ReadShapeParameterTable(const CaseFolder& folder, std::string_view dataFile, bool bp3333,
                            ShapeParameterTable* table, Console& console) {
  ParameterFile file;
  if (!ReadParameterFile(folder, dataFile, &file, console)) return 0;
  table->leCamberPoints = file.leCamberPoints;
  table->freeLeadingParameter = file.freeLeadingParameter;
  table->scaleFlag = file.scaleFlag;
  const auto& index = bp3333 ? kBP3333Index : file.leCamberPoints == 3 ? kParsec3Index : kParsec4Index;
  table->size = bp3333 ? kBP3333Size : file.leCamberPoints == 3 ? kParsec3Size : kParsec4Size;
  for (int row = 1; row <= kParameterRows; ++row) {
    const int i = index[static_cast<size_t>(row)];
    if (i == kNotUsed) continue;
    const ParameterFileRow& r = file.rows[static_cast<size_t>(row - 1)];
    table->flag[static_cast<size_t>(i)] = r.flag;
    table->value[static_cast<size_t>(i)] = r.initial;
    table->upper[static_cast<size_t>(i)] = r.upper;
    table->lower[static_cast<size_t>(i)] = r.lower;
  }
  return 1;
}

void CollectParameterVariables(const ShapeParameterTable& table, DesignVector* design) {
  design->n = 0;
  for (int i = 1; i <= table.size; ++i) {
    if (table.flag[static_cast<size_t>(i)] != 0) (*design)[++design->n] = table.value[static_cast<size_t>(i)];
  }
}

int LastVariableSlot(const ShapeParameterTable& table, TargetKind target) {
  return target == TargetKind::kPressureDistribution ? table.size + 2 : table.size;
}

void CollectParameterBounds(const ShapeParameterTable& table, TargetKind target, DesignVector* upper,
                            DesignVector* lower) {
  int k = 0;
  const int last = LastVariableSlot(table, target);
  for (int i = 1; i <= last; ++i) {
    const auto at = static_cast<size_t>(i);
    if (table.flag[at] == 0) continue;
    ++k;
    (*upper)[k] = table.upper[at];
    (*lower)[k] = table.lower[at];
  }
  upper->n = k;
  lower->n = k;
}

void ScatterParameterVariables(const DesignVector& design, TargetKind target,
                               ShapeParameterTable* table) {
  int k = 1;
  const int last = LastVariableSlot(*table, target);
  for (int i = 1; i <= last; ++i) {
    const auto at = static_cast<size_t>(i);
    if (table->flag[at] != 0) table->value[at] = design[k++];
  }
}

int SetUpDesignVariables(const RunContext& context) {
  RunState& state = context.state;
  DesignVector& design = state.design;

  std::string fanFile;
  int flag = 0;
  double ignored = 0.0;
  if (ReadNameAndFlag(context.folder, "InitFan.r", &fanFile, &flag, context.console) &&
      ReadThreeValues(context.folder, fanFile, &state.spacing.pitchChord, &state.spacing.stagger,
                      &ignored, context.console)) {
    context.monitor.Update([&](MonitorState& m) {
      m.initialPitchChord = state.spacing.pitchChord;
      m.initialStagger = state.spacing.stagger;
    });
  }

  if (state.geometryKind == GeometryKind::kBezier) {
    const bool camber = state.bezier.optimizeCamber != 0;
    const bool thickness = state.bezier.optimizeThickness != 0;
    design.n = 0;
    if (camber) {
      for (double c : state.bezier.camber) design[++design.n] = c;
    }
    if (thickness) {
      for (double t : state.bezier.thickness) design[++design.n] = t;
    }
    if (!camber && !thickness) {
      context.services.ShowMessage(
          "Camber and Thickness Bezier curves are both fixed.\nYou have to optimize something.");
      context.console.Print("\nYou have to optimize something!\n");
      design.n = 1;
      design[1] = 0.0;
      return 0;
    }
  } else {
    std::string dataFile;
    if (!ReadNameAndFlag(context.folder, "PARSInfo.r", &dataFile, &flag, context.console)) {
      context.services.ShowMessage("Error opening file PARSInfo.r");
      return 0;
    }
    if (!ReadShapeParameterTable(context.folder, dataFile, state.geometryKind == GeometryKind::kBP3333,
                                 &state.shapeTable, context.console)) {
      context.services.ShowMessage("Error opening PARSEC data file " + dataFile + ".");
      return 0;
    }
    CollectParameterVariables(state.shapeTable, &design);
  }

  if (state.targetKind == TargetKind::kPressureDistribution) {
    ShapeParameterTable& table = state.shapeTable;
    const double scaledStagger = (state.spacing.stagger + 15.0) / 30.0;
    design[++design.n] = scaledStagger;
    const auto slot = static_cast<size_t>(table.size + 1);
    table.value[slot] = scaledStagger;
    table.upper[slot] = kScaledStaggerUpper;
    table.lower[slot] = kScaledStaggerLower;
    table.flag[slot] = 1;
    design[++design.n] = state.spacing.pitchChord;
    table.value[slot + 1] = state.spacing.pitchChord;
    table.upper[slot + 1] = kPitchChordUpper;
    table.lower[slot + 1] = kPitchChordLower;
    table.flag[slot + 1] = 1;
  }
  return 1;
}

}  // namespace korvane
