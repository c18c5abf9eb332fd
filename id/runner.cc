/*
 * Shares numbered items among threads through one atomic counter, the calling thread working too.
 * The first exception recorded is rethrown after the joins.
 */
#include "id/runner.h"

#include "core/processors.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace mirovant::id {

void ForEachOnThreads(std::size_t count, int threads, const std::function<void(std::size_t, std::string&)>& work) {
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  auto worker = [&]() {
    try {
      std::string buffer;
      for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i, buffer);
    } catch (...) {
      // Later fetches now fail the loop test; items already taken still finish.
      next = count;
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::size_t wanted = static_cast<std::size_t>(threads > 0 ? threads : ProcessorCount());
  // With 5 items and 8 threads, four helpers join the caller.
  if (wanted > count) wanted = count == 0 ? 1 : count;
  std::vector<std::thread> helpers;
  try {
    for (std::size_t t = 1; t < wanted; ++t) helpers.emplace_back(worker);
  } catch (const std::exception&) {
  }
  worker();
  // Helpers use this function's locals by reference, so they must end before it returns or throws.
  for (std::thread& thread : helpers) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mirovant::id
