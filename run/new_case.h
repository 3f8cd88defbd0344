// A new case folder whose target is a standard blade section in cascade
// (korvane-cli new, and the window's File > New Case from a Standard Profile).
//
//   korvane-cli new CASE_DIR --from NAME --pitch-chord P --stagger DEG --beta1 DEG
//                   [--w1 V] [--camber DEG] [--target pd|profile]
//                   [--parameterization bezier|parsec3|parsec4|bp3333]
//                   [--optimizer de|hde|vbde|iade|simplex|powell|annealing|fit]
//                   [--generations N] [--population NP]
//
// The target is the pressure distribution the cascade solver computes for
// the section at the given cascade (with its outlet angle as the angle to
// match), or the section's profile in the two-column layout (with a
// "Settings.r" that switches the NACA layout off). The initial design and
// the optimizer settings are those of the bundled example cases.
#pragma once

#include <optional>
#include <string>

#include "base/console.h"

namespace korvane {

struct NewCaseRequest {
  std::string caseDir;
  std::string from;  // profile designation, as "korvane-cli profile" takes it
  double pitchChord = 0.0;
  double staggerDeg = 0.0;
  double beta1Deg = 0.0;
  double W1 = 1.0;
  std::optional<double> camberDeg;  // C4 and DCA sections
  std::string target = "pd";        // pd or profile
  std::string parameterization = "bezier";
  std::string optimizer = "de";
  int generations = 100;  // DE generation limit
  int population = 60;    // DE population size
};

// Writes the case. 0 when the case is written; 1 when a file cannot be
// written; 2 for bad input (an unknown name or choice, a section or cascade
// that has no flow solution, a folder that exists and is not empty): then
// nothing is written. The summary goes to out, the reason (one line) to err.
int CreateNewCase(const NewCaseRequest& request, Console& out, Console& err);

}  // namespace korvane
