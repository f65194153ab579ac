// The temporary lies in the folder of the file it replaces, reached through that folder's
// descriptor, so that the rename never crosses a file system nor follows a name swapped in
// meanwhile. Its name is published to the interrupts only with them held, so they never see
// half a name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/interrupts.h"
#include "platform/output_path_posix.h"
#include "platform/staged_files.h"

namespace linkstat {
namespace {

void close_folder(staged_file& output) {
    if (output.folder >= 0) close(output.folder);
    output.folder = -1;
}

// Null, with the failed call's errno (and the rule that refused, if one did) kept.
std::FILE* refuse(staged_file& output, int error, const char* rule = nullptr) {
    output.error = error;
    output.rule = rule;
    close_folder(output);
    return nullptr;
}

// A new file ".NAME.XXXXXX" beside the file, opened for writing; its descriptor, or -1.
int create_temporary(staged_file& output, mode_t mode) {
    char name[NAME_MAX + 1];
    static_assert(max_kept_name + temporary_extra <= sizeof name);
    char* at = start_temporary_name(name, output.name, kept_name_length(output.name));
    for (int attempt = 0; attempt < 100; ++attempt) {
        unique_letters(at);
        interrupts_held held;
        int fd =
            openat(output.folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        std::memcpy(output.temporary, name, sizeof name);
        watch_temporary(&output);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the temporary the replaced file's owner and group, or its group alone, as far as the
// run may: an ordinary user keeps the file his own. False only when the call failed otherwise.
bool give_owner(int fd, const struct stat& replaced) {
    if (replaced.st_uid == geteuid() && replaced.st_gid == getegid()) return true;
    if (fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return true;
    if (errno != EPERM) return false;
    return fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0 || errno == EPERM;
}

// The permission bits alone: a set-user-ID, set-group-ID or sticky bit would lend the
// replaced file's powers to bytes that the log's author partly chose.
bool give_mode(int fd, const struct stat& replaced) {
    return fchmod(fd, replaced.st_mode & 0777) == 0;
}

// The temporary for a file that exists (`replaced`) or a free name.
std::FILE* open_temporary(staged_file& output, const struct stat* replaced) {
    int fd = create_temporary(output, replaced ? 0600 : 0666);
    if (fd < 0) return refuse(output, errno);
    std::FILE* file = nullptr;
    if (!replaced || (give_owner(fd, *replaced) && give_mode(fd, *replaced)))
        file = fdopen(fd, "wb");
    if (!file) {
        int error = errno;
        close(fd);
        discard_staged(output);
        return refuse(output, error);
    }
    return file;
}

// A character device is written as it stands, opened by its name without following a link, and
// only when it is still the device that was found.
std::FILE* open_device(staged_file& output, const struct stat& found) {
    int fd = open_fd_never_waiting(output.folder, output.name,
                                   O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return refuse(output, errno);
    struct stat status;
    std::FILE* file = nullptr;
    int error = EAGAIN;  // another file took its name
    if (fstat(fd, &status) != 0) {
        error = errno;
    } else if (S_ISCHR(status.st_mode) && status.st_rdev == found.st_rdev &&
               status.st_ino == found.st_ino && status.st_dev == found.st_dev) {
        file = fdopen(fd, "wb");
        error = errno;
    }
    if (!file) {
        close(fd);
        return refuse(output, error);
    }
    close_folder(output);
    return file;
}

// The identity of a folder, to lock folders in one order whoever runs.
struct folder_key {
    dev_t device;
    ino_t inode;
    int folder;
    bool operator<(const folder_key& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
    bool operator==(const folder_key& other) const {
        return device == other.device && inode == other.inode;
    }
};

// Holds an advisory lock on each folder that outputs lie in, taken in the order of device and
// inode so that two runs never wait on each other in a circle. A folder that cannot be opened
// for reading, or locked, is left unlocked: the lock only orders runs that both take it.
class folder_locks {
  public:
    folder_locks(staged_file* const outputs[], int count) {
        folder_key keys[max_watched_temporaries];
        int found = 0;
        for (int i = 0; i < count && found < max_watched_temporaries; ++i) {
            struct stat status;
            if (!outputs[i]->temporary[0] || fstat(outputs[i]->folder, &status) != 0) continue;
            keys[found++] = {status.st_dev, status.st_ino, outputs[i]->folder};
        }
        std::sort(keys, keys + found);
        found = static_cast<int>(std::unique(keys, keys + found) - keys);
        for (int i = 0; i < found; ++i)
            lock(keys[i].folder);
    }
    ~folder_locks() {
        for (int i = 0; i < held_; ++i)
            close(locked_[i]);  // which lets go of its lock
    }
    folder_locks(const folder_locks&) = delete;
    folder_locks& operator=(const folder_locks&) = delete;

  private:
    void lock(int folder) {
        int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        int result;
        do {
            result = flock(fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            close(fd);
            return;
        }
        locked_[held_++] = fd;
    }

    int locked_[max_watched_temporaries];
    int held_ = 0;
};

}  // namespace

static_assert(NAME_MAX + 1 <= staged_name_bytes, "a name in its folder fits a staged file");

std::FILE* stage_file(staged_file& output, const char* name) {
    clear_staged(output);
    output_place place;
    if (!find_output_place(place, name)) return refuse(output, place.error, place.rule);
    output.folder = place.folder;
    std::memcpy(output.name, place.name, std::strlen(place.name) + 1);
    if (!place.exists) return open_temporary(output, nullptr);
    const struct stat& status = place.status;
    if (S_ISCHR(status.st_mode)) return open_device(output, status);
    if (S_ISDIR(status.st_mode)) return refuse(output, EISDIR);
    if (!S_ISREG(status.st_mode)) return refuse(output, EINVAL, not_a_file_rule);
    // A file that its owner made read-only stays as it is, whoever runs: root may write anything.
    if (!(status.st_mode & S_IWUSR)) return refuse(output, EACCES, read_only_rule);
    // Replacing what we may not write would pass over the owner's choice.
    // A link swapped in meanwhile is judged as itself: the rename replaces it and writes
    // through nothing.
    if (faccessat(output.folder, output.name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return refuse(output, errno);
    output.replaces = true;
    return open_temporary(output, &status);
}

void start_writeback(int fd) {
#ifdef __linux__
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

bool rename_temporary(staged_file& output) {
    return renameat(output.folder, output.temporary, output.folder, output.name) == 0;
}

void remove_temporary(const staged_file& output) {
    unlinkat(output.folder, output.temporary, 0);
}

void let_go_of_folder(staged_file& output) {
    close_folder(output);
}

int commit_staged_set(staged_file* const outputs[], int count) {
    folder_locks locks(outputs, count);
    // The interrupts are let go before the locks: a signal held meanwhile ends the run with
    // every lock let go.
    return commit_in_order(outputs, count);
}

unsigned long long process_number() {
    static const pid_t pid = getpid();  // asked once: every temporary of the run shares it
    return static_cast<unsigned long long>(pid);
}

identity_found identity_of_output(const char* name, file_identity& identity, const char*& rule) {
    rule = nullptr;
    // A plain name in the working folder that is no link needs one stat, not the walk.
    struct stat status;
    if (!std::strchr(name, '/')) {
        if (fstatat(AT_FDCWD, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (names_no_file(errno)) return identity_found::no_file;
        } else if (!S_ISLNK(status.st_mode)) {
            identity = identity_of_status(status);
            return identity_found::found;
        }
    }
    output_place place;
    if (!find_output_place(place, name)) {
        rule = place.rule;
        bool none = !rule && names_no_file(place.error);
        return none ? identity_found::no_file : identity_found::unknown;
    }
    close_output_place(place);
    if (!place.exists) return identity_found::no_file;
    identity = identity_of_status(place.status);
    return identity_found::found;
}

}  // namespace linkstat
