// The closures of the two-equation integral boundary-layer method of
// Drela & Giles (1987, "Viscous-inviscid analysis of transonic and low
// Reynolds number airfoils", AIAA J. 25(10)), incompressible: the laminar
// closures fitted to the Falkner-Skan profiles, the turbulent closures
// (Swafford's skin friction, the kinetic-energy shape parameter), the
// dissipation with the shear-stress coefficient C_tau of Green's lag
// equation in Drela & Giles' form, and the wake (no wall friction, two
// shear layers).
//
// Lengths in chords, velocities in units of W1, Reynolds numbers on those.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

enum class LayerRegime { kLaminar, kTurbulent, kWake };

// Lowest shape factors the closures are used at: the laminar and the
// turbulent fits end there, and a wake tends to H = 1 far downstream.
inline constexpr double kMinLaminarShape = 1.02;
inline constexpr double kMinTurbulentShape = 1.05;
inline constexpr double kMinWakeShape = 1.00005;
// Lag constant of the shear-stress equation (Drela & Giles 1987).
inline constexpr double kLagConstant = 5.6;
// Shape factor of the Hiemenz stagnation-point flow.
inline constexpr double kStagnationShape = 2.216;
// Shape factor of the Blasius flat-plate layer.
inline constexpr double kBlasiusShape = 2.591;

struct LayerClosure {
  double hStar = 0.0;    // kinetic-energy shape parameter theta* / theta
  double cf = 0.0;       // skin friction on the edge velocity (0 in a wake)
  double cd = 0.0;       // dissipation coefficient
  double ctauEq = 0.0;   // equilibrium shear-stress coefficient (turbulent, wake)
  double delta = 0.0;    // layer thickness of the lag equation (turbulent, wake)
};

// theta, H, Ue of a station, its shear-stress coefficient (turbulent and
// wake) and the chord Reynolds number.
inline LayerClosure EvaluateClosure(LayerRegime regime, double theta, double H, double ue,
                                    double ctau, double reynolds) {
  LayerClosure c;
  if (regime == LayerRegime::kLaminar) {
    const double hk = std::max(H, kMinLaminarShape);
    const double reTheta = std::max(reynolds * ue * theta, 1e-3);
    c.hStar = hk < 4.0 ? 1.515 + 0.076 * (4.0 - hk) * (4.0 - hk) / hk
                       : 1.515 + 0.040 * (hk - 4.0) * (hk - 4.0) / hk;
    double cfRe;  // Re_theta Cf / 2
    if (hk < 7.4) {
      cfRe = -0.067 + 0.01977 * (7.4 - hk) * (7.4 - hk) / (hk - 1.0);
    } else {
      const double a = 1.0 - 1.4 / (hk - 6.0);
      cfRe = -0.067 + 0.022 * a * a;
    }
    c.cf = 2.0 * cfRe / reTheta;
    double dRe;  // Re_theta 2 CD / H*
    if (hk < 4.0) {
      dRe = 0.207 + 0.00205 * std::pow(4.0 - hk, 5.5);
    } else {
      const double a = (hk - 4.0) * (hk - 4.0);
      dRe = 0.207 - 0.003 * a / (1.0 + 0.02 * a);
    }
    c.cd = 0.5 * c.hStar * dRe / reTheta;
    return c;
  }
  const bool wake = regime == LayerRegime::kWake;
  // A wake is two shear layers, each of half its momentum thickness.
  const double thetaLayer = wake ? theta / 2.0 : theta;
  const double hk = std::max(H, wake ? kMinWakeShape : kMinTurbulentShape);
  const double reTheta = std::max(reynolds * ue * thetaLayer, 200.0);
  const double h0 = reTheta > 400.0 ? 3.0 + 400.0 / reTheta : 4.0;
  const double root = std::sqrt(reTheta);
  const double logRe = std::log(reTheta);
  if (hk < h0) {
    c.hStar = 1.505 + 4.0 / reTheta +
              (0.165 - 1.6 / root) * std::pow(h0 - hk, 1.6) / hk;
  } else {
    const double d = hk - h0 + 4.0 / logRe;
    c.hStar = 1.505 + 4.0 / reTheta +
              (hk - h0) * (hk - h0) * (0.04 / hk + 0.007 * logRe / (d * d));
  }
  if (!wake) {
    const double log10Re = logRe / std::numbers::ln10;
    c.cf = 0.3 * std::exp(-1.33 * hk) / std::pow(log10Re, 1.74 + 0.31 * hk) +
           0.00011 * (std::tanh(4.0 - hk / 0.875) - 1.0);
  }
  // Normalized wall-slip velocity of the outer layer, and the dissipation
  // of the wall layer (Cf / 2 Us) and of the outer layer (C_tau (1 - Us)).
  double us = 0.5 * c.hStar * (1.0 - 4.0 * (hk - 1.0) / (3.0 * std::max(H, hk)));
  us = std::min(us, wake ? 0.99995 : 0.98);
  const double ct = std::max(ctau, 0.0);
  c.cd = wake ? 2.0 * ct * (1.0 - us) : 0.5 * c.cf * us + ct * (1.0 - us);
  const double hm1 = hk - 1.0;
  c.ctauEq = 0.015 * c.hStar * hm1 * hm1 * hm1 / ((1.0 - us) * std::max(H, hk) * hk * hk);
  c.delta = thetaLayer * (3.15 + 1.72 / hm1) + H * thetaLayer;
  return c;
}

// Shear-stress coefficient with which a turbulent layer starts at
// transition, from the equilibrium value at the laminar shape factor
// (Drela 1989, "XFOIL: an analysis and design system for low Reynolds
// number airfoils"): C_tau = (1.8 exp(-3.3 / (H - 1)))^2 C_tau,EQ.
inline double TransitionShearStress(double H, double ctauEq) {
  const double f = 1.8 * std::exp(-3.3 / (std::max(H, kMinTurbulentShape) - 1.0));
  return f * f * ctauEq;
}

}  // namespace korvane
