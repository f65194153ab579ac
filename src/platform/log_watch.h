// The watch over a log that is still being written: its size is the truth, looked at again at
// each poll, and its identity and first bytes tell a log cut or replaced from one that grew.
// Change notifications, where the system has them (inotify), only wake the poll early.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace linkstat {

// The bytes at the log's start that must stay as they were for the log to be the same session.
inline constexpr std::size_t log_head_bytes = 4096;

// What a look found since the one before.
enum class log_change {
    same,        // no byte more
    grew,        // longer, the same file and the same first bytes
    cut,         // shorter, or its first bytes changed: rewritten in place
    replaced,    // the name now reaches another file
    removed,     // the file was deleted, or its name reaches no file at two looks in a row
    unreadable,  // the look failed; `error` says why
};

struct log_watch {
    const char* name;  // the log's name as it was opened
    int fd;            // the open log, read at offsets, never locked
    file_identity identity;
    bool identity_known;
    std::uint64_t size;  // at the last look
    std::size_t head_length;
    unsigned char head[log_head_bytes];  // its first head_length bytes
    int notes;                           // the change notifications' descriptor, or -1
    int error;                           // errno of the failed look
    int looks_missing;                   // looks in a row that found no file of the name
};

// Starts watching the log `fd`, opened from `name` (which must outlive the watch): notes its
// identity, size and first bytes. False with `error` set when they cannot be learnt.
bool start_log_watch(log_watch& watch, const char* name, int fd);

// Looks at the log again; the size it found is then `size` (unchanged for a cut or a
// replaced log, whose bytes read so far stay the session's).
log_change look_at_log(log_watch& watch);

// Waits `milliseconds`, less when a change of the log or an end request comes first.
void wait_for_log(log_watch& watch, int milliseconds);

// Ends the change notifications; the log itself stays open, its caller's.
void stop_log_watch(log_watch& watch);

// For the systems' sides: whether the open log `fd` was deleted (no name left, or on Windows its
// deletion pending until the last handle closes).
bool log_deleted(int fd);

// For the systems' sides: starts and ends the change notifications of `watch.name`, and
// empties what they have said so far.
void open_change_notes(log_watch& watch);
void close_change_notes(log_watch& watch);
void drain_change_notes(log_watch& watch);

}  // namespace linkstat
