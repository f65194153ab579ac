// The process's affinity mask says what it may use; beyond 64 processors it spans groups, and
// then the count of every group's active ones is the nearest answer.
#include <windows.h>

#include <bit>

#include "platform/processors.h"

namespace linkstat {

int available_processors() {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
        process_mask != 0)
        return std::popcount(static_cast<unsigned long long>(process_mask));
    DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return active > 0 ? static_cast<int>(active) : 1;
}

int current_processor() {
    return -1;
}

// Windows places a new thread on a processor of its own choosing.
void leave_creator_processor(int, int) {}

// The linker sets the threads' stacks, and the C runtime's heap is one for every thread.
void prepare_worker_threads() {}

}  // namespace linkstat
