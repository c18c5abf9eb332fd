// Working spaces kept for the next piece of work, each lent to one thread
// at a time, so that identifying a text allocates nothing once the spaces
// have grown to the texts.
//
// Errors: Take throws std::bad_alloc when a new space does not fit.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/processors.h"
#include "engine/thread_pool.h"

namespace mirovant::engine {

// Spaces of type Space; any thread may take one, and its Lease gives it
// back when it ends. At most `kept` are kept between leases (one per
// processor unless told): more would only hold memory. In a child made by
// fork() every lease is a new space, given up at its end: the pool's lock
// may have been held by a thread of the parent.
template <class Space>
class LeasePool {
 public:
  class Lease {
   public:
    Lease(Lease&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)), space_(std::move(other.space_)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (pool_ != nullptr) pool_->Give(std::move(space_));
    }
    Space& operator*() const { return *space_; }
    Space* operator->() const { return space_.get(); }

   private:
    friend class LeasePool;
    Lease(LeasePool* pool, std::unique_ptr<Space> space) : pool_(pool), space_(std::move(space)) {}
    LeasePool* pool_;
    std::unique_ptr<Space> space_;
  };

  explicit LeasePool(std::size_t kept = static_cast<std::size_t>(ProcessorCount())) : kept_(kept) {}
  LeasePool(const LeasePool&) = delete;
  LeasePool& operator=(const LeasePool&) = delete;

  // A space kept from an earlier lease, or a new one.
  Lease Take() {
    if (generation_ == ForkGeneration()) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<Space> space = std::move(free_.back());
        free_.pop_back();
        return Lease(this, std::move(space));
      }
    }
    return Lease(this, std::make_unique<Space>());
  }

  // The spaces kept now, for the tests.
  std::size_t kept() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return free_.size();
  }

 private:
  void Give(std::unique_ptr<Space> space) {
    if (generation_ != ForkGeneration()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // A space that does not fit in the list is given up with the lease.
    try {
      if (free_.size() < kept_) free_.push_back(std::move(space));
    } catch (const std::bad_alloc&) {
    }
  }

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Space>> free_;
  const std::size_t kept_;
  const unsigned generation_ = ForkGeneration();
};

}  // namespace mirovant::engine
