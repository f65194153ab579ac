// On Windows the log is polled alone: change notifications miss appends while the writer keeps
// the file open. The log was opened with read, write and delete sharing, so that its writer is
// never hindered.
#include "platform/log_watch.h"

namespace linkstat {

void open_change_notes(log_watch& watch) {
    watch.notes = -1;
}

void close_change_notes(log_watch&) {}

void drain_change_notes(log_watch&) {}

}  // namespace linkstat
