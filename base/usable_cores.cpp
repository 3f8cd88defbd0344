/*
 * Works out a default thread count from what Linux reports. The affinity mask gives a first core
 * count, and the cgroup quota can only lower it. The runnable threads in /proc/stat then reduce it
 * further. A source that cannot be read or parsed leaves the earlier figure standing, and the
 * result stays at least 1.
 */
#include "base/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace korvane {
namespace {

int AffinityCores() {
  // The mask may be larger than a cpu_set_t on machines with many cores.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
    const size_t size = CPU_ALLOC_SIZE(cpus);
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    CPU_ZERO_S(size, set);
    const int status = sched_getaffinity(0, size, set);
    const int count = status == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (status == 0) return count;
    // Linux reports a set too small for its mask as EINVAL, so the size doubles, up to 65536 CPUs;
    // another error ends the search.
    if (errno != EINVAL) break;
  }
  return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace

std::optional<int> CoresOfCpuMax(const std::string& text) {
  std::istringstream in(text);
  std::string quota;
  double period = 0;
  if (!(in >> quota >> period) || quota == "max" || period <= 0) return std::nullopt;
  double microseconds = 0;
  try {
    size_t used = 0;
    microseconds = std::stod(quota, &used);
    if (used != quota.size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Written as a negation so that a NaN, which stod accepts, is rejected too.
  if (!(microseconds > 0)) return std::nullopt;
  // "150000 100000" gives 1.5, hence 2 cores; clamping first keeps the conversion within int.
  return static_cast<int>(std::clamp(std::ceil(microseconds / period), 1.0, 1e6));
}

int UsableCores() {
  int cores = std::max(1, AffinityCores());
  std::ifstream file("/sys/fs/cgroup/cpu.max");
  std::stringstream text;
  text << file.rdbuf();
  if (file) {
    if (const std::optional<int> quota = CoresOfCpuMax(text.str())) cores = std::min(cores, *quota);
  }
  return std::max(1, cores);
}

int FreeCores(int usable, int machine, int running) {
  // With usable 8, machine 16 and running 13, 12 others leave 4 cores; with running 5, the cap of
  // 8 applies.
  const int others = std::max(0, running - 1);
  return std::max(1, std::min(usable, machine - others));
}

std::optional<int> RunningOfProcStat(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    int count = 0;
    if (fields >> name && name == "procs_running" && fields >> count && count >= 0) return count;
  }
  return std::nullopt;
}

int DefaultThreadCount() {
  const int usable = UsableCores();
  std::ifstream file("/proc/stat");
  std::stringstream text;
  text << file.rdbuf();
  const std::optional<int> running = RunningOfProcStat(text.str());
  if (!running) return usable;
  // hardware_concurrency may return 0 when unknown, so usable is the floor.
  const int machine = std::max(usable, static_cast<int>(std::thread::hardware_concurrency()));
  return FreeCores(usable, machine, *running);
}

}  // namespace korvane
