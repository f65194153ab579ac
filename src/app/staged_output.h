// Outputs replaced whole or not at all: each is written into a new temporary beside the file it
// replaces, and the temporaries are renamed over their files only once the whole run has
// succeeded, all with the interrupts held. An interrupt that ends the run removes them first.
// The floor's staged files do the work; this is the run's side of them, with its sinks.
#pragma once

#include <cstdio>

#include "output/text_sink.h"
#include "platform/interrupts.h"
#include "platform/staged_files.h"

namespace linkstat {

// Most outputs one run stages at a time: a site's pages in flight at -j 8 and its index among
// them.
inline constexpr int max_staged_outputs = max_watched_temporaries;

using staged_output = staged_file;

// Holds the ending interrupts for as long as it lives; nested holds change the signal mask only
// at the outermost, so that staging every output under one hold takes the mask once.
using ending_signals_held = interrupts_held;

// Output `name` opened for writing, or null with nothing changed and `error` (and `rule`) set:
// see stage_file.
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

// Catches every interrupt that would end the run (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL; on Windows the console's), unless it
// is ignored, so that it removes every temporary of a staged output and then ends the process as
// it would have.
void guard_staged_outputs();

// Removes every temporary of a staged output at once, as an ending signal does, for a run that
// must end now whatever its threads are doing (memory ran out).
void remove_staged_temporaries();

// Puts back what guard_staged_outputs changed and forgets the outputs.
void release_staged_outputs();

}  // namespace linkstat
