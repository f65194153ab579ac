// Checks on the typed log before any output is opened, so that a run can never empty its own
// input.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace linkstat {

// The log opened for reading when `name` is a regular file (after following links), or null.
std::FILE* open_regular_log(const std::string& name);

// The index of the first existing output of the run (with the page when `html`) that is the
// same file as the log (same name, other letter case on a case-blind file system, or a link),
// or -1.
int output_that_is_log(const std::string& log_name, bool html = false);

}  // namespace linkstat
