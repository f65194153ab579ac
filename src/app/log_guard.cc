// Identity by device and inode: the log's from its open descriptor, each output's from the walk
// of its name that staging it makes.
// The check fails closed, since a wrong "not the same" lets the run replace its own input.
#include "app/log_guard.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "app/file_open.h"
#include "app/output_files.h"
#include "app/output_path.h"

namespace linkstat {

std::FILE* open_regular_log(const std::string& name) {
    return open_never_waiting(name, O_RDONLY, "rb", true);
}

namespace {

// Whether a stat's failure says that no file has the name at all.
bool names_no_file(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

}  // namespace

log_clash output_that_is_log(std::FILE* log, const std::string& log_name,
                             unsigned optional_outputs) {
    struct stat log_status;
    if (fstat(fileno(log), &log_status) != 0) return {0, nullptr};
    for (int i = 0; i < output_file_count; ++i) {
        if (!output_in_run(i, optional_outputs)) continue;
        output_place place;
        if (!find_output_place(place, output_file_name(i, log_name).c_str())) {
            if (place.rule) return {i, place.rule};
            if (names_no_file(place.error)) continue;
            return {i, nullptr};
        }
        close_output_place(place);
        if (place.exists && place.status.st_dev == log_status.st_dev &&
            place.status.st_ino == log_status.st_ino)
            return {i, nullptr};
    }
    return {-1, nullptr};
}

}  // namespace linkstat
