// The pool of threads and the pool of workspaces: work shared out exactly
// once, by several callers at once, a failure back on its caller, helpers
// kept from batch to batch, and a child made by fork() that works alone
// instead of waiting for threads it does not have.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/lease_pool.h"
#include "engine/parallel.h"
#include "engine/thread_pool.h"

namespace mirovant::engine {
namespace {

struct Space {
  int uses = 0;
};

// Every item done once, on the threads asked for at most, each in a space
// of its own; from one batch to the next the helpers are the same threads.
TEST(ThreadPool, SharesEveryItemOnceAndKeepsItsHelpers) {
  ThreadPool threads;
  LeasePool<Space> spaces(8);
  for (int jobs : {1, 2, 4, 8}) {
    std::vector<std::atomic<int>> done(1000);
    std::mutex mutex;
    std::set<std::thread::id> workers;
    std::set<Space*> used;
    RunParallel(threads, spaces, done.size(), jobs, 3, [&](std::size_t i, Space& space) {
      ++done[i];
      ++space.uses;
      std::lock_guard<std::mutex> lock(mutex);
      workers.insert(std::this_thread::get_id());
      used.insert(&space);
    });
    for (std::size_t i = 0; i < done.size(); ++i) ASSERT_EQ(done[i].load(), 1) << "jobs " << jobs << ", item " << i;
    EXPECT_LE(workers.size(), static_cast<std::size_t>(jobs));
    EXPECT_EQ(used.size(), workers.size()) << "one space for each thread that worked";
    EXPECT_EQ(threads.helpers(), jobs - 1) << "helpers started only as needed, and kept";
  }
  EXPECT_GE(spaces.kept(), 1u);
  EXPECT_LE(spaces.kept(), 8u);
}

// Callers on several threads run batches on one pool at once; each gets its
// own items done, and the pool never has more helpers than its bound.
TEST(ThreadPool, ManyCallersAtOnce) {
  ThreadPool threads(3);
  LeasePool<Space> spaces;
  std::vector<std::thread> callers;
  std::vector<long> sums(6, 0);
  for (std::size_t c = 0; c < sums.size(); ++c) {
    callers.emplace_back([&, c] {
      for (int round = 0; round < 20; ++round) {
        std::atomic<long> sum{0};
        RunParallel(threads, spaces, 500, 4, 7, [&](std::size_t i, Space&) { sum += static_cast<long>(i); });
        if (sum != 500 * 499 / 2) return;
        ++sums[c];
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  for (long rounds : sums) EXPECT_EQ(rounds, 20);
  EXPECT_LE(threads.helpers(), 3);
}

// A failure on a helper comes back on the caller, whose own share ended
// well; the pool serves the next batch as before. On one thread the
// handing out stops at the failing item.
TEST(ThreadPool, FailureComesBackToTheCaller) {
  ThreadPool threads;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> thrown{false};
  EXPECT_THROW(threads.Run(4,
                           [&] {
                             if (std::this_thread::get_id() != caller) {
                               thrown = true;
                               throw std::runtime_error("on a helper");
                             }
                             // The caller stays in the batch until a helper
                             // has failed, so that one joins it.
                             while (!thrown) std::this_thread::yield();
                           }),
               std::runtime_error);
  LeasePool<Space> spaces;
  std::atomic<int> done{0};
  RunParallel(threads, spaces, 100, 4, 1, [&](std::size_t, Space&) { ++done; });
  EXPECT_EQ(done.load(), 100);

  std::size_t last = 0;
  EXPECT_THROW(RunParallel(threads, spaces, 1000, 1, 1,
                           [&](std::size_t i, Space&) {
                             last = i;
                             if (i == 50) throw std::runtime_error("item 50");
                           }),
               std::runtime_error);
  EXPECT_EQ(last, 50u);
}

TEST(LeasePool, LeasesComeBackAndAreLentAgain) {
  LeasePool<Space> spaces(2);
  std::set<Space*> lent;
  {
    LeasePool<Space>::Lease a = spaces.Take();
    LeasePool<Space>::Lease b = spaces.Take();
    LeasePool<Space>::Lease c = spaces.Take();
    lent = {&*a, &*b, &*c};
    EXPECT_EQ(lent.size(), 3u) << "each lease its own space";
    LeasePool<Space>::Lease moved = std::move(c);  // given back once, by moved
    EXPECT_EQ(spaces.kept(), 0u);
  }
  EXPECT_EQ(spaces.kept(), 2u) << "three given back, two kept";
  LeasePool<Space>::Lease again = spaces.Take();
  LeasePool<Space>::Lease other = spaces.Take();
  EXPECT_NE(&*again, &*other);
  EXPECT_TRUE(lent.count(&*again) == 1 && lent.count(&*other) == 1) << "the kept spaces are lent again";
  EXPECT_EQ(spaces.kept(), 0u);
}

// A pool whose helpers the parent started, inherited over fork(): the
// child's batches run on the child's one thread, and the pool ends there
// without waiting for threads the child does not have; a pool made in the
// child has helpers of its own. An alarm turns a hang into a failure.
TEST(ThreadPool, ForkedChildWorksAlone) {
  auto threads = std::make_unique<ThreadPool>();
  LeasePool<Space> spaces;
  std::atomic<int> done{0};
  RunParallel(*threads, spaces, 1000, 4, 1, [&](std::size_t, Space&) { ++done; });
  ASSERT_EQ(threads->helpers(), 3);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(30);
    std::atomic<int> count{0};
    std::set<std::thread::id> workers;
    RunParallel(*threads, spaces, 1000, 4, 1, [&](std::size_t, Space&) {
      ++count;
      workers.insert(std::this_thread::get_id());
    });
    const bool alone = workers.size() == 1 && threads->helpers() == 0;
    threads.reset();
    ThreadPool fresh;
    RunParallel(fresh, spaces, 1000, 4, 1, [&](std::size_t, Space&) { ++count; });
    _exit(count == 2000 && alone && fresh.helpers() == 3 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace mirovant::engine
