// The affinity mask says what the process may use, which a container or taskset narrows.
#include <sched.h>

#include <cerrno>
#include <thread>

#include "platform/processors.h"

namespace linkstat {

int available_processors() {
    // A process may be allowed more processors than one fixed set holds: grow until it fits.
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(size));
        if (set == nullptr) break;
        std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(size));
        CPU_ZERO_S(bytes, set);
        int got = sched_getaffinity(0, bytes, set);
        int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got == 0) return count > 0 ? count : 1;
        if (errno != EINVAL) break;
    }
    unsigned known = std::thread::hardware_concurrency();
    return known > 0 ? static_cast<int>(known) : 1;
}

}  // namespace linkstat
