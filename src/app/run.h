// The whole run of linkstat, from the prompt to the last closed file.
#pragma once

#include <cstdio>

#include "app/options.h"

namespace linkstat {

// Asks on `console` for the log's name, reads it from `name_input`, and writes the summary and
// the data files beside the log and the plot scripts into the current directory, each replaced
// only when the whole run succeeded; a log in `opts.logs` is taken whole instead, with no
// prompt. `errors` gets write and read failures. Returns the exit status: 0 for a normal end
// and for too little data, 1 for any failure.
int run_linkstat(std::FILE* name_input, std::FILE* console, std::FILE* errors,
                 const options& opts = {});

// Ends the process when memory ran out, as a failure like any other: removes the temporaries of
// the run under way, says "linkstat: out of memory" and exits with status 1. It allocates
// nothing, so that it can be the handler of a failed new.
[[noreturn]] void end_out_of_memory();

}  // namespace linkstat
