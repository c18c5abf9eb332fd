// Work spread over the threads of a pool, each with a working space of its
// own leased from a pool of spaces.
//
// Errors: RunParallel passes on what the work throws; nothing else fails.
#pragma once

#include <atomic>
#include <cstddef>

#include "core/real.h"
#include "engine/lease_pool.h"
#include "engine/thread_pool.h"

namespace mirovant::engine {

// Calls work(i, space) for every i below count, on up to jobs threads of
// threads (the calling thread among them), and returns when all are done.
// Items are handed out in order, step at a time; each thread works in a
// space leased from spaces for the batch. The working precision is set for
// the work and each thread's settings put back after. An exception that
// work throws (out of memory) stops the handing out and is thrown again
// here once every thread has left the batch.
template <class Space, class Work>
void RunParallel(ThreadPool& threads, LeasePool<Space>& spaces, std::size_t count, int jobs, std::size_t step,
                 Work&& work) {
  if (step == 0) step = 1;
  std::atomic<std::size_t> next{0};
  const std::size_t useful = (count + step - 1) / step;
  const int used = useful < static_cast<std::size_t>(jobs < 1 ? 1 : jobs) ? static_cast<int>(useful) : jobs;
  threads.Run(used, [&] {
    WorkingPrecisionScope precision;
    try {
      // No space is leased by a helper that comes when the work is done.
      if (next.load() >= count) return;
      typename LeasePool<Space>::Lease space = spaces.Take();
      for (;;) {
        const std::size_t first = next.fetch_add(step);
        if (first >= count) break;
        const std::size_t last = first + step < count ? first + step : count;
        for (std::size_t i = first; i < last; ++i) work(i, *space);
      }
    } catch (...) {
      next = count;
      throw;
    }
  });
}

}  // namespace mirovant::engine
