/*
 * Checks angles in degrees against symmetric limits and warns when a whole list looks like
 * radians. Both range checks share one helper, which builds the error text.
 */
#include "base/angle_limits.h"

#include <cmath>
#include <cstdio>

namespace korvane {
namespace {

Status CheckRange(std::string_view name, double degrees, double limit) {
  if (std::abs(degrees) <= limit) return Status::Ok();  // false for NaN
  char text[256];
  // The precision bounds the read, since a string_view need not end in NUL.
  std::snprintf(text, sizeof text, "%.*s %g is outside %g to %g degrees",
                static_cast<int>(name.size()), name.data(), degrees, -limit, limit);
  return Status::Error(text);
}

}  // namespace

Status CheckStaggerAngle(std::string_view name, double degrees) {
  return CheckRange(name, degrees, kMaxStaggerDeg);
}

Status CheckFlowAngle(std::string_view name, double degrees) {
  return CheckRange(name, degrees, kMaxFlowAngleDeg);
}

std::string RadiansWarning(const std::vector<double>& degrees) {
  bool turned = false;
  for (const double angle : degrees) {
    // Negated so that NaN also ends the check; {0.5, 30} gives no warning, {0, 0.5} does.
    if (!(std::abs(angle) < kRadiansSuspicionDeg)) return {};
    if (angle != 0.0) turned = true;
  }
  if (!turned) return {};
  return "every angle is below 2 degrees: angles are in degrees (0.5 radians is 28.6 degrees)";
}

}  // namespace korvane
