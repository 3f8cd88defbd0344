#include "design/objective.h"

#include <gtest/gtest.h>

#include "tests/support/design_case.h"

namespace korvane {
namespace {

TEST(Explore, Example) {
  auto c = std::make_unique<testing::DesignCase>();
  ASSERT_TRUE(c->Load());
  RunObjective objective(c->Context());
  const double e = objective.Evaluate(c->state.design);
  printf("n=%d E=%g nfe=%d fail=%d H=%d\n", c->state.design.n, e, c->state.flowCalculations, c->state.failures, c->state.history.count);
  auto s = c->monitor.Snapshot();
  printf("blade=%d pd=%d beta=%g T=%d\n", s.bladeCount, s.pressureCount, s.bestBetaOut, c->state.target.count);
  for (int i=1;i<=s.pressureCount;i+=10) printf("%g %g\n", s.pressureX[i], s.pressureCp[i]);
}

}  // namespace
}  // namespace korvane
