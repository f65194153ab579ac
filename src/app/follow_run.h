// The follow of one log that is still being written: the console and the page kept current at
// each poll, the outputs committed as one staged set when the follow ends and when the log is
// cut or replaced.
#pragma once

#include <cstdio>

#include "app/options.h"

namespace linkstat {

// Follows the log of `opts` (with opts.follow) until an end request (Ctrl-C, SIGTERM, SIGHUP),
// --idle, or its removal, updating `console` (a block on a terminal, a line or JSON rows
// elsewhere) at each poll; `errors` gets the notes of a cut or replaced log and the failures.
// Returns 0 for a normal end, 1 for a failure, the outputs committed last kept.
int run_follow(const options& opts, std::FILE* console, std::FILE* errors);

}  // namespace linkstat
