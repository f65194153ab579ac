// Whether a stream is a terminal, and a terminal made to take the control sequences that redraw
// lines in place (on Windows its virtual-terminal mode; elsewhere it always does).
#pragma once

#include <cstdio>

namespace linkstat {

// Whether `stream` is a terminal (on Windows a console); for a terminal, also asks it to take
// the control sequences, and false when it cannot.
bool terminal_with_sequences(std::FILE* stream);

}  // namespace linkstat
