// A temporary's name is published to the signal handler only with the ending signals held, so
// the handler never sees half a name; the handler then lets the signal end the process as it
// would have.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/interrupts.h"

namespace linkstat {
namespace {

// Every signal whose default ends the process and that a user or the system sends to end a
// run: each removes the temporaries first.
constexpr int guarded_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL};
constexpr int guarded_count = sizeof guarded_signals / sizeof guarded_signals[0];

// A watched file keeps its slot until it is unwatched: a handler that runs on one thread while
// another unwatches a file still finds every other file where it was. Lock-free atomics, which
// a handler may read. The room is the run's bound, made before any staging; the slots only
// grow, between runs.
std::unique_ptr<std::atomic<const staged_file*>[]> watched;
int watched_slots = 0;
int watched_room = 0;
std::atomic<int> watched_end{0};  // every watched slot lies below it
static_assert(std::atomic<const staged_file*>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);
// The site's workers stage pages at once; the handler only reads the list.
std::mutex watched_lock;
// The holds on every thread, which a handler waits out before it reads the list, and whether
// the run is ending: then no hold begins again, so that no temporary is made behind it.
std::atomic<int> holds_anywhere{0};
std::atomic<bool> run_ending{false};
// How deeply the holds are nested on this thread, and the mask that the outermost one puts back.
thread_local int hold_depth = 0;
struct sigaction saved_actions[guarded_count];
bool guarded[guarded_count];

// Waits for every hold but the caller's own to end, with no new one let in: only atomics and
// sched_yield, so that a signal handler may run it.
void wait_out_holds() {
    run_ending.store(true);
    int own = hold_depth > 0 ? 1 : 0;
    while (holds_anywhere.load() > own)
        sched_yield();
}

// Only reads the list and calls unlinkat, so that a signal handler may run it.
void remove_every_watched() {
    wait_out_holds();
    int end = watched_end.load();
    for (int i = 0; i < end; ++i) {
        const staged_file* file = watched[i].load();
        if (file && file->temporary[0]) unlinkat(file->folder, file->temporary, 0);
    }
}

void forget_watched() {
    std::lock_guard guard(watched_lock);
    for (int i = 0; i < watched_slots; ++i)
        watched[i].store(nullptr);
    watched_end.store(0);
}

extern "C" void remove_temporaries_and_end(int signal_number) {
    remove_every_watched();
    signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered once the handler returns
}

sigset_t guarded_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : guarded_signals)
        sigaddset(&set, s);
    return set;
}

}  // namespace

interrupts_held::interrupts_held() {
    static_assert(sizeof(sigset_t) <= sizeof saved_);
    if (hold_depth++ > 0) return;
    sigset_t held = guarded_set();
    pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
    holds_anywhere.fetch_add(1);
    // The run is ending on another thread: this one waits for the end rather than stage again.
    if (run_ending.load()) {
        holds_anywhere.fetch_sub(1);
        for (;;)
            pause();
    }
}

interrupts_held::~interrupts_held() {
    if (--hold_depth > 0) return;
    holds_anywhere.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

interrupts_kept_from_new_threads::interrupts_kept_from_new_threads() {
    static_assert(sizeof(sigset_t) <= sizeof saved_);
    sigset_t held = guarded_set();
    pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

interrupts_kept_from_new_threads::~interrupts_kept_from_new_threads() {
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

bool watch_temporary(const staged_file* file) {
    std::lock_guard guard(watched_lock);
    int end = watched_end.load();
    for (int i = 0; i < end; ++i) {
        if (watched[i].load()) continue;
        watched[i].store(file);
        return true;
    }
    if (end == watched_room) return false;
    watched[end].store(file);
    watched_end.store(end + 1);
    return true;
}

void unwatch_temporary(const staged_file* file) {
    std::lock_guard guard(watched_lock);
    int end = watched_end.load();
    for (int i = 0; i < end; ++i) {
        if (watched[i].load() != file) continue;
        watched[i].store(nullptr);
        break;
    }
    while (end > 0 && !watched[end - 1].load())
        --end;
    watched_end.store(end);
}

void guard_interrupts(int most_temporaries) {
    // Held while each disposition is swapped in one call and, where it was not the default, put
    // back: a signal meanwhile waits for the disposition that stays (an ignored one is dropped).
    run_ending.store(false);  // a new run: its holds begin again
    interrupts_held held;
    {
        std::lock_guard guard(watched_lock);
        if (most_temporaries > watched_slots) {
            watched.reset(new std::atomic<const staged_file*>[most_temporaries]);
            watched_slots = most_temporaries;
        }
        watched_room = most_temporaries;
    }
    forget_watched();
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    action.sa_mask = guarded_set();
    for (int i = 0; i < guarded_count; ++i) {
        guarded[i] = false;
        if (sigaction(guarded_signals[i], &action, &saved_actions[i]) != 0) continue;
        // An ignored signal stays ignored (nohup), and one that the embedding process handles
        // (a fuzzer's timer, a profiler's) stays its own.
        if (saved_actions[i].sa_handler == SIG_DFL)
            guarded[i] = true;
        else
            sigaction(guarded_signals[i], &saved_actions[i], nullptr);
    }
}

void remove_watched_temporaries() {
    remove_every_watched();
}

void release_interrupts() {
    for (int i = 0; i < guarded_count; ++i) {
        if (guarded[i]) sigaction(guarded_signals[i], &saved_actions[i], nullptr);
        guarded[i] = false;
    }
    interrupts_held held;
    forget_watched();
}

}  // namespace linkstat
