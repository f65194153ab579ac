// The interrupts that end a run early (on POSIX every signal whose default ends the process and
// that a user or the system sends to end a run; on Windows Ctrl-C, Ctrl-Break and the console
// closed) remove every watched temporary first, then end the process as they would have.
#pragma once

#include "platform/staged_files.h"

namespace linkstat {

// Catches the interrupts, unless they are ignored, and makes room to watch `most_temporaries`
// at once: the bound of the run, which every staging is held to.
void guard_interrupts(int most_temporaries);

// Removes every watched temporary at once, as an interrupt does, for a run that must end now
// whatever its threads are doing (memory ran out). A thread that holds the interrupts
// meanwhile on another thread is waited for; none holds them again.
void remove_watched_temporaries();

// Puts back what guard_interrupts changed and forgets the watched files.
void release_interrupts();

// Holds the interrupts off for as long as it lives, so that they never see half a name or half
// the list, whichever thread stages: a signal stays blocked here and its handler, on the thread
// that takes the signals, waits for every hold to end; a console handler waits for the floor's
// own lock. Holds nest on one thread; only the outermost changes anything.
class interrupts_held {
  public:
    interrupts_held();
    ~interrupts_held();
    interrupts_held(const interrupts_held&) = delete;
    interrupts_held& operator=(const interrupts_held&) = delete;

  private:
    alignas(8) unsigned char saved_[128];  // the signal mask it puts back
};

// Threads made while it lives start with the ending signals blocked, so that their handler only
// ever runs on the thread that guarded them, never on a worker between two of its steps. Every
// thread of the run is made under one (on Windows, where the handler has a thread of its own,
// it does nothing).
class interrupts_kept_from_new_threads {
  public:
    interrupts_kept_from_new_threads();
    ~interrupts_kept_from_new_threads();
    interrupts_kept_from_new_threads(const interrupts_kept_from_new_threads&) = delete;
    interrupts_kept_from_new_threads& operator=(const interrupts_kept_from_new_threads&) = delete;

  private:
    alignas(8) unsigned char saved_[128];  // the signal mask it puts back
};

// The rule that refuses a temporary beyond the room that guard_interrupts made.
inline constexpr const char* unwatched_rule = "more temporaries at once than the run made room for";

// Adds `file`, whose temporary an interrupt then removes while there is one, to the watched;
// false, with nothing changed, when the room that guard_interrupts made is full. Only with the
// interrupts held. Several threads may stage files at once.
bool watch_temporary(const staged_file* file);

// Takes `file` off the watched once it is done, so that a run staging many files in turn never
// fills the list.
void unwatch_temporary(const staged_file* file);

}  // namespace linkstat
