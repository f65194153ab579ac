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

int current_processor() {
#if defined(__GLIBC__)
    return sched_getcpu();
#else
    return -1;
#endif
}

void leave_creator_processor(int creator, int nth) {
#if defined(__GLIBC__)
    if (creator < 0 || nth < 0) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    int others = CPU_COUNT(&allowed) - (CPU_ISSET(creator, &allowed) ? 1 : 0);
    if (others <= 0) return;
    int skip = nth % others;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed) || cpu == creator || skip-- > 0) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        // The first call moves the thread there at once; the second lets it go anywhere
        // again, and the scheduler has no reason to move a thread that runs where it may.
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            sched_setaffinity(0, sizeof allowed, &allowed);
        return;
    }
#else
    (void)creator;
    (void)nth;
#endif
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
