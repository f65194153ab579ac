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

bool temporary_exists(const staged_file& file) {
    return faccessat(file.folder, file.temporary, F_OK, 0) == 0;
}

// Round after round, one thread takes a file off the list while this one removes the watched
// temporaries, as a handler would: the file watched after it must go every time. Taking a file
// off once moved the last one into its slot, behind a handler that had passed it.
TEST(WatchedTemporaries, AHandlerFindsEveryFileWhileAnotherIsTakenOff) {
    std::string pattern = (fs::temp_directory_path() / "linkstat_watch_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    guard_interrupts();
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
        // The list holds the one taken off first, then the kept one.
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
    discard_staged(*taken_off);
    discard_staged(*kept);
    release_interrupts();
    std::error_code error;
    fs::remove_all(dir, error);
}

}  // namespace
}  // namespace linkstat
