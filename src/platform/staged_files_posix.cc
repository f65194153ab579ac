// The temporary lies in the folder of the file it replaces, reached through that folder's
// descriptor, so that the rename never crosses a file system nor follows a name swapped in
// meanwhile. Its name is published to the interrupts only with them held, so they never see
// half a name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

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

// Locks the temporary just made at `fd` for as long as the run lives; false when a later run's
// clean-up took it first (its lock is held, or it is gone), which then removes it. A file
// system without locks leaves it unlocked, and so no other run removes it either.
bool lock_new_temporary(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    struct stat status;
    return fstat(fd, &status) == 0 && status.st_nlink > 0;
}

// A new file ".NAME.XXXXXX" beside the file, opened for writing, locked and watched; its
// descriptor, or -1 (a temporary beyond the watched room sets `rule`).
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
        if (!lock_new_temporary(fd)) {
            close(fd);
            continue;
        }
        output.lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        int error = output.lock < 0 ? errno : 0;
        std::memcpy(output.temporary, name, sizeof name);
        if (error == 0 && watch_temporary(&output)) return fd;
        unlinkat(output.folder, name, 0);
        close(fd);
        output.temporary[0] = '\0';
        if (output.lock >= 0) close(output.lock);
        output.lock = -1;
        output.rule = error == 0 ? unwatched_rule : nullptr;
        errno = error;
        return -1;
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
    if (fd < 0) return refuse(output, errno, output.rule);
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

// The identity of a folder, to lock folders in one order whoever runs, and the first file there.
struct folder_key {
    dev_t device;
    ino_t inode;
    int folder;
    int first;  // the index of its first file in the commit
    bool operator<(const folder_key& other) const {
        if (device != other.device) return device < other.device;
        return inode != other.inode ? inode < other.inode : first < other.first;
    }
    bool operator==(const folder_key& other) const {
        return device == other.device && inode == other.inode;
    }
};

// How often a held folder is asked again, and after how long the wait is said.
constexpr auto lock_poll = std::chrono::milliseconds(20);
constexpr auto wait_said_after = std::chrono::seconds(1);

// Whether `name` in a folder is a temporary of the file whose own name is `own`: ".NAME." with
// NAME cut as a temporary's name cuts it, then six letters.
bool is_temporary_of(const char* name, const char* own) {
    std::size_t kept = kept_name_length(own);
    return std::strlen(name) == kept + temporary_extra - 1 && name[0] == '.' &&
           std::memcmp(name + 1, own, kept) == 0 && name[kept + 1] == '.';
}

// Removes the temporary `name` in `folder` when no run holds its lock: the run that made it is
// gone. True when it was removed.
bool remove_if_stale(int folder, const char* name) {
    int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat held, named;
    bool removed =
        fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino && unlinkat(folder, name, 0) == 0;
    close(fd);
    return removed;
}

// Whether `name` is the temporary of one of `files` (this run's own, which stay).
bool own_temporary(staged_file* const files[], int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(files[i]->temporary, name) == 0) return true;
    return false;
}

// The files of `files` that lie in the folder of `key`.
std::vector<const staged_file*> files_in(staged_file* const files[], int count,
                                         const folder_key& key) {
    std::vector<const staged_file*> in;
    for (int i = 0; i < count; ++i) {
        struct stat status;
        if (files[i]->temporary[0] && fstat(files[i]->folder, &status) == 0 &&
            status.st_dev == key.device && status.st_ino == key.inode)
            in.push_back(files[i]);
    }
    return in;
}

// Removes the stale temporaries of those of `files` that lie in folder `key`; their number.
int remove_stale_temporaries(staged_file* const files[], int count, const folder_key& key) {
    std::vector<const staged_file*> in = files_in(files, count, key);
    int fd = openat(key.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* listing = fdopendir(fd);
    if (!listing) {
        close(fd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (name[0] != '.' || own_temporary(files, count, name)) continue;
        for (const staged_file* file : in) {
            if (!is_temporary_of(name, file->name)) continue;
            if (remove_if_stale(key.folder, name)) ++removed;
            break;
        }
    }
    closedir(listing);
    return removed;
}

// Holds an advisory lock on each folder that outputs lie in, taken in the order of device and
// inode so that two runs never wait on each other in a circle. A folder that cannot be opened
// for reading, or locked, is left unlocked: the lock only orders runs that both take it. One
// that another run holds is waited for up to the bound; then `held` is set and none is kept.
class folder_locks {
  public:
    folder_locks(staged_file* const outputs[], int count, const commit_waiting& waiting)
        : waiting_(waiting) {
        keys_.reserve(static_cast<std::size_t>(count));
        locked_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            struct stat status;
            if (!outputs[i]->temporary[0] || fstat(outputs[i]->folder, &status) != 0) continue;
            keys_.push_back({status.st_dev, status.st_ino, outputs[i]->folder, i});
        }
        std::sort(keys_.begin(), keys_.end());
        keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
        for (const folder_key& key : keys_)
            if (!lock(key)) return;
        for (const folder_key& key : keys_) {
            int removed = remove_stale_temporaries(outputs, count, key);
            if (removed > 0) tell(key.first, folder_note::stale_removed, removed);
        }
    }
    ~folder_locks() { let_go(); }
    folder_locks(const folder_locks&) = delete;
    folder_locks& operator=(const folder_locks&) = delete;

    bool held = false;  // a folder stayed held by another run for the whole wait

  private:
    void tell(int file, folder_note what, int number) const {
        if (waiting_.note) waiting_.note(waiting_.context, file, what, number);
    }

    void let_go() {
        for (int fd : locked_)
            close(fd);  // which lets go of its lock
        locked_.clear();
    }

    // False when the folder stayed held: every lock is let go then.
    bool lock(const folder_key& key) {
        int fd = openat(key.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return true;
        auto start = std::chrono::steady_clock::now();
        auto bound = start + std::chrono::seconds(waiting_.wait_seconds);
        bool said = false;
        for (;;) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            if (errno == EINTR) continue;
            auto now = std::chrono::steady_clock::now();
            if (errno != EWOULDBLOCK) {
                close(fd);
                return true;
            }
            if (now >= bound) {
                close(fd);
                let_go();
                held = true;
                tell(key.first, folder_note::held, waiting_.wait_seconds);
                return false;
            }
            if (!said && now - start >= wait_said_after) {
                said = true;
                tell(key.first, folder_note::waiting, 0);
            }
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(lock_poll, bound - now));
        }
        locked_.push_back(fd);
        return true;
    }

    const commit_waiting& waiting_;
    std::vector<folder_key> keys_;
    std::vector<int> locked_;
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
    if (output.lock >= 0) close(output.lock);
    output.lock = -1;
}

int commit_staged_set(staged_file* const outputs[], int count, const commit_waiting& waiting) {
    folder_locks locks(outputs, count, waiting);
    if (locks.held) {
        for (int i = 0; i < count; ++i)
            discard_staged(*outputs[i]);
        return commit_held;
    }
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
        errno = place.error;
        return none ? identity_found::no_file : identity_found::unknown;
    }
    close_output_place(place);
    if (!place.exists) return identity_found::no_file;
    identity = identity_of_status(place.status);
    return identity_found::found;
}

}  // namespace linkstat
