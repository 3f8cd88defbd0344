// How many threads a run starts when the user names no count: the cores
// this process may actually use, not the cores the machine has. A process
// pinned to a few cores (taskset, a batch system) or held to a CPU quota (a
// container's cgroup) gains nothing from more threads than that, and loses
// time to the ones that wait for a core.
#pragma once

#include <optional>
#include <string>

namespace korvane {

// The cores in this process's affinity mask, capped by the cgroup v2 CPU
// quota when one is set (rounded up: a quota of 1.5 cores runs 2 threads);
// at least 1.
int UsableCores();

// The number of cores a cgroup v2 "cpu.max" text allows ("max 100000" for no
// limit, or "<quota> <period>" in microseconds); nothing when it sets no
// limit or cannot be read.
std::optional<int> CoresOfCpuMax(const std::string& text);

}  // namespace korvane
