/*
 * Handles the viscous options of a case from file to penalty. Options are read into a local copy,
 * checked value by value, and written only if the whole set passes the same checks. For a computed
 * boundary layer, ViscousFigure() reduces the result to one number per term, and ViscousPenalty()
 * weighs how far each switched-on term exceeds its limit. The report prints the same results for
 * the console and feeds nothing back.
 */
#include "design/viscous_options.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "base/case_files.h"
#include "base/option_files.h"
#include "base/text_format.h"

namespace korvane {
namespace {

// Where the trailing edge lies in blade coordinates (the chord from the
// leading edge at the origin).
constexpr double kTrailingEdgeXc = 1.0;

// A reader's failure on the console, as the other option-file readers print
// theirs: an open failure on a line of its own, a read failure as it stands.
Status Failed(Console& console, Status status) {
  if (status.cannotOpen) {
    console.Print("\n%s", status.message.c_str());
  } else {
    console.Print("%s\n", status.message.c_str());
  }
  return status;
}

// "Error reading Viscous.r, line N: <what>" for a value read but refused.
Status Refused(OptionFileReader& in, const std::string& what) {
  return Status::Error(StringPrintf("Error reading %s, line %d: %s", in.name().c_str(),
                                    in.ItemLine(), what.c_str()));
}

// The check functions return a bare message without file or line; the reader adds both through
// Refused(), while the writer adds only the file name.
Status CheckFlag(ViscousTerm term, int flag) {
  if (flag == 0 || flag == 1) return Status::Ok();
  return Status::Error(StringPrintf("the %s flag %d is neither 0 (off) nor 1 (on)",
                                    ViscousTermName(term), flag));
}

// A limit or a weight: `what` names it in the message.
Status CheckNotNegative(ViscousTerm term, const char* what, double value) {
  // The comparison already refuses a NaN; isfinite is needed for infinity.
  if (value >= 0.0 && std::isfinite(value)) return Status::Ok();
  return Status::Error(
      StringPrintf("the %s %s %g is not a number >= 0", ViscousTermName(term), what, value));
}

// Checks in file order and returns the first failure. A term that is switched off must still have
// a valid limit and weight.
Status CheckTerm(ViscousTerm term, const ViscousTermSetting& setting) {
  if (Status status = CheckFlag(term, setting.flag); !status) return status;
  if (Status status = CheckNotNegative(term, "limit", setting.limit); !status) return status;
  return CheckNotNegative(term, "weight", setting.weight);
}

const char* TransitionText(TransitionKind kind) {
  switch (kind) {
    case TransitionKind::kFree:
      return "free";
    case TransitionKind::kForced:
      return "forced";
    case TransitionKind::kLaminarSeparation:
      return "at a laminar separation";
    case TransitionKind::kNone:
      break;
  }
  return "none";
}

}  // namespace

// The names go into error messages and item descriptions. The last enumerator leaves the switch,
// so the final return also serves any value outside the enumeration.
const char* ViscousTermName(ViscousTerm term) {
  switch (term) {
    case ViscousTerm::kLoss:
      return "loss";
    case ViscousTerm::kSeparation:
      return "separation";
    case ViscousTerm::kDiffusionFactor:
      break;
  }
  return "diffusion factor";
}

// Looks at the flags alone: a term that is on with a weight of 0 still counts.
bool ViscousOptions::AnyTerm() const {
  for (const ViscousTermSetting& term : terms) {
    if (term.flag != 0) return true;
  }
  return false;
}

// Only the Reynolds number and the critical N come from the options. The envelope criterion is
// fixed here, and the other fields keep their defaults.
BoundaryLayerOptions LayerOptionsOf(const ViscousOptions& options) {
  BoundaryLayerOptions layer;
  layer.reynolds = options.reynolds;
  layer.criterion = TransitionCriterion::kEnvelope;
  layer.ncrit = options.ncrit;
  return layer;
}

Status CheckViscousOptions(const ViscousOptions& options) {
  if (Status status = CheckBoundaryLayerOptions(LayerOptionsOf(options)); !status) return status;
  // The cast relies on the enumerators running from 0 to kViscousTerms - 1, the same order in
  // which the terms are stored and written.
  for (int t = 0; t < kViscousTerms; ++t) {
    const auto term = static_cast<ViscousTerm>(t);
    if (Status status = CheckTerm(term, options.Term(term)); !status) return status;
  }
  return Status::Ok();
}

bool HasViscousOptions(const CaseFolder& folder) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as a file.
  // The case then fails on opening it instead of quietly running without viscous terms.
  return std::filesystem::exists(
      std::filesystem::symlink_status(folder.Resolve(kViscousFileName), ec));
}

