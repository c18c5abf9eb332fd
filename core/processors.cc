/*
 * Counts the CPUs in the affinity mask, or those online when the mask call fails, as it does where
 * the kernel's mask outgrows cpu_set_t.
 */
#include "core/processors.h"

#include <sched.h>
#include <unistd.h>

namespace mirovant {

int ProcessorCount() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace mirovant
