// Files through handles, each made a CRT descriptor in binary mode: a CR LF is two bytes here
// as everywhere. Others may read, write and delete a file we read, as on POSIX.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/win32_support.h"

namespace linkstat {
namespace {

// A missing folder on the way is ENOTDIR when a file stands where it should be, as on POSIX.
void refine_missing_path(const char* name) {
    std::string path = name;
    for (std::size_t n = directory_length(path); n > 0; n = directory_length(path)) {
        path.resize(n - 1);
        std::wstring wide;
        if (path.empty() || !win32::wide_name(path.c_str(), wide)) return;
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = ENOTDIR;
        return;
    }
}

HANDLE open_existing(const char* name, DWORD access, DWORD flags) {
    std::wstring wide;
    if (!win32::wide_name(name, wide)) return INVALID_HANDLE_VALUE;
    HANDLE h =
        CreateFileW(wide.c_str(), access, win32::share_all, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        bool path_missing = GetLastError() == ERROR_PATH_NOT_FOUND;
        win32::set_errno_from_last_error();
        if (path_missing) refine_missing_path(name);
    }
    return h;
}

// A file time (100 ns steps since 1601) in 100 ns steps since 1970, as POSIX counts.
std::uint64_t unix_ticks(const FILETIME& time) {
    std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    constexpr std::uint64_t from_1601_to_1970 = 116444736000000000ull;
    return ticks > from_1601_to_1970 ? ticks - from_1601_to_1970 : 0;
}

file_identity identity_in(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool is_device_word(std::string_view word) {
    static constexpr const char* devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : devices) {
        if (word.size() == std::strlen(device) && _strnicmp(word.data(), device, word.size()) == 0)
            return true;
    }
    // COM1 to COM9 and LPT1 to LPT9.
    bool port = word.size() == 4 &&
                (_strnicmp(word.data(), "COM", 3) == 0 || _strnicmp(word.data(), "LPT", 3) == 0);
    return port && word[3] >= '1' && word[3] <= '9';
}

// Whether `name` is one of the names that Windows keeps for its devices in every folder: its
// own name up to a dot or a space, letter case aside.
bool names_a_device(const char* name) {
    std::string_view own = name + directory_length(name);
    return is_device_word(own.substr(0, own.find_first_of(". ")));
}

// Whether `name` still holds a pattern's '*' or '?' (past a "\\?\" at its start): no file
// matched it, since no Windows name can hold one.
bool is_unmatched_pattern(const char* name) {
    std::string_view rest = name;
    if (rest.starts_with("\\\\?\\")) rest.remove_prefix(4);
    return rest.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

std::FILE* open_regular_for_reading(const char* name) {
    if (is_unmatched_pattern(name) || names_a_device(name)) {
        errno = is_unmatched_pattern(name) ? error_no_match : error_device;
        return nullptr;
    }
    // A folder is refused as on POSIX, before the open would refuse it as access denied.
    std::wstring wide;
    if (win32::wide_name(name, wide)) {
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = EISDIR;
            return nullptr;
        }
    }
    HANDLE h = open_existing(name, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (DWORD type = GetFileType(h); type != FILE_TYPE_DISK) {
        CloseHandle(h);
        errno = type == FILE_TYPE_CHAR ? error_device : 0;  // no call failed: another kind
        return nullptr;
    }
    return win32::stream_of_handle(h, _O_RDONLY, "rb");
}

long long read_next(int fd, void* to, std::size_t n) {
    return _read(fd, to, static_cast<unsigned>(n > INT_MAX ? INT_MAX : n));
}

namespace {

long long read_at_moving(HANDLE h, void* to, std::size_t n, std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    DWORD asked = static_cast<DWORD>(n > 0x40000000 ? 0x40000000 : n);
    if (ReadFile(h, to, asked, &got, &at)) return got;
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    win32::set_errno_from_last_error();
    return -1;
}

// A read at an offset moves the handle's own position on Windows, which a read in turn goes on
// from: it is put back, under a lock, since the blocks' readers share the handle.
std::mutex positions;

}  // namespace

long long read_at(int fd, void* to, std::size_t n, std::uint64_t offset) {
    HANDLE h = win32::handle_of(fd);
    std::lock_guard hold(positions);
    LARGE_INTEGER here{};
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, &here, FILE_CURRENT)) {
        win32::set_errno_from_last_error();
        return -1;
    }
    long long got = read_at_moving(h, to, n, offset);
    SetFilePointerEx(h, here, nullptr, FILE_BEGIN);
    return got;
}

bool write_all(int fd, const char* p, std::size_t n) {
    // The console as text, whatever its code page: a name in UTF-8 shows as typed.
    if (HANDLE console = win32::console_of(win32::handle_of(fd)))
        return win32::write_console(console, {p, n});
    while (n > 0) {
        unsigned chunk = static_cast<unsigned>(n > 0x40000000 ? 0x40000000 : n);
        int done = _write(fd, p, chunk);
        if (done == 0) errno = EIO;  // nothing written and no error: give up all the same
        // A pipe whose reader went away, as POSIX names it.
        if (done < 0 && (_doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_NO_DATA))
            errno = EPIPE;
        if (done <= 0) return false;
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool rewind_file(int fd) {
    return _lseeki64(fd, 0, SEEK_SET) == 0;
}

bool state_of_open(int fd, file_state& state) {
    struct _stat64 status;
    if (_fstat64(fd, &status) != 0) return false;
    state = {GetFileType(win32::handle_of(fd)) == FILE_TYPE_DISK,
             static_cast<long long>(status.st_size), 0, 0};
    FILETIME written;
    if (state.regular && GetFileTime(win32::handle_of(fd), nullptr, nullptr, &written)) {
        // 100 ns steps since 1601, the precision the file system keeps.
        std::uint64_t ticks = unix_ticks(written);
        state.modified_s = static_cast<long long>(ticks / 10000000);
        state.modified_ns = static_cast<long>(ticks % 10000000) * 100;
    }
    return true;
}

bool is_folder(const char* name) {
    std::wstring wide;
    if (!win32::wide_name(name, wide)) return false;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool regular_files_in(const char* name, std::vector<std::string>& names, int& error) {
    std::wstring wide;
    if (!win32::wide_name(name, wide)) {
        error = errno;
        return false;
    }
    // wide_name keeps the terminating zero; the pattern goes on after the folder's name.
    if (!wide.empty() && wide.back() == L'\0') wide.pop_back();
    if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/' && wide.back() != L':')
        wide += L'\\';
    wide += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        win32::set_errno_from_last_error();
        error = errno;
        return false;
    }
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        int n = WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
        if (n <= 1) continue;
        std::string utf8(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, utf8.data(), n, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(n - 1));
        names.push_back(utf8);
    } while (FindNextFileW(search, &found));
    bool ended = GetLastError() == ERROR_NO_MORE_FILES;
    if (!ended) {
        win32::set_errno_from_last_error();
        error = errno;
    }
    FindClose(search);
    return ended;
}

bool make_or_find_folder(const char* name, int& error) {
    if (win32::drops_trailing(name)) {
        error = error_trailing_name;
        return false;
    }
    std::wstring wide;
    if (!win32::wide_name(name, wide)) {
        error = errno;
        return false;
    }
    if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
    // The reason is the make's, not that of the look that follows it.
    DWORD refused = GetLastError();
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (refused == ERROR_ALREADY_EXISTS || attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
        error = ENOTDIR;
        return false;
    }
    SetLastError(refused);
    win32::set_errno_from_last_error();
    error = errno;
    return false;
}

long long position_of(int fd) {
    return _lseeki64(fd, 0, SEEK_CUR);
}

bool sync_file(int fd) {
    if (FlushFileBuffers(win32::handle_of(fd))) return true;
    win32::set_errno_from_last_error();
    return false;
}

bool identity_of_open(std::FILE* file, file_identity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(win32::handle_of(_fileno(file)), &info)) return false;
    identity = identity_in(info);
    return true;
}

bool allow_open_files(std::size_t) {
    return true;  // handles have no such limit: the replaced files that the staged ones hold
}

identity_found identity_of_name(const char* name, file_identity& identity) {
    // Backup semantics open a directory too; no access is asked, so no lock stands in the way.
    HANDLE h = open_existing(name, 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_NAME:
            case ERROR_FILENAME_EXCED_RANGE:
                return identity_found::no_file;
            default:
                win32::set_errno_from_last_error();
                return identity_found::unknown;
        }
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(h, &info);
    if (!known) win32::set_errno_from_last_error();
    CloseHandle(h);
    if (!known) return identity_found::unknown;
    identity = identity_in(info);
    return identity_found::found;
}

}  // namespace linkstat
