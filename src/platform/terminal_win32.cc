// A Windows console takes the sequences once its virtual-terminal processing is on (Windows 10
// and later).
#include <windows.h>
// After windows.h, whose types it uses.
#include <io.h>

#include "platform/terminal.h"

namespace linkstat {

bool terminal_with_sequences(std::FILE* stream) {
    HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace linkstat
