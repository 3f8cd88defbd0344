/*
 * Picks the blade of a case folder and writes it to one file. RunExportCommand checks the options
 * before it reads the case, then tries the finished run's blade and falls back to building the
 * initial one. A CaseBlade carries the points from either source, with the wording for the summary
 * and the name line. The helpers hand back their reason for failure as text, and RunExportCommand
 * turns it into messages and exit codes.
 */
#include "cli/export_command.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/case_folder.h"
#include "geometry/blade_export.h"
#include "geometry/geometry.h"
#include "run/case_blade_text.h"
#include "run/case_view.h"
#include "run/initial_blade.h"

namespace korvane::cli {
namespace {

constexpr int kExitWritten = 0;
// Shared by two failures: no blade could be found or built, or the output file could not be
// written.
constexpr int kExitNoFile = 1;
constexpr int kExitUsage = 2;

struct Format {
  const char* word;
  BladeFileFormat format;
  const char* description;
};
// These words are also listed in AddExportCommand's IsMember check and returned by
// FormatOfExtension. A new format needs its word in the table and in that check, and in
// FormatOfExtension to be chosen by extension.
constexpr Format kFormats[] = {
    {"selig", BladeFileFormat::kSelig, "Selig airfoil file"},
    {"csv", BladeFileFormat::kCsv, "CSV file"},
    {"dxf", BladeFileFormat::kDxf, "DXF polyline"},
};

// The blade to export and where it came from.
struct CaseBlade {
  BladeProfile blade;
  std::string origin;  // for the summary
  std::string kind;    // "best" or "initial", for the file's name line
};

// The best blade of a finished run, as the run's blade data file holds it.
bool FinishedRunBlade(const std::filesystem::path& dir, CaseBlade* out, std::string* why) {
  auto view = std::make_unique<CaseView>();
  if (!ReadCaseView(dir, view.get(), why)) return false;
  // A longer list is refused before the copy below, which fills the blade's x and y by index
  // without a check of its own.
  if (view->blade.size() > static_cast<size_t>(kMaxContourPoints)) {
    *why = "the blade data file holds " + std::to_string(view->blade.size()) +
           " points, more than a blade has";
    return false;
  }
  out->blade.count = static_cast<int>(view->blade.size());
  for (size_t i = 0; i < view->blade.size(); ++i) {
    out->blade.x[i] = view->blade[i].x;
    out->blade.y[i] = view->blade[i].y;
  }
  out->origin = FinishedRunBladeName(*view);
  // The blade belongs to the spacing the run ended at (a pressure-
  // distribution run optimizes it with the blade).
  if (view->finalSpacing) {
    out->origin += "," + SpacingPhrase(view->finalSpacing->pitchChord, view->finalSpacing->staggerDeg);
  }
  out->kind = "best";
  return true;
}

// The folder's own name, also for "." and names ending in a separator.
std::string FolderName(const std::filesystem::path& dir) {
  std::error_code error;
  // Resolved first, since "cases/a/" has an empty filename and that of "." is just the dot. A root
  // folder still has no name after this, so the path itself is returned.
  const std::filesystem::path real = std::filesystem::weakly_canonical(dir, error);
  const std::string name = (error ? dir : real).filename().string();
  return name.empty() ? dir.string() : name;
}

// The format an output file's extension names (any case), "" for none.
std::string FormatOfExtension(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
  // ".DXF" becomes ".dxf".
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".dat" || extension == ".selig") return "selig";
  if (extension == ".csv") return "csv";
  if (extension == ".dxf") return "dxf";
  return {};
}

}  // namespace

CLI::App* AddExportCommand(CLI::App& app, ExportCommandOptions& options) {
  CLI::App* command = app.add_subcommand(
      "export",
      "Write the blade of a case folder (its best design after a run, else its initial blade) "
      "as a Selig, CSV or DXF file");
  command->add_option("CASE_DIR", options.folder, "Case folder")->required();
  command
      ->add_option("--format", options.format,
                   "selig (airfoil file), csv (x,y with a header) or dxf (closed polyline, R12); "
                   "default: from the output file's extension (.dat or .selig, .csv, .dxf)")
      ->check(CLI::IsMember({"selig", "csv", "dxf"}));
  command->add_option("-o,--output", options.outputFile, "File to write")->required();
  command
      ->add_option("--max-panel-length", options.maxPanelLength,
                   "Longest surface panel of an initial blade (chords)")
      ->check(CLI::PositiveNumber);
  return command;
}

int RunExportCommand(const ExportCommandOptions& options, Console& out, Console& err) {
  auto usage = [&err](const std::string& message) {
    err.Print("korvane-cli export: %s\n", message.c_str());
    return kExitUsage;
  };
  if (options.outputFile.empty()) return usage("no output file (-o FILE)");
  std::string word = options.format;
  // A given --format wins over the extension: csv with -o blade.dxf writes CSV text into
  // blade.dxf.
  if (word.empty()) {
    word = FormatOfExtension(options.outputFile);
    if (word.empty()) {
      return usage("the extension of " + options.outputFile +
                   " names no format (.dat or .selig, .csv, .dxf): give --format selig, csv or dxf");
    }
  }
  const Format* format = nullptr;
  for (const Format& candidate : kFormats) {
    if (word == candidate.word) format = &candidate;
  }
  if (format == nullptr)
    return usage("--format is selig, csv or dxf, not '" + options.format + "'");
  // The negated comparison also refuses NaN, for which > is false; infinity needs the second test.
  // The length is checked even when a finished run's blade leaves it unused.
  if (!(options.maxPanelLength > 0.0) || !std::isfinite(options.maxPanelLength)) {
    return usage("--max-panel-length must be a positive number");
  }
  std::error_code error;
  // With the error_code overload, a path that cannot be examined counts as no folder instead of
  // throwing.
  if (options.folder.empty() || !std::filesystem::is_directory(options.folder, error)) {
    return usage(options.folder + " is not a case folder");
  }

  const std::filesystem::path dir(options.folder);
  auto found = std::make_unique<CaseBlade>();
  std::string noRun;
  // noRun keeps the reason no finished run was used: it goes into the error when the initial blade
  // fails as well, and into the summary when it builds.
  if (!FinishedRunBlade(dir, found.get(), &noRun)) {
    const Status built =
        BuildInitialContour(CaseFolder(dir), options.maxPanelLength, &found->blade);
    if (!built) {
      err.Print(
          "korvane-cli export: %s: no blade to export. %s The initial blade cannot be "
          "built either: %s\n",
          options.folder.c_str(), noRun.c_str(), built.message.c_str());
      return kExitNoFile;
    }
    found->origin = "the initial blade (" + noRun + ")";
    found->kind = "initial";
  }

  const std::string name = "Korvane " + found->kind + " blade of " + FolderName(dir);
  const Status written = WriteBladeFile(options.outputFile, format->format, found->blade, name);
  if (!written) {
    err.Print("korvane-cli export: %s\n", written.message.c_str());
    return kExitNoFile;
  }
  out.Print("Exported %s: %d points in %s (%s)\n", found->origin.c_str(), found->blade.count,
            options.outputFile.c_str(), format->description);
  return kExitWritten;
}

int RunExportCommand(const ExportCommandOptions& options) {
  StreamConsole out(stdout);
  StreamConsole err(stderr);
  return RunExportCommand(options, out, err);
}

}  // namespace korvane::cli
