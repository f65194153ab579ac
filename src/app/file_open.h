// Opening the run's files through their descriptors, so that no open ever waits.
#pragma once

#include <cstdio>
#include <string>

namespace linkstat {

// `name` in the folder of descriptor `folder` (AT_FDCWD for the current one) opened with the
// open(2) `flags` without waiting, then made blocking: its descriptor, or -1 with errno set.
int open_fd_never_waiting(int folder, const char* name, int flags);

// `name` opened with the open(2) `flags` and made a stream of `mode`, or null with errno set.
// The open itself never waits (a FIFO without a peer fails instead); the stream then blocks as
// usual. With `regular_only`, a file that is not a regular one fails too: errno is EISDIR for
// a folder, 0 for another kind.
std::FILE* open_never_waiting(const std::string& name, int flags, const char* mode,
                              bool regular_only);

}  // namespace linkstat
