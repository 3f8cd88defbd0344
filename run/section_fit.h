// The design a least-squares fit gives for a profile-target case: the
// initial design of a new pressure-distribution case started from a real
// section (korvane-cli new --start).
#pragma once

#include <array>

#include "base/case_folder.h"
#include "base/option_files.h"
#include "base/records.h"
#include "design/run_state.h"

namespace korvane {

struct FittedDesign {
  // Bezier: the control values c0..c7 and t0..t6.
  std::array<double, 8> camber{};
  std::array<double, 7> thickness{};
  // PARSEC and BP3333: the case's parameter file with the fitted values as
  // the initial column (the bounds and flags as the case had them).
  ParameterFile parameters;
  ProfileFitSummary fit;  // how close the fitted blade comes to the section
  BladeProfile blade;     // the fitted blade as the case's files build it
};

// Fits the case's parameterization to its profile target (the case must be
// one for the fit: a profile target, every shape parameter of its geometry
// free, as korvane-cli new --target profile --optimizer fit writes it) and
// reads the fitted design back. The run leaves its result files in the
// folder and says nothing; a fit that cannot run fails with the run's
// message.
Status FitCaseDesign(const CaseFolder& folder, FittedDesign* out);

}  // namespace korvane
