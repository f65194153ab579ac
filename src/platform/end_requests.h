// The requests to end a follow: on POSIX SIGINT, SIGTERM and SIGHUP, on Windows Ctrl-C,
// Ctrl-Break and the console closed. The first is only noted, for the follow to end as it
// would at its end; a second hands itself to the interrupts' own handler, which removes every
// watched temporary and ends the process at once.
#pragma once

namespace linkstat {

// Catches the end requests over the interrupts' handlers (guard_interrupts first), unless a
// request's signal is ignored.
void catch_end_requests();

// Puts back the handlers that catch_end_requests found.
void release_end_requests();

// How many end requests came since they were caught.
int end_requests();

// Waits up to `milliseconds` for the descriptor `fd` to have something to read (-1: for none),
// returning at once when an end request came or comes meanwhile, with no request lost between
// the test and the wait.
void wait_unless_ending(int fd, int milliseconds);

}  // namespace linkstat
