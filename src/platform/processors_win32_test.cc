// The processors' count follows the affinity mask, narrowed here to one processor and put back.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/processors.h"

namespace linkstat {
namespace {

TEST(AvailableProcessors, FollowsTheAffinityMask) {
    EXPECT_GE(available_processors(), 1);
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask));
    DWORD_PTR first = process_mask & (~process_mask + 1);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), first));
    int narrowed = available_processors();
    SetProcessAffinityMask(GetCurrentProcess(), process_mask);
    EXPECT_EQ(narrowed, 1);
}

}  // namespace
}  // namespace linkstat
