#include "engine/io/ThreadCount.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace petalon {

unsigned availableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Under a limit of address space or data, half of it for threads, each taking its stack and
// (once it allocates) a malloc arena of its own, 64 MiB of address space: about 128 MiB.
unsigned threadsTheLimitsAllow(unsigned wanted) {
  constexpr rlim_t PER_THREAD = rlim_t(128) << 20;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit;
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      wanted = static_cast<unsigned>(std::clamp<rlim_t>(limit.rlim_cur / 2 / PER_THREAD, 1, wanted));
  }
  return wanted;
}

unsigned threadsToUse(unsigned requested) { return requested > 0 ? requested : threadsTheLimitsAllow(availableCores()); }

} // namespace petalon
