// The viscous part of a run: "Viscous.r", the boundary-layer settings a run
// takes from it, the terms they add to the objective, and the report of a
// march that the run's closing evaluation and korvane-cli print.
//
// The file is optional. Without it a run never marches a boundary layer and
// its results are those of the inviscid objective alone. With it every
// design whose flow is solved is marched at the file's Reynolds number, and
// each term the file switches on adds
//
//   weight * max(0, figure - limit)
//
// to the design's penalty: under the penalty-function method to its error,
// under the immune-system method to the penalty the constrainer sees. The
// closing evaluation writes the final design's layers to "BLayer.prn".
#pragma once

#include <array>
#include <string_view>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"
#include "bl/boundary_layer.h"

namespace korvane {

inline constexpr const char* kViscousFileName = "Viscous.r";

// The terms of the objective, in the order of their rows in the file.
enum class ViscousTerm {
  // The mixed-out profile loss coefficient of the cascade (the drag
  // coefficient of an isolated section). A design whose layers separate
  // has no such figure; it is charged kSeparatedLossFigure instead.
  kLoss = 0,
  // The chord fraction over which the layers are separated: from the
  // turbulent separation point to the trailing edge (x/c = 1), both
  // surfaces added; 0 for attached layers. The march ends a little ahead
  // of the trailing edge (kTrailingEdgeCut), and a layer that separates
  // there still counts that last part of the chord, so that a run cannot
  // make the figure vanish by pushing the separation onto the march's last
  // station.
  kSeparation = 1,
  // Lieblein's diffusion factor of the cascade.
  kDiffusionFactor = 2,
};
inline constexpr int kViscousTerms = 3;

// The loss figure of a design whose layers separate: the whole inlet
// dynamic head (omega = 1), far above any attached loss (a few hundredths)
// or drag, so that a run never prefers a separated blade for its loss. The
// march holds no loss for such a blade: Head's method ends at separation.
inline constexpr double kSeparatedLossFigure = 1.0;

// "loss", "separation", "diffusion factor", for messages and reports.
const char* ViscousTermName(ViscousTerm term);

struct ViscousTermSetting {
  int flag = 0;        // 1 = the term enters the objective
  double limit = 0.0;  // only the part of the figure above this counts
  double weight = 1.0;
};

// "Viscous.r": the settings of the boundary layers of a run.
struct ViscousOptions {
  // Chord Reynolds number on the inlet velocity, W1 c / nu.
  double reynolds = 5e5;
  // Critical amplification of the e^N transition method.
  double ncrit = kDefaultNcrit;
  // Rows in ViscousTerm order. A usual limit of the diffusion factor:
  // Lieblein, Schwenk & Broderick (1953) found the losses of cascades and
  // rotors rising steeply beyond DF = 0.6, and designs keep below 0.45-0.5.
  std::array<ViscousTermSetting, kViscousTerms> terms{
      ViscousTermSetting{0, 0.0, 1.0}, ViscousTermSetting{0, 0.0, 1.0},
      ViscousTermSetting{0, 0.45, 1.0}};

  const ViscousTermSetting& Term(ViscousTerm term) const {
    return terms[static_cast<size_t>(term)];
  }
  // Whether any term enters the objective (otherwise only the closing
  // evaluation marches).
  bool AnyTerm() const;
};

// The layout of "Viscous.r", one line each:
//   1: "%f %f\n"     Reynolds number, critical amplification N
//   2-4: "%d %f %f\n" flag (1 = on, 0 = off), limit, weight of the loss,
//                    separation and diffusion-factor terms
// Read in free format, like the other data files; text after the last
// number is not read.
//
// Reads the file of the folder. Ok with *out filled, or "Error reading
// Viscous.r" with what is wrong and on which line: a missing item, a word
// that is not a number, a Reynolds number outside kMinReynolds..kMaxReynolds,
// an N outside kMinNcrit..kMaxNcrit, a flag other than 0 and 1, a negative
// limit or weight (*out is left as it was). A file that cannot be opened
// gives "Error opening Viscous.r" with cannotOpen set. The message is also
// printed on the console, as the other readers print theirs.
Status ReadViscousOptions(const CaseFolder& folder, ViscousOptions* out, Console& console);

// Writes the file; the reader gives back every value to the digits "%f"
// keeps. Refuses, with "Error writing Viscous.r", options the reader would
// refuse.
Status WriteViscousOptions(const CaseFolder& folder, const ViscousOptions& options,
                           Console& console);

// Whether the folder holds "Viscous.r" at all (a link that leads nowhere
// counts: it is there, and cannot be read).
bool HasViscousOptions(const CaseFolder& folder);

// Ok, or the message naming the first value the file may not hold.
Status CheckViscousOptions(const ViscousOptions& options);

// The march settings of the options: the e^N envelope method with their N
// and free transition on both surfaces.
BoundaryLayerOptions LayerOptionsOf(const ViscousOptions& options);

// The figure of one term for a successful march.
double ViscousFigure(ViscousTerm term, const BoundaryLayerResult& layers);

// The sum of the terms that are on for a successful march.
double ViscousPenalty(const ViscousOptions& options, const BoundaryLayerResult& layers);

// The figures of a march as korvane-cli and the closing evaluation of a run
// print them, one "name = value" line each: the stagnation point, per
// surface its transition, its separation and its trailing-edge values, then
// the loss (or, for an isolated section, "CD = ..."), the wake and the
// loading. A failed march prints its reason instead of numbers.
void PrintBoundaryLayerReport(const BoundaryLayerResult& layers,
                              const BoundaryLayerOptions& options, Console& console);

}  // namespace korvane
