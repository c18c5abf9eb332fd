// Threads started once and kept for the batches of work that follow.
//
// Errors: Run throws again, on the caller, the first exception that the
// work threw on any thread; a thread the system cannot start leaves its
// share to the others, so nothing else fails.
#pragma once

#include <memory>
#include <utility>

namespace mirovant::engine {

// How many times this process is removed by fork() from the one that
// started it: a pool's threads, and any lock they held, live on in the
// parent only.
unsigned ForkGeneration();

// Helper threads shared by batches of work. Any number of threads may run
// batches at once; each batch has the caller and up to jobs - 1 helpers.
// The helpers are started when a batch first needs them and wait for the
// next batch between batches, up to `most` of them: a pool kept for long
// keeps no more than the processors can run, since every thread holds its
// stack. In a child made by fork() the pool has no threads: its batches
// run on the caller alone.
class ThreadPool {
 public:
  static constexpr int kNoBound = 1 << 30;
  explicit ThreadPool(int most = kNoBound);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Calls body() on the calling thread and on up to jobs - 1 helpers at
  // once, and returns when every call has returned. The body shares out
  // the work itself: a helper that joins late may find none left.
  template <class Body>
  void Run(int jobs, Body&& body) {
    RunErased(jobs, [](void* context) { (*static_cast<std::remove_reference_t<Body>*>(context))(); },
              static_cast<void*>(&body));
  }

  // The helpers started so far.
  int helpers() const;

 private:
  struct State;
  void RunErased(int jobs, void (*call)(void*), void* context);
  std::unique_ptr<State> state_;
};

}  // namespace mirovant::engine
