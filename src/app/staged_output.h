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

// An output is a staged file: staged with stage_file, between guard_interrupts (which catches
// every interrupt that would end the run, unless it is ignored) and release_interrupts.
using staged_output = staged_file;

// Flushes each sink and makes every temporary that replaces a file durable, all together: their
// writes to the disk start at once, then their syncs run side by side on threads of their own,
// so that the file system commits them together instead of one after another. Each failure is
// kept in its output for close_staged to report.
void sync_staged_set(staged_output* const outputs[], text_sink* const sinks[], int count);

// Flushes `sink` and closes it; a temporary that replaces a file has its bytes, owner and mode
// made durable first, unless sync_staged_set did it. False when any write of the sink, the flush,
// the sync or the close failed.
bool close_staged(staged_output& output, text_sink& sink);

}  // namespace linkstat
