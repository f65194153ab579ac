// Memory stays fixed whatever the log holds: a long log with a very long line in it needs no
// more memory than a short one.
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

long peak_for(const std::string& log, bool html = false) {
    scratch_dir dir;
    write_file(dir.at("link.log"), log);
    run_result run = run_linkstat(
        dir, "link.log\n", html ? std::vector<std::string>{"--html"} : std::vector<std::string>{});
    EXPECT_EQ(run.status, 0) << run.out;
    return run.peak_kib;
}

TEST(FixedMemory, LongLogWithAMillionCharacterLineNeedsNoMoreMemory) {
#if defined(LINKSTAT_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own memory is not the program's";
#endif
    if (peak_for("") < 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "GNU time (/usr/bin/time) is needed";
        GTEST_SKIP() << "GNU time (/usr/bin/time) is not installed";
    }
    std::string big = report_lines(100000);
    big += "#" + std::string(1000000, 'x') + "\r\n";
    big += report_lines(100000);
    // With the report page too: its chart series are as fixed as the rest.
    for (bool html : {false, true}) {
        SCOPED_TRACE(html ? "with --html" : "without --html");
        long small = peak_for(report_lines(1000), html);
        long large = peak_for(big, html);
        EXPECT_LT(large - small, 1024) << "peak " << small << " KiB for 1,000 lines, " << large
                                       << " KiB for 200,000 lines and one of 1,000,000 characters";
    }
}

}  // namespace
}  // namespace linkstat_test
