// Checks on the typed log before any output is opened, so that a run can never replace its own
// input.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace linkstat {

// The log opened for reading when `name` is a regular file (after following links), or null.
std::FILE* open_regular_log(const std::string& name);

// The index of the first output of the run (with the optional outputs that `optional_outputs`
// asks for, as optional_output bits) of the log named
// `log_name` and opened as `log` that is the same file as the log (same name, other letter case
// on a case-blind file system, or a link), or -1. An identity that cannot be learnt counts as
// the same: a stat that fails for any reason but a name that no file can have (missing, below a
// non-directory, too long).
int output_that_is_log(std::FILE* log, const std::string& log_name, unsigned optional_outputs = 0);

}  // namespace linkstat
