#include "engine/io/ThreadCount.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace petalon {

unsigned availableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned threadsToUse(unsigned requested) { return requested > 0 ? requested : availableCores(); }

} // namespace petalon
