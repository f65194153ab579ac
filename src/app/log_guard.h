// Checks on the typed log before any output is opened, so that a run can never replace its own
// input.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "input/line_reader.h"

namespace linkstat {

// The log opened for reading when `name` is a regular file (after following links), or null.
std::FILE* open_regular_log(const std::string& name);

// Why open_regular_log just failed on this thread: the open's errno, or the rule that refuses
// a file of another kind than a regular one or a folder.
read_failure why_log_unopened();

// The first output of a run that must not be opened, found before any is.
struct log_clash {
    int output;        // its index, or -1 when every output may be opened
    const char* rule;  // the rule that refuses its link; null when it is the log
    int error;         // the errno of the call that could not learn its identity, or 0
};

// The first output of the run (with the optional outputs that `optional_outputs` asks for, as
// optional_output bits) of the log named `log_name` and opened as `log` that is the same file
// as the log (same name, other letter case on a case-blind file system, or a link), or that
// leads through a link that the rule for sticky folders refuses. Links are followed as the
// outputs follow them. An identity that cannot be learnt stops the run as well, with the errno
// of the step that failed for any reason but a name that no file can have (missing, below a
// non-directory, too long).
log_clash output_that_is_log(std::FILE* log, const std::string& log_name,
                             unsigned optional_outputs = 0);

// The one output `name` (one outside the outputs table) checked against the log opened as `log`
// as output_that_is_log checks each of its outputs; its `output` is 0 when it clashes.
log_clash named_output_that_is_log(std::FILE* log, const std::string& name);

// The first output of many logs' run that must not be opened: one that is any of the logs
// (their names followed through links, as a reading follows them), or whose identity cannot be
// learnt, as output_that_is_log tells. A log that cannot be found is left to its reading.
struct logs_clash {
    int output;  // its index in `outputs`, or -1 when every output may be opened
    int log;     // the index of the log it is, or -1 when its identity is unknown
    const char* rule;
    int error;
};
logs_clash output_that_is_a_log(const char* const logs[], std::size_t log_count,
                                const std::string outputs[], std::size_t output_count);

}  // namespace linkstat
