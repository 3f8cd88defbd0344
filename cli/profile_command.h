// korvane-cli profile: writes a standard blade section as a file.
//
//   korvane-cli profile NAME [--camber DEG] [--points N] [--stagger DEG]
//                       [--spacing cosine|uniform] -o FILE [--layout selig|naca|xy]
//
// NAME is a designation as designers write it: naca0012, naca4412,
// naca65-010, naca65-(12)10, c4-10, dca-08 (geometry/profiles.h). The
// layouts: a Selig airfoil file (what "analyze" reads), the program's NACA
// layout of a profile target, or its two-column profile target
// (geometry/blade_export.h). --stagger turns the section about its leading
// edge.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "base/console.h"
#include "geometry/profiles.h"

namespace korvane::cli {

struct ProfileCommandOptions {
  std::string name;
  std::string outputFile;
  std::string layout = "selig";  // selig, naca or xy
  int points = kDefaultProfilePoints;
  double staggerDeg = 0.0;
  std::string spacing = "cosine";  // cosine or uniform
  // Options of some families only; left empty when not given.
  std::optional<double> camberDeg;           // C4, DCA
  std::optional<std::string> camberLine;     // C4: circular or parabolic
  std::optional<double> camberPosition;      // C4 on a parabolic arc
  std::optional<double> leadingEdgeRadius;   // DCA
  std::optional<double> trailingEdgeRadius;  // DCA
  bool openTrailingEdge = false;             // NACA 4-digit
};

// Registers the subcommand; its options land in options.
CLI::App* AddProfileCommand(CLI::App& app, ProfileCommandOptions& options);

// 0 when the file is written, 1 when it cannot be written, 2 for an unknown
// name, a thickness, camber or option outside the family's range, or
// options that do not apply to the family: then nothing is written. The
// summary goes to out, the messages to err.
int RunProfileCommand(const ProfileCommandOptions& options, Console& out, Console& err);
// The same on standard output and standard error.
int RunProfileCommand(const ProfileCommandOptions& options);

}  // namespace korvane::cli
