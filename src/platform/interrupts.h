// The interrupts that end a run early (on POSIX every signal whose default ends the process and
// that a user or the system sends to end a run; on Windows Ctrl-C, Ctrl-Break and the console
// closed) remove every watched temporary first, then end the process as they would have.
#pragma once

#include "platform/staged_files.h"

namespace linkstat {

// Most temporaries watched at a time: a site's pages in flight at -j 8 and its index among them.
inline constexpr int max_watched_temporaries = 64;

// Catches the interrupts, unless they are ignored.
void guard_interrupts();

// Removes every watched temporary at once, as an interrupt does, for a run that must end now
// whatever its threads are doing (memory ran out).
void remove_watched_temporaries();

// Puts back what guard_interrupts changed and forgets the watched files.
void release_interrupts();

// Holds the interrupts off for as long as it lives, so that they never see half a name or half
// the list: a signal stays blocked, a console handler waits for the floor's own lock. Holds nest
// on one thread; only the outermost changes anything.
class interrupts_held {
  public:
    interrupts_held();
    ~interrupts_held();
    interrupts_held(const interrupts_held&) = delete;
    interrupts_held& operator=(const interrupts_held&) = delete;

  private:
    alignas(8) unsigned char saved_[128];  // the signal mask it puts back
};

// Adds `file`, whose temporary an interrupt then removes while there is one, to the watched.
// Only with the interrupts held. Several threads may stage files at once.
void watch_temporary(const staged_file* file);

// Takes `file` off the watched once it is done, so that a run staging many files in turn never
// fills the list.
void unwatch_temporary(const staged_file* file);

}  // namespace linkstat
