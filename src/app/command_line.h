// The command line: one table of options read into one options struct (app/options.h), the
// usage that explains them, and the run that the struct asks for.
#pragma once

#include <cstdio>

#include "app/options.h"

namespace linkstat {

// Reads argv through the option table. Options and logs mix as with getopt's reordering; "--"
// ends the options, and a lone "-" is a log. The first option that ends the run (help, version,
// or an error) decides; more than one log is an error unless such an option came first.
options parse_command_line(int argc, const char* const* argv);

// Whether the option `word` takes the next word as its argument ("--site", "-j"; not
// "--site=DIR").
bool option_takes_next_word(const char* word);

// The short usage, ending with a line end.
const char* usage_text();

// "linkstat X.Y.Z\n", the project's version.
const char* version_text();

// Runs what `argv` asks for with the process's standard streams; returns the exit status.
int run_command_line(int argc, const char* const* argv, std::FILE* in, std::FILE* out,
                     std::FILE* err);

}  // namespace linkstat
