// On Windows the log is polled alone: change notifications miss appends while the writer keeps
// the file open. The log was opened with read, write and delete sharing, so that its writer is
// never hindered.
#include <fcntl.h>

#include "platform/log_watch.h"
#include "platform/win32_support.h"

namespace linkstat {

bool log_deleted(int fd) {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(win32::handle_of(fd), FileStandardInfo, &info, sizeof info))
        return false;
    return info.DeletePending || info.NumberOfLinks == 0;
}

void open_change_notes(log_watch& watch) {
    watch.notes = -1;
}

void close_change_notes(log_watch&) {}

void drain_change_notes(log_watch&) {}

}  // namespace linkstat
