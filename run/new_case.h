// A new case folder (korvane-cli new, the window's File > New Case, Python's
// Case.create) whose target is a standard blade section in cascade or the
// designer's own pressure distribution.
//
//   korvane-cli new CASE_DIR (--from NAME | --target-cp FILE --beta2 DEG)
//                   --pitch-chord P --stagger DEG --beta1 DEG
//                   [--w1 V] [--camber DEG] [--target pd|profile]
//                   [--start NAME] [--spacing free|pitch-fixed|fixed|classic]
//                   [--parameterization bezier|parsec3|parsec4|bp3333]
//                   [--optimizer de|hde|vbde|iade|simplex|powell|annealing|fit]
//                   [--generations N] [--population NP]
//
// The target is the pressure distribution the cascade solver computes for
// the section --from names at the given cascade (its outlet angle the one
// to match), the distribution of a file with the outlet angle --beta2, or
// the section's profile in the two-column layout (with a "Settings.r" that
// switches the NACA layout off).
//
// A pressure-distribution case starts from the least-squares fit of its
// parameterization to a real section: --start, else the --from section,
// else the NACA 65-(CL0)10 whose outlet angle in the case's cascade is
// nearest the target's. Every shape parameter is free, between bounds wide
// enough to reach the neighbouring sections of the family, and its
// "Settings.r" frees the spacing around the case's own (--spacing) and
// asks for a least-squares polish at the end of the run. A profile case
// keeps the initial design of the bundled examples (or the section's
// crests for the fit).
#pragma once

#include <optional>
#include <string>

#include "base/console.h"

namespace korvane {

struct NewCaseRequest {
  std::string caseDir;
  std::string from;  // profile designation, as "korvane-cli profile" takes it
  // Or the designer's target pressure distribution and outlet angle.
  std::string targetCp;
  std::optional<double> beta2Deg;
  // The section the initial design is fitted to ("": chosen as above).
  std::string start;
  // free, pitch-fixed, fixed or classic ("": free for a pressure target).
  std::string spacing;
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double beta1Deg = 0.0;
  double W1 = 1.0;
  std::optional<double> camberDeg;  // C4 and DCA sections (--from and --start)
  std::string target = "pd";        // pd or profile
  std::string parameterization = "bezier";
  std::string optimizer = "de";
  // DE generation limit and population size; 0 for the case's default:
  // 100 and 60 as in the example cases, 1000 and 150 for a pressure target
  // started from a real section (the designer's case, whose first
  // population spans wide bounds).
  int generations = 0;
  int population = 0;
};

// Writes the case. 0 when the case is written; 1 when a file cannot be
// written; 2 for bad input (an unknown name or choice, a section or cascade
// that has no flow solution, a target file that cannot be read without
// doubt, a folder that exists and is not empty): then nothing is written.
// The summary and the notes (what the target file's reader reordered, the
// section chosen to start from) go to out, the reason (one line) to err.
int CreateNewCase(const NewCaseRequest& request, Console& out, Console& err);

}  // namespace korvane
