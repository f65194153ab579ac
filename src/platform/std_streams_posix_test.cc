// Tests of guarding the standard streams, each in a child process whose descriptors it closes.
#include "platform/std_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

namespace linkstat {
namespace {

// Whether a use of `fd` fails with EBADF, as it does on a closed descriptor.
bool fails_as_closed(int fd) {
    char byte = 'x';
    ssize_t n = fd == STDIN_FILENO ? read(fd, &byte, 1) : write(fd, &byte, 1);
    return n < 0 && errno == EBADF;
}

// What the guard leaves in a child whose descriptors in `closed` are closed first.
enum guarded : int {
    still_fails = 1 << 0,    // each of them fails as a closed one would
    numbers_taken = 1 << 1,  // a newly opened file gets a number above 2
    pipe_ignored = 1 << 2,   // SIGPIPE is ignored
    guard_failed = 1 << 7,
};

int guarded_child(const std::vector<int>& closed) {
    pid_t child = fork();
    if (child == 0) {
        for (int fd : closed)
            close(fd);
        if (!guard_standard_streams()) _exit(guard_failed);
        int status = still_fails;
        for (int fd : closed)
            if (!fails_as_closed(fd)) status &= ~still_fails;
        if (open("/dev/null", O_RDONLY) > STDERR_FILENO) status |= numbers_taken;
        struct sigaction pipe_action {};
        sigaction(SIGPIPE, nullptr, &pipe_action);
        if (pipe_action.sa_handler == SIG_IGN) status |= pipe_ignored;
        _exit(status);
    }
    int raw = 0;
    if (child < 0 || waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) return -1;
    return WEXITSTATUS(raw);
}

TEST(GuardStandardStreams, ClosedOnesStayUnusableAndKeepTheirNumbers) {
    const std::vector<std::vector<int>> cases = {{0, 1, 2}, {1, 2}, {0}, {1}, {2}, {}};
    for (const std::vector<int>& closed : cases) {
        SCOPED_TRACE(testing::PrintToString(closed));
        EXPECT_EQ(guarded_child(closed), still_fails | numbers_taken | pipe_ignored);
    }
}

}  // namespace
}  // namespace linkstat
