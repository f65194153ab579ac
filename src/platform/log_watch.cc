// What both systems' watches share: the rules that tell a grown log from a cut or replaced one,
// from the calls of `files` alone.
#include "platform/log_watch.h"

#include <cerrno>
#include <cstring>

#include "platform/end_requests.h"

namespace linkstat {
namespace {

// The first `n` bytes of the log into `to`; false with errno when they cannot be read.
bool read_head(int fd, unsigned char* to, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        long long r = read_at(fd, to + got, n - got, got);
        if (r < 0) return false;
        if (r == 0) {
            errno = 0;
            return false;
        }
        got += static_cast<std::size_t>(r);
    }
    return true;
}

std::size_t head_length_of(std::uint64_t size) {
    return size < log_head_bytes ? static_cast<std::size_t>(size) : log_head_bytes;
}

log_change failed_look(log_watch& watch) {
    watch.error = errno;
    return log_change::unreadable;
}

}  // namespace

bool start_log_watch(log_watch& watch, const char* name, int fd) {
    watch.name = name;
    watch.fd = fd;
    watch.notes = -1;
    watch.error = 0;
    watch.looks_missing = 0;
    file_state state{};
    if (!state_of_open(fd, state) || state.size < 0) {
        watch.error = errno;
        return false;
    }
    watch.size = static_cast<std::uint64_t>(state.size);
    watch.head_length = head_length_of(watch.size);
    if (!read_head(fd, watch.head, watch.head_length)) {
        watch.error = errno;
        return false;
    }
    watch.identity_known = identity_of_name(name, watch.identity) == identity_found::found;
    open_change_notes(watch);
    return true;
}

log_change look_at_log(log_watch& watch) {
    if (log_deleted(watch.fd)) return log_change::removed;
    file_identity now{};
    identity_found found = identity_of_name(watch.name, now);
    // A rotation renames the log and makes it anew: the name reaches no file for a moment.
    if (found == identity_found::no_file)
        return ++watch.looks_missing < 2 ? log_change::same : log_change::removed;
    watch.looks_missing = 0;
    if (found == identity_found::found && watch.identity_known && !(now == watch.identity))
        return log_change::replaced;
    file_state state{};
    if (!state_of_open(watch.fd, state)) return failed_look(watch);
    std::uint64_t size = state.size > 0 ? static_cast<std::uint64_t>(state.size) : 0;
    if (size < watch.size) return log_change::cut;
    // The bytes seen before must stand as they were; those that came since join them.
    unsigned char head[log_head_bytes];
    std::size_t length = head_length_of(size);
    if (!read_head(watch.fd, head, length)) {
        // Shorter than its size a moment ago: cut meanwhile.
        if (errno == 0) return log_change::cut;
        return failed_look(watch);
    }
    if (std::memcmp(head, watch.head, watch.head_length) != 0) return log_change::cut;
    std::memcpy(watch.head, head, length);
    watch.head_length = length;
    if (size == watch.size) return log_change::same;
    watch.size = size;
    return log_change::grew;
}

void wait_for_log(log_watch& watch, int milliseconds) {
    wait_unless_ending(watch.notes, milliseconds);
    drain_change_notes(watch);
}

void stop_log_watch(log_watch& watch) {
    close_change_notes(watch);
}

}  // namespace linkstat
