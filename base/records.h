// Records of a design problem as the option files state it.
#pragma once

#include <array>
#include <string>
#include <utility>

#include "base/limits.h"

namespace korvane {

// A word of a keyword or pointer file: no white space, at most this many
// characters. Longer words are rejected by the readers and refused by the
// dialogs, so that every name fits the 16-byte buffer of the file layout.
inline constexpr int kMaxWordLength = 15;

// The outcome of a routine that can fail: ok, or a message that says what
// was wrong and where (file, line, value). The message is written to be
// shown as it stands, on the console or in a message box.
struct [[nodiscard]] Status {
  bool ok = true;
  // The file could not be opened at all (as opposed to opened and found
  // wanting); the run keeps its classic "Error opening" box for this case.
  bool cannotOpen = false;
  std::string message;

  static Status Ok() { return {}; }
  static Status Error(std::string message) { return {false, false, std::move(message)}; }
  static Status OpenError(std::string message) { return {false, true, std::move(message)}; }

  // Converts to bool, so that `if (!ReadNameAndFlag(...))` reads as before
  // and callers that compare the result with 1 still hold.
  operator bool() const { return ok; }  // NOLINT(google-explicit-constructor)
};

enum class TargetKind { kPressureDistribution = 0, kProfile = 1 };

// Geometry kinds as a run numbers them.
enum class GeometryKind { kParsec = 0, kBezier = 1, kBP3333 = 2 };

// "InterDes.r": the inlet flow and the outlet angle to be matched.
struct FlowConditions {
  double inletVelocity = 0.0;
  double inletAngle = 0.0;   // degrees
  double outletAngle = 0.0;  // degrees
};

// "InterInF.r": the initial spacing of the cascade.
struct CascadeSpacing {
  double pitchChord = 0.0;
  double stagger = 0.0;  // degrees
};

struct TargetSpec {
  std::array<double, kMaxTargetPoints + 1> x{};
  std::array<double, kMaxTargetPoints + 1> y{};
  int count = 0;
  TargetKind kind = TargetKind::kPressureDistribution;
  std::string fileName;
};

// The initial Bezier variables (camber c0..c7, thickness t0..t6, 0-based)
// with the optimize flags of "InitCamb.r" and "InitThic.r".
struct BezierDesignData {
  std::array<double, 8> camber{};
  std::array<double, 7> thickness{};
  int optimizeCamber = 0;
  int optimizeThickness = 0;
  std::string camberFile;
  std::string thicknessFile;
};

}  // namespace korvane
