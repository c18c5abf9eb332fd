// Work spread over threads, each with its own working space.
//
// Errors: RunParallel passes on what the work throws; nothing else fails.
#pragma once

#include <atomic>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/real.h"
#include "engine/encoding.h"
#include "identify/compare.h"
#include "ngram/identify.h"
#include "profile/tables.h"

namespace mirovant::engine {

// What one thread needs to identify a text: the text's profile and its
// index, the data series, the n-grams' working space, and a buffer for a
// file's bytes.
struct Workspace {
  SampleProfile profile;
  SampleIndex index;
  std::vector<std::uint8_t> series;
  std::string buffer;
  LanguageProfile language;  // a profile file as read
  Ranking ranking;
  BestResults best;
  ngram::Scratch ngram;
  ngram::Answer answer;
  EncodingBuffers encoding;
};

// The number of processors this process may run on.
int ProcessorCount();

// Workspaces kept for the next texts, so that one text's identification
// allocates nothing; any thread may take and give.
class WorkspacePool {
 public:
  WorkspacePool();
  std::unique_ptr<Workspace> Take();
  void Give(std::unique_ptr<Workspace> space);

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Workspace>> free_;
  std::size_t kept_;  // at most this many are kept: one per processor
};

// Calls work(i, workspace) for every i below count, on up to jobs threads
// (the calling thread among them), and returns when all are done. Items are
// handed out in order, step at a time; each thread has a workspace of its
// own, from pool when one is given. The working precision is set for the
// work and the calling thread's settings put back after. An exception that
// work throws (out of memory) stops the handing out and is thrown again
// here once every thread has ended.
template <class Work>
void RunParallel(std::size_t count, int jobs, Work&& work, std::size_t step = 16, WorkspacePool* pool = nullptr) {
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto worker = [&]() {
    WorkingPrecisionScope precision;
    try {
      std::unique_ptr<Workspace> space = pool != nullptr ? pool->Take() : std::make_unique<Workspace>();
      for (;;) {
        std::size_t first = next.fetch_add(step);
        if (first >= count) break;
        std::size_t last = first + step < count ? first + step : count;
        for (std::size_t i = first; i < last; ++i) work(i, *space);
      }
      if (pool != nullptr) pool->Give(std::move(space));
    } catch (...) {
      next = count;
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::size_t threads = jobs < 1 ? 1 : static_cast<std::size_t>(jobs);
  std::size_t useful = (count + step - 1) / step;
  if (threads > useful) threads = useful == 0 ? 1 : useful;
  // A thread the system cannot start (out of memory or of processes) leaves
  // its share to the others: the calling thread alone does all the work.
  std::vector<std::thread> pool_threads;
  try {
    for (std::size_t t = 1; t < threads; ++t) pool_threads.emplace_back(worker);
  } catch (const std::exception&) {
  }
  worker();
  for (std::thread& thread : pool_threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mirovant::engine
