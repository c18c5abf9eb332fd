/*
 * Counts the processors open to the caller and lends out workspaces, reusing returned ones under a
 * mutex.
 */
#include "engine/parallel.h"

#include <sched.h>
#include <unistd.h>

namespace mirovant::engine {

int ProcessorCount() {
  cpu_set_t set;
  // The affinity mask comes first: a process held to 2 of 16 processors gets 2.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// More than one per processor would only hold memory.
WorkspacePool::WorkspacePool() : kept_(static_cast<std::size_t>(ProcessorCount())) {}

std::unique_ptr<Workspace> WorkspacePool::Take() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!free_.empty()) {
      std::unique_ptr<Workspace> space = std::move(free_.back());
      free_.pop_back();
      return space;
    }
  }
  // Made after the lock is released, so other threads needn't wait for it.
  return std::make_unique<Workspace>();
}

void WorkspacePool::Give(std::unique_ptr<Workspace> space) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A workspace beyond kept_ is freed.
  if (free_.size() < kept_) free_.push_back(std::move(space));
}

}  // namespace mirovant::engine
