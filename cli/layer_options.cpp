#include "cli/layer_options.h"

#include <string>

#include "design/viscous_options.h"

namespace korvane {

void AddLayerOptions(CLI::App& command, LayerCommandOptions& options, CLI::Option* prerequisite,
                     const char* reynoldsHelp) {
  CLI::Option* re = command.add_option_function<double>(
      "--re", [&options](double value) { options.reynolds = value; },
      reynoldsHelp != nullptr ? reynoldsHelp
                              : "Chord Reynolds number on the inlet velocity: also march the "
                                "boundary layers and write BLayer.prn");
  if (prerequisite != nullptr) re->needs(prerequisite);
  command
      .add_option_function<double>(
          "--ncrit", [&options](double value) { options.ncrit = value; },
          "Critical amplification N of the e^N transition method (default 9, a quiet stream)")
      ->needs(re);
  command
      .add_option_function<double>(
          "--transition-upper", [&options](double value) { options.transitionUpper = value; },
          "Forced transition on the upper surface at this x/c (default: free)")
      ->needs(re);
  command
      .add_option_function<double>(
          "--transition-lower", [&options](double value) { options.transitionLower = value; },
          "Forced transition on the lower surface at this x/c (default: free)")
      ->needs(re);
}

Status LayerOptionsFromCommand(const LayerCommandOptions& options, BoundaryLayerOptions* out) {
  BoundaryLayerOptions layers;
  layers.reynolds = options.reynolds.value_or(0.0);
  layers.criterion = TransitionCriterion::kEnvelope;
  layers.ncrit = options.ncrit;
  layers.forcedTransition[kUpperSurface] = options.transitionUpper;
  layers.forcedTransition[kLowerSurface] = options.transitionLower;
  if (Status status = CheckBoundaryLayerOptions(layers); !status) return status;
  *out = layers;
  return Status::Ok();
}

int ReportLayers(const CaseFolder& folder, const char* what, const BoundaryLayerResult& layers,
                 const BoundaryLayerOptions& options, Console& out, Console& err) {
  if (!layers.status.ok) {
    err.Print("%s: the boundary layers cannot be marched: %s\n", what,
              layers.status.message.c_str());
    return kExitNoLayers;
  }
  if (const Status written = WriteBoundaryLayerFile(folder, layers); !written) {
    err.Print("%s\n", written.message.c_str());
    return kExitNoLayers;
  }
  out.Print("Boundary layers of %d and %d stations in file '%s'\n",
            static_cast<int>(layers.surfaces[kUpperSurface].stations.size()),
            static_cast<int>(layers.surfaces[kLowerSurface].stations.size()),
            folder.Resolve(kBoundaryLayerFileName).string().c_str());
  PrintBoundaryLayerReport(layers, options, out);
  return 0;
}

}  // namespace korvane
