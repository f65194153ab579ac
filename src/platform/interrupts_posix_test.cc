// Tests of the watched temporaries on POSIX, where an interrupt's handler may run on any thread:
// it must find every watched temporary while another thread takes one off the list.
#include "platform/interrupts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace linkstat {
namespace {

namespace fs = std::filesystem;

// Lays a temporary of `file`'s name in its folder again.
void lay_temporary(const staged_file& file) {
    int fd = openat(file.folder, file.temporary, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
}

// A new folder of the test's own, or an empty path.
fs::path fresh_folder() {
    std::string pattern = (fs::temp_directory_path() / "linkstat_watch_XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

void remove_folder(const fs::path& dir) {
    std::error_code error;
    fs::remove_all(dir, error);
}

bool temporary_exists(const staged_file& file) {
    return faccessat(file.folder, file.temporary, F_OK, 0) == 0;
}

// Round after round, one thread takes a file off the list while this one removes the watched
// temporaries, as a handler would: the file watched after it must go every time. Taking a file
// off once moved the last one into its slot, behind a handler that had passed it.
TEST(WatchedTemporaries, AHandlerFindsEveryFileWhileAnotherIsTakenOff) {
    const fs::path dir = fresh_folder();
    ASSERT_FALSE(dir.empty());
    guard_interrupts(2);
    auto taken_off = std::make_unique<staged_file>();
    auto kept = std::make_unique<staged_file>();
    for (staged_file* file : {taken_off.get(), kept.get()}) {
        std::FILE* stream = stage_file(*file, (dir / "out").c_str());
        ASSERT_NE(stream, nullptr);
        std::fclose(stream);
    }

    std::atomic<int> round{0};
    std::atomic<int> taken{0};
    std::atomic<bool> done{false};
    std::thread taker([&] {
        for (int seen = 1; !done; ++seen) {
            while (round.load() < seen && !done) {
            }
            unwatch_temporary(taken_off.get());
            taken = seen;
        }
    });
    int missed = 0;
    int rounds = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
        // The list holds the one taken off first, then the kept one. Each round is a run of
        // its own, since the removal ends the one before.
        guard_interrupts(2);
        unwatch_temporary(taken_off.get());
        unwatch_temporary(kept.get());
        {
            interrupts_held held;
            watch_temporary(taken_off.get());
            watch_temporary(kept.get());
        }
        lay_temporary(*kept);
        round = ++rounds;
        remove_watched_temporaries();
        while (taken.load() < rounds) {
        }
        if (temporary_exists(*kept)) ++missed;
    }
    done = true;
    taker.join();

    EXPECT_EQ(missed, 0) << "of " << rounds << " rounds";
    guard_interrupts(2);
    discard_staged(*taken_off);
    discard_staged(*kept);
    release_interrupts();
    remove_folder(dir);
}

// A temporary beyond the room that the run made is refused with its rule, and leaves nothing.
TEST(WatchedTemporaries, OneBeyondTheRoomIsRefusedAndLeavesNothing) {
    const fs::path dir = fresh_folder();
    ASSERT_FALSE(dir.empty());
    guard_interrupts(1);
    auto first = std::make_unique<staged_file>();
    auto second = std::make_unique<staged_file>();
    std::FILE* stream = stage_file(*first, (dir / "a").c_str());
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    EXPECT_EQ(stage_file(*second, (dir / "b").c_str()), nullptr);
    EXPECT_STREQ(second->rule, unwatched_rule);
    discard_staged(*first);
    EXPECT_TRUE(fs::is_empty(dir));
    release_interrupts();
    remove_folder(dir);
}

// The removal waits for a hold on another thread, which may be making a temporary, and lets no
// hold begin after it: the temporary watched within that hold goes too.
TEST(WatchedTemporaries, TheRemovalWaitsForAStagingOnAnotherThread) {
    const fs::path dir = fresh_folder();
    ASSERT_FALSE(dir.empty());
    guard_interrupts(1);
    auto file = std::make_unique<staged_file>();
    std::FILE* stream = stage_file(*file, (dir / "out").c_str());
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    unwatch_temporary(file.get());
    std::atomic<bool> holding{false};
    std::thread stager([&] {
        interrupts_held held;
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        watch_temporary(file.get());
    });
    while (!holding) {
    }
    remove_watched_temporaries();
    EXPECT_FALSE(temporary_exists(*file)) << "the removal passed a staging under way";
    stager.join();
    guard_interrupts(1);  // a new run, whose holds may begin again
    discard_staged(*file);
    release_interrupts();
    remove_folder(dir);
}

}  // namespace
}  // namespace linkstat
