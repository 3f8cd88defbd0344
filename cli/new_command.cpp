/*
 * Declares the command-line options that describe a new case folder and hands the filled request
 * to CreateNewCase, which does the work and picks the exit status. AddNewCommand binds each option
 * to a field of one request object, so that object must outlive the parse, and RunNewCommand comes
 * after the parse has filled it. The text of a refusal is collected in memory first, so that the
 * command's name can be put before it on the error console.
 */
#include "cli/new_command.h"

#include <cstdio>
#include <string_view>

namespace korvane::cli {
CLI::App* AddNewCommand(CLI::App& app, NewCommandOptions& options) {
  CLI::App* command = app.add_subcommand(
      "new",
      "Write a case folder whose target is a standard blade section in cascade or a pressure "
      "distribution of your own");
  command->add_option("CASE_DIR", options.caseDir, "Case folder to create (new or empty)")
      ->required();
  CLI::Option* from = command->add_option(
      "--from", options.from,
      "Standard section whose pressure distribution (or profile) is the target: naca0012, "
      "naca4412, naca65-010, naca65-(12)10, c4-10, dca-08");
  CLI::Option* targetCp = command->add_option(
      "--target-cp", options.targetCp,
      "Target pressure distribution: x/c and Cp per line, first surface from the leading edge "
      "to the trailing edge, then the second back to the leading edge (as PresDist.prn); other "
      "orders are put right with a note");
  // The two options name rival targets, so the parser rejects a command line with both. One with
  // neither gets through the parser and is left to CreateNewCase.
  from->excludes(targetCp);
  // The callback runs when the flag is on the command line; without it the field keeps the state
  // the request started with. --camber below works the same way.
  command->add_option_function<double>(
      "--beta2", [&options](const double& value) { options.beta2Deg = value; },
      "Outlet flow angle to match, degrees (with --target-cp)");
  command->add_option("--start", options.start,
                      "Section the initial design is fitted to (default: the --from section, or "
                      "the NACA 65-(CL0)10 whose outlet angle is nearest --beta2)");
  command->add_option("--spacing", options.spacing,
                      "Spacing variables of a pressure case: free (default; both free around the "
                      "case's spacing), pitch-fixed (the pitch/chord ratio is yours), fixed, or "
                      "classic (the first population over stagger -15..15 deg, pitch/chord 0.1..2)");
  command->add_option("--pitch-chord", options.pitchChord, "Pitch/chord ratio")->required();
  command->add_option("--stagger", options.staggerDeg, "Stagger angle, degrees")->required();
  command->add_option("--beta1", options.beta1Deg, "Inlet flow angle, degrees")->required();
  command->add_option("--w1", options.W1, "Inlet velocity (default 1)");
  command->add_option_function<double>(
      "--camber", [&options](const double& value) { options.camberDeg = value; },
      "Camber angle of c4 and dca sections (--from, --start), degrees (default 0)");
  command->add_option("--target", options.target, "pd (pressure distribution, default) or profile");
  command->add_option("--parameterization", options.parameterization,
                      "bezier (default), parsec3, parsec4 or bp3333");
  command->add_option("--optimizer", options.optimizer,
                      "de (default), hde, vbde, iade, simplex, powell, annealing or fit (a least-squares fit of a profile target, every shape parameter free)");
  command->add_option("--generations", options.generations,
                      "Generation limit of Differential Evolution (default 1000 for a pressure target, 100 for a profile)");
  command->add_option("--population", options.population,
                      "Population size of Differential Evolution (default 150 for a pressure target, 60 for a profile)");
  return command;
}

// The status comes from CreateNewCase unchanged, whether or not a reason was written, so a message
// alone does not make the command fail.
int RunNewCommand(const NewCommandOptions& options, Console& out, Console& err) {
  StringConsole reason;
  const int status = CreateNewCase(options, out, reason);
  // The prefix is printed once before the whole text, and the format adds no line break: the
  // reason goes out with whatever line ends it was written with. An empty reason prints nothing,
  // not even the prefix.
  if (!reason.Text().empty()) err.Print("korvane-cli new: %s", reason.Text().c_str());
  return status;
}

int RunNewCommand(const NewCommandOptions& options) {
  StreamConsole out(stdout);
  StreamConsole err(stderr);
  return RunNewCommand(options, out, err);
}

}  // namespace korvane::cli
