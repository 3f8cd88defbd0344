// The published correlations of the integral boundary-layer methods: the
// laminar closure of Thwaites' method, the two transition criteria and the
// entrainment closure and skin-friction law of Head's turbulent method.
//
// Every quantity is incompressible and non-dimensional: lengths in chords,
// velocities in units of the inlet velocity W1, Reynolds numbers on those.
#pragma once

#include <cmath>

namespace korvane {

// Laminar: Thwaites (1949) ------------------------------------------------------------

// theta^2 Ue^6 = kThwaitesA nu integral of Ue^(kThwaitesB - 1) ds: the
// linear fit of Thwaites (1949) to the exact similar and non-similar
// solutions, d(Ue theta^2 / nu)/ds = a - b lambda, with a = 0.45, b = 6.
inline constexpr double kThwaitesA = 0.45;
inline constexpr double kThwaitesB = 6.0;

// Laminar separation at lambda = theta^2 (dUe/ds) / nu = -0.09, the value
// that Cebeci & Bradshaw (1977, "Momentum Transfer in Boundary Layers") and
// White ("Viscous Fluid Flow", 1974/1991) give with the correlations below;
// the shear correlation l(lambda) below passes through zero just before it
// (at lambda = -0.0898).
inline constexpr double kLaminarSeparationLambda = -0.09;
// Thwaites' table ends at lambda = 0.25 (l = 0.5, H = 2.0), where the fits
// still reproduce it; stronger acceleration takes the values there.
inline constexpr double kThwaitesLambdaMax = 0.25;

// Shear correlation l(lambda) = (theta / Ue) (dU/dy)_wall = Cf Re_theta / 2,
// as fitted to Thwaites' table by Cebeci & Bradshaw (1977) and White (1974):
//   0 <= lambda:       l = 0.22 + 1.57 lambda - 1.8 lambda^2
//   lambda < 0:        l = 0.22 + 1.402 lambda + 0.018 lambda / (lambda + 0.107)
inline double ThwaitesShear(double lambda) {
  if (lambda > kThwaitesLambdaMax) lambda = kThwaitesLambdaMax;
  if (lambda >= 0.0) return 0.22 + 1.57 * lambda - 1.8 * lambda * lambda;
  return 0.22 + 1.402 * lambda + 0.018 * lambda / (lambda + 0.107);
}

// Shape factor H(lambda) = delta* / theta from the same source:
//   0 <= lambda:       H = 2.61 - 3.75 lambda + 5.24 lambda^2
//   lambda < 0:        H = 2.088 + 0.0731 / (lambda + 0.14)
inline double ThwaitesShape(double lambda) {
  if (lambda > kThwaitesLambdaMax) lambda = kThwaitesLambdaMax;
  if (lambda >= 0.0) return 2.61 - 3.75 * lambda + 5.24 * lambda * lambda;
  return 2.088 + 0.0731 / (lambda + 0.14);
}

// Transition: Michel (1951) -----------------------------------------------------------

// Transition where Re_theta reaches 1.174 (1 + 22400 / Re_x) Re_x^0.46, Re_x
// on the distance from the stagnation point (Michel 1951, in the form of
// Cebeci & Smith 1974 and Cebeci & Bradshaw 1977).
inline double MichelTransitionReTheta(double reX) {
  return 1.174 * (1.0 + 22400.0 / reX) * std::pow(reX, 0.46);
}

// Transition: the e^N envelope method (Drela & Giles 1987) ---------------------------

// Critical Re_theta below which no disturbance grows (Drela & Giles 1987):
// log10 Re_theta0 = (1.415 / (H - 1) - 0.489) tanh(20 / (H - 1) - 12.9)
//                   + 3.295 / (H - 1) + 0.44.
inline double EnvelopeCriticalReTheta(double H) {
  const double h = 1.0 / (H - 1.0);
  const double exponent = (1.415 * h - 0.489) * std::tanh(20.0 * h - 12.9) + 3.295 * h + 0.44;
  return std::pow(10.0, exponent);
}

// Growth of the envelope amplification with distance beyond the critical
// Re_theta (Drela & Giles 1987):
//   dN/dRe_theta = 0.01 {[2.4 H - 3.7 + 2.5 tanh(1.5 H - 4.65)]^2 + 0.25}^(1/2)
//   dN/ds = dN/dRe_theta (m + 1) / 2 l / theta, with the Falkner-Skan
//   relations l(H) = (6.54 H - 14.07) / H^2 and
//   m(H) = (0.058 (H - 4)^2 / (H - 1) - 0.068) / l(H).
inline double EnvelopeGrowthRate(double H, double theta) {
  const double a = 2.4 * H - 3.7 + 2.5 * std::tanh(1.5 * H - 4.65);
  const double dNdReTheta = 0.01 * std::sqrt(a * a + 0.25);
  const double l = (6.54 * H - 14.07) / (H * H);
  const double m = (0.058 * (H - 4.0) * (H - 4.0) / (H - 1.0) - 0.068) / l;
  return dNdReTheta * (m + 1.0) / 2.0 * l / theta;
}

// Turbulent: Head (1958) with Ludwieg & Tillmann (1949) --------------------------------

// Shape factor with which the turbulent layer starts at transition, the
// momentum thickness carrying over unchanged (Cebeci & Bradshaw 1977
// recommend H about 1.4 for starting Head's method).
inline constexpr double kTransitionShapeFactor = 1.4;
// Turbulent separation once H exceeds this (Head's method predicts
// separation for H between 1.8 and 2.4; Cebeci & Bradshaw 1977 take 2.4).
inline constexpr double kTurbulentSeparationShape = 2.4;
// The entrainment shape factor H1 = (delta - delta*) / theta tends to this
// as H grows without bound: the fits below hold only above it.
inline constexpr double kEntrainmentShapeLimit = 3.3;

// H1(H), Head (1958) as fitted by Cebeci & Bradshaw (1977):
//   H <= 1.6: H1 = 3.3 + 0.8234 (H - 1.1)^-1.287
//   H >  1.6: H1 = 3.3 + 1.5501 (H - 0.6778)^-3.064
inline double HeadEntrainmentShape(double H) {
  if (H <= 1.6) return kEntrainmentShapeLimit + 0.8234 * std::pow(H - 1.1, -1.287);
  return kEntrainmentShapeLimit + 1.5501 * std::pow(H - 0.6778, -3.064);
}

// The inverse fits of the same source, H(H1):
//   H1 >= 5.3: H = 1.1 + 0.86 (H1 - 3.3)^-0.777
//   H1 <  5.3: H = 0.6778 + 1.1538 (H1 - 3.3)^-0.326
inline double HeadShapeFromEntrainment(double H1) {
  if (H1 >= 5.3) return 1.1 + 0.86 * std::pow(H1 - kEntrainmentShapeLimit, -0.777);
  return 0.6778 + 1.1538 * std::pow(H1 - kEntrainmentShapeLimit, -0.326);
}

// Entrainment rate (1 / Ue) d(Ue theta H1)/ds = 0.0306 (H1 - 3)^-0.6169
// (Head 1958, fitted by Cebeci & Bradshaw 1977).
inline double HeadEntrainmentRate(double H1) { return 0.0306 * std::pow(H1 - 3.0, -0.6169); }

// Skin friction Cf = 0.246 10^(-0.678 H) Re_theta^-0.268 (Ludwieg & Tillmann
// 1949), on the local edge velocity.
inline double LudwiegTillmannFriction(double H, double reTheta) {
  return 0.246 * std::pow(10.0, -0.678 * H) * std::pow(reTheta, -0.268);
}

}  // namespace korvane
