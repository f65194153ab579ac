// Ctrl-C, Ctrl-Break and the console closed call the handler on a thread of its own, while
// the run goes on: blocking signals would protect nothing, so the list of temporaries and each
// path on it change only under the floor's own lock, which the handler takes and keeps until
// the process has ended.
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/interrupts.h"
#include "platform/staged_files.h"

namespace linkstat {
namespace {

// Recursive: the commit of a set holds it around each commit, which holds it too.
std::recursive_mutex temporaries_lock;
std::unique_ptr<const staged_file*[]> watched;  // slots made before the staging, only grown
int watched_slots = 0;
int watched_room = 0;  // the run's bound
int watched_count = 0;
bool guarded = false;

// Without the lock: the one who calls it may hold it, and the process ends next.
void remove_every_watched() {
    for (int i = 0; i < watched_count; ++i) {
        if (!watched[i]->temporary[0]) continue;
        // No allocation: memory may be what ran out.
        wchar_t wide[max_path_bytes];
        if (MultiByteToWideChar(CP_UTF8, 0, watched[i]->temporary, -1, wide, max_path_bytes) > 0)
            DeleteFileW(wide);
    }
}

BOOL WINAPI remove_temporaries_and_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    temporaries_lock.lock();
    remove_every_watched();
    // The status that the default handler ends with.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

interrupts_held::interrupts_held() : saved_{} {
    temporaries_lock.lock();
}

interrupts_held::~interrupts_held() {
    temporaries_lock.unlock();
}

interrupts_kept_from_new_threads::interrupts_kept_from_new_threads() : saved_{} {}

interrupts_kept_from_new_threads::~interrupts_kept_from_new_threads() = default;

bool watch_temporary(const staged_file* file) {
    interrupts_held held;
    if (watched_count == watched_room) return false;
    watched[watched_count++] = file;
    return true;
}

void unwatch_temporary(const staged_file* file) {
    interrupts_held held;
    for (int i = 0; i < watched_count; ++i) {
        if (watched[i] != file) continue;
        watched[i] = watched[watched_count - 1];
        --watched_count;
        return;
    }
}

void guard_interrupts(int most_temporaries) {
    {
        interrupts_held held;
        if (most_temporaries > watched_slots) {
            watched.reset(new const staged_file*[most_temporaries]);
            watched_slots = most_temporaries;
        }
        watched_room = most_temporaries;
        watched_count = 0;
    }
    guarded = SetConsoleCtrlHandler(remove_temporaries_and_end, TRUE);
}

void remove_watched_temporaries() {
    remove_every_watched();
}

void release_interrupts() {
    if (guarded) SetConsoleCtrlHandler(remove_temporaries_and_end, FALSE);
    guarded = false;
    interrupts_held held;
    watched_count = 0;
}

}  // namespace linkstat
