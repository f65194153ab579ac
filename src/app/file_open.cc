// O_NONBLOCK is set for the open alone: without it, opening a FIFO waits for its peer. The kind
// of file is checked on the opened descriptor, so nothing can be swapped in between.
#include "app/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace linkstat {
namespace {

constexpr int other_kind = -1;

// 0 for a regular file; else fstat's errno, EISDIR for a folder, or other_kind.
int kind_refusal(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return errno;
    if (S_ISREG(status.st_mode)) return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : other_kind;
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
    int error = regular_only ? kind_refusal(fd) : 0;
    if (error == 0) {
        file = fdopen(fd, mode);
        error = errno;
    } else if (error == other_kind) {
        error = 0;  // no call failed
    }
    if (!file) {
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace linkstat
