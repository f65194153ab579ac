// Tests of the end requests on POSIX: the first of each signal is only noted and ends a wait at
// once, also one that came before the wait; a second hands itself to the handler found before.
#include "platform/end_requests.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace linkstat {
namespace {

using test_clock = std::chrono::steady_clock;

long long waited_ms(int fd, int milliseconds) {
    auto start = test_clock::now();
    wait_unless_ending(fd, milliseconds);
    auto waited = test_clock::now() - start;
    return std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
}

TEST(EndRequests, TheFirstIsNotedAndEndsTheWaitAtOnce) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        catch_end_requests();
        EXPECT_EQ(end_requests(), 0);
        EXPECT_GE(waited_ms(-1, 50), 45);
        raise(signal_number);
        EXPECT_EQ(end_requests(), 1);
        EXPECT_LT(waited_ms(-1, 5000), 1000);
        release_end_requests();
    }
}

TEST(EndRequests, ARequestDuringTheWaitEndsIt) {
    catch_end_requests();
    pid_t self = getpid();
    pid_t sender = fork();
    if (sender == 0) {
        usleep(100 * 1000);
        kill(self, SIGTERM);
        _exit(0);
    }
    EXPECT_LT(waited_ms(-1, 10000), 5000);
    EXPECT_EQ(end_requests(), 1);
    waitpid(sender, nullptr, 0);
    release_end_requests();
}

TEST(EndRequests, TheSecondEndsTheProcessAsTheHandlerFoundBeforeWould) {
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_DFL);
            catch_end_requests();
            raise(SIGINT);
            raise(SIGINT);
            _exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

TEST(EndRequests, AnIgnoredSignalStaysIgnored) {
    signal(SIGHUP, SIG_IGN);
    catch_end_requests();
    raise(SIGHUP);
    EXPECT_EQ(end_requests(), 0);
    release_end_requests();
    signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace linkstat
