#include "base/usable_cores.h"

#include <sched.h>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The quota of a cgroup's cpu.max in cores, rounded up; "max" and texts
// that are not a quota and a period set no limit.
TEST(UsableCores, ReadsTheCgroupQuotaInCores) {
  EXPECT_EQ(CoresOfCpuMax("200000 100000\n"), 2);
  EXPECT_EQ(CoresOfCpuMax("150000 100000\n"), 2);
  EXPECT_EQ(CoresOfCpuMax("50000 100000"), 1);
  EXPECT_EQ(CoresOfCpuMax("1 100000"), 1);
  EXPECT_EQ(CoresOfCpuMax("max 100000\n"), std::nullopt);
  EXPECT_EQ(CoresOfCpuMax(""), std::nullopt);
  EXPECT_EQ(CoresOfCpuMax("100000"), std::nullopt);
  EXPECT_EQ(CoresOfCpuMax("12x 100000"), std::nullopt);
  EXPECT_EQ(CoresOfCpuMax("100000 0"), std::nullopt);
  EXPECT_EQ(CoresOfCpuMax("-5 100000"), std::nullopt);
}

// A thread pinned to fewer cores than the machine has gets that many
// threads by default, never more.
TEST(UsableCores, FollowsTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  const int all = CPU_COUNT(&original);
  EXPECT_GE(UsableCores(), 1);
  EXPECT_LE(UsableCores(), all);
  if (all < 2) GTEST_SKIP() << "one core only";

  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &original)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int pinned = UsableCores();
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(pinned, 1);
}

// Other runnable threads take cores from the default; the caller's own
// thread does not, and the default never exceeds the usable cores nor falls
// below one.
TEST(UsableCores, TheDefaultLeavesTheCoresOtherWorkRunsOn) {
  EXPECT_EQ(FreeCores(15, 15, 1), 15);
  EXPECT_EQ(FreeCores(15, 15, 8), 8);
  EXPECT_EQ(FreeCores(15, 15, 40), 1);
  EXPECT_EQ(FreeCores(4, 15, 8), 4);  // pinned to 4 cores that others leave free
  EXPECT_EQ(FreeCores(4, 15, 0), 4);
  EXPECT_EQ(RunningOfProcStat("cpu  1 2 3\nctxt 5\nprocs_running 9\nprocs_blocked 0\n"), 9);
  EXPECT_EQ(RunningOfProcStat("cpu  1 2 3\n"), std::nullopt);
  EXPECT_GE(DefaultThreadCount(), 1);
  EXPECT_LE(DefaultThreadCount(), UsableCores());
}

}  // namespace
}  // namespace korvane
