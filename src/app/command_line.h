// The command line: one table of options read into one options struct, the usage that explains
// them, and the run that the struct asks for.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace linkstat {

// What the command line asks for.
enum class command_action { dialogue, run_logs, help, version, usage_error };

// Everything the command line says. A row of the option table sets one field.
struct options {
    command_action action = command_action::dialogue;
    std::string reason;             // for usage_error: one line, without "linkstat: " or line end
    std::vector<const char*> logs;  // the log operands, in their order
    bool html = false;              // --html: the report page too
    bool csv = false;               // one table of all the logs on standard output, no file
    int jobs = 0;                   // logs read at once; 0 for one per available processor
};

// Reads argv through the option table. Options and logs mix as with getopt's reordering; "--"
// ends the options, and a lone "-" is a log. The first option that ends the run (help, version,
// or an error) decides; more than one log is an error unless such an option came first.
options parse_command_line(int argc, const char* const* argv);

// The short usage, ending with a line end.
const char* usage_text();

// "linkstat X.Y.Z\n", the project's version.
const char* version_text();

// Runs what `argv` asks for with the process's standard streams; returns the exit status.
int run_command_line(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
                     std::FILE* err);

}  // namespace linkstat
