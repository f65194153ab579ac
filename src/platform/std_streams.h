// Making the standard streams safe before the run opens any file: no log or output can take
// their numbers, and a reader that goes away is a write failure rather than the end of the run.
// Also the command line's words as UTF-8, and binary mode for a stream that carries CR LF.
#pragma once

#include <cstdio>
#include <string_view>

namespace linkstat {

// Opens each of the descriptors 0, 1 and 2 that is closed on the null device, and ignores
// SIGPIPE and SIGXFSZ where they exist. False when a closed one cannot be filled.
bool guard_standard_streams();

// Whether the word `word`, an option, takes the next word as its argument.
using takes_next_word = bool (*)(const char* word);

// The program's arguments in UTF-8: `argv` itself where the system gives them so, else a copy
// that lives as long as the process, in which (on Windows, whose shells leave it to the program)
// each pattern with '*' or '?' outside quotes stands for the files it matches; `argc` follows.
// Only a log is a pattern: not an option, nor the word that `takes_argument` says it takes.
char** arguments_in_utf8(int& argc, char** argv, takes_next_word takes_argument);

// The next byte typed on `in`, or EOF at its end; a read that a signal interrupts is made
// again. On Windows a console is read as UTF-16 text, given here as UTF-8, whatever its code
// page; a file or a pipe gives its bytes.
int next_typed_byte(std::FILE* in);

// Writes `text` (UTF-8) to `to`; false (errno set) when it fails. On Windows a console is
// written as UTF-16 text, so that a name shows whatever its code page; a file or a pipe gets
// the bytes.
bool write_text(std::FILE* to, std::string_view text);

// Writes `stream`'s bytes as they stand, for a stream whose lines already end in CR LF.
void use_binary_mode(std::FILE* stream);

}  // namespace linkstat
