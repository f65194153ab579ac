// The behaviour that a system's own ways could change, held on every system: what Windows
// names allow (drives, backslashes, other letter case), UTF-8 names, a replaced output, a
// read-only one, a locked log or output (Windows), and an interrupt in the middle of a run
// (Ctrl-C through the console handler).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

#ifdef LINKSTAT_TESTED_ON_WINDOWS
constexpr bool on_windows = true;
#else
constexpr bool on_windows = false;
#endif

std::string sample_log() {
    return read_file(source_path("examples/sample.log"));
}

// Every line of every output ends in one CR LF, the page's in LF, and a second run replaces
// what the first one wrote.
TEST(SameEverywhere, EachLineEndsOnceAndASecondRunReplacesTheFirst) {
    scratch_dir dir;
    write_file(dir.at("sample.log"), sample_log());
    run_result first = run_linkstat(dir, "", {"--html", "sample.log"});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    std::map<std::string, std::string> files = undated_files_in(dir.run());
    for (const auto& [name, bytes] : files) {
        if (name == "sample.log") continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(occurrences(bytes, "\r\r"), 0u);
        EXPECT_EQ(occurrences(bytes, "\r\n"),
                  name.ends_with(".html") ? 0u : occurrences(bytes, "\n"));
    }
    run_result second = run_linkstat(dir, "", {"--html", "sample.log"});
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(undated_files_in(dir.run()), files);
}

// The log is refused as its own output however the output's name reaches it.
TEST(SameEverywhere, TheLogIsRefusedAsAnOutputThroughAHardLinkOrInOtherLetterCase) {
    struct refusal_case {
        const char* label;
        const char* log;    // the log's own name
        const char* typed;  // the name the run is given
        const char* other;  // a hard link to the log with this name, or null
        bool windows_only;  // needs a file system that is blind to letter case
    };
    const std::vector<refusal_case> cases = {
        {"a hard link", "LINK0911.TXT", "LINK0911.TXT", "LINK0911.HIS", false},
        {"other letter case", "link0911.his", "link0911.his", nullptr, true},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.windows_only && !on_windows) continue;
        scratch_dir dir;
        write_file(dir.at(c.log), sample_log());
        if (c.other) fs::create_hard_link(dir.at(c.log), dir.at(c.other));
        std::map<std::string, std::string> before = files_in(dir.run());
        run_result run = run_linkstat(dir, "", {c.typed});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Input file " + std::string(c.typed) + " is also output file " +
                               std::string(c.typed).substr(0, 8) + ".HIS.\n");
        EXPECT_EQ(files_in(dir.run()), before);
    }
}

// A log named with its drive and backslashes, or relative to the folder above, gets its
// outputs beside it, as a log named with slashes does.
TEST(SameEverywhere, AWindowsNameWithItsDriveOrBackslashesNamesTheLogsFolder) {
    if (!on_windows) GTEST_SKIP() << "drives and backslashes are Windows names";
    for (bool with_drive : {true, false}) {
        scratch_dir dir;
        fs::create_directory(dir.at("logs"));
        write_file(dir.at("logs") / "sample.log", sample_log());
        // Wine's drive Z: is the root of this machine's file system.
        std::string typed =
            with_drive ? "Z:" + replace_all(fs::absolute(dir.at("logs")).string(), "/", "\\") +
                             "\\sample.log"
                       : "..\\run\\logs\\sample.log";
        SCOPED_TRACE(typed);
        run_result run = run_linkstat(dir, "", {typed});
        EXPECT_EQ(run.status, 0) << run.out;
        std::vector<std::string> names;
        for (const expected_output& output : expected_outputs())
            names.push_back(output.after_log ? "logs/sample.l" + output.name : output.name);
        for (const std::string& name : names)
            EXPECT_TRUE(fs::is_regular_file(dir.at(name))) << name;
    }
}

// A name in UTF-8 opens the log and names its outputs, whatever the system's code page.
TEST(SameEverywhere, AUtf8NameIsTheLogsName) {
    scratch_dir dir;
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC.log";  // 日本.log
    write_file(dir.at(name), sample_log());
    run_result run = run_linkstat(dir, "", {name});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::string base = name.substr(0, 8);
    for (const char* ext : {".sum", ".MY", ".HIS"})
        EXPECT_TRUE(fs::exists(dir.at(base + ext))) << ext;
    EXPECT_NE(read_file(dir.at(base + ".MY")).find("#Input file is [" + name + "]."),
              std::string::npos);
}

// Starts the program in `dir` on `args`, its console written to files of `io`; its process.
pid_t start_program(const scratch_dir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> words = program_argv();
    words.insert(words.end(), args.begin(), args.end());
    fs::path io = dir.run().parent_path() / "io";
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.run().c_str()) != 0) _exit(127);
        std::FILE* out = std::freopen((io / "stdout").c_str(), "w", stdout);
        std::FILE* err = std::freopen((io / "stderr").c_str(), "w", stderr);
        if (!out || !err) _exit(127);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// An output that its owner made read-only is refused whoever runs, and nothing is replaced; on
