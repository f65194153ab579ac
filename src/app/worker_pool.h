// The one pool of worker threads: items produced in parallel and taken in their order, with a
// fixed number of results in flight, so that the output is that of one thread and memory is
// bounded by the slots rather than by the work.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/processors.h"

namespace linkstat {

// Runs produce(item, slot, worker) for items 0..count-1 on `workers` threads, each thread taking
// the next item from a shared counter, and consume(item, slot) on the calling thread in item
// order. `worker` numbers the thread that produces, from 0 up to workers - 1.
// Item i uses slot i % slots (slots >= workers) and is produced only after item i - slots has
// been consumed, so at most `slots` results exist at once. workers <= 1 starts no thread:
// produce and consume alternate on the calling thread. consume returning false stops the run:
// no further item is produced and the call returns once every thread has ended. Returns the
// number of items consumed.
std::size_t run_ordered(
    int workers, std::size_t count, std::size_t slots,
    const std::function<void(std::size_t item, std::size_t slot, std::size_t worker)>& produce,
    const std::function<bool(std::size_t item, std::size_t slot)>& consume);

// The workers for `count` items when `jobs` are asked for (0: one per processor): no more than
// the items, and at least one.
std::size_t pool_workers(int jobs, std::size_t count);

// Each worker's own `T` (a reader, or anything too large for its stack), made by the calling
// thread when the run begins, all in one allocation, and freed with this object, so memory
// grows with the workers and not with the work. Made here, not by the workers: a worker's own
// allocation would give its thread an allocator arena of its own, and one allocation is one
// unmapping when the run ends. Never a thread_local: MinGW's runtime frees a thread's storage
// before the destructors of its thread_local objects run, which corrupts the heap when a
// worker ends. Left unfilled, as `new T[]` leaves it: zeroing the readers cost 2 to 10 % of a
// table or a site of 200 small logs.
template <class T>
class per_worker {
  public:
    explicit per_worker(int workers)
        : count_(workers > 1 ? static_cast<std::size_t>(workers) : 1), objects_(new T[count_]) {}

    // The object of `worker`; only that worker's thread may call this while the pool runs.
    T& of(std::size_t worker) {
        if (worker >= count_) throw std::out_of_range("per_worker: no such worker");
        return objects_[worker];
    }

  private:
    std::size_t count_;
    std::unique_ptr<T[]> objects_;
};

}  // namespace linkstat
