// The boundary-layer options of korvane-cli analyze and blade --flow:
//
//   --re RE [--ncrit N] [--transition-upper X] [--transition-lower X]
//
// With --re the command marches the boundary layers of the flow it has
// solved (Thwaites, the e^N envelope method, Head), writes "BLayer.prn" and
// prints the transition and separation points, the trailing-edge values,
// the loss (or the drag of an isolated section) and the loading.
#pragma once

#include <optional>

#include <CLI/CLI.hpp>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"
#include "bl/boundary_layer.h"
#include "bl/viscous_flow.h"

namespace korvane {

// Exit status of a command whose boundary-layer options are wrong: a usage
// error, like an option CLI11 refuses.
inline constexpr int kExitBadLayerOption = 2;
// Exit status when the solved flow cannot be marched.
inline constexpr int kExitNoLayers = 1;

struct LayerCommandOptions {
  std::optional<double> reynolds;  // none: no boundary layers
  double ncrit = kDefaultNcrit;
  std::optional<double> transitionUpper;  // forced transition, x/c
  std::optional<double> transitionLower;

  bool Wanted() const { return reynolds.has_value(); }
};

// Adds the options to a command. --ncrit and the forced transitions need
// --re; --re needs `prerequisite` when one is given (blade: --flow).
// reynoldsHelp replaces the help text of --re, which says that BLayer.prn
// is written, for a command that writes no such file.
void AddLayerOptions(CLI::App& command, LayerCommandOptions& options,
                     CLI::Option* prerequisite = nullptr, const char* reynoldsHelp = nullptr);

// The march settings of the options, or the message that names the value
// out of range (a Reynolds number outside 1e3..1e9, an N outside 1..20, a
// forced transition outside 0..1).
Status LayerOptionsFromCommand(const LayerCommandOptions& options, BoundaryLayerOptions* out);

// A finished march: writes "BLayer.prn" into the folder, prints its line
// and the report on out, and returns 0. A march that failed prints its
// reason on err, naming `what` (the contour file, the case folder), writes
// nothing and returns kExitNoLayers.
int ReportLayers(const CaseFolder& folder, const char* what, const BoundaryLayerResult& layers,
                 const BoundaryLayerOptions& options, Console& out, Console& err);

// A coupled viscous-inviscid solution: writes "BLayer.prn" (both surfaces
// and the wake), prints the interaction's lines ("viscous beta2 = %g deg",
// "viscous CL = %g", "CD = %g" or "omega = %g", "upper transition x/c = %g",
// "lower transition x/c = %g", the separated regions) and returns 0. A
// solution that failed or did not converge prints why and where, names the
// flow figures as the inviscid ones, writes nothing and returns
// kExitNoLayers.
// `loading` (the inviscid loading measures of the march on the inviscid
// velocity), when given, ends the report as in the march's report.
int ReportViscousFlow(const CaseFolder& folder, const char* what, const ViscousFlowResult& flow,
                      const BoundaryLayerOptions& options, const LoadingMetrics* loading,
                      Console& out, Console& err);

// For a coupled solution that failed or did not converge: one line that says
// so, names where, and marks the flow figures as the inviscid ones. No
// "viscous ..." line is printed, so a script finds no viscous number.
void ReportViscousFailure(const ViscousFlowResult& flow, Console& out);

}  // namespace korvane
