#include "engine/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace mirovant::engine {

namespace {

std::atomic<unsigned> fork_generation{0};

void CountFork() { fork_generation.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// The handler that counts forks is registered at the first call, before any
// pool has started a thread or kept a space.
unsigned ForkGeneration() {
  static const bool watched = ::pthread_atfork(nullptr, nullptr, CountFork) == 0;
  (void)watched;
  return fork_generation.load(std::memory_order_relaxed);
}

// A batch lives on its caller's stack until every helper that took a seat
// in it has left it.
struct Batch {
  Batch(void (*c)(void*), void* x) : call(c), context(x) {}
  void (*call)(void*);
  void* context;
  int seats = 0;    // helpers it still takes
  int running = 0;  // helpers in it now
  std::exception_ptr failure;
  std::condition_variable done;  // running has come down to 0
};

struct ThreadPool::State {
  std::mutex mutex;
  std::condition_variable wake;  // a batch is waiting, or the pool ends
  std::vector<Batch*> waiting;   // batches with seats left, oldest first
  std::vector<std::thread> helpers;
  std::size_t most = 0;  // helpers at most (under the lock)
  bool ending = false;
  unsigned generation = ForkGeneration();
  State* next_abandoned = nullptr;

  // The states of pools that a child inherited over fork(): their threads
  // are not in this process, and their locks and conditions, which those
  // threads may hold or wait on, cannot be ended here. They are kept, and
  // reachable, until the process ends.
  static std::atomic<State*>& Abandoned() {
    static std::atomic<State*> abandoned{nullptr};
    return abandoned;
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return ending || !waiting.empty(); });
      if (ending) return;
      Batch& batch = *waiting.front();
      if (--batch.seats == 0) waiting.erase(waiting.begin());
      ++batch.running;
      lock.unlock();
      std::exception_ptr failure;
      try {
        batch.call(batch.context);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !batch.failure) batch.failure = failure;
      // Told under the lock: the caller cannot leave, and take the batch
      // with it, before this thread is done with it.
      if (--batch.running == 0) batch.done.notify_one();
    }
  }
};

ThreadPool::ThreadPool(int most) : state_(std::make_unique<State>()) {
  state_->most = most > 0 ? static_cast<std::size_t>(most) : 0;
}

ThreadPool::~ThreadPool() {
  if (state_->generation != ForkGeneration()) {
    State* state = state_.release();
    std::atomic<State*>& abandoned = State::Abandoned();
    state->next_abandoned = abandoned.load();
    while (!abandoned.compare_exchange_weak(state->next_abandoned, state)) {
    }
    return;
  }
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ending = true;
  }
  state_->wake.notify_all();
  for (std::thread& helper : state_->helpers) helper.join();
}

int ThreadPool::helpers() const {
  if (state_->generation != ForkGeneration()) return 0;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return static_cast<int>(state_->helpers.size());
}

void ThreadPool::RunErased(int jobs, void (*call)(void*), void* context) {
  State& state = *state_;
  if (jobs <= 1 || state.generation != ForkGeneration()) return call(context);
  Batch batch(call, context);
  bool queued = false;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    const std::size_t wanted = std::min(static_cast<std::size_t>(jobs) - 1, state.most);
    // A thread the system cannot start (out of memory or of processes)
    // leaves its share to the others, and the pool keeps the helpers it has
    // rather than ask again at every batch.
    try {
      while (state.helpers.size() < wanted) state.helpers.emplace_back([&state] { state.Serve(); });
    } catch (const std::exception&) {
      state.most = state.helpers.size();
    }
    batch.seats = static_cast<int>(std::min(wanted, state.helpers.size()));
    queued = batch.seats > 0;
    if (queued) state.waiting.push_back(&batch);
  }
  if (queued) state.wake.notify_all();
  std::exception_ptr failure;
  try {
    call(context);
  } catch (...) {
    failure = std::current_exception();
  }
  {
    // The work is shared out by now: seats not taken are given up, and the
    // helpers still in the batch are waited for.
    std::unique_lock<std::mutex> lock(state.mutex);
    if (batch.seats > 0) state.waiting.erase(std::find(state.waiting.begin(), state.waiting.end(), &batch));
    batch.done.wait(lock, [&] { return batch.running == 0; });
    if (!failure) failure = batch.failure;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mirovant::engine
