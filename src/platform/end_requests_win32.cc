// A console handler registered after the interrupts' own is called before it: it takes the
// first request for itself and passes every later one on, to the handler that removes the
// temporaries and ends the process.
#include <windows.h>

#include <atomic>

#include "platform/end_requests.h"

namespace linkstat {
namespace {

std::atomic<int> requests{0};
bool caught = false;
// Set at each request, so that the wait ends at once.
HANDLE request_event = nullptr;

BOOL WINAPI note_end_request(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (requests.fetch_add(1) > 0) return FALSE;
    if (request_event) SetEvent(request_event);
    return TRUE;
}

}  // namespace

void catch_end_requests() {
    requests = 0;
    if (!request_event) request_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    caught = SetConsoleCtrlHandler(note_end_request, TRUE) != 0;
}

void release_end_requests() {
    if (caught) SetConsoleCtrlHandler(note_end_request, FALSE);
    caught = false;
}

int end_requests() {
    return requests.load();
}

void wait_unless_ending(int, int milliseconds) {
    // The log is polled: change notifications miss appends while the writer holds the file.
    if (requests.load() > 0) return;
    if (request_event)
        WaitForSingleObject(request_event, static_cast<DWORD>(milliseconds));
    else
        Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace linkstat
