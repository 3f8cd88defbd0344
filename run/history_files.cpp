/*
 * Reads back what a run recorded in its case folder: the convergence history of evaluation counts
 * and errors, the geometry and pressure frames, and the shape parameters. The free functions open,
 * scan and close their files within one call. ReplayHistoryFiles instead keeps the history and
 * parameter files open together, so that successive Read calls go on from where the last one
 * stopped; Open has to succeed first. Numbers are taken as far as they convert, and the first pair
 * that does not is treated as the end of the data.
 */
#include "run/history_files.h"

#include <sstream>
#include <string>
#include <utility>

#include "base/case_file_names.h"
#include "base/case_files.h"
#include "base/convergence_history.h"
#include "base/option_files.h"

namespace korvane {

// Every reader of a run's results first finishes a result set a killed run
// left half put in place, when no run is at work in the folder, so that it
// reads one whole set (base/case_files.h).

bool CountImprovements(const CaseFolder& folder, int chosen, ImprovementCount* count) {
  FinishPendingResultSetIfFree(folder.Dir());
  std::FILE* file = OpenRegularFile(folder.Resolve(kHistoryFileName));
  if (file == nullptr) return false;
  ImprovementCount found;
  for (;;) {
    int nfe = 0;
    double error = 0.0;
    if (std::fscanf(file, "%d %lf", &nfe, &error) != 2) {
      found.endReached = true;
      break;
    }
    // Stopping at the first larger count relies on the counts rising through the file. With counts
    // 1, 5, 9 and chosen 6 this gives two improvements, lastNfe 5 and endReached false; with
    // chosen 9 it gives three, and the next scan sets endReached.
    if (nfe > chosen) break;
    found.lastNfe = nfe;
    ++found.improvements;
  }
  std::fclose(file);
  *count = found;
  return true;
}

// An existing file without a readable pair gives true and an empty list; a file that cannot be
// opened gives false and leaves the list alone.
bool ReadImprovements(const CaseFolder& folder, std::vector<std::pair<int, double>>* points) {
  FinishPendingResultSetIfFree(folder.Dir());
  std::FILE* file = OpenRegularFile(folder.Resolve(kHistoryFileName));
  if (file == nullptr) return false;
  points->clear();
  int nfe = 0;
  double error = 0.0;
  while (static_cast<int>(points->size()) < kMaxImprovements &&
         std::fscanf(file, "%d %lf", &nfe, &error) == 2) {
    points->emplace_back(nfe, error);
  }
  std::fclose(file);
  return true;
}

namespace {

// Column `frame` (0-based) of a frame file, its unused tail dropped; false
// when the file cannot be opened or no row reaches that column.
bool ReadFrameColumn(const CaseFolder& folder, const char* name, int frame, std::vector<FramePoint>* points) {
  std::FILE* file = OpenRegularFile(folder.Resolve(name));
  if (file == nullptr) return false;
  points->clear();
  bool found = false;
  std::string line;
  for (int row = 0; row < kFrameRows; ++row) {
    line.clear();
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // A last row without a line end still counts.
    if (c == EOF && line.empty()) break;
    std::istringstream in(line);
    FramePoint p;
    bool read = true;
    // Each row holds one x y pair per frame, so earlier pairs are read over: for frame 2 three
    // pairs are read and the third stays in p.
    for (int k = 0; k <= frame && read; ++k) read = static_cast<bool>(in >> p.x >> p.y);
    if (!read) break;
    found = true;
    points->push_back(p);
  }
  std::fclose(file);
  while (!points->empty() && points->back().x == 0.0 && points->back().y == 0.0) points->pop_back();
  // A column of nothing but zero pairs is empty by now and counts as no frame.
  return found && !points->empty();
}

}  // namespace

// Improvements count from 1, columns from 0. Both columns go into a local frame first, so a
// failure leaves the caller's frame unchanged.
bool ReadRecordedFrame(const CaseFolder& folder, int improvement, RecordedFrame* frame) {
  if (improvement < 1 || improvement > kMaxFrames) return false;
  RecordedFrame read;
  if (!ReadFrameColumn(folder, kGeometryFramesFileName, improvement - 1, &read.blade)) return false;
  if (!ReadFrameColumn(folder, kPressureFramesFileName, improvement - 1, &read.pressure)) return false;
  *frame = std::move(read);
  return true;
}

// On any failure *leCamberPoints keeps the caller's value.
void ReadParameterHeaderField(const CaseFolder& folder, Console& console, int* leCamberPoints) {
  std::string dataFile;
  int flag = 0;
  if (!ReadNameAndFlag(folder, kParameterPointerFile, &dataFile, &flag, console)) return;
  std::FILE* file = OpenRegularFile(folder.Resolve(dataFile));
  if (file == nullptr) {
    console.Print("\nError opening %s", dataFile.c_str());
    return;
  }
  int points = 0;
  if (std::fscanf(file, "%d", &points) == 1) *leCamberPoints = points;
  std::fclose(file);
}

bool ReadLastRecordedParameters(const CaseFolder& folder, ReplayParameters* parameters) {
  FinishPendingResultSetIfFree(folder.Dir());
  std::string text;
  if (!ReadRegularFile(folder.Resolve(kParameterHistoryFileName), &text)) return false;
  std::istringstream in(text);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    // Blank lines are passed over, so that trailing ones do not hide the last record.
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  std::istringstream values(last);
  double value = 0.0;
  const int room = static_cast<int>(parameters->size()) - 1;
  // Slot 0 is not filled: values start at 1. Slots beyond the values on the line keep what they
  // held.
  for (int i = 1; i <= room && values >> value; ++i) (*parameters)[static_cast<size_t>(i)] = value;
  return true;
}

ReplayHistoryFiles::OpenResult ReplayHistoryFiles::Open(const CaseFolder& folder) {
  Close();
  FinishPendingResultSetIfFree(folder.Dir());
  history_.reset(OpenRegularFile(folder.Resolve(kHistoryFileName)));
  if (history_ == nullptr) return OpenResult::kNoHistory;
  parameters_.reset(OpenRegularFile(folder.Resolve(kParameterHistoryFileName)));
  if (parameters_ == nullptr) {
    // Either both files are open or neither is.
    history_.reset();
    return OpenResult::kNoParameters;
  }
  return OpenResult::kOk;
}

RecordedDesigns ReplayHistoryFiles::Read(int improvements, int values, int nfe, double deviation,
                                         ReplayParameters* parameters) {
  RecordedDesigns designs;
  designs.nfe = nfe;
  designs.deviation = deviation;
  if (history_ == nullptr || parameters_ == nullptr) {
    designs.endReached = improvements > 0;
    return designs;
  }
  const int room = static_cast<int>(parameters->size()) - 1;
  const int wanted = values < room ? values : room;
  for (int i = 0; i < improvements; ++i) {
    // A pair that converts only in part still leaves its count, which the
    // dialog then reports as the last one.
    if (std::fscanf(history_.get(), "%d %lf", &designs.nfe, &designs.deviation) != 2) {
      designs.endReached = true;
      break;
    }
    designs.points.emplace_back(designs.nfe, designs.deviation);
    ++designs.read;
    // Every improvement takes the next `wanted` numbers and overwrites the same slots, so the last
    // one read remains. The two files stay in step only while each parameter record holds exactly
    // that many numbers.
    for (int k = 1; k <= wanted; ++k) {
      double value = 0.0;
      if (std::fscanf(parameters_.get(), "%lf ", &value) == 1) {
        (*parameters)[static_cast<size_t>(k)] = value;
      }
    }
  }
  return designs;
}

void ReplayHistoryFiles::Close() {
  history_.reset();
  parameters_.reset();
}

}  // namespace korvane
