// Outputs replaced whole or not at all: each is written into a new temporary beside the file it
// replaces, and the temporaries are renamed over their files only once the whole run has
// succeeded, all with the ending signals held. A signal that ends the run removes them first.
#pragma once

#include <climits>
#include <cstdio>

#include "output/text_sink.h"

namespace linkstat {

// Most outputs one run stages at a time: a site's pages in flight at -j 8 and its index among
// them.
inline constexpr int max_staged_outputs = 64;

// The rule that refuses to replace a file that its owner made read-only.
inline constexpr const char* read_only_rule = "read-only for its owner";

struct staged_output {
    int folder;                    // the folder of the file it replaces, or -1
    char name[NAME_MAX + 1];       // that file's name in the folder
    char temporary[NAME_MAX + 1];  // "" when there is none: written directly, or done
    bool replaces;                 // a file has the name: its bytes must not be lost
    int error;                     // the errno of the call that refused or lost it, or 0
    const char* rule;              // the rule that refused it, or null
    bool synced;                   // sync_staged_set has synced its temporary
    int sync_error;                // the errno of that sync when it failed, or 0
};

// Output `name` opened for writing, or null with nothing changed and `error` (and `rule`) set.
// Links are followed only where the kernel's rule for sticky folders allows. A regular file or
// a free name gets a new temporary in the same folder, with the owner, group and permission
// bits of the file it replaces where the run may give them (never set-user-ID, set-group-ID
// or sticky; a new one 0666 less the umask). A character device is written directly. Anything
// else (a folder, a FIFO, a socket), a file that its owner made read-only or that we may not
// write, and a folder where no temporary can be made fail.
std::FILE* stage_output(staged_output& output, const char* name);

// Flushes each sink and makes every temporary that replaces a file durable, all together: their
// writes to the disk start at once, then their syncs run side by side on threads of their own,
// so that the file system commits them together instead of one after another. Each failure is
// kept in its output for close_staged to report.
void sync_staged_set(staged_output* const outputs[], text_sink* const sinks[], int count);

// Flushes `sink` and closes it; a temporary that replaces a file has its bytes, owner and mode
// made durable first, unless sync_staged_set did it. False when any write of the sink, the flush,
// the sync or the close failed.
bool close_staged(staged_output& output, text_sink& sink);

// Renames the temporary over its file; false when the rename failed (the temporary is removed
// and `error` set).
bool commit_staged(staged_output& output);

// Removes the temporary, if there is one, and lets go of the folder.
void discard_staged(staged_output& output);

// Commits `outputs` in their order, each folder they lie in locked (flock, in the order of
// device and inode, a folder that cannot be opened for reading left unlocked) and the ending
// signals held until the last rename: a signal that comes then ends the run after it. The
// first rename that fails stops the rest, which are discarded. The number committed: `count`
// when all were.
int commit_staged_set(staged_output* const outputs[], int count);

// Holds the ending signals for as long as it lives; nested holds change the signal mask only at
// the outermost, so that staging every output under one hold takes the mask once.
class ending_signals_held {
  public:
    ending_signals_held();
    ~ending_signals_held();
    ending_signals_held(const ending_signals_held&) = delete;
    ending_signals_held& operator=(const ending_signals_held&) = delete;
};

// Catches every signal that would end the run (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL), unless it is ignored, so that it
// removes every temporary of a staged output and then ends the process as it would have.
void guard_staged_outputs();

// Removes every temporary of a staged output at once, as an ending signal does, for a run that
// must end now whatever its threads are doing (memory ran out).
void remove_staged_temporaries();

// Puts back the signal dispositions that guard_staged_outputs changed and forgets the outputs.
void release_staged_outputs();

}  // namespace linkstat
