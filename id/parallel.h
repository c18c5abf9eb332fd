// Work spread over threads, each with its own working space.
#pragma once

#include <atomic>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "identify/identify.h"
#include "ngram/identify.h"
#include "profile/tables.h"
#include "textio/real.h"

namespace mirovant::id {

// What one thread needs to identify a sample: the sample's profile and its
// index, the data series, and a buffer for a file's bytes.
struct Workspace {
  SampleProfile profile;
  SampleIndex index;
  std::vector<std::uint8_t> series;
  std::string buffer;
  LanguageProfile language;  // a profile file as read
  Ranking ranking;
  ngram::Scratch ngram;
};

// The number of processors this process may run on.
int ProcessorCount();

// Calls work(i, workspace) for every i below count, on up to jobs threads
// (the calling thread among them), and returns when all are done. Items are
// handed out in order, a few at a time.
template <class Work>
void RunParallel(std::size_t count, int jobs, Work&& work, std::size_t kStep = 16) {
  std::atomic<std::size_t> next{0};
  auto worker = [&]() {
    SetWorkingPrecision();
    auto space = std::make_unique<Workspace>();
    for (;;) {
      std::size_t first = next.fetch_add(kStep);
      if (first >= count) return;
      std::size_t last = first + kStep < count ? first + kStep : count;
      for (std::size_t i = first; i < last; ++i) work(i, *space);
    }
  };
  std::size_t threads = jobs < 1 ? 1 : static_cast<std::size_t>(jobs);
  std::size_t useful = (count + kStep - 1) / kStep;
  if (threads > useful) threads = useful == 0 ? 1 : useful;
  // A thread the system cannot start (out of memory or of processes) leaves
  // its share to the others: the calling thread alone does all the work.
  std::vector<std::thread> pool;
  try {
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  worker();
  for (std::thread& thread : pool) thread.join();
}

}  // namespace mirovant::id
