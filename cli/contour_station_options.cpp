/*
 * Registers two mutually exclusive sampling options on a command, both writing straight into the
 * caller's ContourStationOptions, which must therefore outlive the parsing.
 */
#include "cli/contour_station_options.h"

#include <cstdlib>
#include <string>

namespace korvane {

void AddContourStationOptions(CLI::App& command, ContourStationOptions& stations) {
  CLI::Option* points =
      command
          .add_option_function<int>(
              "--points",
              [&stations](int points) {
                stations.points = points;
                // Set only when the option is given, so that a requested count can be told from a
                // default.
                stations.pointsAsked = true;
              },
              "Re-sample the contour onto this many paired stations, odd (without it a contour "
              "whose surfaces' points do not face each other is re-sampled onto " +
                  std::to_string(kDefaultProfilePoints) + ", others are solved on their own points)")
          ->check(CLI::Range(kMinProfilePoints, kMaxProfilePoints))
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                // An empty string accepts the value, other text is the refusal. 101 leaves 1 and
                // passes; 100 leaves 0 and is refused, as is -3, which leaves -1.
                return std::atoi(text.c_str()) % 2 == 1 ? std::string() : "takes an odd number, not " + text;
              },
              "ODD"));
  command
      .add_flag("--keep-points", stations.keepPoints,
                "Solve the contour on its own points even when its surfaces' points do not face "
                "each other (the result then depends on the sampling)")
      ->excludes(points);
}

}  // namespace korvane
