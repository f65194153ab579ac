// A closed standard stream is put on NUL in the direction it is never used, as on POSIX. The
// console keeps its text mode, whose line end is CR LF; the words of the command line come
// from the system in UTF-16, so that a name outside the code page arrives whole.
#include <windows.h>
// After windows.h, whose types it uses.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/std_streams.h"

namespace linkstat {
namespace {

bool fill_if_closed(std::FILE* stream, const char* mode) {
    if (_get_osfhandle(_fileno(stream)) != -1) return true;
    return std::freopen("NUL", mode, stream) != nullptr;
}

std::string utf8_of(const wchar_t* wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    text.pop_back();
    return text;
}

}  // namespace

bool guard_standard_streams() {
    return fill_if_closed(stdin, "w") && fill_if_closed(stdout, "r") && fill_if_closed(stderr, "r");
}

char** arguments_in_utf8(int argc, char** argv) {
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return argv;
    // The C runtime split the same line: a different count would shift every word.
    if (count == argc) {
        for (int i = 0; i < count; ++i)
            words.push_back(utf8_of(wide[i]));
        for (std::string& word : words)
            pointers.push_back(word.data());
        pointers.push_back(nullptr);
    }
    LocalFree(wide);
    return pointers.empty() ? argv : pointers.data();
}

void use_binary_mode(std::FILE* stream) {
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace linkstat
