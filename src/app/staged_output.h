// Outputs replaced whole or not at all: each is written into a new temporary beside the file it
// replaces, and the temporaries are renamed over their files only once the whole run has
// succeeded, all with the interrupts held. An interrupt that ends the run removes them first.
// The floor's staged files do the work; this is the run's side of them, with its sinks.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "output/text_sink.h"
#include "platform/interrupts.h"
#include "platform/staged_files.h"

namespace linkstat {

// Most temporaries that one set syncs side by side, each on a thread of its own; the rest are
// synced in turn. The single run's outputs all fit.
inline constexpr int max_synced_together = 16;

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

// A run's commit of its outputs, and the words it has for their folders.
struct output_commit {
    staged_output* const* outputs;    // in the order of their renames
    const std::string* const* names;  // each output's name as it was given
    int count;
    int wait_seconds;  // --wait: how long another run's hold on a folder is waited for
    std::FILE* errors;
    // Says the console message of output `i` that cannot be opened (the first of a held folder).
    std::function<void(int i)> unopened;
    // Counts the lines said on standard error about a folder, where one is given.
    int* notes_said = nullptr;
};

// Commits the outputs as commit_staged_set does, saying on standard error that the run waits
// for a folder, that one stayed held (after the console message of its first output), and how
// many temporaries of a stopped run were removed. The number committed, or commit_held.
int commit_output_set(const output_commit& commit);

// The folder that output `name` lies in, as the user named it: "." for none.
std::string folder_of(const std::string& name);

}  // namespace linkstat
