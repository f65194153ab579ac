// The temporary lies in the directory of the file it replaces, so that the rename never crosses a
// file system. Its path is published to the signal handler only with the three signals blocked,
// so the handler never sees half a path.
#include "app/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "app/file_open.h"

namespace linkstat {
namespace {

constexpr int guarded_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int guarded_count = sizeof guarded_signals / sizeof guarded_signals[0];
constexpr int max_link_hops = 40;
constexpr std::size_t max_kept_name = 200;  // of the target's own name in its temporary's

staged_output* registered[max_staged_outputs];
volatile std::sig_atomic_t registered_count = 0;
struct sigaction saved_actions[guarded_count];
bool guarded[guarded_count];

extern "C" void remove_temporaries_and_end(int signal_number) {
    for (int i = 0; i < registered_count; ++i) {
        if (registered[i]->temporary[0]) unlink(registered[i]->temporary);
    }
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered once the handler returns
}

// Blocks the guarded signals for as long as it lives.
class signals_held {
  public:
    signals_held() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : guarded_signals)
            sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &old_);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

  private:
    sigset_t old_;
};

bool copy_path(char (&into)[PATH_MAX], const char* from, std::size_t n) {
    if (n >= PATH_MAX) return false;
    std::memcpy(into, from, n);
    into[n] = '\0';
    return true;
}

// The length of `path`'s directory part, its last '/' included (0 for none).
std::size_t directory_length(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

// Follows symbolic links at `target` until a name that is none (or is free); false on a loop,
// a name too long or a failed stat. `status` is that of the file found; `exists` says whether
// there is one.
bool resolve_target(char (&target)[PATH_MAX], struct stat& status, bool& exists) {
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        if (lstat(target, &status) != 0) {
            exists = false;
            return errno == ENOENT;
        }
        exists = true;
        if (!S_ISLNK(status.st_mode)) return true;
        char link[PATH_MAX];
        ssize_t n = readlink(target, link, sizeof link);
        if (n < 0 || n >= static_cast<ssize_t>(sizeof link)) return false;
        std::size_t keep = link[0] == '/' ? 0 : directory_length(target);
        if (keep + static_cast<std::size_t>(n) >= PATH_MAX) return false;
        std::memmove(target + keep, link, static_cast<std::size_t>(n));
        target[keep + static_cast<std::size_t>(n)] = '\0';
    }
    return false;
}

// Six letters that no other run is likely to pick at the same moment.
void unique_letters(char* into) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(getpid()) << 32) ^
                             (++counter * 0x9E3779B97F4A7C15ull);
    for (int i = 0; i < 6; ++i) {
        into[i] = letters[mix % (sizeof letters - 1)];
        mix /= sizeof letters - 1;
    }
    into[6] = '\0';
}

// A new file ".NAME.XXXXXX" beside the target, opened for writing; its descriptor, or -1.
int create_temporary(staged_output& output, mode_t mode) {
    std::size_t dir = directory_length(output.target);
    const char* name = output.target + dir;
    std::size_t kept = std::min(std::strlen(name), max_kept_name);
    char path[PATH_MAX];
    if (dir + kept + 9 >= PATH_MAX) return -1;
    std::memcpy(path, output.target, dir);
    char* at = path + dir;
    *at++ = '.';
    std::memcpy(at, name, kept);
    at += kept;
    *at++ = '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        unique_letters(at);
        signals_held held;
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        copy_path(output.temporary, path, std::strlen(path));
        if (int n = registered_count; n < max_staged_outputs) {
            registered[n] = &output;
            registered_count = n + 1;
        }
        return fd;
    }
    return -1;
}

// The temporary for a target that exists (`status`) or not: with the target's permissions.
std::FILE* open_temporary(staged_output& output, const struct stat* status) {
    int fd = create_temporary(output, status ? 0600 : 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = nullptr;
    if (!status || fchmod(fd, status->st_mode & 07777) == 0) file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        discard_staged(output);
    }
    return file;
}

}  // namespace

std::FILE* stage_output(staged_output& output, const char* name) {
    output.temporary[0] = '\0';
    output.replaces = false;
    if (!copy_path(output.target, name, std::strlen(name))) return nullptr;
    struct stat status;
    bool exists = false;
    if (!resolve_target(output.target, status, exists)) return nullptr;
    if (!exists) return open_temporary(output, nullptr);
    // A character device is written as it stands.
    if (S_ISCHR(status.st_mode))
        return open_never_waiting(output.target, O_WRONLY | O_NOCTTY | O_CLOEXEC, "wb", false);
    if (!S_ISREG(status.st_mode)) return nullptr;
    // Replacing what we may not write would pass over the owner's choice.
    if (faccessat(AT_FDCWD, output.target, W_OK, AT_EACCESS) != 0) return nullptr;
    output.replaces = true;
    return open_temporary(output, &status);
}

bool close_staged(staged_output& output, text_sink& sink) {
    bool good = sink_flush(sink);
    // Without it a crash soon after the rename could leave an empty file where the earlier one
    // stood; a new name has nothing to lose and is spared the wait.
    if (good && output.temporary[0] && output.replaces && fsync(sink.fd) != 0) good = false;
    return sink_close(sink) && good;
}

bool commit_staged(staged_output& output) {
    if (!output.temporary[0]) return true;
    signals_held held;
    bool moved = rename(output.temporary, output.target) == 0;
    if (!moved) unlink(output.temporary);
    output.temporary[0] = '\0';
    return moved;
}

void discard_staged(staged_output& output) {
    if (!output.temporary[0]) return;
    signals_held held;
    unlink(output.temporary);
    output.temporary[0] = '\0';
}

void guard_staged_outputs() {
    registered_count = 0;
    for (int i = 0; i < guarded_count; ++i) {
        guarded[i] = false;
        struct sigaction old;
        if (sigaction(guarded_signals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = remove_temporaries_and_end;
        sigemptyset(&action.sa_mask);
        for (int s : guarded_signals)
            sigaddset(&action.sa_mask, s);
        if (sigaction(guarded_signals[i], &action, &saved_actions[i]) == 0) guarded[i] = true;
    }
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
