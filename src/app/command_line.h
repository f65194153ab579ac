// The command line: a log name, the help and version options, and the usage that explains them.
#pragma once

#include <cstdio>

namespace linkstat {

// What the command line asks for.
enum class command_action { dialogue, run_log, help, version, unknown_option, second_log };

struct command_line {
    command_action action;
    const char* word;  // the log for run_log, the offending word for the two errors, else null
};

// Reads argv: -h/--help, --version, "--" to end the options, at most one log name. The first of
// help, version and an unknown option decides; a lone "-" is a log name.
command_line parse_command_line(int argc, const char* const* argv);

// The short usage, ending with a line end.
const char* usage_text();

// "linkstat X.Y.Z\n", the project's version.
const char* version_text();

// Runs what `argv` asks for with the process's standard streams; returns the exit status.
int run_command_line(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
                     std::FILE* err);

}  // namespace linkstat
