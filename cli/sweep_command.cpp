/*
 * Solves one blade's cascade flow over a range of inlet angles and writes the figures as a CSV
 * file and an SVG plot. The run first settles what can be judged from the options alone, then
 * loads the blade from a contour file or a case folder, settles the spacing, sweeps the angles and
 * writes both files. Nothing is written until the sweep has succeeded. Warnings and counts of
 * failed angles go to the error console without changing the exit status.
 */
#include "cli/sweep_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/case_files.h"
#include "bl/boundary_layer.h"
#include "cli/contour_station_options.h"

namespace korvane::cli {
namespace {

constexpr int kExitWritten = 0;
// The blade could not be loaded, the sweep failed, or one of the two files could not be written.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

}  // namespace

CLI::App* AddSweepCommand(CLI::App& app, SweepCommandOptions& options) {
  CLI::App* command = app.add_subcommand(
      "sweep", "Solve the cascade flow of one blade over a range of inlet angles (CSV and SVG plot)");
  command->add_option("INPUT", options.input, "Contour file, or case folder (its best or initial blade)")
      ->required();
  // Kept as text here; ParseSweepRange splits and checks it when the command runs.
  command->add_option("--beta1", options.beta1Range, "Inlet angles FROM:TO:STEP, degrees")->required();
  // The value alone cannot show whether the flag was given, as the fields start at 0 and 0 is a
  // stagger angle a user may ask for. The separate marker decides later whether the blade's own
  // spacing is replaced.
  command->add_option_function<double>(
      "--pitch-chord",
      [&options](double value) {
        options.pitchChord = value;
        options.pitchChordGiven = true;
      },
      "Pitch/chord ratio (a case folder: default its finished run's, else InitFan.r's)");
  command->add_option_function<double>(
      "--stagger",
      [&options](double value) {
        options.staggerDeg = value;
        options.staggerGiven = true;
      },
      "Stagger angle, degrees (a case folder: default its finished run's, else InitFan.r's)");
  command->add_option("--w1", options.W1, "Inlet velocity (default 1)");
  command->add_option("-o,--output", options.outputFile, "CSV file (default sweep.csv)");
  command->add_option("--plot", options.plotFile,
                      "SVG plot of beta2, DF and loss against beta1 (default: the CSV name with .svg)");
  command->add_option("--max-panel-length", options.maxPanelLength,
                      "Longest panel of a case's initial blade (chords)")
      ->check(CLI::PositiveNumber);
  command
      ->add_option_function<std::string>(
          "--solver",
          [&options](const std::string& name) {
            // The word check below runs before this callback, so the only other word that arrives
            // here is "exact".
            options.solver = name == "vector" ? FlowArithmetic::kVector : FlowArithmetic::kExact;
          },
          "Arithmetic of the flow solver: exact (default) or vector")
      ->check(CLI::IsMember({"exact", "vector"}));
  AddContourStationOptions(*command, options.stations);
  AddLayerOptions(*command, options.layers, nullptr,
                  "Chord Reynolds number on the inlet velocity: also march the boundary layers "
                  "at each inlet angle and add their transition and separation points and the "
                  "loss to the CSV file (no BLayer.prn is written)");
  return command;
}

// The order of the checks decides the status: a bad range is reported as a usage error even when
// the input path does not exist.
int RunSweepCommand(const SweepCommandOptions& options, Console& out, Console& err) {
  auto usage = [&err](const std::string& message) {
    err.Print("korvane-cli sweep: %s\n", message.c_str());
    return kExitUsage;
  };
  std::vector<double> angles;
  if (const Status parsed = ParseSweepRange(options.beta1Range, &angles); !parsed) {
    return usage(parsed.message);
  }
  // Stays empty unless boundary-layer options were given. It must be emplaced before
  // LayerOptionsFromCommand gets a pointer to its contents.
  std::optional<BoundaryLayerOptions> layers;
  if (options.layers.Wanted()) {
    layers.emplace();
    if (const Status checked = LayerOptionsFromCommand(options.layers, &*layers); !checked) {
      return usage(checked.message);
    }
  }
  if (options.outputFile.empty()) return usage("no output file (-o FILE.csv)");
  std::string plotFile = options.plotFile;
  // Swaps the last extension and keeps the folder: "out/run.csv" gives "out/run.svg", and a name
  // without an extension gains ".svg".
  if (plotFile.empty()) plotFile = std::filesystem::path(options.outputFile).replace_extension(".svg").string();
  // The comparison is case-sensitive, so "plot.SVG" is refused. Testing it here spares the user a
  // full sweep before the refusal.
  if (std::filesystem::path(plotFile).extension() != ".svg") {
    return usage("the plot is written as SVG only (--plot FILE.svg), not " + plotFile);
  }

  auto blade = std::make_unique<SweepBlade>();
  // With an error code is_directory returns false and does not throw, so a path that does not
  // exist is handled as a contour file and fails when it is read.
  std::error_code error;
  const bool isCase = std::filesystem::is_directory(options.input, error);
  // A contour holds no spacing, so both flags are needed. A case folder may leave out either one
  // and is looked at again once its blade is loaded.
  if (!isCase && (!options.pitchChordGiven || !options.staggerGiven)) {
    return usage("a contour file needs --pitch-chord and --stagger");
  }
  if (isCase) {
    if (const Status built = CaseSweepBlade(options.input, options.maxPanelLength, blade.get());
        !built) {
      err.Print("korvane-cli sweep: %s: %s\n", options.input.c_str(), built.message.c_str());
      return kExitFailed;
    }
    // A note accompanies a blade that was built, so it is passed on and the run continues.
    if (!blade->note.empty()) {
      err.Print("korvane-cli sweep: %s: %s\n", options.input.c_str(), blade->note.c_str());
    }
  } else {
    if (const Status read = ReadContourFile(options.input, &blade->contour); !read) {
      err.Print("korvane-cli sweep: %s: %s\n", options.input.c_str(), read.message.c_str());
      return kExitFailed;
    }
    blade->origin = options.input;
  }
  // The spacing given on the command line replaces the blade's own, which
  // the summary still names.
  const std::optional<double> givenPitchChord =
      options.pitchChordGiven ? std::optional<double>(options.pitchChord) : blade->pitchChord;
  // Pitch/chord and stagger are replaced independently: --stagger alone on a case folder keeps the
  // pitch/chord ratio of the case.
  const std::optional<double> givenStagger =
      options.staggerGiven ? std::optional<double>(options.staggerDeg) : blade->staggerDeg;
  // Only a case folder can get here with a value missing, since a contour file without both flags
  // was refused above.
  if (!givenPitchChord || !givenStagger) {
    return usage(options.input + " gives no spacing (InitFan.r): give --pitch-chord and --stagger");
  }
  const double pitchChord = *givenPitchChord;
  const double stagger = *givenStagger;
  // Checked after the choice, so a ratio taken from a case folder meets the same limits as one
  // typed by the user.
  if (const Status checked = CheckPitchChord(pitchChord); !checked) return usage(checked.message);
  if (const Status checked = CheckInletVelocity(options.W1); !checked) return usage(checked.message);

  const ContourPoints& contour = blade->contour;
  SweepInput input;
  // The sweep input holds a pointer to the contour, not a copy, so blade must stay alive and in
  // place until SweepInletAngles returns.
  input.contour = &contour;
  input.pitchChord = pitchChord;
  input.staggerDeg = stagger;
  input.W1 = options.W1;
  input.angles = angles;
  input.arithmetic = options.solver;
  input.layers = layers;
  input.stations = options.stations;
  auto result = std::make_unique<SweepResult>();
  // A failure here returns before either file is touched, so results of an earlier run stay as
  // they were.
  if (const Status swept = SweepInletAngles(input, result.get()); !swept) {
    err.Print("korvane-cli sweep: %s: %s\n", options.input.c_str(), swept.message.c_str());
    return kExitFailed;
  }
  if (!result->anglesWarning.empty()) {
    err.Print("korvane-cli sweep: warning: %s\n", result->anglesWarning.c_str());
  }
  if (!result->contourWarning.empty()) {
    err.Print("korvane-cli sweep: %s: warning: %s\n", options.input.c_str(),
              result->contourWarning.c_str());
  }
  const int unsolved = result->unsolved;
  const int unmarched = result->unmarched;
  const double inletMetal = result->inletMetalDeg;
  const double outletMetal = result->outletMetalDeg;

  // Built from the spacing actually used, which may differ from the blade's own; it names the
  // blade in both the plot title and the summary.
  const std::string used = SweepBladeText(*blade, pitchChord, stagger);
  const std::string title = "Off-design sweep of " + used;
  // The CSV file goes first, so if the plot then fails the status is 1 but the CSV file is already
  // in place.
  if (const Status written = WriteWholeFile(options.outputFile, SweepCsv(*result));
      !written) {
    err.Print("korvane-cli sweep: %s\n", written.message.c_str());
    return kExitFailed;
  }
  if (const Status written = WriteWholeFile(plotFile, SweepSvg(*result, title));
      !written) {
    err.Print("korvane-cli sweep: %s\n", written.message.c_str());
    return kExitFailed;
  }
  // Angles without a solution are reported but do not fail the run: with 3 of 21 unsolved, the
  // files are written and the status is still 0.
  if (unsolved > 0) {
    err.Print("korvane-cli sweep: %d of %zu inlet angles have no flow solution (their figures are empty)\n",
              unsolved, angles.size());
  }
  if (unmarched > 0) {
    err.Print("korvane-cli sweep: the boundary layers of %d inlet angles cannot be marched\n",
              unmarched);
  }
  // The summary is printed once both files exist, and it counts the requested angles, including
  // unsolved ones.
  out.Print("Swept %s over %zu inlet angles: inlet metal angle %.4f, outlet metal angle %.4f "
            "degrees; %s and %s\n",
            used.c_str(), angles.size(), inletMetal, outletMetal, options.outputFile.c_str(),
            plotFile.c_str());
  out.Print("%s\n", result->contourSaid.c_str());
  return kExitWritten;
}

int RunSweepCommand(const SweepCommandOptions& options) {
  StreamConsole out(stdout);
  StreamConsole err(stderr);
  return RunSweepCommand(options, out, err);
}

}  // namespace korvane::cli
