// O_NONBLOCK is set for the open alone: without it, opening a FIFO waits for its peer. The kind
// of file is checked on the opened descriptor, so nothing can be swapped in between.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/output_path_posix.h"

namespace linkstat {
namespace {

// Wraps POSIX file calls so that callers get one result and a reason in errno or an error
// argument. Opening runs through open_never_waiting, which gets a descriptor from
// open_fd_never_waiting, may check its kind, and then turns it into a stream. Reads and writes
// work on bare descriptors and repeat a call that a signal interrupts. Both identity functions
// build their answer with identity_of_status, so an open stream and a name can be compared.
static_assert(sizeof(off_t) == 8, "a log over 2 GiB needs 64-bit offsets (_FILE_OFFSET_BITS=64)");

// Negative, so it collides neither with 0 for a regular file nor with an errno, which is positive.
constexpr int other_kind = -1;

// 0 for a regular file; else fstat's errno, EISDIR for a folder, or other_kind.
int kind_refusal(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return errno;
    if (S_ISREG(status.st_mode)) return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : other_kind;
}

// Clears O_NONBLOCK alone and writes the other status flags back as they were read.
bool make_blocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// On success the stream owns the descriptor, and fclose closes it. On failure the descriptor is
// closed here.
std::FILE* open_never_waiting(const char* name, int flags, const char* mode, bool regular_only) {
    int fd = open_fd_never_waiting(AT_FDCWD, name, flags);
    if (fd < 0) return nullptr;
    std::FILE* file = nullptr;
    int error = regular_only ? kind_refusal(fd) : 0;
    if (error == 0) {
        file = fdopen(fd, mode);
        error = errno;
    } else if (error == other_kind) {
        error = 0;  // no call failed
    }
    // errno is set after close, which may overwrite it.
    if (!file) {
        close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

file_identity identity_of_status(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Other errors, such as EACCES, leave open whether a file exists, so identity_of_name reports them
// as unknown.
bool names_no_file(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// A relative `name` is looked up from `folder`. The mode 0666, less the umask, matters only when
// `flags` can create the file.
int open_fd_never_waiting(int folder, const char* name, int flags) {
    int fd = openat(folder, name, flags | O_NONBLOCK, 0666);
    if (fd < 0 || make_blocking(fd)) return fd;
    int error = errno;
    close(fd);
    errno = error;
    return -1;
}

std::FILE* open_regular_for_reading(const char* name) {
    return open_never_waiting(name, O_RDONLY, "rb", true);
}

long long read_next(int fd, void* to, std::size_t n) {
    for (;;) {
        ssize_t r = read(fd, to, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// pread leaves the descriptor's position alone, so read_next goes on from where it stood.
long long read_at(int fd, void* to, std::size_t n, std::uint64_t offset) {
    for (;;) {
        ssize_t r = pread(fd, to, n, static_cast<off_t>(offset));
        if (r >= 0 || errno != EINTR) return r;
    }
}

// With n = 10 and a first write of 4, p moves on 4 bytes and 6 remain. With n = 0 nothing is
// written and the result is true.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t done = write(fd, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done == 0) errno = EIO;  // nothing written and no error: give up all the same
        if (done <= 0) return false;
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool rewind_file(int fd) {
    return lseek(fd, 0, SEEK_SET) == 0;
}

bool state_of_open(int fd, file_state& state) {
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    state = {S_ISREG(status.st_mode), static_cast<long long>(status.st_size),
             static_cast<long long>(status.st_mtim.tv_sec),
             static_cast<long>(status.st_mtim.tv_nsec)};
    return true;
}

// `error` has meaning only after false: a folder found already there leaves EEXIST in it.
bool make_or_find_folder(const char* name, int& error) {
    if (mkdir(name, 0777) == 0) return true;
    error = errno;
    if (error != EEXIST) return false;
    // A name that is taken: a folder will do; a failed stat gives its own reason.
    struct stat status;
    if (stat(name, &status) != 0) {
        error = errno;
        return false;
    }
    if (S_ISDIR(status.st_mode)) return true;
    error = ENOTDIR;
    return false;
}

bool is_folder(const char* name) {
    struct stat status;
    return stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

bool regular_files_in(const char* name, std::vector<std::string>& names, int& error) {
    DIR* folder = opendir(name);
    if (!folder) {
        error = errno;
        return false;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call, since fstatat may set it, for example on a dangling link.
    errno = 0;
    while (const dirent* entry = readdir(folder)) {
        struct stat status;
        if (fstatat(dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode))
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    // Saved before closedir can change it. Names found before an error stay in `names`.
    error = errno;
    closedir(folder);
    return error == 0;
}

long long position_of(int fd) {
    return static_cast<long long>(lseek(fd, 0, SEEK_CUR));
}

bool sync_file(int fd) {
    return fsync(fd) == 0;
}

bool identity_of_open(std::FILE* file, file_identity& identity) {
    struct stat status;
    if (fstat(fileno(file), &status) != 0) return false;
    identity = identity_of_status(status);
    return true;
}

bool allow_open_files(std::size_t count) {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    rlim_t wanted = static_cast<rlim_t>(count);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        // With a soft limit of 256, a hard one of 1024 and a count of 4096, the soft limit rises
        // to 1024 and the result is still false.
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    }
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted;
}

identity_found identity_of_name(const char* name, file_identity& identity) {
    struct stat status;
    if (stat(name, &status) != 0)
        return names_no_file(errno) ? identity_found::no_file : identity_found::unknown;
    identity = identity_of_status(status);
    return identity_found::found;
}

}  // namespace linkstat