// *out is assigned only after the last value has passed, so a failure on any line leaves the
// caller's options as they were.
Status ReadViscousOptions(const CaseFolder& folder, ViscousOptions* out, Console& console) {
  OptionFileReader in(folder, kViscousFileName);
  if (!in) return Failed(console, in.OpenError());
  ViscousOptions read;
  // Each value is checked as soon as it is read, so that the message names
  // its line.
  const auto real = [&in](double* value, const char* item) -> Status {
    const ItemRead result = in.ReadReal(value);
    if (result != ItemRead::kOk) return in.ItemError(result, item);
    return Status::Ok();
  };
  // Starts from the default options so that the Reynolds number can be checked before N is read. N
  // still has its default at that point, so a refusal there concerns the value just read.
  BoundaryLayerOptions layer = LayerOptionsOf(read);
  if (Status status = real(&read.reynolds, "the Reynolds number"); !status) {
    return Failed(console, status);
  }
  layer.reynolds = read.reynolds;
  if (Status status = CheckBoundaryLayerOptions(layer); !status) {
    return Failed(console, Refused(in, status.message));
  }
  if (Status status = real(&read.ncrit, "the critical amplification N"); !status) {
    return Failed(console, status);
  }
  layer.ncrit = read.ncrit;
  if (Status status = CheckBoundaryLayerOptions(layer); !status) {
    return Failed(console, Refused(in, status.message));
  }
  // The file holds flag, limit and weight for every term, switched off or not; leaving out a
  // triple would shift all the values after it.
  for (int t = 0; t < kViscousTerms; ++t) {
    const auto term = static_cast<ViscousTerm>(t);
    ViscousTermSetting& setting = read.terms[static_cast<size_t>(t)];
    const std::string name = ViscousTermName(term);
    const ItemRead flag = in.ReadInteger(&setting.flag);
    if (flag != ItemRead::kOk) {
      return Failed(console, in.ItemError(flag, "the " + name + " flag"));
    }
    if (Status status = CheckFlag(term, setting.flag); !status) {
      return Failed(console, Refused(in, status.message));
    }
    if (Status status = real(&setting.limit, ("the " + name + " limit").c_str()); !status) {
      return Failed(console, status);
    }
    if (Status status = CheckNotNegative(term, "limit", setting.limit); !status) {
      return Failed(console, Refused(in, status.message));
    }
    if (Status status = real(&setting.weight, ("the " + name + " weight").c_str()); !status) {
      return Failed(console, status);
    }
    if (Status status = CheckNotNegative(term, "weight", setting.weight); !status) {
      return Failed(console, Refused(in, status.message));
    }
  }
  *out = read;
  return Status::Ok();
}

Status WriteViscousOptions(const CaseFolder& folder, const ViscousOptions& options,
                           Console& console) {
  // Checked before the file is opened, so refused options never touch the one already in the
  // folder.
  if (Status status = CheckViscousOptions(options); !status) {
    console.Print("\nError writing %s", kViscousFileName);
    return Status::Error(
        StringPrintf("Error writing %s: %s", kViscousFileName, status.message.c_str()));
  }
  CaseFileWriter out(folder, kViscousFileName, &console);
  const bool opened = static_cast<bool>(out);
  if (opened) {
    // %f keeps six decimals: a limit of 0.0123456 is written as 0.012346.
    std::fprintf(out.get(), "%f %f\n", options.reynolds, options.ncrit);
    for (const ViscousTermSetting& term : options.terms) {
      std::fprintf(out.get(), "%d %f %f\n", term.flag, term.limit, term.weight);
    }
  }
  if (out.Finish()) return Status::Ok();
  return Status::Error(std::string(opened ? "Error writing " : "Error opening ") +
                       kViscousFileName);
}

