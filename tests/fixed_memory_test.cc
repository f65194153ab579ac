// Memory stays fixed whatever the log holds: a long log with a very long line in it needs no
// more memory than a short one.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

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
    std::string big = numbered_reports(100000);
    big += "#" + std::string(1000000, 'x') + "\r\n";
    big += numbered_reports(100000);
    // With the report page too: its chart series are as fixed as the rest.
    for (bool html : {false, true}) {
        SCOPED_TRACE(html ? "with --html" : "without --html");
        long small = peak_for(numbered_reports(1000), html);
        long large = peak_for(big, html);
        EXPECT_LT(large - small, 1024) << "peak " << small << " KiB for 1,000 lines, " << large
                                       << " KiB for 200,000 lines and one of 1,000,000 characters";
    }
}

}  // namespace
}  // namespace linkstat_test
