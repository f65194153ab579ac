// A temporary is opened with FILE_SHARE_DELETE, so that it can be removed while it is still
// open: a failed run and Ctrl-C leave none behind. The file it replaces is held open for
// deletion while it is staged, so that another program's hold refuses it before any rename. The
// rename replaces the earlier file and is written through. Names are whole paths here (there
// are no folder descriptors); Windows has no owners or modes to keep, and a link is replaced as
// a file.
#include <fcntl.h>
#include <windows.h>

#include <cstring>

#include "platform/interrupts.h"
#include "platform/staged_files.h"
#include "platform/win32_support.h"

namespace linkstat {
namespace {

// How long the set being staged has waited for other programs' holds; a commit starts anew.
std::atomic<int> set_waited_ms{0};

// Removes `path`, open or not; it is gone once its last handle closes.
void remove_named(const char* path) {
    std::wstring wide;
    if (win32::wide_name(path, wide)) DeleteFileW(wide.c_str());
}

std::FILE* refuse(staged_file& file, int error, const char* rule = nullptr) {
    file.error = error;
    file.rule = rule;
    return nullptr;
}

std::FILE* refuse_last_error(staged_file& file) {
    win32::set_errno_from_last_error();
    return refuse(file, errno);
}

// A new file ".NAME.XXXXXX" beside the file, opened for writing.
std::FILE* open_temporary(staged_file& file) {
    std::size_t dir = directory_length(file.name);
    const char* own = file.name + dir;
    std::size_t kept = kept_name_length(own);
    char path[sizeof file.temporary];
    if (dir + kept + temporary_extra >= sizeof path) return refuse(file, ENAMETOOLONG);
    std::memcpy(path, file.name, dir);
    char* at = start_temporary_name(path + dir, own, kept);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unique_letters(at);
        std::wstring wide;
        if (!win32::wide_name(path, wide)) return refuse(file, EINVAL);
        HANDLE h;
        {
            interrupts_held held;
            h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                if (GetLastError() == ERROR_FILE_EXISTS) continue;
                return refuse_last_error(file);
            }
            std::memcpy(file.temporary, path, std::strlen(path) + 1);
            if (!watch_temporary(&file)) {
                CloseHandle(h);
                DeleteFileW(wide.c_str());
                file.temporary[0] = '\0';
                return refuse(file, 0, unwatched_rule);
            }
        }
        std::FILE* stream = win32::stream_of_handle(h, _O_WRONLY, "wb");
        if (!stream) {
            int error = errno;
            discard_staged(file);
            return refuse(file, error);
        }
        return stream;
    }
    return refuse(file, EEXIST);
}

// What stands at `name`: FILE_TYPE_DISK, FILE_TYPE_CHAR, another type, or FILE_TYPE_UNKNOWN
// with `missing` when nothing does. False when it cannot be learnt.
bool type_of(const std::wstring& name, DWORD& attributes, DWORD& type, bool& missing) {
    missing = false;
    attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        missing = GetLastError() == ERROR_FILE_NOT_FOUND;
        return missing;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    HANDLE h = CreateFileW(name.c_str(), 0, win32::share_all, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    type = GetFileType(h);
    CloseHandle(h);
    return true;
}

}  // namespace

unsigned long long process_number() {
    return GetCurrentProcessId();
}

std::FILE* stage_file(staged_file& file, const char* name) {
    clear_staged(file);
    std::size_t n = std::strlen(name);
    if (n >= sizeof file.name) return refuse(file, ENAMETOOLONG);
    std::memcpy(file.name, name, n + 1);
    if (win32::drops_trailing(name)) return refuse(file, error_trailing_name);
    std::wstring wide;
    if (!win32::wide_name(name, wide)) return refuse(file, EINVAL);
    DWORD attributes = 0;
    DWORD type = FILE_TYPE_UNKNOWN;
    bool missing = false;
    if (!type_of(wide, attributes, type, missing)) return refuse_last_error(file);
    if (missing) return open_temporary(file);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return refuse(file, EISDIR);
    if (type == FILE_TYPE_CHAR) {
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, win32::share_all, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return refuse_last_error(file);
        std::FILE* device = win32::stream_of_handle(h, _O_WRONLY, "wb");
        return device ? device : refuse(file, errno ? errno : EMFILE);
    }
    if (type != FILE_TYPE_DISK) return refuse(file, EINVAL, not_a_file_rule);
    if (attributes & FILE_ATTRIBUTE_READONLY) return refuse(file, error_read_only);
    // The access the rename needs, which a program that shares reading and writing but not
    // deletion (an editor, a viewer) refuses: such a file stays as it is.
    HANDLE h = INVALID_HANDLE_VALUE;
    bool opened = win32::retried_while_held(set_waited_ms, [&] {
        h = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, win32::share_all, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    if (!opened) return refuse_last_error(file);
    file.held = h;
    file.replaces = true;
    std::FILE* stream = open_temporary(file);
    if (!stream) let_go_of_folder(file);
    return stream;
}

bool rename_temporary(staged_file& file) {
    let_go_of_folder(file);  // the rename cannot replace a file that is open
    std::wstring from;
    std::wstring to;
    bool moved = win32::wide_name(file.temporary, from) && win32::wide_name(file.name, to) &&
                 win32::retried_while_held(set_waited_ms, [&] {
                     return MoveFileExW(from.c_str(), to.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
                 });
    if (!moved) win32::set_errno_from_last_error();
    return moved;
}

void remove_temporary(const staged_file& file) {
    remove_named(file.temporary);
}

// No folder is held open on Windows, only the file that the temporary replaces.
void let_go_of_folder(staged_file& file) {
    if (file.held) CloseHandle(file.held);
    file.held = nullptr;
}

void start_writeback(int) {}  // Windows has no hint of the kind: the sync does all

int commit_staged_set(staged_file* const files[], int count, const commit_waiting&) {
    // Windows has no folder locks, and a temporary that a stopped run left is kept: its open
    // handle shares deletion, so a live run's could not be told from it.
    int committed = commit_in_order(files, count);
    set_waited_ms = 0;
    return committed;
}

identity_found identity_of_output(const char* name, file_identity& identity, const char*& rule) {
    rule = nullptr;
    return identity_of_name(name, identity);
}

}  // namespace linkstat
