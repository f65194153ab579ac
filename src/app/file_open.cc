// O_NONBLOCK is set for the open alone: without it, opening a FIFO waits for its peer. The kind
// of file is checked on the opened descriptor, so nothing can be swapped in between.
#include "app/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace linkstat {
namespace {

bool is_regular(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool make_blocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

int open_fd_never_waiting(int folder, const char* name, int flags) {
    int fd = openat(folder, name, flags | O_NONBLOCK, 0666);
    if (fd < 0 || make_blocking(fd)) return fd;
    int error = errno;
    close(fd);
    errno = error;
    return -1;
}

std::FILE* open_never_waiting(const std::string& name, int flags, const char* mode,
                              bool regular_only) {
    int fd = open_fd_never_waiting(AT_FDCWD, name.c_str(), flags);
    if (fd < 0) return nullptr;
    std::FILE* file = nullptr;
    if (!regular_only || is_regular(fd)) file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}

}  // namespace linkstat
