// Memory stays fixed whatever the log holds: a long log with a very long line in it needs no
// more memory than a short one, with one thread and with eight.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

long peak_for(const std::string& log, const std::vector<std::string>& options) {
    scratch_dir dir;
    write_file(dir.at("link.log"), log);
    run_result run = run_linkstat(dir, "link.log\n", options);
    EXPECT_EQ(run.status, 0) << run.out;
    return run.peak_kib;
}

TEST(FixedMemory, LongLogWithAMillionCharacterLineNeedsNoMoreMemory) {
#if defined(LINKSTAT_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own memory is not the program's";
#endif
    if (peak_for("", {}) < 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "GNU time (/usr/bin/time) is needed";
        GTEST_SKIP() << "GNU time (/usr/bin/time) is not installed";
    }
    std::string big = numbered_reports(100000);
    big += "#" + std::string(1000000, 'x') + "\r\n";
    big += numbered_reports(100000);
    // Under an emulator the peak holds the emulator's translated code too, which the long line's
    // own path adds, on each thread that runs it: 1.5 to 2.5 MiB more, with one thread as soon
    // as the program's start no longer translates the pages that path shares. The program's own
    // bound holds where it runs natively.
    const long slack_kib = std::string(LINKSTAT_EMULATOR).empty() ? 1024 : 4096;
    // One thread, with and without the report page (its chart series are as fixed as the rest).
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-j", "1"}, std::vector<std::string>{"-j", "1", "--html"}}) {
        SCOPED_TRACE(options.back());
        long small = peak_for(numbered_reports(1000), options);
        long large = peak_for(big, options);
        EXPECT_LT(large - small, slack_kib)
            << "peak " << small << " KiB for 1,000 lines, " << large
            << " KiB for 200,000 lines and one of 1,000,000 characters";
    }

    // Eight workers: the smaller log has just more blocks than the workers have slots.
    long small_in_blocks = peak_for(numbered_reports(100000), {"-j", "8"});
    long large_in_blocks = peak_for(big, {"-j", "8"});
    EXPECT_LT(large_in_blocks - small_in_blocks, slack_kib)
        << "peak with 8 workers " << small_in_blocks << " KiB for 100,000 lines, "
        << large_in_blocks << " KiB for 200,000 lines and one of 1,000,000 characters";
    // Under an emulator the peak is the emulator's, which keeps more for each thread.
    if (std::string(LINKSTAT_EMULATOR).empty()) {
        EXPECT_LE(large_in_blocks, 16 * 1024) << "peak with 8 workers";
    }
}

}  // namespace
}  // namespace linkstat_test
