// Levenberg-Marquardt on problems whose least-squares minimum is known.
#include "optim/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvane {
namespace {

// Rosenbrock's valley as residuals: r = (10 (x2 - x1^2), 1 - x1), minimum 0
// at (1, 1), from the classic start (-1.2, 1).
TEST(LevenbergMarquardt, FollowsRosenbrocksValleyToItsMinimum) {
  std::vector<double> x = {-1.2, 1.0};
  const ResidualFunction f = [](std::span<const double> v, std::span<double> r) {
    r[0] = 10.0 * (v[1] - v[0] * v[0]);
    r[1] = 1.0 - v[0];
    return true;
  };
  const LeastSquaresResult result = LevenbergMarquardt(x, 2, {}, {}, f);
  EXPECT_EQ(result.stop, LeastSquaresStop::kConverged);
  EXPECT_NEAR(x[0], 1.0, 1e-6);
  EXPECT_NEAR(x[1], 1.0, 1e-6);
  EXPECT_LT(result.sumSquares, 1e-12);
  ASSERT_EQ(result.residuals.size(), 2u);
  EXPECT_NEAR(result.residuals[1], 1.0 - x[0], 1e-15);
}

// A straight-line fit y = a + b t through noisy points: the normal
// equations' solution, found in a step or two.
TEST(LevenbergMarquardt, FitsAStraightLineAsTheNormalEquationsDo) {
  const std::vector<double> t = {0.0, 1.0, 2.0, 3.0, 4.0};
  const std::vector<double> y = {1.1, 2.9, 5.2, 7.1, 8.8};
  const ResidualFunction f = [&](std::span<const double> v, std::span<double> r) {
    for (size_t i = 0; i < t.size(); ++i) r[i] = y[i] - (v[0] + v[1] * t[i]);
    return true;
  };
  std::vector<double> x = {0.0, 0.0};
  LevenbergMarquardt(x, static_cast<int>(t.size()), {}, {}, f);
  // Least squares by hand: b = Sty / Stt about the means, a = ybar - b tbar.
  const double tbar = 2.0, ybar = (1.1 + 2.9 + 5.2 + 7.1 + 8.8) / 5.0;
  double sty = 0.0, stt = 0.0;
  for (size_t i = 0; i < t.size(); ++i) {
    sty += (t[i] - tbar) * (y[i] - ybar);
    stt += (t[i] - tbar) * (t[i] - tbar);
  }
  EXPECT_NEAR(x[1], sty / stt, 1e-7);
  EXPECT_NEAR(x[0], ybar - sty / stt * tbar, 1e-7);
}

// The minimum of r = (x1 - 2, x2 - 0.5) outside the box x1 <= 1 ends on
// the bound; a start outside the box is brought into it first.
TEST(LevenbergMarquardt, EndsOnTheBoundThatHoldsTheMinimumBack) {
  const ResidualFunction f = [](std::span<const double> v, std::span<double> r) {
    EXPECT_LE(v[0], 1.0);
    EXPECT_GE(v[1], -1.0);
    r[0] = v[0] - 2.0;
    r[1] = v[1] - 0.5;
    return true;
  };
  std::vector<double> x = {5.0, -3.0};
  const std::vector<double> lower = {-1.0, -1.0}, upper = {1.0, 1.0};
  const LeastSquaresResult result = LevenbergMarquardt(x, 2, lower, upper, f);
  EXPECT_DOUBLE_EQ(x[0], 1.0);
  EXPECT_NEAR(x[1], 0.5, 1e-8);
  EXPECT_NEAR(result.sumSquares, 1.0, 1e-12);
}

// Points without residuals (designs that cannot be built) are steps uphill:
// the fit stays where residuals exist and gets as close as it can.
TEST(LevenbergMarquardt, AvoidsPointsWithoutResiduals) {
  const ResidualFunction f = [](std::span<const double> v, std::span<double> r) {
    if (v[0] > 0.8) return false;
    r[0] = v[0] - 2.0;
    return true;
  };
  std::vector<double> x = {0.0};
  const LeastSquaresResult result = LevenbergMarquardt(x, 1, {}, {}, f);
  EXPECT_LE(x[0], 0.8);
  EXPECT_GT(x[0], 0.79);
  EXPECT_NE(result.stop, LeastSquaresStop::kNoStart);

  std::vector<double> outside = {0.9};
  const LeastSquaresResult none = LevenbergMarquardt(outside, 1, {}, {}, f);
  EXPECT_EQ(none.stop, LeastSquaresStop::kNoStart);
  EXPECT_EQ(none.evaluations, 1);
  EXPECT_DOUBLE_EQ(outside[0], 0.9);
}

TEST(LevenbergMarquardt, StopsWhenAsked) {
  int asked = 0;
  const ResidualFunction f = [](std::span<const double> v, std::span<double> r) {
    r[0] = 10.0 * (v[1] - v[0] * v[0]);
    r[1] = 1.0 - v[0];
    return true;
  };
  std::vector<double> x = {-1.2, 1.0};
  const LeastSquaresResult result =
      LevenbergMarquardt(x, 2, {}, {}, f, {}, [&] { return ++asked > 3; });
  EXPECT_EQ(result.stop, LeastSquaresStop::kStopped);
  EXPECT_EQ(result.iterations, 3);
}

}  // namespace
}  // namespace korvane
