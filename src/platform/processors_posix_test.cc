// The processors' count follows the affinity mask, which a child narrows to one processor, and
// a worker moved off its creator's processor is left free to run on any.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/processors.h"

namespace linkstat {
namespace {

// The count follows the affinity mask, which a child narrows to one processor.
TEST(AvailableProcessors, FollowsTheAffinityMask) {
    EXPECT_GE(available_processors(), 1);
    pid_t child = fork();
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) _exit(2);
        int first = 0;
        while (!CPU_ISSET(first, &set))
            ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(2);
        _exit(available_processors() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A worker moved off its creator's processor may run on any of the process's processors again
// once it is there: a worker left on one processor would hold its share of a run to it.
TEST(LeaveCreatorProcessor, LeavesTheThreadFreeToRunAnywhere) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int creator = current_processor();
    for (int nth = 0; nth < 4; ++nth) {
        SCOPED_TRACE(nth);
        cpu_set_t after;
        CPU_ZERO(&after);
        std::thread worker([&] {
            leave_creator_processor(creator, nth);
            sched_getaffinity(0, sizeof after, &after);
        });
        worker.join();
        EXPECT_TRUE(CPU_EQUAL(&after, &allowed)) << CPU_COUNT(&after) << " processors left";
    }
}

}  // namespace
}  // namespace linkstat
