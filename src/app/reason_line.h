// The line on standard error that follows a console message and says why it failed, in the
// form of the system's own tools: "linkstat: FILE: REASON".
#pragma once

#include <cstdio>
#include <string_view>

namespace linkstat {

// Writes "linkstat: FILE: REASON" and a line end to `errors`.
void write_reason(std::FILE* errors, std::string_view file, std::string_view reason);

// Writes the reason line for a failed call whose errno was `error`, in its words
// (platform/error_words.h).
void write_errno_reason(std::FILE* errors, std::string_view file, int error);

struct text_sink;

// The reason line of a sink that failed, when a call failed (not when a memory sink filled up).
void write_sink_reason(std::FILE* errors, std::string_view file, const text_sink& sink);

struct read_failure;

// The reason line of a log that could not be read: the failed call's errno in strerror's words,
// or the rule that refused it.
void write_read_reason(std::FILE* errors, std::string_view file, const read_failure& why);

struct staged_file;

// The reason line of a staged output that failed: the rule that refused it, or its failed call's
// errno in strerror's words; nothing when neither is known.
void write_staged_reason(std::FILE* errors, std::string_view file, const staged_file& staged);

}  // namespace linkstat
