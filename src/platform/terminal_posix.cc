// A POSIX terminal takes the ANSI sequences as they come.
#include <unistd.h>

#include "platform/terminal.h"

namespace linkstat {

bool terminal_with_sequences(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

}  // namespace linkstat
