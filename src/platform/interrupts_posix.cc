// A temporary's name is published to the signal handler only with the ending signals held, so
// the handler never sees half a name; the handler then lets the signal end the process as it
// would have.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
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
// a handler may read.
std::atomic<const staged_file*> watched[max_watched_temporaries];
std::atomic<int> watched_end{0};  // every watched slot lies below it
static_assert(std::atomic<const staged_file*>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free);
// The site's workers stage pages at once; the handler only reads the list.
std::mutex watched_lock;
// How deeply the holds are nested on this thread, and the mask that the outermost one puts back.
thread_local int hold_depth = 0;
struct sigaction saved_actions[guarded_count];
bool guarded[guarded_count];

// Only reads the list and calls unlinkat, so that a signal handler may run it.
void remove_every_watched() {
    int end = watched_end.load();
    for (int i = 0; i < end; ++i) {
        const staged_file* file = watched[i].load();
        if (file && file->temporary[0]) unlinkat(file->folder, file->temporary, 0);
    }
}

void forget_watched() {
    std::lock_guard guard(watched_lock);
    for (std::atomic<const staged_file*>& slot : watched)
        slot.store(nullptr);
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
    sigprocmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

interrupts_held::~interrupts_held() {
    if (--hold_depth > 0) return;
    sigprocmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

void watch_temporary(const staged_file* file) {
    std::lock_guard guard(watched_lock);
    int end = watched_end.load();
    for (int i = 0; i < end; ++i) {
        if (watched[i].load()) continue;
        watched[i].store(file);
        return;
    }
    if (end == max_watched_temporaries) return;
    watched[end].store(file);
    watched_end.store(end + 1);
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

void guard_interrupts() {
    // Held while each disposition is swapped in one call and, where it was not the default, put
    // back: a signal meanwhile waits for the disposition that stays (an ignored one is dropped).
    interrupts_held held;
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