// Returns the number that is held against the term's limit; larger is worse in each case.
double ViscousFigure(ViscousTerm term, const BoundaryLayerResult& layers) {
  switch (term) {
    case ViscousTerm::kLoss:
      // With no loss to compare, a fixed figure takes its place, so the term still has a value to
      // penalise.
      if (!layers.lossAvailable) return kSeparatedLossFigure;
      return layers.isolated ? layers.dragCoefficient : layers.lossCoefficient;
    case ViscousTerm::kSeparation: {
      double extent = 0.0;
      for (const SurfaceLayer& surface : layers.surfaces) {
        if (surface.separated) {
          // Adds up the separated length of the surfaces: separation at 0.85 on one and 0.95 on
          // the other gives 0.15 + 0.05 = 0.20 chords. The fmax keeps a point behind the trailing
          // edge from subtracting.
          extent += std::fmax(0.0, kTrailingEdgeXc - surface.separationXc);
        }
      }
      return extent;
    }
    case ViscousTerm::kDiffusionFactor:
      break;
  }
  return layers.loading.diffusionFactor;
}

double ViscousPenalty(const ViscousOptions& options, const BoundaryLayerResult& layers) {
  double penalty = 0.0;
  for (int t = 0; t < kViscousTerms; ++t) {
    const auto term = static_cast<ViscousTerm>(t);
    const ViscousTermSetting& setting = options.Term(term);
    if (setting.flag == 0) continue;
    // Only the excess over the limit costs: a figure of 0.05 with limit 0.02 and weight 10 adds
    // 0.3, and a figure at or below its limit adds nothing. No term can therefore lower the
    // penalty of another.
    penalty += setting.weight * std::fmax(0.0, ViscousFigure(term, layers) - setting.limit);
  }
  return penalty;
}

void PrintBoundaryLayerReport(const BoundaryLayerResult& layers,
                              const BoundaryLayerOptions& options, Console& console) {
  if (options.criterion == TransitionCriterion::kEnvelope) {
    console.Print("Re = %g, e^N transition with N = %g\n", options.reynolds, options.ncrit);
  } else {
    console.Print("Re = %g, Michel's transition criterion\n", options.reynolds);
  }
  // After a failed calculation the report ends with the reason, before any of the result's figures
  // are printed.
  if (!layers.status.ok) {
    console.Print("No boundary layers: %s\n", layers.status.message.c_str());
    return;
  }
  console.Print("stagnation point x/c = %g\n", layers.stagnationXc);
  for (int surface = 0; surface < kSurfaces; ++surface) {
    const SurfaceLayer& layer = layers.surfaces[static_cast<size_t>(surface)];
    const char* name = SurfaceName(surface);
    // Without a transition there is no position to print, so transitionXc is left out of this
    // line.
    if (layer.transition == TransitionKind::kNone) {
      console.Print("%s transition: none (laminar to the trailing edge)\n", name);
    } else {
      console.Print("%s transition x/c = %g (%s)\n", name, layer.transitionXc,
                    TransitionText(layer.transition));
    }
    if (layer.separated) {
      console.Print("%s separation x/c = %g\n", name, layer.separationXc);
    } else {
      console.Print("%s separation: none\n", name);
    }
    const LayerStation& te = layer.trailingEdge;
    console.Print("%s theta/c = %g, delta*/c = %g, H = %g at x/c = %g\n", name, te.theta,
                  te.deltaStar, te.H, te.xc);
  }
  // An isolated blade is rated by its drag coefficient, a cascade by its loss coefficient;
  // ViscousFigure() makes the same choice.
  const char* lossName = layers.isolated ? "CD" : "omega";
  if (layers.lossAvailable) {
    console.Print("%s = %g\n", lossName,
                  layers.isolated ? layers.dragCoefficient : layers.lossCoefficient);
  } else if (layers.surfaces[kUpperSurface].separated || layers.surfaces[kLowerSurface].separated) {
    // Separation is tested first, so the wake message below appears only when the loss is missing
    // although both surfaces stay attached.
    console.Print("%s: none (a layer separates; the formulas need attached layers)\n", lossName);
  } else {
    console.Print("%s: none (the wake would fill the passage)\n", lossName);
  }
  console.Print("wake theta/c = %g, H = %g\n", layers.wakeTheta, layers.wakeShape);
  const LoadingMetrics& loading = layers.loading;
  console.Print("DF = %g\n", loading.diffusionFactor);
  console.Print("Deq = Wmax/W2 = %g\n", loading.equivalentDiffusion);
  console.Print("W2/W1 = %g\n", loading.deHaller);
  console.Print("Wmax/W1 = %g at x/c = %g (%s surface)\n", loading.peakVelocity,
                loading.peakSuctionXc, SurfaceName(loading.suctionSurface));
}

}  // namespace korvane
