// A temporary's name is published to the signal handler only with the ending signals held, so
// the handler never sees half a name; the handler then lets the signal end the process as it
// would have.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "platform/interrupts.h"

namespace linkstat {
namespace {

// Every signal whose default ends the process and that a user or the system sends to end a
// run: each removes the temporaries first.
constexpr int guarded_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL};
constexpr int guarded_count = sizeof guarded_signals / sizeof guarded_signals[0];

const staged_file* watched[max_watched_temporaries];
// The site's workers stage pages at once; the handler only reads the list.
std::mutex watched_lock;
// How deeply the holds are nested on this thread, and the mask that the outermost one puts back.
thread_local int hold_depth = 0;
volatile sig_atomic_t watched_count = 0;
struct sigaction saved_actions[guarded_count];
bool guarded[guarded_count];

// Only reads the list and calls unlinkat, so that a signal handler may run it.
void remove_every_watched() {
    for (int i = 0; i < watched_count; ++i) {
        if (watched[i]->temporary[0]) unlinkat(watched[i]->folder, watched[i]->temporary, 0);
    }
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
    if (int n = watched_count; n < max_watched_temporaries) {
        watched[n] = file;
        watched_count = n + 1;
    }
}

void unwatch_temporary(const staged_file* file) {
    std::lock_guard guard(watched_lock);
    for (int i = 0; i < watched_count; ++i) {
        if (watched[i] != file) continue;
        watched[i] = watched[watched_count - 1];
        watched_count = watched_count - 1;
        return;
    }
}

void guard_interrupts() {
    // Held while each disposition is swapped in one call and, where it was not the default, put
    // back: a signal meanwhile waits for the disposition that stays (an ignored one is dropped).
    interrupts_held held;
    watched_count = 0;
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
    watched_count = 0;
}

}  // namespace linkstat
