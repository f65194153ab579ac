// The temporary lies in the folder of the file it replaces, reached through that folder's
// descriptor, so that the rename never crosses a file system nor follows a name swapped in
// meanwhile. Its name is published to the signal handler only with the ending signals held, so
// the handler never sees half a name.
#include "app/staged_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/file_open.h"
#include "app/output_path.h"

namespace linkstat {
namespace {

// Every signal whose default ends the process and that a user or the system sends to end a
// run: each removes the temporaries first.
constexpr int guarded_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL};
constexpr int guarded_count = sizeof guarded_signals / sizeof guarded_signals[0];
constexpr std::size_t max_kept_name = 200;  // of the file's own name in its temporary's

staged_output* registered[max_staged_outputs];
volatile std::sig_atomic_t registered_count = 0;
struct sigaction saved_actions[guarded_count];
bool guarded[guarded_count];

// Only reads the list and calls unlinkat, so that a signal handler may run it.
void remove_registered_temporaries() {
    for (int i = 0; i < registered_count; ++i) {
        if (registered[i]->temporary[0])
            unlinkat(registered[i]->folder, registered[i]->temporary, 0);
    }
}

extern "C" void remove_temporaries_and_end(int signal_number) {
    remove_registered_temporaries();
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered once the handler returns
}

using signals_held = ending_signals_held;

// How deeply the holds are nested on this thread (the site's workers stage pages too), and the
// mask that the outermost one puts back.
thread_local int hold_depth = 0;
thread_local sigset_t mask_before_hold;

// The one call that changes the signal mask, so that the platform's is in one place.
void set_signal_mask(int how, const sigset_t* set, sigset_t* old) {
    sigprocmask(how, set, old);
}

}  // namespace

ending_signals_held::ending_signals_held() {
    if (hold_depth++ > 0) return;
    sigset_t held;
    sigemptyset(&held);
    for (int s : guarded_signals)
        sigaddset(&held, s);
    set_signal_mask(SIG_BLOCK, &held, &mask_before_hold);
}

ending_signals_held::~ending_signals_held() {
    if (--hold_depth > 0) return;
    set_signal_mask(SIG_SETMASK, &mask_before_hold, nullptr);
}

namespace {

void close_folder(staged_output& output) {
    if (output.folder >= 0) close(output.folder);
    output.folder = -1;
}

// Null, with the failed call's errno (and the rule that refused, if one did) kept.
std::FILE* refuse(staged_output& output, int error, const char* rule = nullptr) {
    output.error = error;
    output.rule = rule;
    close_folder(output);
    return nullptr;
}

// Six letters that no other run is likely to pick at the same moment.
void unique_letters(char* into) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The site's workers stage pages at once.
    static std::atomic<unsigned long long> counter{0};
    static const pid_t pid = getpid();  // asked once: every temporary of the run shares it
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(pid) << 32) ^
                             (++counter * 0x9E3779B97F4A7C15ull);
    for (int i = 0; i < 6; ++i) {
        into[i] = letters[mix % (sizeof letters - 1)];
        mix /= sizeof letters - 1;
    }
    into[6] = '\0';
}

// The site's workers stage their pages at once; the handler only reads the list.
std::mutex registry_lock;

void publish(staged_output& output) {
    std::lock_guard guard(registry_lock);
    if (int n = registered_count; n < max_staged_outputs) {
        registered[n] = &output;
        registered_count = n + 1;
    }
}

// Off the list once done, so that a run staging many files in turn never fills it.
void unpublish(staged_output& output) {
    std::lock_guard guard(registry_lock);
    for (int i = 0; i < registered_count; ++i) {
        if (registered[i] != &output) continue;
        registered[i] = registered[registered_count - 1];
        registered_count = registered_count - 1;
        return;
    }
}

