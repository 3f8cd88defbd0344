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
  if (!(microseconds > 0)) return std::nullopt;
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

}  // namespace korvane
