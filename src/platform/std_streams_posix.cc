// A closed standard descriptor is filled in the direction it is never used (input for writing,
// output for reading), so every use of it still fails with EBADF, as on the closed one: a run
// started without standard output still ends with its write failure.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/std_streams.h"

namespace linkstat {
namespace {

bool fill_if_closed(int fd, int flags) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return true;
    // The lower descriptors are open by now, so the lowest free number is this one.
    return open("/dev/null", flags) == fd;
}

}  // namespace

bool guard_standard_streams() {
    if (!fill_if_closed(STDIN_FILENO, O_WRONLY) || !fill_if_closed(STDOUT_FILENO, O_RDONLY) ||
        !fill_if_closed(STDERR_FILENO, O_RDONLY))
        return false;
    signal(SIGPIPE, SIG_IGN);
    // A file-size limit must end in a failed write that is reported, not in a silent death.
    signal(SIGXFSZ, SIG_IGN);
    return true;
}

char** arguments_in_utf8(int&, char** argv, takes_next_word) {
    return argv;  // the bytes as typed, patterns expanded by the shell: names are bytes here
}

int next_typed_byte(std::FILE* in) {
    for (;;) {
        errno = 0;
        int c = std::getc(in);
        // stdio gives up on an interrupted read.
        if (c != EOF || !std::ferror(in) || errno != EINTR) return c;
        std::clearerr(in);
    }
}

bool write_text(std::FILE* to, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), to) == text.size();
}

void use_binary_mode(std::FILE*) {}  // no stream translates line ends here

}  // namespace linkstat
