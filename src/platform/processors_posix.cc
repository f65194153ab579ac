// The affinity mask says what the process may use, which a container or taskset narrows.
#include <pthread.h>
#include <sched.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void prepare_worker_threads() {
#if defined(__GLIBC__)
    // glibc gives a thread an arena of its own at its first malloc or free, and makes arenas one
    // at a time under one lock (0.2 to 0.3 ms each here). std::thread frees its start state on
    // the new thread, so every worker made one as it ended, in turn, while the run waited to
    // join them. The workers allocate nothing else: one arena costs them no waiting.
    mallopt(M_ARENA_MAX, 1);
    // A default stack of 8 MiB is backed by a 2 MiB huge page at its first touch where
    // transparent huge pages are on, and glibc unmaps each stack beyond its 40 MiB cache as its
    // thread ends, both on the run's way. The workers need little stack; Windows gives 1 MiB.
    constexpr std::size_t stack_bytes = std::size_t{1} << 20;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return;
    if (pthread_attr_setstacksize(&attr, stack_bytes) == 0) pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
#endif
}

}  // namespace linkstat
