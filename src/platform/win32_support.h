// What the Windows sides share: names from UTF-8 to the system's UTF-16, a CRT descriptor's
// handle, and errno from the system's last error, so that every reason reads as on POSIX.
#pragma once

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

namespace linkstat::win32 {

// Others may read, write and delete a file we hold open, as on POSIX.
inline constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// `utf8` as UTF-16; false (errno EINVAL) when it is not UTF-8.
inline bool wide_name(const char* utf8, std::wstring& wide) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (n <= 0) {
        SetLastError(ERROR_INVALID_NAME);
        errno = EINVAL;
        return false;
    }
    wide.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), n);
    return true;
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
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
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
