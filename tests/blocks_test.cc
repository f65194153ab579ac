// The record pass in blocks gives the bytes of the pass in turn: every output (the report page
// too) and the console the same for 1, 2, 3 and 8 workers, with blocks small enough
// (LINKSTAT_BLOCK_BYTES) that short logs span many of them, and at the real block size on a log
// large enough for threads.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

// What a run leaves: status, console, errors and every file, the summary date blanked.
struct run_outputs {
    int status;
    std::string out, err;
    std::map<std::string, std::string> files;
    bool operator==(const run_outputs&) const = default;
};

run_outputs run_with_jobs(const std::string& log, int jobs, const std::string& block_bytes,
                          bool html = true) {
    scratch_dir dir;
    write_file(dir.at("link.log"), log);
    if (block_bytes.empty())
        unsetenv(block_bytes_variable);
    else
        setenv(block_bytes_variable, block_bytes.c_str(), 1);
    std::vector<std::string> args = {"-j", std::to_string(jobs), "link.log"};
    if (html) args.insert(args.begin(), "--html");
    run_result run = run_linkstat(dir, "", args);
    unsetenv(block_bytes_variable);
    return {run.status, undated(run.out), run.err, undated_files_in(dir.run())};
}

// Holds the runs with 2, 3 and 8 workers to the run with one, for each block size, with the
// report page (whose chart series the writer feeds in log order) and once without it.
void expect_same_for_every_worker_count(const std::string& log,
                                        const std::vector<std::string>& block_sizes) {
    const run_outputs one = run_with_jobs(log, 1, "");
    ASSERT_EQ(one.files.size(), 12u) << one.out << one.err;
    const run_outputs one_plain = run_with_jobs(log, 1, "", false);
    EXPECT_TRUE(run_with_jobs(log, 3, block_sizes.front(), false) == one_plain)
        << "without the page";
    // More workers than the pass in blocks takes are accepted, and it reads with its most.
    EXPECT_TRUE(run_with_jobs(log, 1024, block_sizes.front(), false) == one_plain)
        << "with 1024 asked for";
    for (const std::string& block : block_sizes) {
        for (int jobs : {2, 3, 8}) {
            SCOPED_TRACE(std::to_string(jobs) + " workers, blocks of " +
                         (block.empty() ? std::string("the program's size") : block));
            run_outputs many = run_with_jobs(log, jobs, block);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
            ASSERT_EQ(many.files.size(), one.files.size());
            for (const auto& [name, bytes] : one.files)
                EXPECT_TRUE(many.files.at(name) == bytes) << name << " differs";
        }
    }
}

// A report of exactly 53 bytes with CR LF, so that block sizes can put an edge between any
// two reports or inside one.
std::string report_at(int seconds, const std::string& call, int n) {
    char line[80];
    std::snprintf(line, sizeof line,
                  "%02d%02d%02d  %-6s  %-5s  %2d  %3d  %2d  %3d  %2d  %2s  %2d\r\n",
                  seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, call.c_str(),
                  n % 3 ? "8P2A" : "16PSM", n % 7 - 3, 100 + n % 90, 10 + n % 20, n % 40 - 20,
                  n % 30, n % 10 ? std::to_string(n % 100).c_str() : "XX", 40 + n % 50);
    return line;
}

// `count` reports, the calls alternating, from `start` seconds on in steps of `step` seconds:
// a step of hours makes the day pass many times.
std::string session(int count, int start, int step, const std::string& my = "DL1ABC",
                    const std::string& hs = "W1XYZ") {
    std::string log;
    for (int i = 0; i < count; ++i)
        log += report_at(start + i * step, i % 2 ? hs : my, i);
    return log;
}

const std::vector<std::string> small_blocks = {"13", "52", "53", "54", "106", "1000"};

TEST(RecordPassInBlocks, TheFixturesGiveTheSameBytes) {
    for (const char* fixture : {"examples/sample.log", "examples/midnight.log"}) {
        SCOPED_TRACE(fixture);
        expect_same_for_every_worker_count(read_file(source_path(fixture)), {"100", "4096"});
    }
}

// Every case of `cases`, each a name and a log, the same whatever the workers and blocks.
void expect_same_for_every_case(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [name, log] : cases) {
        SCOPED_TRACE(name);
        expect_same_for_every_worker_count(log, small_blocks);
    }
}

// The time line's cases apart from the bytes' (below), so that each test stays short under an
// emulator.
TEST(RecordPassInBlocks, GeneratedLogsAcrossMidnightGiveTheSameBytes) {
    expect_same_for_every_case({
        // Steps of 5 h 1 s: a midnight every fifth report, so inside blocks and, with blocks of
        // a whole number of reports, at their edges.
        {"midnights inside blocks and at their edges", session(300, 82800, 18001)},
        // Report 20 is the first after midnight, and it begins at byte 1060 = 20 * 53.
        {"one midnight, at a block edge", session(40, 85800, 30)},
        {"the far end begins on the next day",
         report_at(86000, "DL1ABC", 1) + report_at(100, "W1XYZ", 2) + session(100, 200, 61)},
        {"both calls the same", session(200, 80000, 4000, "DL1ABC", "DL1ABC")},
    });
}

