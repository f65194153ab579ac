// What the Windows sides share: names from UTF-8 to the system's UTF-16 (a long one in its
// "\\?\" form), a CRT descriptor's handle, errno from the system's last error, so that every
// reason reads as on POSIX, and the retry that outlasts another program's brief hold.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/error_words.h"

namespace linkstat::win32 {

// Others may read, write and delete a file we hold open, as on POSIX.
inline constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The form of a UTF-16 name `wide` (its zero included) that the system takes whatever
// LongPathsEnabled says: "\\?\" and the whole path, normalised, when that whole path is too long
// for the plain form (CreateDirectoryW's limit is MAX_PATH less 12); the name itself otherwise.
inline void take_long_form(std::wstring& wide) {
    if (wide.compare(0, 4, L"\\\\?\\") == 0 || wide.compare(0, 4, L"\\\\.\\") == 0) return;
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n < MAX_PATH - 12) return;
    std::wstring full(n, L'\0');
    n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (n == 0 || n >= full.size()) return;
    full.resize(n);
    bool shared = full.compare(0, 2, L"\\\\") == 0;  // \\server\share
    wide = shared ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    wide.push_back(L'\0');
}

// `utf8` as UTF-16 in the form the system takes (take_long_form); false (errno EINVAL) when it
// is not UTF-8.
inline bool wide_name(const char* utf8, std::wstring& wide) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (n <= 0) {
        SetLastError(ERROR_INVALID_NAME);
        errno = EINVAL;
        return false;
    }
    wide.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), n);
    take_long_form(wide);
    return true;
}

// Whether a part of `name` ends in a space or a dot, which Windows drops when it makes the
// file or folder: the run would write elsewhere than it was told. "." and ".." are parts too.
inline bool drops_trailing(const char* name) {
    const char* part = name;
    for (const char* c = name;; ++c) {
        if (*c == '/' || *c == '\\' || *c == '\0') {
            std::string_view own(part, static_cast<std::size_t>(c - part));
            bool dots = own == "." || own == "..";
            if (!own.empty() && !dots && (own.back() == ' ' || own.back() == '.')) return true;
            if (*c == '\0') return false;
            part = c + 1;
        }
    }
}

inline HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Sets errno to the nearest reason of the system's last error.
inline void set_errno_from_last_error() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            errno = ENOENT;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            errno = error_in_use;
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            errno = EACCES;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_FILENAME_EXCED_RANGE:
            errno = ENAMETOOLONG;
            break;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            errno = EPIPE;
            break;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            errno = EINVAL;
            break;
        default:
            errno = EIO;
    }
}

// Calls `attempt` until it succeeds, fails otherwise than by a sharing violation or an access
// denial, or `waited_ms`, which the files of one set share, reaches two seconds: a virus
// scanner, the search indexer or a backup program opens a new file for a moment without sharing
// its deletion, but ten files held for good must not keep the run twenty seconds.
template <class Attempt>
bool retried_while_held(std::atomic<int>& waited_ms, Attempt attempt) {
    for (;;) {
        if (attempt()) return true;
        DWORD error = GetLastError();
        bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                    error == ERROR_LOCK_VIOLATION;
        if (!held || waited_ms.fetch_add(50) >= 2000) return false;
        Sleep(50);
        SetLastError(error);
    }
}

// `h` when it is a console, else null (a file, a pipe, nothing).
inline HANDLE console_of(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

// The length of `bytes` less a UTF-8 character that its end cuts short, which the next write
// completes.
inline std::size_t whole_characters(const char* bytes, std::size_t n) {
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation: its start is further back
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// Writes `n` UTF-8 bytes of whole characters to `console` as UTF-16, each LF the console's CR LF.
inline bool write_console_piece(HANDLE console, const char* bytes, std::size_t n) {
    wchar_t wide[256];
    int got = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), wide, 256);
    wchar_t lines[2 * 256];
    DWORD used = 0;
    for (int i = 0; i < got; ++i) {
        if (wide[i] == L'\n') lines[used++] = L'\r';
        lines[used++] = wide[i];
    }
    DWORD written = 0;
    if (used > 0 && !WriteConsoleW(console, lines, used, &written, nullptr)) {
        set_errno_from_last_error();
        return false;
    }
    return true;
}

// A character's start that a write to a console left, kept for that console's next write:
// a buffer's end may fall inside a character.
struct console_carry {
    HANDLE console = nullptr;
    char bytes[3] = {};
    std::size_t size = 0;
};

// The carry of `console`, else one that carries nothing, which it may take.
inline console_carry* carry_for(console_carry (&carries)[4], HANDLE console) {
    for (console_carry& c : carries)
        if (c.console == console) return &c;
    for (console_carry& c : carries)
        if (c.size == 0) return &c;
    return &carries[0];
}

// Writes UTF-8 `text` to `console` as UTF-16 text, in pieces of whole characters, each LF the
// console's CR LF; false (errno set) when it fails.
inline bool write_console(HANDLE console, std::string_view text) {
    static std::mutex carrying;
    static console_carry carries[4];  // standard output and error, and a spare pair
    std::lock_guard hold(carrying);
    console_carry* carry = carry_for(carries, console);
    carry->console = console;
    while (!text.empty()) {
        char piece[256];
        std::size_t n = carry->size;
        std::memcpy(piece, carry->bytes, n);
        std::size_t taken = text.size() < sizeof piece - n ? text.size() : sizeof piece - n;
        std::memcpy(piece + n, text.data(), taken);
        n += taken;
        text.remove_prefix(taken);
        std::size_t whole = whole_characters(piece, n);
        carry->size = n - whole;
        std::memcpy(carry->bytes, piece + whole, carry->size);
        if (!write_console_piece(console, piece, whole)) return false;
    }
    return true;
}

// A stream of `mode` on the handle `h`, which it then owns; null (and `h` closed) on failure.
inline std::FILE* stream_of_handle(HANDLE h, int flags, const char* mode) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (!file) _close(fd);
    return file;
}

}  // namespace linkstat::win32
