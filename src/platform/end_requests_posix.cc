// The signals are blocked while the wait is armed and unblocked by pselect itself, so that a
// signal that comes just before the wait still ends it.
#include <signal.h>
#include <sys/select.h>

#include <atomic>
#include <cerrno>

#include "platform/end_requests.h"

namespace linkstat {
namespace {

// Counts end requests in a signal handler and lets a waiting loop notice them. catch_end_requests
// saves the handlers it finds and installs note_end_request, end_requests reads the count, and
// release_end_requests restores what was saved. The signal list, found_actions and caught share
// one index.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int ending_count = sizeof ending_signals / sizeof ending_signals[0];

std::atomic<int> requests{0};
// A handler may interrupt any instruction, so the counter must work without a lock.
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction found_actions[ending_count];
bool caught[ending_count];

int index_of(int signal_number) {
    for (int i = 0; i < ending_count; ++i)
        if (ending_signals[i] == signal_number) return i;
    return 0;
}

extern "C" void note_end_request(int signal_number) {
    // fetch_add returns the old count, so only the first request sees 0. The signals share the
    // count: SIGINT followed by SIGTERM makes a second request.
    if (requests.fetch_add(1) == 0) return;
    // The second: the handler found before ours ends the process, once this one returns.
    sigaction(signal_number, &found_actions[index_of(signal_number)], nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending until the return
    // and then meets the restored action.
    raise(signal_number);
}

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : ending_signals)
        sigaddset(&set, s);
    return set;
}

}  // namespace

void catch_end_requests() {
    requests = 0;
    struct sigaction action {};
    action.sa_handler = note_end_request;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < ending_count; ++i) {
        caught[i] = false;
        // The old action is stored before ours goes in, since the handler may need it from that
        // moment on.
        if (sigaction(ending_signals[i], nullptr, &found_actions[i]) != 0) continue;
        if (found_actions[i].sa_handler == SIG_IGN) continue;
        caught[i] = sigaction(ending_signals[i], &action, nullptr) == 0;
    }
}

void release_end_requests() {
    for (int i = 0; i < ending_count; ++i)
        if (caught[i]) sigaction(ending_signals[i], &found_actions[i], nullptr);
    // With the marks cleared, a repeated release changes nothing.
    for (bool& c : caught)
        c = false;
}

int end_requests() {
    return requests.load();
}

void wait_unless_ending(int fd, int milliseconds) {
    sigset_t ending = ending_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    if (requests.load() == 0) {
        fd_set readable;
        FD_ZERO(&readable);
        // FD_SET beyond FD_SETSIZE would write outside the set; such a descriptor is left out and
        // the wait becomes a plain timeout.
        if (fd >= 0 && fd < FD_SETSIZE) FD_SET(fd, &readable);
        // 1500 ms becomes 1 s and 500000000 ns; the nanoseconds must stay below one second.
        timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        // Starting from the caller's mask keeps its other blocked signals blocked during the wait.
        sigset_t during = before;
        for (int s : ending_signals)
            sigdelset(&during, s);
        pselect(fd >= 0 && fd < FD_SETSIZE ? fd + 1 : 0, &readable, nullptr, nullptr, &wait,
                &during);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace linkstat
