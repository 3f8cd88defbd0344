// The case view below the window (ReadCaseView and the readers behind it)
// on a finished case with some of its files replaced: the option files the
// view reads as a run does, the result files the run and its closing
// evaluation left ("ConvHistory.prn", "animPVbl.prn", "PARxcel.prn", the
// blade, camber and thickness data, "PresDist.prn", "Vbles.prn",
// "DEout.txt") and whatever a pointer file may name.
//
// The first byte picks the finished case: an example run once per process
// on a small budget (kCases). The rest is split at "%%" lines into
// sections; a section's first line is a file name, the rest its content.
// A name with a leading "!" removes the file instead. Names are plain file
// names (letters, digits, '.', '_', '-'); a section with another name is
// left out.
//
// The view must either read the case or say why not ("No finished run in
// ..."); what it read must fit the records it fills; and it writes nothing:
// not in the case folder, nor next to it, nor in the temporary folder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/convergence_history.h"
#include "fuzz/support/fuzz_support.h"
#include "run/case_view.h"

namespace {

using namespace korvane;

// One of each target and geometry kind, Differential Evolution throughout
// (the only optimizer whose options and log the view shows).
struct Example {
  const char* name;
  bool nacaTarget;  // the window's NACA option when it ran
};
constexpr Example kCases[] = {{"pd-bezier-de", true},    {"pd-parsec4-de", true},
                              {"pd-parsec3-de", true},   {"pd-bp3333-de", true},
                              {"profile-naca-de", true}, {"profile-bezier-de", false}};
constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];
constexpr size_t kMaxSections = 16;
constexpr size_t kMaxNameLength = 40;

bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

void CheckPoints(const std::vector<FilePoint>& points, const char* what) {
  fuzz::Check(points.size() <= static_cast<size_t>(kMonitorPoints), what);
}

void CheckView(const CaseView& view) {
  fuzz::Check(!view.history.empty() && view.history.size() <= static_cast<size_t>(kMaxImprovements),
              "history length");
  fuzz::Check(!view.blade.empty(), "a view without a blade");
  CheckPoints(view.blade, "blade points");
  CheckPoints(view.camberLine, "camber line points");
  CheckPoints(view.thicknessDistribution, "thickness points");
  CheckPoints(view.pressure, "pressure points");
  fuzz::Check(view.target.count >= 0 && view.target.count <= kMaxTargetPoints, "target count");
  if (!view.targetLoaded) fuzz::Check(view.target.count == 0, "target points without a target");
  const bool pressure = view.targetKind == TargetKind::kPressureDistribution;
  if (!pressure) {
    fuzz::Check(view.pressure.empty(), "a profile target with a pressure distribution");
    fuzz::Check(!view.outletAngle.has_value(), "a profile target with an outlet angle");
  }
  if (view.geometryKind == GeometryKind::kBezier) {
    fuzz::Check(view.camberLine.empty() && view.thicknessDistribution.empty(),
                "a Bezier design with parameter curves");
  }
  for (const int count : {view.shapeMeasures.camberInflections, view.shapeMeasures.thicknessInflections}) {
    fuzz::Check(count >= 0 && count <= kMaxInflectionPoints, "inflection count");
  }
  if (view.outletAngle) fuzz::Check(std::isfinite(*view.outletAngle), "outlet angle not finite");
  fuzz::Check(!(view.penalty < 0.0), "negative penalty");
  if (view.deSummary) {
    fuzz::Check(!view.deSummary->best.empty() &&
                    view.deSummary->best.size() <= static_cast<size_t>(kMonitorVector),
                "DE summary vector length");
    fuzz::Check(view.deSummary->costDeviation >= 0.0, "DE cost deviation");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Example& example = kCases[data[0] % kCaseCount];
  const std::filesystem::path finished = fuzz::FinishedExample(example.name, example.nacaTarget);
  const std::filesystem::path scratch = fuzz::ScratchFolder();
  const std::filesystem::path caseDir = scratch / "case";
  static fuzz::OutsideWatch outside(scratch / "sentinel");
  fuzz::CopyCase(finished, caseDir);

  bool changed = false;
  for (const std::string_view section :
       fuzz::SplitSections(fuzz::AsText(data + 1, size - 1), kMaxSections)) {
    const size_t end = section.find('\n');
    if (end == std::string_view::npos) continue;
    std::string_view name = section.substr(0, end);
    const bool remove = !name.empty() && name[0] == '!';
    if (remove) name.remove_prefix(1);
    if (!PlainName(name)) continue;
    const std::filesystem::path path = caseDir / std::string(name);
    if (remove) {
      fuzz::RemoveFile(path);
    } else {
      fuzz::WriteFile(path, section.substr(end + 1));
    }
    changed = true;
  }

  const std::set<std::string> scratchBefore = fuzz::ListFolder(scratch);
  const fuzz::FolderSnapshot before = fuzz::SnapshotFolder(caseDir, true);
  const std::filesystem::path workDir = std::filesystem::current_path();
  const fuzz::FolderSnapshot workBefore = fuzz::SnapshotFolder(workDir, true);
  outside.Watch();

  auto view = std::make_unique<CaseView>();
  std::string error;
  const bool read = ReadCaseView(caseDir, view.get(), &error);

  if (read) {
    CheckView(*view);
  } else {
    fuzz::Check(changed, "the finished case does not read", error);
    const std::string prefix = "No finished run in " + caseDir.string() + ": ";
    fuzz::Check(error.compare(0, prefix.size(), prefix) == 0 && error.size() > prefix.size(),
                "the view failed without saying why", error);
  }
  const std::string changes = fuzz::DescribeChanges(before, fuzz::SnapshotFolder(caseDir, true));
  fuzz::Check(changes.empty(), "reading the case view changed the case", changes);
  fuzz::Check(fuzz::ListFolder(scratch) == scratchBefore, "a file was written next to the case folder");
  const std::string work = fuzz::DescribeChanges(workBefore, fuzz::SnapshotFolder(workDir, true));
  fuzz::Check(work.empty(), "the working folder changed", work);
  outside.Check();
  return 0;
}
