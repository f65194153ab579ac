// The one pool of worker threads: items produced in parallel and taken in their order, with a
// fixed number of results in flight, so that the output is that of one thread and memory is
// bounded by the slots rather than by the work.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/processors.h"

namespace linkstat {

// Runs produce(item, slot) for items 0..count-1 on `workers` threads, each thread taking the
// next item from a shared counter, and consume(item, slot) on the calling thread in item order.
// Item i uses slot i % slots (slots >= workers) and is produced only after item i - slots has
// been consumed, so at most `slots` results exist at once. workers <= 1 starts no thread:
// produce and consume alternate on the calling thread. consume returning false stops the run:
// no further item is produced and the call returns once every thread has ended. Returns the
// number of items consumed.
std::size_t run_ordered(int workers, std::size_t count, std::size_t slots,
                        const std::function<void(std::size_t item, std::size_t slot)>& produce,
                        const std::function<bool(std::size_t item, std::size_t slot)>& consume);

}  // namespace linkstat