TEST(RecordPassInBlocks, GeneratedLogsOfOddBytesGiveTheSameBytes) {
    const std::string long_line(5000, 'x');
    expect_same_for_every_case({
        {"a Ctrl-Z in a middle block", session(100, 3600, 7) +
                                           "120000  DL1A\x1a"
                                           "BC  8P2A  1  2  3  4  5  6  7\r\n" +
                                           session(100, 7200, 7)},
        {"a Ctrl-Z right after a line end", session(60, 3600, 7) + "\x1a" + session(60, 7200, 7)},
        {"lines longer than a block", session(40, 3600, 7) + "#" + long_line + "\r\n" + long_line +
                                          " " + session(1, 0, 0) + "\r" + std::string(3000, '\r') +
                                          session(40, 7200, 7)},
        {"CR bytes and NUL bytes across block edges",
         session(30, 0, 3) + "\r\r\n\r120000  DL1ABC  QPSM  1  2  3  4  5  6  7\r\r\r\r\n" +
             "1200\r00  W1XYZ  QPSM  1  2  3  4  5  6  7" + std::string(1, '\0') + "99\n" +
             session(30, 300, 3)},
        {"lines short of a report by one and the last line without a line end",
         session(30, 0, 3) + std::string(37, '7') + "\n" + std::string(38, '7') + "\n" +
             session(30, 300, 3) + std::string(39, '7')},
        {"a third call among the two", session(60, 0, 9) + session(60, 600, 9, "K9ZZZ", "W1XYZ")},
    });
}

// The program's own block size and threshold: a log of some 3 MB starts threads.
TEST(RecordPassInBlocks, ALogLargeEnoughForThreadsGivesTheSameBytes) {
    expect_same_for_every_worker_count(session(60000, 80000, 1307), {""});
}

// A data file that cannot be written is reported as it is when the pass runs in turn, and the
// other outputs are complete.
TEST(RecordPassInBlocks, AFailedWriteIsReportedAsInTurn) {
    const std::string log = session(2000, 3600, 7);
    std::map<int, run_outputs> runs;
    for (int jobs : {1, 3}) {
        scratch_dir dir;
        write_file(dir.at("link.log"), log);
        std::filesystem::create_symlink("/dev/full", dir.at("link.log.HIS"));
        setenv(block_bytes_variable, "4096", 1);
        run_result run = run_linkstat(dir, "", {"-j", std::to_string(jobs), "link.log"});
        unsetenv(block_bytes_variable);
        runs[jobs] = {run.status, undated(run.out), run.err, undated_files_in(dir.run())};
    }
    EXPECT_EQ(runs[1].status, 1);
    EXPECT_EQ(runs[1].err,
              "Cannot write link.log.HIS\nlinkstat: link.log.HIS: No space left on device\n");
    EXPECT_TRUE(runs[3] == runs[1]);
}

// A block read that fails on a worker ends the run as a failed read in turn does: the message,
// status 1, and no summary.
TEST(RecordPassInBlocks, AFailedReadInAWorkerEndsTheRun) {
    if (!std::string(LINKSTAT_EMULATOR).empty())
        GTEST_SKIP() << "the emulator's own reads would fail under the filter";
    scratch_dir dir;
    write_file(dir.at("link.log"), session(4000, 3600, 7));
    setenv(block_bytes_variable, "4096", 1);
    run_result run = run_linkstat(dir, "", {"-j", "3", "link.log"}, LINKSTAT_FAILING_READS);
    unsetenv(block_bytes_variable);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot read link.log\nlinkstat: link.log: Input/output error\n");
    EXPECT_EQ(run.out.find("16PSM"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(too_few), std::string::npos) << run.out;
}

// The shipped program has no test knobs: its file does not name the test-only block size, and
// with it set it reads a short log in turn, so that none of the reads at offsets that the filter
// fails happens (the test build fails that run, as the test above shows).
TEST(RecordPassInBlocks, TheShippedProgramIgnoresTheTestBlockSize) {
    EXPECT_EQ(read_file(LINKSTAT_BINARY).find(block_bytes_variable), std::string::npos);
    if (!std::string(LINKSTAT_EMULATOR).empty())
        GTEST_SKIP() << "the emulator's own reads would fail under the filter";
    scratch_dir dir;
    write_file(dir.at("link.log"), session(4000, 3600, 7));
    std::string command = "cd " + shell_quote(dir.run().string()) + " && " + block_bytes_variable +
                          "=4096 " + shell_quote(LINKSTAT_FAILING_READS) + " " +
                          shell_quote(LINKSTAT_BINARY) + " -j 3 link.log >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.at("link.log.sum")));
}

}  // namespace
}  // namespace linkstat_test
