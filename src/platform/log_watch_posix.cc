// On Linux, inotify says when the log was written to, moved or removed, so that a poll comes
// early; other systems poll alone.
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log_watch.h"

namespace linkstat {

bool log_deleted(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && status.st_nlink == 0;
}

void open_change_notes(log_watch& watch) {
    watch.notes = -1;
#ifdef __linux__
    int notes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notes < 0) return;
    constexpr unsigned what =
        IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_CLOSE_WRITE;
    if (inotify_add_watch(notes, watch.name, what) < 0) {
        close(notes);
        return;
    }
    watch.notes = notes;
#endif
}

void close_change_notes(log_watch& watch) {
    if (watch.notes >= 0) close(watch.notes);
    watch.notes = -1;
}

void drain_change_notes(log_watch& watch) {
    if (watch.notes < 0) return;
    alignas(8) char events[4096];
    while (read(watch.notes, events, sizeof events) > 0) {
    }
}

}  // namespace linkstat
