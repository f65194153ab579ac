// Identity by device and inode: the log's from its open descriptor, each output's from one stat
// of its name when it is a plain name in the working folder and no link, else from the walk of
// its name that staging it makes.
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

read_failure why_log_unopened() {
    if (errno != 0) return {errno, nullptr};
    return {0, "not a regular file"};
}

namespace {

// Whether a stat's failure says that no file has the name at all.
bool names_no_file(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

// What one stat tells of a plain name in the working folder: the file's identity, that no file
// has the name, or that only the walk can tell (a name with a folder, or a link).
enum class quick_look { found, none, walk };

quick_look look_at_plain_name(const std::string& name, struct stat& status) {
    if (name.find('/') != std::string::npos) return quick_look::walk;
    if (fstatat(AT_FDCWD, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return names_no_file(errno) ? quick_look::none : quick_look::walk;
    return S_ISLNK(status.st_mode) ? quick_look::walk : quick_look::found;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

log_clash output_that_is_log(std::FILE* log, const std::string& log_name,
                             unsigned optional_outputs) {
    struct stat log_status;
    if (fstat(fileno(log), &log_status) != 0) return {0, nullptr};
    for (int i = 0; i < output_file_count; ++i) {
        if (!output_in_run(i, optional_outputs)) continue;
        std::string name = output_file_name(i, log_name);
        struct stat status;
        quick_look look = look_at_plain_name(name, status);
        if (look == quick_look::none) continue;
        if (look == quick_look::found) {
            if (same_file(status, log_status)) return {i, nullptr};
            continue;
        }
        output_place place;
        if (!find_output_place(place, name.c_str())) {
            if (place.rule) return {i, place.rule};
            if (names_no_file(place.error)) continue;
            return {i, nullptr};
        }
        close_output_place(place);
        if (place.exists && same_file(place.status, log_status)) return {i, nullptr};
    }
    return {-1, nullptr};
}

}  // namespace linkstat
