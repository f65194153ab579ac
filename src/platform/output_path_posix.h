// For the POSIX sides of the floor alone.
// Finding where an output's name leads, one folder at a time through descriptors, so that a
// name swapped during the run cannot redirect a write; a symbolic link is followed only where
// the kernel's rule for sticky folders would follow it, whatever the system is set to.
#pragma once

#include <sys/stat.h>

#include <climits>

#include "platform/files.h"

namespace linkstat {

// The rule that refuses a link planted by another user in a sticky, world-writable folder.
inline constexpr const char* foreign_link_rule =
    "a link in a sticky world-writable folder, owned by neither you nor the folder's owner";

struct output_place {
    int folder = -1;          // a path-only descriptor of the folder that holds `name`, or -1
    char name[NAME_MAX + 1];  // the file's own name in that folder: never a link
    bool exists;              // a file has that name; `status` is then its
    struct stat status;
    int error;         // on failure, the errno of the step that failed (EACCES for a rule)
    const char* rule;  // on failure, the rule that refused, or null
};

// Follows `path` (links under the rule) to the folder and the name of the file it leads to,
// which need not exist. False with `error` (and `rule`) set and no descriptor held when a step
// fails: a missing folder, a loop of links, a path that ends in a folder, a refused link.
bool find_output_place(output_place& place, const char* path);

// Closes the folder's descriptor, if it is open.
void close_output_place(output_place& place);

// `name` in the folder of descriptor `folder` (AT_FDCWD for the current one) opened with the
// open(2) `flags` without waiting, then made blocking: its descriptor, or -1 with errno set.
int open_fd_never_waiting(int folder, const char* name, int flags);

// The identity that `status` gives its file.
file_identity identity_of_status(const struct stat& status);

// Whether a lookup's `error` says that no file can have the name.
bool names_no_file(int error);

}  // namespace linkstat
