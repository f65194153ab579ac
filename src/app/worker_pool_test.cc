// Tests of the ordered pool: results taken in item order whatever the worker count, never more
// than `slots` of them alive, an early stop, the single-thread path and what a failure does.
#include "app/worker_pool.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace linkstat {
namespace {

// Uneven work, so that later items often finish before earlier ones.
void uneven_pause(std::size_t item) {
    std::this_thread::sleep_for(std::chrono::microseconds((item * 7919) % 13 * 40));
}

struct pool_case {
    int workers;
    std::size_t count;
    std::size_t slots;
};

// What one run saw: each check is made where the fault would show.
struct observed {
    std::vector<std::size_t> consumed;
    bool slot_overwritten = false;    // a slot held another item when it was consumed
    bool produced_early = false;      // item i produced before item i - slots was consumed
    bool wrong_slot = false;          // a slot other than item % slots was handed out
    bool consumed_elsewhere = false;  // consume ran on a thread other than the caller
    bool worker_shared = false;       // a worker number out of range, or on two threads at once
    int most_in_flight = 0;
    std::size_t returned = 0;
};

observed run_case(const pool_case& c, std::size_t stop_after = SIZE_MAX) {
    observed seen;
    std::vector<std::size_t> slot_item(c.slots, SIZE_MAX);
    std::atomic<std::size_t> consumed_count{0};
    std::atomic<int> in_flight{0};
    std::atomic<int> most{0};
    std::atomic<bool> early{false};
    std::atomic<bool> wrong{false};
    std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> busy(static_cast<std::size_t>(std::max(c.workers, 1)));
    std::atomic<bool> shared{false};
    seen.returned = run_ordered(
        c.workers, c.count, c.slots,
        [&](std::size_t item, std::size_t slot, std::size_t worker) {
            if (worker >= busy.size() || busy[worker]++ != 0) shared = true;
            int now = ++in_flight;
            int before = most.load();
            while (now > before && !most.compare_exchange_weak(before, now)) {
            }
            if (item >= c.slots && consumed_count.load() < item - c.slots + 1) early = true;
            if (slot != item % c.slots) wrong = true;
            uneven_pause(item);
            slot_item[slot] = item;
            if (worker < busy.size()) --busy[worker];
        },
        [&](std::size_t item, std::size_t slot) {
            if (std::this_thread::get_id() != caller) seen.consumed_elsewhere = true;
            if (slot_item[slot] != item) seen.slot_overwritten = true;
            seen.consumed.push_back(item);
            --in_flight;
            ++consumed_count;
            return seen.consumed.size() < stop_after;
        });
    seen.produced_early = early;
    seen.wrong_slot = wrong;
    seen.worker_shared = shared;
    seen.most_in_flight = most;
    return seen;
}

TEST(RunOrdered, TakesResultsInItemOrderWithinTheSlotsForEveryWorkerCount) {
    const pool_case cases[] = {
        {0, 50, 1},  {1, 50, 3},   {2, 200, 2},  {3, 200, 3},   {3, 200, 7},
        {4, 300, 8}, {8, 300, 8},  {8, 300, 16}, {16, 500, 16}, {16, 5, 16},
        {32, 1, 32}, {5, 1000, 5}, {2, 0, 2},
    };
    for (const pool_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.workers << " workers, " << c.count << " items, " << c.slots << " slots");
        observed seen = run_case(c);
        std::vector<std::size_t> in_order(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            in_order[i] = i;
        EXPECT_EQ(seen.consumed, in_order);
        EXPECT_EQ(seen.returned, c.count);
        EXPECT_FALSE(seen.slot_overwritten);
        EXPECT_FALSE(seen.produced_early);
        EXPECT_FALSE(seen.wrong_slot);
        EXPECT_FALSE(seen.consumed_elsewhere);
        EXPECT_FALSE(seen.worker_shared);
        EXPECT_LE(seen.most_in_flight, static_cast<int>(c.slots));
    }
}

TEST(RunOrdered, StopsProducingWhenConsumeSaysSo) {
    const pool_case cases[] = {{1, 100, 1}, {2, 100, 2}, {4, 100, 4}, {8, 100, 12}};
    for (const pool_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.slots << " slots");
        std::size_t stop_after = 10;
        std::atomic<std::size_t> last_produced{0};
        std::atomic<std::size_t> produced{0};
        std::size_t consumed = 0;
        std::size_t returned = run_ordered(
            c.workers, c.count, c.slots,
            [&](std::size_t item, std::size_t, std::size_t) {
                ++produced;
                std::size_t before = last_produced.load();
                while (item > before && !last_produced.compare_exchange_weak(before, item)) {
                }
                uneven_pause(item);
            },
            [&](std::size_t, std::size_t) { return ++consumed < stop_after; });
        EXPECT_EQ(returned, stop_after);
        EXPECT_EQ(consumed, stop_after);
        // Only what was already in flight when the run stopped may have been produced.
        EXPECT_LT(last_produced.load(), stop_after + c.slots);
        if (c.workers <= 1) {
            EXPECT_EQ(produced.load(), stop_after);
        }
    }
}

