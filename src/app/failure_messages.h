// The messages of a failed run, one table for every driver, so that the single run and the table
// of many logs say the same words. Each is whole; a reason line (app/reason_line.h) may follow.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace linkstat {

enum class failure {
    no_log_name,          // "No input file name given."
    cannot_open_log,      // "Cannot open FILE"
    cannot_read_log,      // "Cannot read FILE"
    cannot_write,         // "Cannot write FILE"
    cannot_write_stdout,  // "Cannot write standard output"
    log_is_output,        // "Input file FILE is also output file OTHER."
    cannot_open_output,   // "Cannot open FILE file.", where FILE is the output's label
    out_of_memory,        // "linkstat: out of memory"
};

// The message with `file` and `other` in their places, ending as the console has always shown
// it: a line end, except after a failed output's open.
std::string failure_message(failure kind, std::string_view file = {}, std::string_view other = {});

// Writes the message to `to`; one without a file allocates nothing, so that it can say that
// memory ran out.
void write_failure(std::FILE* to, failure kind, std::string_view file = {},
                   std::string_view other = {});

}  // namespace linkstat
