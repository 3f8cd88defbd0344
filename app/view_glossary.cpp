/*
 * Explains the lines of the text columns beside the views and formats numbers for reading.
 * ColumnLineMeaning reduces a line to its key and tries the special forms first, then the design
 * search block, then the shape and spacing parameters, and last the general table of status and
 * option labels. Some labels mean different things in different places, so it also looks at the
 * lines above. An empty string says that no explanation is known, and the lookups rely on it to
 * pass a key on to the next one.
 */
#include "app/view_glossary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "geometry/shape_parameter_table.h"

namespace korvane {
namespace {

// For indexing with an int; the value must not be negative, which the caller checks first.
size_t At(int i) { return static_cast<size_t>(i); }

// The key of a column line: its text before " = " or ":", without the
// leading blanks ("    b8 = 68.78%" gives "b8", "  NFEs:  5100" gives "NFEs").
std::string LineKey(const std::string& line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  std::string text = line.substr(start);
  // The first of the two ends the key ("inflection pts: x = 0.50" gives
  // "inflection pts").
  const size_t end = std::min(text.find(" = "), text.find(':'));
  if (end != std::string::npos) text = text.substr(0, end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The glossary line of a table entry: "name: description, unit".
template <class Entry>
QString Meaning(const Entry& entry) {
  // The length is passed along because a string_view need not end in a null character.
  QString text = QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())) +
                 QStringLiteral(": ") +
                 QString::fromLatin1(entry.description.data(),
                                     static_cast<qsizetype>(entry.description.size()));
  if (!entry.unit.empty()) {
    text += QStringLiteral(", ") +
            QString::fromLatin1(entry.unit.data(), static_cast<qsizetype>(entry.unit.size()));
  }
  return text;
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The Bezier design variables in the order of the design vector.
std::vector<QString> BezierVariableNames(const ViewInputs& in) {
  // The position in this list is the number in "best[n]", so the order and the conditions must
  // match the design vector. With the camber curve fixed, for instance, the first thickness
  // variable becomes number 1.
  std::vector<QString> names;
  if (in.options.optimizeCamber != 0) {
    for (const BezierVariable& v : BezierCamberVariables()) names.push_back(Meaning(v));
  }
  if (in.options.optimizeThickness != 0) {
    for (const BezierVariable& v : BezierThicknessVariables()) names.push_back(Meaning(v));
  }
  // The two cascade variables come last, and only for a pressure target.
  if (PressureTarget(in)) {
    names.push_back(QStringLiteral("scaled stagger s of the cascade: stagger = 30 s - 15 degrees"));
    names.push_back(QStringLiteral("pitch-to-chord ratio of the cascade"));
  }
  return names;
}

// A shape parameter of the listing, from the parameter table: its meaning,
// with the range of its percentage when the scale flag is set, and the
// sign of its label where the listing puts a minus sign before the value.
QString ShapeParameterMeaning(const std::string& key, const ViewInputs& in) {
  for (const ShapeQuantity& q : ShapeQuantities()) {
    // The name must match exactly. A key that is no shape quantity falls out of the loop and gives
    // an empty string, which sends ParameterMeaning on to its own labels.
    if (q.name != key) continue;
    QString meaning = Meaning(q);
    if (in.options.scaleFlag != 0 && !q.scaledRange.empty()) {
      meaning += QStringLiteral(" (shown as a percentage of its range, %1)").arg(Latin1(q.scaledRange));
    }
    // The sign note depends on the parameterization. Without a geometry kind, or without a table
    // for it, the meaning is returned without that note.
    const ShapeParameterization* table =
        in.geometryKind ? ShapeParameterizationOf(*in.geometryKind, in.options.leCamberPoints) : nullptr;
    const ShapeParameter* parameter = table != nullptr ? ParameterNamed(*table, q.id) : nullptr;
    if (parameter != nullptr && parameter->minusInListing) {
      meaning += QStringLiteral(" (the stored value follows the label's minus sign)");
    }
    return meaning;
  }
  return {};
}

// Shape parameters come first, then the inflection points, then the fixed labels. The section
// matters only for "inflection pts", which is listed for both curves.
QString ParameterMeaning(const std::string& key, const std::string& section, const ViewInputs& in) {
  const QString shape = ShapeParameterMeaning(key, in);
  if (!shape.isEmpty()) return shape;
  static const std::map<std::string, const char*> kSpacing = {
      {"stagger", "Stagger angle of the cascade, degrees"},
      {"p/c", "Pitch-to-chord ratio of the cascade"},
      {"curvature at xt", "Curvature of the thickness curve at its crest xt"},
      {"curvature at xc", "Curvature of the camber line at its crest xc"},
  };
  if (key == "inflection pts") {
    // Any section other than "Camber", including none at all, is taken as the thickness curve.
    return section == "Camber"
               ? QStringLiteral("Inflection points of the camber line's trailing-edge part (x/c)")
               : QStringLiteral("Inflection points of the thickness curve's trailing-edge part (x/c)");
  }
  const auto it = kSpacing.find(key);
  return it == kSpacing.end() ? QString() : QString::fromLatin1(it->second);
}

// The keys must equal what LineKey leaves of a line, including a final full stop as in "Thickness
// curve fixed.". A key with a colon or " = " in it could never match, as LineKey cuts there.
QString StatusOrOptionMeaning(const std::string& key) {
  static const std::map<std::string, const char*> kMeanings = {
      {"Optimization Complete", "The run has finished; the lines below describe its best design"},
      {"Current Optimization Status", "The progress of the Differential Evolution run as last published"},
      {"Generation", "Generation of the Differential Evolution population"},
      {"NFEs", "Evaluations counted by the Differential Evolution engine"},
      {"S deviation of cost",
       "Standard deviation of the costs of the population: small once it has converged"},
      {"Dev. from target", "Deviation of the best design from the target: its error without the penalty"},
      {"Penalty", "Constraint penalty of the best design"},
      {"Beta_out", "Outlet flow angle of the best design, degrees"},
      {"Best variables", "The best design vector of the Differential Evolution run"},
      {"Thickness", "Thickness parameters of the best blade"},
      {"Camber", "Camber parameters of the best blade"},
      {"Spacing", "Cascade spacing of the best design"},
      {"Aerodynamic Target", "What the run matches"},
      {"Match p.d.", "The target pressure distribution file (x/c, Cp), matched with the outlet flow angle"},
      {"Match blade", "The target blade profile file"},
      {"Geometry options", "How the blade is parameterized"},
      {"PARSEC parameters.", "The blade is built from aerodynamic shape parameters (PARSEC or BP3333)"},
      {"Degree of Bezier curves", "Degrees of the four Bezier curves that make up the blade"},
      {"l.e. thick.", "Degree of the thickness curve's leading-edge part"},
      {"t.e. thick.", "Degree of the thickness curve's trailing-edge part"},
      {"l.e. camber", "Degree of the camber line's leading-edge part"},
      {"t.e. camber", "Degree of the camber line's trailing-edge part"},
      {"Bezier parameters.", "The blade is built from the control points of its camber and thickness curves"},
      {"Init. Camber", "File of the initial camber variables c0..c7"},
      {"Init. Thickness", "File of the initial thickness variables t0..t6"},
      {"Both curves optimized.", "The camber and the thickness variables are design variables"},
      {"Thickness curve fixed.", "Only the camber variables are design variables"},
      {"Camber curve fixed.", "Only the thickness variables are design variables"},
      {"Init. pitch/chord", "Pitch-to-chord ratio of the initial design"},
      {"Init. stagger angle", "Stagger angle of the initial design, degrees"},
      {"Optimization options", "How the design is optimized"},
      {"Optimizer", "The optimizer of the run"},
      {"Strategy", "Mutation and crossover strategy of Differential Evolution"},
      {"D", "D: number of design variables"},
      {"NP", "NP: population size"},
      {"F", "F: weighting factor of the difference vectors"},
      {"CR", "CR: crossover constant, 0 to 1"},
      {"BR", "BR: birthrate of variable-birthrate DE (VBDE); 0 is the fixed birthrate of plain DE"},
      {"Random seed", "Seed of the random sequence"},
      {"Hybridization with DS", "Downhill Simplex searches between the generations (HDE)"},
      {"Simplex", "How the simplex is taken from the population"},
      {"Replacement", "Which members the improved simplex vertices replace"},
      {"Frequency", "Generations between two simplex searches"},
      {"Iterations", "Iteration limit of each simplex search"},
      {"Immune System Acceleration", "Immune-system acceleration of Differential Evolution (IADE)"},
      {"PGA", "PGA: share of the population taken as antigens"},
      {"PBA", "PBA: share of the population taken as antibodies"},
      {"PEA", "PEA: exposure, the share of the antibodies that meet each antigen"},
      {"Constraint handling", "How designs that violate constraints are treated"},
      {"Immune system", "Infeasible members are drawn toward feasible ones by the immune system"},
      {"PG", "PG: share of the feasible members taken as antigens"},
      {"PB", "PB: share of the infeasible members taken as antibodies"},
      {"PE", "PE: exposure, the share of the antibodies that meet each sampled antigen"},
      {"Penalty function", "A violated constraint adds a penalty to the error"},
      {"Design search",
       "The case's own choices for the design search (Settings.r), where they differ from the "
       "classic set-up"},
      {"none", "Not used in this run"},
  };
  const auto it = kMeanings.find(key);
  return it == kMeanings.end() ? QString() : QString::fromLatin1(it->second);
}

// The lines of the design search in the options column.
QString DesignSearchMeaning(const std::string& key) {
  // A table of its own because "Spacing" also stands in the general one, with another meaning.
  static const std::map<std::string, const char*> kMeanings = {
      {"Spacing",
       "Which spacing variables the designs carry, and how far around the case's own stagger "
       "and pitch/chord the first population spreads them"},
      {"Bezier range",
       "Half-width of the first population around each initial Bezier control value, chords"},
      {"Polish", "The best design of every run is polished by least squares"},
      {"Further rounds",
       "Further rounds of Differential Evolution from the initial design, each with a seed of "
       "its own; the best design of all rounds is the run's"},
      {"Outlet-angle weight", "Weight of the outlet-angle term of the error (1 is classic)"},
  };
  const auto it = kMeanings.find(key);
  return it == kMeanings.end() ? QString() : QString::fromLatin1(it->second);
}

}  // namespace

// Values from 0.01 up to a million get six significant digits; others a mantissa of three digits
// and a plain exponent, so 0.00123456 becomes "1.23e-3".
QString ReadableNumber(double value) {
  // Zero and non-finite values leave early because the logarithm below has no usable result for
  // them.
  if (value == 0.0) return QStringLiteral("0");
  if (!std::isfinite(value)) return QString::number(value);
  const double magnitude = std::abs(value);
  if (magnitude >= 0.01 && magnitude < 1.0e6) return QString::number(value, 'g', 6);
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  double mantissa = value / std::pow(10.0, exponent);
  // Rounding to three digits may carry the mantissa over to 10.
  if (std::abs(std::round(mantissa * 100.0) / 100.0) >= 10.0) {
    // For 0.0099996 the mantissa is 9.9996, which would print as "10e-3". Dividing by ten and
    // raising the exponent gives "1e-2".
    mantissa /= 10.0;
    ++exponent;
  }
  return QStringLiteral("%1e%2").arg(QString::number(mantissa, 'g', 3)).arg(exponent);
}

QString ColumnLineMeaning(const std::vector<std::string>& lines, size_t index, const ViewInputs& in) {
  if (index >= lines.size()) return {};
  const std::string& line = lines[index];
  const std::string key = LineKey(line);
  if (key.empty()) return {};

  // rfind with position 0 tests whether the key starts with the text. The trailing blank keeps
  // "Design search" out of this case.
  if (key.rfind("Design at ", 0) == 0) {
    return QStringLiteral(
        "The recorded design the history replay shows, by the flow calculations "
        "at which the run found it");
  }
  // These labels can be followed by more text within the key, which the exact lookup at the end
  // would not find, so they are matched by their beginning.
  if (key.rfind("Generation", 0) == 0) return StatusOrOptionMeaning("Generation");
  if (key.rfind("Match p.d.", 0) == 0) return StatusOrOptionMeaning("Match p.d.");
  if (key.rfind("Match blade", 0) == 0) return StatusOrOptionMeaning("Match blade");
  if (key.rfind("Optimizer", 0) == 0) return StatusOrOptionMeaning("Optimizer");
  if (key.rfind("---", 0) == 0) return {};
  if (key.rfind("best[", 0) == 0) {
    // Parsing starts after the five characters of "best[" and stops at the bracket: "best[3]"
    // gives 3, explained by names[2]. A number outside the list gets only the general sentence.
    const int k = std::atoi(key.c_str() + 5);
    const std::vector<QString> names = BezierVariableNames(in);
    QString meaning = QStringLiteral("Design variable %1 of the best vector").arg(k);
    if (k >= 1 && At(k) <= names.size()) meaning += QStringLiteral(": ") + names[At(k - 1)];
    return meaning;
  }

  // The design search's lines are indented below its heading; one of them
  // is "Spacing", which elsewhere heads the spacing of the best design.
  if (line.rfind("  ", 0) == 0) {
    // Goes up past the other indented lines to the nearest one that is not indented. Only if that
    // is the "Design search" heading does its table decide, even when it has no entry; under
    // another heading the search ends and the general lookups follow. The countdown in the
    // condition keeps the unsigned index from wrapping below zero.
    for (size_t i = index; i-- > 0;) {
      if (lines[i].rfind("  ", 0) == 0) continue;
      if (LineKey(lines[i]) == "Design search") return DesignSearchMeaning(key);
      break;
    }
  }

  // The listing a parameter line belongs to: the last heading above it.
  std::string section;
  // Starting at index + 1 makes the line itself the first one tested, so a heading belongs to its
  // own section. With no heading above, the section stays empty.
  for (size_t i = index + 1; i-- > 0;) {
    const std::string heading = LineKey(lines[i]);
    if (heading == "Thickness" || heading == "Camber" || heading == "Spacing") {
      section = heading;
      break;
    }
  }
  // Parameters go before the general labels, so a key known to both is explained as a parameter.
  const QString parameter = ParameterMeaning(key, section, in);
  if (!parameter.isEmpty()) return parameter;
  return StatusOrOptionMeaning(key);
}

// The view ---------------------------------------------------------------------------

}  // namespace korvane
