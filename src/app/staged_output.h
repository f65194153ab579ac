// Outputs replaced whole or not at all: each is written into a new temporary beside the file it
// replaces, and the temporaries are renamed over their files only once the whole run has
// succeeded. A signal that ends the run removes them first.
#pragma once

#include <climits>
#include <cstdio>

#include "output/text_sink.h"

namespace linkstat {

// Most outputs one run stages at a time.
inline constexpr int max_staged_outputs = 16;

struct staged_output {
    char target[PATH_MAX];     // the file the temporary replaces: an output's name, or its link's
                               // target
    char temporary[PATH_MAX];  // "" when there is none: written directly, committed or discarded
    bool replaces;             // the target exists: its bytes are what a crash must not lose
};

// Output `name` opened for writing, or null with nothing changed. A regular file or a free name
// gets a new temporary in the same directory, with the permissions of the file it replaces (a new
// one 0666 less the umask); a symbolic link's target is what gets replaced. A character device is
// written directly. Anything else (a directory, a FIFO, a socket), an existing file that we may not
// write, and a directory where no temporary can be made fail.
std::FILE* stage_output(staged_output& output, const char* name);

// Flushes `sink` and closes it; a temporary that replaces a file has its bytes made durable first.
// False when any write of the sink, the flush, the sync or the close failed.
bool close_staged(staged_output& output, text_sink& sink);

// Renames the temporary over its target; false when the rename failed (the temporary is removed).
bool commit_staged(staged_output& output);

// Removes the temporary, if there is one.
void discard_staged(staged_output& output);

// Catches SIGINT, SIGTERM and SIGHUP, unless they are ignored, so that they remove every temporary
// of a staged output and then end the process as they would have.
void guard_staged_outputs();

// Puts back the signal dispositions that guard_staged_outputs changed and forgets the outputs.
void release_staged_outputs();

}  // namespace linkstat
