// Windows takes both slashes, and "Z:name" is a name in the current directory of drive Z.
#include <fcntl.h>
#include <windows.h>

#include "platform/paths.h"
#include "platform/win32_support.h"

namespace linkstat {

bool ends_directory(char c) {
    return c == '/' || c == '\\' || c == ':';
}

bool absolute_name(const char* name, std::string& absolute) {
    std::wstring wide;
    if (!win32::wide_name(name, wide)) return false;
    wchar_t full[max_path_bytes];
    DWORD n = GetFullPathNameW(wide.c_str(), max_path_bytes, full, nullptr);
    if (n == 0 || n >= max_path_bytes) return false;
    char utf8[3 * max_path_bytes];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, full, static_cast<int>(n), utf8, sizeof utf8,
                                    nullptr, nullptr);
    if (bytes <= 0) return false;
    absolute.assign(utf8, static_cast<std::size_t>(bytes));
    for (char& c : absolute)
        if (c == '\\') c = '/';
    return true;
}

}  // namespace linkstat
