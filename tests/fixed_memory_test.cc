// Memory stays fixed whatever the log holds: a long log with a very long line in it needs no
// more memory than a short one, with one thread and with eight.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

std::string report_lines(int count) {
    std::string log;
    for (int i = 0; i < count; ++i) {
        const char* call = i % 2 ? "W1XYZ " : "DL1ABC";
        char line[80];
        std::snprintf(line, sizeof line,
                      "%02d%02d%02d  %s  8P2A  %2d  %3d  %2d  %3d  %2d  %s  %2d\r\n", i / 3600 % 24,
                      i / 60 % 60, i % 60, call, i % 7 - 3, 100 + i % 90, 10 + i % 20, i % 40 - 20,
                      i % 30, i % 10 ? std::to_string(i % 100).c_str() : "XX", 40 + i % 50);
        log += line;
    }
    return log;
}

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
    std::string big = report_lines(100000);
    big += "#" + std::string(1000000, 'x') + "\r\n";
    big += report_lines(100000);
    // One thread, with and without the report page (its chart series are as fixed as the rest).
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-j", "1"}, std::vector<std::string>{"-j", "1", "--html"}}) {
        SCOPED_TRACE(options.back());
        long small = peak_for(report_lines(1000), options);
        long large = peak_for(big, options);
        EXPECT_LT(large - small, 1024) << "peak " << small << " KiB for 1,000 lines, " << large
                                       << " KiB for 200,000 lines and one of 1,000,000 characters";
    }

    // Eight workers: the smaller log has just more blocks than the workers have slots.
    long small_in_blocks = peak_for(report_lines(100000), {"-j", "8"});
    long large_in_blocks = peak_for(big, {"-j", "8"});
    EXPECT_LT(large_in_blocks - small_in_blocks, 1024)
        << "peak with 8 workers " << small_in_blocks << " KiB for 100,000 lines, "
        << large_in_blocks << " KiB for 200,000 lines and one of 1,000,000 characters";
    // Under an emulator the peak is the emulator's, which keeps more for each thread.
    if (std::string(LINKSTAT_EMULATOR).empty()) {
        EXPECT_LE(large_in_blocks, 16 * 1024) << "peak with 8 workers";
    }
}

}  // namespace
}  // namespace linkstat_test
