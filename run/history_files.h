// Reading the improvements a finished run recorded ("ConvHistory.prn" and
// "animPVbl.prn") back: for the convergence-history replay, and for showing
// a finished run again (run/case_view.h). The dialog that steps through them
// keeps the count it shows and the messages it gives; the file reading is
// here, so that it works without a window.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/convergence_history.h"
#include "base/run_monitor.h"

namespace korvane {

inline constexpr const char* kHistoryFileName = "ConvHistory.prn";
inline constexpr const char* kParameterHistoryFileName = "animPVbl.prn";
inline constexpr const char* kGeometryFramesFileName = "animGEOM.prn";
inline constexpr const char* kPressureFramesFileName = "animPD.prn";

// The improvements recorded at or before a chosen flow-calculation count.
struct ImprovementCount {
  int improvements = 0;     // pairs read whose count is at most the chosen one
  int lastNfe = 0;          // the count of the last of them (0 when none)
  bool endReached = false;  // the file ended (or stopped converting) before a later count
};

// Reads "%d %lf" pairs of "ConvHistory.prn" until a count above `chosen`
// or the end. Returns false when the file cannot be opened.
bool CountImprovements(const CaseFolder& folder, int chosen, ImprovementCount* count);

// Every improvement of "ConvHistory.prn", (count, error) in file order, at
// most kMaxImprovements (the room of a run's history); reading stops at the
// first pair that does not convert. Returns false when the file cannot be
// opened.
bool ReadImprovements(const CaseFolder& folder, std::vector<std::pair<int, double>>* points);

// The first header field of the shape parameter data file that
// "PARSInfo.r" names (3 or 4 leading-edge camber points); unchanged when
// it cannot be read. An unopenable data file prints "\nError opening %s".
void ReadParameterHeaderField(const CaseFolder& folder, Console& console, int* leCamberPoints);

// The shape parameters recorded per improvement, of the current option files.
using ReplayParameters = std::array<double, kMonitorParameters + 1>;

// The shape parameters of the last improvement: the numbers of the last
// line of "animPVbl.prn" that is not blank, into parameters 1.. (as many as
// convert, at most the room of the record; the others stay as they are).
// Returns false when the file cannot be opened.
bool ReadLastRecordedParameters(const CaseFolder& folder, ReplayParameters* parameters);

// What reading the first improvements gave.
struct RecordedDesigns {
  int read = 0;             // improvements read
  bool endReached = false;  // "ConvHistory.prn" ended before the improvements wanted
  int nfe = 0;              // count of the last improvement read (the start value when none)
  double deviation = 0.0;   // its error
  std::vector<std::pair<int, double>> points;  // (count, error) of every improvement read
};

// The frame a run recorded of one improvement: its blade contour and its
// pressure distribution, as "animGEOM.prn" and "animPD.prn" keep them (row
// r holds point r+1 of every frame, an "x y" pair per frame, three
// decimals). The rows a frame does not use are zero and are left out: a
// frame ends at its last point that is not (0, 0).
struct RecordedFrame {
  std::vector<FramePoint> blade;
  std::vector<FramePoint> pressure;
};

// Reads frame `improvement` (1-based) of both files. Returns false when a
// file cannot be opened or holds no such frame (the frames stop at
// kMaxFrames while the history may go on), or the frame holds no point.
bool ReadRecordedFrame(const CaseFolder& folder, int improvement, RecordedFrame* frame);

// Both history files, open together for one replay.
class ReplayHistoryFiles {
 public:
  enum class OpenResult { kOk, kNoHistory, kNoParameters };

  // Opens "ConvHistory.prn", then "animPVbl.prn".
  OpenResult Open(const CaseFolder& folder);

  // Reads the first `improvements` records: a "%d %lf" pair of the history
  // and `values` numbers of the parameter history each, into parameters
  // 1..values (a number that does not convert leaves its entry as it is).
  // `values` beyond the room of the record are not read. nfe and deviation
  // start as given and keep their values when no pair is read.
  RecordedDesigns Read(int improvements, int values, int nfe, double deviation,
                       ReplayParameters* parameters);

  // Closes both files.
  void Close();

 private:
  struct Closer {
    void operator()(std::FILE* file) const {
      if (file != nullptr) std::fclose(file);
    }
  };
  std::unique_ptr<std::FILE, Closer> history_;
  std::unique_ptr<std::FILE, Closer> parameters_;
};

}  // namespace korvane
