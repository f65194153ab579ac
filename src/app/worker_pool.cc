// The ordered pool: workers take items from one counter and wait for their slot to be free;
// the calling thread waits for the next item in order, consumes it and frees its slot.
#include "app/worker_pool.h"

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/interrupts.h"

namespace linkstat {

namespace {

constexpr std::size_t no_item = std::numeric_limits<std::size_t>::max();

using producer = std::function<void(std::size_t, std::size_t, std::size_t)>;

// What the workers and the consumer share; every field is guarded by `lock`.
class ordered_run {
  public:
    ordered_run(std::size_t count, std::size_t slots, const producer& produce)
        : count_(count), slots_(slots), produce_(produce), ready_(slots, no_item) {}

    // One worker's life: take the next item, wait for its slot, produce it, hand it over.
    void work(std::size_t worker) {
        std::unique_lock guard(lock_);
        while (!stopped_ && next_ < count_) {
            std::size_t item = next_++;
            slot_freed_.wait(guard, [&] { return stopped_ || item < consumed_ + slots_; });
            if (stopped_) break;
            guard.unlock();
            bool produced = produce_caught(item, worker);
            guard.lock();
            if (!produced) break;
            ready_[item % slots_] = item;
            item_ready_.notify_one();
        }
    }

    // Waits for `item` to be produced; false when the run failed instead.
    bool wait_for(std::size_t item) {
        std::unique_lock guard(lock_);
        item_ready_.wait(guard,
                         [&] { return failure_ != nullptr || ready_[item % slots_] == item; });
        return failure_ == nullptr;
    }

    // Frees the slot of the item just consumed, or ends the run when `keep_going` is false.
    void consumed(std::size_t item, bool keep_going) {
        std::lock_guard guard(lock_);
        ready_[item % slots_] = no_item;
        consumed_ = item + 1;
        if (!keep_going) stopped_ = true;
        slot_freed_.notify_all();
    }

    // Ends the run: no worker takes or produces another item.
    void stop() {
        std::lock_guard guard(lock_);
        stopped_ = true;
        slot_freed_.notify_all();
    }

    // Throws what a worker's produce threw, once every worker has ended.
    void rethrow_failure() const {
        if (failure_ != nullptr) std::rethrow_exception(failure_);
    }

  private:
    bool produce_caught(std::size_t item, std::size_t worker) {
        try {
            produce_(item, item % slots_, worker);
            return true;
        } catch (...) {
            std::lock_guard guard(lock_);
            if (failure_ == nullptr) failure_ = std::current_exception();
            stopped_ = true;
            slot_freed_.notify_all();
            item_ready_.notify_one();
            return false;
        }
    }

    const std::size_t count_;
    const std::size_t slots_;
    const producer& produce_;
    std::mutex lock_;
    std::condition_variable slot_freed_;
    std::condition_variable item_ready_;
    std::vector<std::size_t> ready_;  // per slot, the item produced into it and not yet consumed
    std::size_t next_ = 0;
    std::size_t consumed_ = 0;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

std::size_t run_alone(std::size_t count, std::size_t slots, const producer& produce,
                      const std::function<bool(std::size_t, std::size_t)>& consume) {
    for (std::size_t item = 0; item < count; ++item) {
        produce(item, item % slots, 0);
        if (!consume(item, item % slots)) return item + 1;
    }
    return count;
}

// Joins the workers however the consumer leaves, so no thread outlives the run.
class joined_workers {
  public:
    explicit joined_workers(ordered_run& run) : run_(run) {}
    ~joined_workers() {
        run_.stop();
        for (std::thread& thread : threads_)
            thread.join();
    }
    joined_workers(const joined_workers&) = delete;
    joined_workers& operator=(const joined_workers&) = delete;

    // Starts up to `wanted` workers; fewer when the system refuses more threads.
    std::size_t start(std::size_t wanted) {
        threads_.reserve(wanted);
        int creator = current_processor();
        interrupts_kept_from_new_threads kept;
        for (std::size_t i = 0; i < wanted; ++i) {
            try {
                threads_.emplace_back([this, i, creator] {
                    leave_creator_processor(creator, static_cast<int>(i));
                    run_.work(i);
                });
            } catch (const std::system_error&) {
                break;
            }
        }
        return threads_.size();
    }

    // Waits for every worker to end.
    void join() {
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

  private:
    ordered_run& run_;
    std::vector<std::thread> threads_;
};

}  // namespace

std::size_t pool_workers(int jobs, std::size_t count) {
    std::size_t workers = static_cast<std::size_t>(jobs > 0 ? jobs : available_processors());
    if (workers > count) workers = count;
    return workers == 0 ? 1 : workers;
}

std::size_t run_ordered(int workers, std::size_t count, std::size_t slots, const producer& produce,
                        const std::function<bool(std::size_t item, std::size_t slot)>& consume) {
    if (count == 0) return 0;
    if (slots == 0) throw std::invalid_argument("run_ordered: no slot for the results");
    if (workers <= 1) return run_alone(count, slots, produce, consume);
    ordered_run run(count, slots, produce);
    joined_workers threads(run);
    std::size_t wanted =
        static_cast<std::size_t>(workers) < count ? static_cast<std::size_t>(workers) : count;
    if (threads.start(wanted) == 0) return run_alone(count, slots, produce, consume);
    std::size_t consumed = 0;
    while (consumed < count && run.wait_for(consumed)) {
        bool keep_going = consume(consumed, consumed % slots);
        run.consumed(consumed, keep_going);
        ++consumed;
        if (!keep_going) break;
    }
    run.stop();
    threads.join();
    run.rethrow_failure();
    return consumed;
}

}  // namespace linkstat
