// Making the standard streams safe before the run opens any file: no log or output can take
// their numbers, and a reader that goes away is a write failure rather than the end of the run.
// Also the command line's words as UTF-8, and binary mode for a stream that carries CR LF.
#pragma once

#include <cstdio>

namespace linkstat {

// Opens each of the descriptors 0, 1 and 2 that is closed on the null device, and ignores
// SIGPIPE and SIGXFSZ where they exist. False when a closed one cannot be filled.
bool guard_standard_streams();

// The program's arguments in UTF-8: `argv` itself where the system gives them so, else a copy
// that lives as long as the process, in which (on Windows, whose shells leave it to the program)
// each pattern with '*' or '?' outside quotes stands for the files it matches; `argc` follows.
char** arguments_in_utf8(int& argc, char** argv);

// Writes `stream`'s bytes as they stand, for a stream whose lines already end in CR LF.
void use_binary_mode(std::FILE* stream);

}  // namespace linkstat
