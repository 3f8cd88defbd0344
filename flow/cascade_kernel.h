// The coupling coefficients of one pair of surface elements, shared by the
// exact arithmetic of the cascade solver and by the vector arithmetic for
// the pairs it evaluates as the exact one does.
#pragma once

#include <cmath>
#include <numbers>

namespace korvane {

// Coupling of the pair (m, n), m != n: K_mn and K_nm from one evaluation
// of the cascade kernel. A, B and the kernel are formed exactly as written
// out in the method (no rearranged exponentials) so that the coefficients
// carry no rounding beyond that of the plain formula.
struct PairCoupling {
  double mn;
  double nm;
};

inline PairCoupling CascadePair(double DX, double DY, double s, double dsM, double dsN,
                                double sinPhiM, double cosPhiM, double sinPhiN, double cosPhiN) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  const double A = kTwoPi * DX / s;
  const double B = kTwoPi * DY / s;
  const double e = std::exp(A);
  const double sinhA = (e - 1.0 / e) / 2.0;
  const double coshA = (e + 1.0 / e) / 2.0;
  const double sinB = std::sin(B);
  const double den = 2.0 * s * (coshA - std::cos(B));
  return {-dsN * (sinhA * sinPhiM - sinB * cosPhiM) / den,
          -dsM * (-sinhA * sinPhiN + sinB * cosPhiN) / den};
}

inline PairCoupling IsolatedPair(double DX, double DY, double dsM, double dsN, double sinPhiM,
                                 double cosPhiM, double sinPhiN, double cosPhiN) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  const double r2 = DX * DX + DY * DY;
  return {dsN * (DY * cosPhiM - DX * sinPhiM) / (kTwoPi * r2),
          dsM * (-DY * cosPhiN + DX * sinPhiN) / (kTwoPi * r2)};
}

}  // namespace korvane
