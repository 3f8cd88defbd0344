// "BLayer.prn": the stations of both surface marches.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/case_files.h"
#include "base/text_format.h"
#include "bl/boundary_layer.h"

namespace korvane {
namespace {

// The widths are minimums, so a wide value shifts the columns but stays separated by a space, and
// the reader splits on whitespace instead of position. Values come back rounded: %10.6g keeps six
// significant digits and %12.5e also six, so 0.00123456789 is written as 1.23457e-03.
constexpr const char* kStationFormat = "%10.6g %10.6g %10.6g %12.5e %12.5e %10.6g %12.5e %2d\n";
// A station line has at most eight fields of a few dozen characters; a
// longer line is not one of this file's.
constexpr int kMaxLineLength = 256;

// The next line of the file without its end, and its number; false at the end.
bool NextLine(std::FILE* file, char* line, int* number) {
  // The number rises only after a successful read, so an error at the end of the file names the
  // last line that was read, or 0 for an empty file.
  if (std::fgets(line, kMaxLineLength, file) == nullptr) return false;
  ++*number;
  // Cuts at the first CR or LF, which handles both line endings; on a last line without either it
  // just overwrites the terminator.
  line[std::strcspn(line, "\r\n")] = '\0';
  return true;
}

// Expects a line whose end NextLine has already cut, since CR and LF do not count as blank here.
bool Blank(const char* line) { return line[std::strspn(line, " \t")] == '\0'; }

}  // namespace

Status WriteBoundaryLayerFile(const CaseFolder& folder, const BoundaryLayerResult& result) {
  // Returns before the file is opened, so a failed march does not touch a file from an earlier
  // one.
  if (!result.status.ok) {
    return Status::Error(StringPrintf("%s is not written: %s", kBoundaryLayerFileName,
                                      result.status.message.c_str()));
  }
  // Copies both station lists, because the general overload takes them as one array of vectors.
  const SurfaceStations stations{result.surfaces[kUpperSurface].stations,
                                 result.surfaces[kLowerSurface].stations};
  return WriteBoundaryLayerFile(folder, stations, nullptr);
}

Status WriteBoundaryLayerFile(const CaseFolder& folder, const SurfaceStations& surfaces,
                              const std::vector<LayerStation>* wake) {
  const std::string path = folder.Resolve(kBoundaryLayerFileName).string();
  CaseFileWriter file(folder, kBoundaryLayerFileName, nullptr);
  if (!file) {
    return Status::OpenError(
        StringPrintf("Error opening %s: %s", path.c_str(), file.Failure().c_str()));
  }
  // A wake that is given but empty still gets its header, "0 3", which reads back as an empty
  // list.
  const int blocks = wake != nullptr ? kSurfaces + 1 : kSurfaces;
  for (int surface = 0; surface < blocks; ++surface) {
    const std::vector<LayerStation>& stations =
        surface < kSurfaces ? surfaces[static_cast<size_t>(surface)] : *wake;
    std::fprintf(file.get(), "%d %d\n", static_cast<int>(stations.size()), surface + 1);
    for (const LayerStation& st : stations) {
      std::fprintf(file.get(), kStationFormat, st.xc, st.s, st.ue, st.theta, st.deltaStar, st.H,
                   st.cf, static_cast<int>(st.state));
    }
  }
  // The fprintf results above are not looked at one by one; Commit decides whether the write
  // counts as done.
  if (!file.Commit()) {
    return Status::Error(
        StringPrintf("Error writing %s: %s", path.c_str(), file.Failure().c_str()));
  }
  return Status::Ok();
}

Status ReadBoundaryLayerFile(const CaseFolder& folder, SurfaceStations* out,
                             std::vector<LayerStation>* wake) {
  // Cleared before the file is opened, so that a failed open also leaves both outputs empty.
  for (std::vector<LayerStation>& list : *out) list.clear();
  if (wake != nullptr) wake->clear();
  const std::string path = folder.Resolve(kBoundaryLayerFileName).string();
  CaseFileReader file(folder, kBoundaryLayerFileName);
  if (!file) return Status::OpenError(StringPrintf("Error opening %s", path.c_str()));

  // Drops surfaces already read, so no partial result escapes. It leaves the wake alone: that is
  // still empty while the surfaces are read, and the wake block clears it before calling this.
  auto fail = [&](int number, const std::string& what) {
    for (std::vector<LayerStation>& list : *out) list.clear();
    return Status::Error(StringPrintf("%s, line %d: %s", path.c_str(), number, what.c_str()));
  };
  char line[kMaxLineLength];
  int number = 0;
  for (int surface = 0; surface < kSurfaces; ++surface) {
    bool found = false;
    // Blank lines are skipped only ahead of a header; inside a block a blank line fails as a
    // station.
    while (NextLine(file.get(), line, &number)) {
      if (!Blank(line)) {
        found = true;
        break;
      }
    }
    if (!found) {
      return fail(number,
                  StringPrintf("the file ends before the %s surface", SurfaceName(surface)));
    }
    int count = 0, which = 0;
    char rest = '\0';
    // The trailing %c catches extra text: "57 1" converts two fields and passes, "57 1 x" converts
    // three and is refused. Bounding the count here also limits the reserve below.
    if (std::sscanf(line, "%d %d %c", &count, &which, &rest) != 2 || count < 0 ||
        count > kMaxFlowElements || which != surface + 1) {
      return fail(number,
                  StringPrintf("\"%s\" is not the header \"<stations> %d\" of the %s surface", line,
                               surface + 1, SurfaceName(surface)));
    }
    std::vector<LayerStation>& list = (*out)[static_cast<size_t>(surface)];
    list.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
      if (!NextLine(file.get(), line, &number)) {
        return fail(number, StringPrintf("the %s surface ends after %d of its %d stations",
                                         SurfaceName(surface), k, count));
      }
      LayerStation st;
      int state = 0;
      // Exactly eight conversions are wanted: a state of "1.5" reads as 1, then %c takes the point
      // and makes nine. The range check must precede the cast to LayerState.
      if (std::sscanf(line, "%lf %lf %lf %lf %lf %lf %lf %d %c", &st.xc, &st.s, &st.ue, &st.theta,
                      &st.deltaStar, &st.H, &st.cf, &state, &rest) != 8 ||
          state < static_cast<int>(LayerState::kLaminar) ||
          state > static_cast<int>(LayerState::kSeparated)) {
        return fail(number, StringPrintf("\"%s\" is not a station (x/c s Ue theta delta* H Cf "
                                         "state 0..2)",
                                         line));
      }
      st.state = static_cast<LayerState>(state);
      list.push_back(st);
    }
  }
  // An optional wake block, "<stations> 3", after the lower surface.
  bool wakeRead = false;
  while (NextLine(file.get(), line, &number)) {
    if (Blank(line)) continue;
    int count = 0, which = 0;
    char rest = '\0';
    // Once a wake has been read, any further line that is not blank is an error, even a second
    // valid header.
    if (wakeRead || std::sscanf(line, "%d %d %c", &count, &which, &rest) != 2 || which != 3 ||
        count < 0 || count > kMaxFlowElements) {
      if (wake != nullptr) wake->clear();
      return fail(number, wakeRead ? "text after the wake's stations"
                                   : "text after the lower surface's stations");
    }
    wakeRead = true;
    for (int k = 0; k < count; ++k) {
      LayerStation st;
      int state = 0;
      // NextLine is tested first, so at the end of the file the previous line is not parsed again
      // as a station.
      if (!NextLine(file.get(), line, &number) ||
          std::sscanf(line, "%lf %lf %lf %lf %lf %lf %lf %d %c", &st.xc, &st.s, &st.ue,
                      &st.theta, &st.deltaStar, &st.H, &st.cf, &state, &rest) != 8 ||
          state < static_cast<int>(LayerState::kLaminar) ||
          state > static_cast<int>(LayerState::kSeparated)) {
        if (wake != nullptr) wake->clear();
        return fail(number, StringPrintf("the wake ends or breaks off after %d of its %d stations",
                                         k, count));
      }
      st.state = static_cast<LayerState>(state);
      // Without a wake list the block is still checked in full, so a damaged wake fails the read
      // for callers that did not ask for it.
      if (wake != nullptr) wake->push_back(st);
    }
  }
  return Status::Ok();
}

}  // namespace korvane
