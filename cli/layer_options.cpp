/*
 * Gives a command its boundary-layer options, checks them, and reports the layers once they are
 * computed. AddLayerOptions ties the options to a LayerCommandOptions that parsing fills;
 * LayerOptionsFromCommand turns that into checked settings for the solver. The outcome then goes
 * to ReportLayers for a plain march or to ReportViscousFlow for a coupled solution. Both write the
 * file before printing results, and return 0 or, when the solution or the writing failed,
 * kExitNoLayers with the reason on err.
 */
#include "cli/layer_options.h"

#include <string>

#include "design/viscous_options.h"

namespace korvane {

// The callbacks hold a reference to options and run during parsing, so the struct must outlive the
// parse; a temporary would leave them dangling.
void AddLayerOptions(CLI::App& command, LayerCommandOptions& options, CLI::Option* prerequisite,
                     const char* reynoldsHelp) {
  // The callback runs only when --re is given, so reynolds stays empty otherwise and Wanted() can
  // tell the two cases apart.
  CLI::Option* re = command.add_option_function<double>(
      "--re", [&options](double value) { options.reynolds = value; },
      reynoldsHelp != nullptr ? reynoldsHelp
                              : "Chord Reynolds number on the inlet velocity: also march the "
                                "boundary layers and write BLayer.prn");
  if (prerequisite != nullptr) re->needs(prerequisite);
  // Without --re this is a parse error. Where --re itself needs a prerequisite, --ncrit needs that
  // one too, through --re.
  command
      .add_option_function<double>(
          "--ncrit", [&options](double value) { options.ncrit = value; },
          "Critical amplification N of the e^N transition method (default 9, a quiet stream)")
      ->needs(re);
  // Free transition is an empty optional rather than a special number, so a forced position of 0
  // remains distinct from no forcing.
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
  // Without --re this becomes 0, which lies outside the accepted range, so ask Wanted() before
  // calling.
  layers.reynolds = options.reynolds.value_or(0.0);
  layers.criterion = TransitionCriterion::kEnvelope;
  layers.ncrit = options.ncrit;
  layers.forcedTransition[kUpperSurface] = options.transitionUpper;
  layers.forcedTransition[kLowerSurface] = options.transitionLower;
  // The settings are built in a local and copied only after the check, so a refused value leaves
  // *out untouched.
  if (Status status = CheckBoundaryLayerOptions(layers); !status) return status;
  *out = layers;
  return Status::Ok();
}

int ReportLayers(const CaseFolder& folder, const char* what, const BoundaryLayerResult& layers,
                 const BoundaryLayerOptions& options, Console& out, Console& err) {
  // Tested before the surfaces are read, so a failed march writes no file.
  if (!layers.status.ok) {
    err.Print("%s: the boundary layers cannot be marched: %s\n", what,
              layers.status.message.c_str());
    return kExitNoLayers;
  }
  if (const Status written = WriteBoundaryLayerFile(folder, layers); !written) {
    err.Print("%s\n", written.message.c_str());
    return kExitNoLayers;
  }
  // The casts matter: %d expects an int, while size() returns a wider unsigned type.
  out.Print("Boundary layers of %d and %d stations in file '%s'\n",
            static_cast<int>(layers.surfaces[kUpperSurface].stations.size()),
            static_cast<int>(layers.surfaces[kLowerSurface].stations.size()),
            folder.Resolve(kBoundaryLayerFileName).string().c_str());
  PrintBoundaryLayerReport(layers, options, out);
  return 0;
}

namespace {

// The switch has no default, which lets a compiler warn about an enumerator added later; the
// return after it covers values outside the list.
const char* TransitionNote(TransitionKind kind) {
  switch (kind) {
    case TransitionKind::kNone: return "none: laminar to the trailing edge";
    case TransitionKind::kFree: return "free";
    case TransitionKind::kForced: return "forced";
    case TransitionKind::kLaminarSeparation: return "in a laminar separation bubble";
  }
  return "free";
}

}  // namespace

// Any failure other than kNotConverged is worded "failed". The line avoids the "viscous beta2 ="
// and "viscous CL =" forms of a success, so a search for those finds nothing.
void ReportViscousFailure(const ViscousFlowResult& flow, Console& out) {
  out.Print("viscous-inviscid interaction: %s (%s); beta2 = %g deg and CL = %g are inviscid\n",
            flow.failure == ViscousFailure::kNotConverged ? "not converged" : "failed",
            flow.status.message.c_str(), flow.beta2Deg, flow.CL);
}

int ReportViscousFlow(const CaseFolder& folder, const char* what, const ViscousFlowResult& flow,
                      const BoundaryLayerOptions& options, const LoadingMetrics* loading,
                      Console& out, Console& err) {
  out.Print("Re = %g, e^N transition with N = %g\n", options.reynolds, options.ncrit);
  // The reason goes to err and the inviscid figures to out; returning here keeps the code below
  // from reading layers that were not solved.
  if (!flow.status.ok) {
    err.Print("%s: no viscous solution: %s\n", what, flow.status.message.c_str());
    ReportViscousFailure(flow, out);
    return kExitNoLayers;
  }
  // The upper list must stand first, because the counts below are read back with the surface
  // constants as indices.
  const SurfaceStations stations{flow.surfaces[kUpperSurface].stations,
                                 flow.surfaces[kLowerSurface].stations};
  if (const Status written = WriteBoundaryLayerFile(folder, stations, &flow.wake); !written) {
    err.Print("%s\n", written.message.c_str());
    return kExitNoLayers;
  }
  out.Print("Boundary layers of %d and %d stations and a wake of %d in file '%s'\n",
            static_cast<int>(stations[kUpperSurface].size()),
            static_cast<int>(stations[kLowerSurface].size()), static_cast<int>(flow.wake.size()),
            folder.Resolve(kBoundaryLayerFileName).string().c_str());
  out.Print("viscous-inviscid interaction converged in %d iterations\n", flow.iterations);
  out.Print("stagnation point x/c = %g\n", flow.stagnationXc);
  for (int surface = 0; surface < kSurfaces; ++surface) {
    const ViscousSurface& layer = flow.surfaces[static_cast<size_t>(surface)];
    const char* name = SurfaceName(surface);
    out.Print("%s transition x/c = %g (%s)\n", name, layer.transitionXc,
              TransitionNote(layer.transition));
    // Each surface gets at least one separation line: "none" for an empty list, else one line per
    // region, so two regions give two lines.
    if (layer.separations.empty()) out.Print("%s separation: none\n", name);
    for (const SeparatedRegion& region : layer.separations) {
      out.Print("%s separation x/c = %g to %g (%s, %s)\n", name, region.startXc, region.endXc,
                region.laminar ? "laminar" : "turbulent",
                region.reattached ? "reattached" : "to the trailing edge");
    }
    // back() requires a non-empty list: a solution with an ok status must bring stations for both
    // surfaces, and a wake for the last lines below.
    const LayerStation& te = layer.stations.back();
    out.Print("%s theta/c = %g, delta*/c = %g, H = %g at x/c = %g\n", name, te.theta,
              te.deltaStar, te.H, te.xc);
  }
  out.Print("viscous beta2 = %g deg\n", flow.beta2Deg);
  out.Print("viscous CL = %g\n", flow.CL);
  // Just one of the two is printed: drag for an isolated section, loss for a cascade. The note on
  // a separated trailing edge picks its word by the same flag.
  if (flow.isolated) {
    out.Print("CD = %g\n", flow.dragCoefficient);
  } else {
    out.Print("omega = %g\n", flow.lossCoefficient);
  }
  if (flow.trailingEdgeSeparated) {
    out.Print("separated trailing edge: the %s is that of the separated wake\n",
              flow.isolated ? "drag" : "loss");
  }
  const LayerStation& end = flow.wake.back();
  out.Print("wake end theta/c = %g, H = %g at x/c = %g\n", end.theta, end.H, end.xc);
  // A null pointer leaves this block out. By their labels the ratios are linked: Wmax/W1 = 1.5
  // with W2/W1 = 0.75 goes with Wmax/W2 = 2.
  if (loading != nullptr) {
    out.Print("DF = %g\n", loading->diffusionFactor);
    out.Print("Deq = Wmax/W2 = %g\n", loading->equivalentDiffusion);
    out.Print("W2/W1 = %g\n", loading->deHaller);
    out.Print("Wmax/W1 = %g at x/c = %g (%s surface)\n", loading->peakVelocity,
              loading->peakSuctionXc, SurfaceName(loading->suctionSurface));
  }
  return 0;
}

}  // namespace korvane
