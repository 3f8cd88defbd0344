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

// The default thread count of a run: the usable cores less those that
// other work is running on right now (the runnable threads the system
// counts, this one excepted), at least 1. A run that shares the machine
// with another job is faster on the cores that job leaves free than on all
// of them, since its ordered steps wait for threads that wait for a core.
int DefaultThreadCount();

// The cores left to a process that may use `usable` of the machine's
// `machine` cores while `running` threads are runnable (the caller among
// them); at least 1.
int FreeCores(int usable, int machine, int running);

// The runnable threads of a /proc/stat text (its procs_running line);
// nothing when it has none.
std::optional<int> RunningOfProcStat(const std::string& text);

// The number of cores a cgroup v2 "cpu.max" text allows ("max 100000" for no
// limit, or "<quota> <period>" in microseconds); nothing when it sets no
// limit or cannot be read.
std::optional<int> CoresOfCpuMax(const std::string& text);

}  // namespace korvane