// A new file ".NAME.XXXXXX" beside the file, opened for writing; its descriptor, or -1.
int create_temporary(staged_output& output, mode_t mode) {
    std::size_t kept = std::min(std::strlen(output.name), max_kept_name);
    char name[NAME_MAX + 1];
    char* at = name;
    *at++ = '.';
    std::memcpy(at, output.name, kept);
    at += kept;
    *at++ = '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        unique_letters(at);
        signals_held held;
        int fd =
            openat(output.folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        std::memcpy(output.temporary, name, sizeof name);
        publish(output);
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
std::FILE* open_temporary(staged_output& output, const struct stat* replaced) {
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
std::FILE* open_device(staged_output& output, const struct stat& found) {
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

// The bytes, the owner and the mode of a temporary on the disk, so that a crash soon after the
// rename cannot leave an empty file, or one with another owner or mode, where the earlier stood:
// fsync, not fdatasync, since the owner and mode were set on it.
bool sync_staged(int fd) {
    return fsync(fd) == 0;
}

// Starts writing the temporary's bytes to the disk and returns without waiting. Only a hint:
// sync_staged is what makes them durable, so a failure here changes nothing.
void start_writeback(int fd) {
#ifdef __linux__
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

// Whether closing the output syncs a temporary: a new name has nothing to lose and is spared
// the wait.
bool syncs_on_close(const staged_output& output) {
    return output.temporary[0] && output.replaces;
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
    folder_locks(staged_output* const outputs[], int count) {
        folder_key keys[max_staged_outputs];
        int found = 0;
        for (int i = 0; i < count && found < max_staged_outputs; ++i) {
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

    int locked_[max_staged_outputs];
    int held_ = 0;
};

}  // namespace

std::FILE* stage_output(staged_output& output, const char* name) {
    output.folder = -1;
    output.temporary[0] = '\0';
    output.replaces = false;
    output.error = 0;
    output.rule = nullptr;
    output.synced = false;
    output.sync_error = 0;
    output_place place;
    if (!find_output_place(place, name)) return refuse(output, place.error, place.rule);
    output.folder = place.folder;
    std::memcpy(output.name, place.name, sizeof place.name);
    if (!place.exists) return open_temporary(output, nullptr);
    const struct stat& status = place.status;
    if (S_ISCHR(status.st_mode)) return open_device(output, status);
    if (S_ISDIR(status.st_mode)) return refuse(output, EISDIR);
    if (!S_ISREG(status.st_mode))
        return refuse(output, EINVAL, "neither a regular file nor a character device");
    // A file that its owner made read-only stays as it is, whoever runs: root may write anything.
    if (!(status.st_mode & S_IWUSR)) return refuse(output, EACCES, read_only_rule);
    // Replacing what we may not write would pass over the owner's choice. A link swapped in
    // meanwhile is judged as itself: the rename replaces it and writes through nothing.
    if (faccessat(output.folder, output.name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return refuse(output, errno);
    output.replaces = true;
    return open_temporary(output, &status);
}

void sync_staged_set(staged_output* const outputs[], text_sink* const sinks[], int count) {
    int waiting[max_staged_outputs];
    int n = 0;
    for (int i = 0; i < count && n < max_staged_outputs; ++i) {
        if (!sink_flush(*sinks[i]) || !syncs_on_close(*outputs[i])) continue;
        start_writeback(sinks[i]->fd);
        waiting[n++] = i;
    }
    auto sync_one = [&](int k) {
        staged_output& output = *outputs[waiting[k]];
        output.sync_error = sync_staged(sinks[waiting[k]]->fd) ? 0 : errno;
        output.synced = true;
    };
    // Side by side, so that the file system commits them together rather than one by one.
    std::thread threads[max_staged_outputs];
    for (int k = 1; k < n; ++k) {
        try {
            threads[k] = std::thread(sync_one, k);
        } catch (const std::system_error&) {
            sync_one(k);  // no thread to be had: in turn, as durable
        }
    }
    if (n > 0) sync_one(0);
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
}

bool close_staged(staged_output& output, text_sink& sink) {
    bool good = sink_flush(sink);
    if (!good) output.error = sink.error;
    if (good && syncs_on_close(output)) {
        int error = output.synced ? output.sync_error : sync_staged(sink.fd) ? 0 : errno;
        if (error != 0) {
            output.error = error;
            good = false;
        }
    }
    if (!sink_close(sink)) {
        if (good) output.error = errno;
        good = false;
    }
    return good;
}

bool commit_staged(staged_output& output) {
    if (!output.temporary[0]) return true;
    signals_held held;
    bool moved = renameat(output.folder, output.temporary, output.folder, output.name) == 0;
    if (!moved) {
        output.error = errno;
        unlinkat(output.folder, output.temporary, 0);
    }
    output.temporary[0] = '\0';
    unpublish(output);
    close_folder(output);
    return moved;
}

void discard_staged(staged_output& output) {
    signals_held held;
    if (output.temporary[0]) unlinkat(output.folder, output.temporary, 0);
    output.temporary[0] = '\0';
    unpublish(output);
    close_folder(output);
}

int commit_staged_set(staged_output* const outputs[], int count) {
    folder_locks locks(outputs, count);
    // Released before the locks: a signal held meanwhile ends the run with every lock let go.
    signals_held held;
    for (int i = 0; i < count; ++i) {
        if (commit_staged(*outputs[i])) continue;
        for (int rest = i + 1; rest < count; ++rest)
            discard_staged(*outputs[rest]);
        return i;
    }
    return count;
}

void guard_staged_outputs() {
    // Held while each disposition is swapped in one call and, where it was not the default, put
    // back: a signal meanwhile waits for the disposition that stays (an ignored one is dropped).
    signals_held held;
    registered_count = 0;
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    for (int s : guarded_signals)
        sigaddset(&action.sa_mask, s);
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

void remove_staged_temporaries() {
    remove_registered_temporaries();
}

void release_staged_outputs() {
    for (int i = 0; i < guarded_count; ++i) {
        if (guarded[i]) sigaction(guarded_signals[i], &saved_actions[i], nullptr);
        guarded[i] = false;
    }
    signals_held held;
    registered_count = 0;
}

}  // namespace linkstat
