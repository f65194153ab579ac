// Staged files: a new temporary beside the file it will replace, written, made durable and
// renamed over it, or removed, also by an interrupt and even while it is still open. The path to
// the file is walked as the system allows (on POSIX one folder at a time through descriptors,
// links followed only under the rule for sticky folders), so that a name swapped during the run
// cannot redirect a write.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/files.h"
#include "platform/paths.h"

namespace linkstat {

// The rule that refuses to replace a file that its owner made read-only.
inline constexpr const char* read_only_rule = "read-only for its owner";

// The rule that refuses what is neither a regular file nor a character device.
inline constexpr const char* not_a_file_rule = "neither a regular file nor a character device";

// Room for a staged file's names, the terminating zero included: on POSIX a name within its
// folder (NAME_MAX + 1), on Windows a whole path. A site keeps every page staged until its
// commit: whole-path rooms on POSIX cost ten years' site 30 MB.
#if defined(_WIN32)
inline constexpr std::size_t staged_name_bytes = max_path_bytes;
#else
inline constexpr std::size_t staged_name_bytes = 256;
#endif

struct staged_file {
    int folder;                         // the folder of the file it replaces, or -1 (Windows: -1)
    char name[staged_name_bytes];       // that file's name in the folder (Windows: its whole path)
    char temporary[staged_name_bytes];  // "" when there is none: written directly, or done
    bool replaces;                      // a file has the name: its bytes must not be lost
    int error;                          // the errno of the call that refused or lost it, or 0
    const char* rule;                   // the rule that refused it, or null
    bool synced;                        // the run has synced its temporary already
    int sync_error;                     // the errno of that sync when it failed, or 0
    void* held;  // Windows: the file it replaces, open for deletion until the rename, or null
    // A descriptor of the temporary that holds an advisory lock on it for as long as it lives, so
    // that a later run can tell it from one that a killed run left; -1 when there is none (always
    // on Windows, where a killed run's temporaries stay).
    int lock;
};

// File `name` opened for writing as a binary stream into `file`, or null with nothing changed
// on disk and `error` (and `rule`) set. A regular file or a free name gets a new temporary in the
// same folder, with the owner, group and permission bits of the file it replaces where the system
// has them and the run may give them (never set-user-ID, set-group-ID or sticky; a new one 0666
// less the umask). A character device is written directly. Anything else (a folder, a FIFO, a
// socket), a file that its owner made read-only or that we may not write (on Windows also one that
// another program holds without sharing its deletion, which the rename needs, and a name that
// Windows would change), and a folder where no temporary can be made fail.
std::FILE* stage_file(staged_file& file, const char* name);

// Starts writing the bytes of the temporary `fd` to the disk and returns without waiting. Only
// a hint: the sync (sync_file) is what makes them durable, so a failure here changes nothing.
void start_writeback(int fd);

// Renames the temporary over its file; false when the rename failed (the temporary is removed
// and `error` set).
bool commit_staged(staged_file& file);

// Removes the temporary, if there is one, even while it is open, and lets go of the folder.
void discard_staged(staged_file& file);

// What a commit tells its run about a folder, each time naming the first of the files there.
enum class folder_note {
    waiting,        // another run holds the folder: this one waits (said once, after a second)
    held,           // still held at the end of the wait: nothing was committed
    stale_removed,  // `number` temporaries of the files, left by a run that is gone, removed
};

// How a commit waits for a folder that another run holds, and whom it tells.
struct commit_waiting {
    int wait_seconds;  // 0: fail at once
    void (*note)(void* context, int file, folder_note what, int number);
    void* context;
};

// What commit_staged_set gives back when a folder stayed held: every file was discarded.
inline constexpr int commit_held = -1;

// Commits `files` in their order, each folder they lie in locked where the system has such
// locks (waiting as `waiting` says for one that another run holds) and the interrupts held until
// the last rename: one that comes then ends the run after it. With the folders locked, the
// temporaries of the same files that a stopped run left there are removed first (never one that
// a live run holds). The first rename that fails stops the rest, which are discarded. The number
// committed (`count` when all were), or commit_held.
int commit_staged_set(staged_file* const files[], int count, const commit_waiting& waiting);

// The identity of the file that output `name` leads to, found as stage_file walks it; unknown
// with `rule` set when a rule refuses the walk, else with errno set to the failed call's.
identity_found identity_of_output(const char* name, file_identity& identity, const char*& rule);

// For the systems' sides, which commit and discard build on: renames the temporary over its
// file (false with errno set when it cannot), removes the temporary, and lets go of the folder.
bool rename_temporary(staged_file& file);
void remove_temporary(const staged_file& file);
void let_go_of_folder(staged_file& file);

// For the systems' sides: commits `files` in their order with the interrupts held, as
// commit_staged_set does, once the side holds what locks it has.
int commit_in_order(staged_file* const files[], int count);

// For the systems' sides: forgets what an earlier staging left in `file` (no folder, temporary,
// error or sync), before stage_file fills it.
void clear_staged(staged_file& file);

// For the systems' sides: a number that tells this process from the others running now, and
// the six letters of a temporary's name that no other run is likely to pick at the same moment.
unsigned long long process_number();
void unique_letters(char* into);

// A temporary's name is ".NAME.XXXXXX": the file's own name, cut to its first max_kept_name
// bytes, between dots, then six letters; temporary_extra counts all but the name, its zero too.
inline constexpr std::size_t max_kept_name = 200;
inline constexpr std::size_t temporary_extra = 9;

// The bytes of the file's own name `own` that its temporary's name keeps.
std::size_t kept_name_length(const char* own);

// Writes ".NAME." with the first `kept` bytes of `own` at `into`; where the letters go.
char* start_temporary_name(char* into, const char* own, std::size_t kept);

}  // namespace linkstat