TEST(RunOrdered, OneWorkerOrNoneAlternatesOnTheCallingThread) {
    for (int workers : {-3, 0, 1}) {
        SCOPED_TRACE(workers);
        std::thread::id caller = std::this_thread::get_id();
        std::vector<std::string> events;
        bool other_thread = false;
        run_ordered(
            workers, 3, 2,
            [&](std::size_t item, std::size_t, std::size_t) {
                other_thread |= std::this_thread::get_id() != caller;
                events.push_back("p" + std::to_string(item));
            },
            [&](std::size_t item, std::size_t) {
                other_thread |= std::this_thread::get_id() != caller;
                events.push_back("c" + std::to_string(item));
                return true;
            });
        EXPECT_FALSE(other_thread);
        EXPECT_EQ(events, (std::vector<std::string>{"p0", "c0", "p1", "c1", "p2", "c2"}));
    }
}

TEST(RunOrdered, ProducesOnWorkerThreadsWhenThereAreSeveral) {
    std::thread::id caller = std::this_thread::get_id();
    std::mutex lock;
    std::set<std::thread::id> producers;
    run_ordered(
        4, 64, 4,
        [&](std::size_t item, std::size_t, std::size_t) {
            uneven_pause(item);
            std::lock_guard guard(lock);
            producers.insert(std::this_thread::get_id());
        },
        [](std::size_t, std::size_t) { return true; });
    EXPECT_EQ(producers.count(caller), 0u);
    EXPECT_GE(producers.size(), 1u);
    EXPECT_LE(producers.size(), 4u);
}

TEST(RunOrdered, HandsAWorkersFailureToTheCallerAfterTheThreadsEnd) {
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        std::size_t consumed = 0;
        EXPECT_THROW(run_ordered(
                         workers, 100, 4,
                         [](std::size_t item, std::size_t, std::size_t) {
                             if (item == 20) throw std::runtime_error("no");
                         },
                         [&](std::size_t, std::size_t) { return ++consumed > 0; }),
                     std::runtime_error);
        EXPECT_LE(consumed, 20u);
    }
}

// The consumer is already waiting for item 0 when it fails: the failure must wake it. Run in a
// child with an alarm (on Windows, on a thread that is given 10 s), so that a lost wake-up
// fails the test instead of hanging it.
bool wakes_on_failure() {
    try {
        run_ordered(
            2, 4, 2,
            [](std::size_t item, std::size_t, std::size_t) {
                if (item != 0) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                throw std::runtime_error("no");
            },
            [](std::size_t, std::size_t) { return true; });
    } catch (const std::runtime_error&) {
        return true;
    }
    return false;
}

#ifdef _WIN32
TEST(RunOrdered, WakesAConsumerThatWaitsForTheItemThatFails) {
    std::future<bool> woken = std::async(std::launch::async, wakes_on_failure);
    if (woken.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the consumer still waited 10 s after the item failed";
        std::_Exit(1);
    }
    EXPECT_TRUE(woken.get()) << "the failure did not reach the caller";
}
#else
TEST(RunOrdered, WakesAConsumerThatWaitsForTheItemThatFails) {
    pid_t child = fork();
    if (child == 0) {
        alarm(10);
        _exit(wakes_on_failure() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        << "the consumer still waited 10 s after the item failed";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure did not reach the caller";
}
#endif

TEST(RunOrdered, LetsAConsumersFailureThroughOnceTheThreadsEnd) {
    std::atomic<int> running{0};
    EXPECT_THROW(run_ordered(
                     4, 100, 4,
                     [&](std::size_t, std::size_t, std::size_t) {
                         ++running;
                         std::this_thread::sleep_for(std::chrono::microseconds(200));
                         --running;
                     },
                     [](std::size_t item, std::size_t) -> bool {
                         if (item == 5) throw std::runtime_error("no");
                         return true;
                     }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0);
}

// Each worker's object is its own and lives as long as its per_worker, not as long as a thread:
// every object made is freed once by the end of each run, on every system (a thread_local's
// destructor was lost or ran on freed storage when MinGW's workers ended).
struct tracked {
    static inline std::atomic<int> live{0};
    std::atomic<std::size_t> user{SIZE_MAX};
    unsigned char room[128 * 1024];
    tracked() { ++live; }
    ~tracked() { --live; }
};

TEST(PerWorker, GivesEachWorkerItsOwnObjectAndFreesItWithTheRun) {
    for (int workers : {1, 4, 8}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        bool crossed = false;
        for (int round = 0; round < 100 && !crossed; ++round) {
            {
                per_worker<tracked> own(workers);
                std::atomic<bool> cross{false};
                run_ordered(
                    workers, 32, 2 * static_cast<std::size_t>(workers),
                    [&](std::size_t item, std::size_t, std::size_t worker) {
                        tracked& t = own.of(worker);
                        std::size_t none = SIZE_MAX;
                        if (!t.user.compare_exchange_strong(none, item)) cross = true;
                        std::memset(t.room, static_cast<int>(item), sizeof t.room);
                        if (t.room[sizeof t.room - 1] != static_cast<unsigned char>(item))
                            cross = true;
                        t.user = SIZE_MAX;
                    },
                    [](std::size_t, std::size_t) { return true; });
                crossed = cross;
            }
            EXPECT_EQ(tracked::live.load(), 0) << "after round " << round;
            if (tracked::live.load() != 0) break;
        }
        EXPECT_FALSE(crossed) << "two items used one worker's object at once";
    }
}

}  // namespace
}  // namespace linkstat
