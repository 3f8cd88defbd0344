// The improvements of a run: what the run files and the replay are made of.
#pragma once

#include <vector>

#include "base/limits.h"

namespace korvane {

// Improvements recorded per run; later ones still improve the best design
// but are not recorded.
inline constexpr int kMaxImprovements = 5000;
// Improvements that get an animation frame.
inline constexpr int kMaxFrames = 500;
// Rows of one animation frame.
inline constexpr int kFrameRows = kMaxContourPoints;
// Shape parameters recorded per improvement (table indices 1..17).
inline constexpr int kHistoryParameters = 17;

struct FramePoint {
  double x = 0.0;
  double y = 0.0;
};

class ConvergenceHistory {
 public:
  ConvergenceHistory()
      : nfe_(kMaxImprovements),
        error_(kMaxImprovements),
        parameters_(static_cast<size_t>(kMaxImprovements) * (kHistoryParameters + 1)),
        geometry_(static_cast<size_t>(kMaxFrames) * kFrameRows),
        pressure_(static_cast<size_t>(kMaxFrames) * kFrameRows) {}

  // Number of improvements recorded in this run (H).
  int count = 0;

  int& Nfe(int h) { return nfe_[static_cast<size_t>(h)]; }
  int Nfe(int h) const { return nfe_[static_cast<size_t>(h)]; }
  double& Error(int h) { return error_[static_cast<size_t>(h)]; }
  double Error(int h) const { return error_[static_cast<size_t>(h)]; }
  // Parameter i (1..17) of improvement h.
  double& Parameter(int h, int i) { return parameters_[Index(h, i)]; }
  double Parameter(int h, int i) const { return parameters_[Index(h, i)]; }
  FramePoint& Geometry(int frame, int row) { return geometry_[Frame(frame, row)]; }
  const FramePoint& Geometry(int frame, int row) const { return geometry_[Frame(frame, row)]; }
  FramePoint& Pressure(int frame, int row) { return pressure_[Frame(frame, row)]; }
  const FramePoint& Pressure(int frame, int row) const { return pressure_[Frame(frame, row)]; }

  // Frames held: one per improvement, up to kMaxFrames.
  int FrameCount() const { return count < kMaxFrames ? count : kMaxFrames; }

 private:
  static size_t Index(int h, int i) {
    return static_cast<size_t>(h) * (kHistoryParameters + 1) + static_cast<size_t>(i);
  }
  static size_t Frame(int frame, int row) {
    return static_cast<size_t>(frame) * kFrameRows + static_cast<size_t>(row);
  }

  std::vector<int> nfe_;
  std::vector<double> error_;
  std::vector<double> parameters_;
  std::vector<FramePoint> geometry_;
  std::vector<FramePoint> pressure_;
};

}  // namespace korvane