// Windows the read-only attribute says so.
TEST(SameEverywhere, AReadOnlyOutputIsRefusedAndReplacesNothing) {
    scratch_dir dir;
    write_file(dir.at("LINK0911.TXT"), sample_log());
    ASSERT_EQ(run_linkstat(dir, "", {"LINK0911.TXT"}).status, 0);
    fs::permissions(dir.at("LINK0911.HIS"), fs::perms(0444));
    std::map<std::string, std::string> before = files_in(dir.run());
    run_result refused = run_linkstat(dir, "", {"LINK0911.TXT"});
    fs::permissions(dir.at("LINK0911.HIS"), fs::perms(0644));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "Cannot open .HIS file.");
    EXPECT_EQ(refused.err, "linkstat: LINK0911.HIS: read-only for its owner\n");
    EXPECT_EQ(files_in(dir.run()), before);
}

// A file that another program holds without sharing it is refused, as the log and as an
// output, and nothing is replaced: hold_file.exe holds it, as a modem program might.
TEST(SameEverywhere, ALockedLogOrOutputIsRefusedAndReplacesNothing) {
#ifndef LINKSTAT_TESTED_ON_WINDOWS
    GTEST_SKIP() << "files are locked by sharing modes on Windows";
#else
    struct locked_case {
        const char* held;
        std::string out;
        std::string err;
    };
    const std::vector<locked_case> cases = {
        {"LINK0911.TXT", "Cannot open LINK0911.TXT\n",
         "linkstat: LINK0911.TXT: Permission denied\n"},
        {"LINK0911.HIS", "Cannot open .HIS file.", "linkstat: LINK0911.HIS: Permission denied\n"},
    };
    for (const locked_case& c : cases) {
        SCOPED_TRACE(c.held);
        scratch_dir dir;
        write_file(dir.at("LINK0911.TXT"), sample_log());
        ASSERT_EQ(run_linkstat(dir, "", {"LINK0911.TXT"}).status, 0);
        std::map<std::string, std::string> before = files_in(dir.run());
        int to_holder[2];
        int from_holder[2];
        ASSERT_EQ(pipe(to_holder), 0);
        ASSERT_EQ(pipe(from_holder), 0);
        pid_t holder = fork();
        if (holder == 0) {
            dup2(to_holder[0], 0);
            dup2(from_holder[1], 1);
            close(to_holder[1]);
            close(from_holder[0]);
            std::string emulator = program_argv().front();
            std::string path = dir.at(c.held).string();
            execl(emulator.c_str(), emulator.c_str(), LINKSTAT_HOLD_FILE, path.c_str(), nullptr);
            _exit(127);
        }
        close(to_holder[0]);
        close(from_holder[1]);
        char said[8] = {};
        ASSERT_GT(read(from_holder[0], said, sizeof said - 1), 0) << "the holder never held it";
        run_result refused = run_linkstat(dir, "", {"LINK0911.TXT"});
        close(to_holder[1]);
        waitpid(holder, nullptr, 0);
        close(from_holder[0]);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, c.out);
        EXPECT_EQ(refused.err, c.err);
        EXPECT_EQ(files_in(dir.run()), before);
    }
#endif
}

// Whether a temporary ".NAME.XXXXXX" stands in `dir`.
bool temporary_in(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(".")) return true;
    }
    return false;
}

// Ctrl-C while the outputs are written leaves the earlier outputs whole and no temporary: SIGINT
// reaches the program, through Wine, as Ctrl-C to its console handler. (Faults holds the
// signals of POSIX systems.)
TEST(SameEverywhere, CtrlCInTheMiddleOfARunLeavesTheEarlierOutputsAndNoTemporary) {
    if (!on_windows) GTEST_SKIP() << "the console handler is Windows's";
    scratch_dir dir;
    std::string log;
    for (int copy = 0; copy < 1500; ++copy)
        log += sample_log();
    write_file(dir.at("long.log"), log);
    ASSERT_EQ(run_linkstat(dir, "", {"long.log"}).status, 0);
    std::map<std::string, std::string> before = files_in(dir.run());

    pid_t child = start_program(dir, {"-j1", "long.log"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!temporary_in(dir.run()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(temporary_in(dir.run())) << "the run never began its outputs";
    kill(child, SIGINT);
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);

    // Windows ends a process on Ctrl-C with STATUS_CONTROL_C_EXIT, of which Wine keeps the low
    // byte.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == (0xC000013A & 0xFF)) << raw;
    EXPECT_EQ(files_in(dir.run()), before);
    EXPECT_FALSE(temporary_in(dir.run()));
}

}  // namespace
}  // namespace linkstat_test
