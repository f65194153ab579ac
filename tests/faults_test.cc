// Runs that fail part-way on purpose: system calls made to fail by strace, a file-size limit, a
// log cut while it is read, and signals while the outputs are being written. None may cost an
// earlier run's outputs or leave a temporary behind, and none may end well with wrong data.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

const std::string log_name = "sample.log";

struct outcome {
    int status;  // exit status, 128 + the signal that ended it, or -1 when it had to be stopped
    std::string out, err;
};

fs::path io_path(const scratch_dir& dir, const char* name) {
    return dir.run().parent_path() / "io" / name;
}

// Starts `prefix` (say, strace and its options), then the program on `args`, in `dir`, with
// nothing on standard input and a file-size limit of `size_limit` bytes.
pid_t start(const scratch_dir& dir, const std::vector<std::string>& prefix,
            const std::vector<std::string>& args, rlim_t size_limit = RLIM_INFINITY) {
    std::vector<std::string> words = prefix;
    for (const std::string& word : program_argv())
        words.push_back(word);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string out = io_path(dir, "out").string(), err = io_path(dir, "err").string();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.run().c_str()) != 0) _exit(120);
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(121);
        std::signal(SIGPIPE, SIG_DFL);
        // The leak checker of a sanitized build cannot work under a tracer, and says so.
        if (!prefix.empty()) setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        rlimit limit{size_limit, size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
        // A signal that dumps core (SIGQUIT, SIGXCPU) must leave nothing in the directory.
        rlimit no_core{0, 0};
        if (setrlimit(RLIMIT_CORE, &no_core) != 0) _exit(122);
        execvp(argv[0], argv.data());
        _exit(123);
    }
    return child;
}

// `err` without the lines that begin with `note`.
std::string without_notes(const std::string& err, const std::string& note) {
    std::string kept;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(at, note.size(), note) != 0) kept += err.substr(at, end - at);
        at = end;
    }
    return kept;
}

// `err` without strace's own note on how it resolved a name given to -P (it matches a call's
// name as the call gives it, so a relative name is given as it stands), and without qemu's on a
// signal that dumps core, which the guest's own status already tells.
std::string without_tool_notes(const std::string& err) {
    return without_notes(without_notes(err, "strace: Requested path \""),
                         "qemu: uncaught target signal ");
}

// Waits for `child` at most 20 s.
outcome finish(const scratch_dir& dir, pid_t child) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int raw = 0;
    while (waitpid(child, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &raw, 0);
            return {-1, "", ""};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return {status, read_file(io_path(dir, "out")),
            without_tool_notes(read_file(io_path(dir, "err")))};
}

// strace runs the program when it is installed and the program runs natively.
bool strace_usable() {
    return std::string(LINKSTAT_EMULATOR).empty() &&
           std::system("command -v strace >/dev/null 2>&1") == 0;
}

// strace with `options`; its trace goes nowhere.
std::vector<std::string> strace_words(std::vector<std::string> options) {
    std::vector<std::string> words = {"strace", "-f", "-qq", "-o", "/dev/null"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

// The number of the program's first write to a file whose path holds `fragment`, counted as
// strace counts them for an injection: a clean traced run of the sample log finds it. Counted
// so, not typed, since a sanitizer's runtime may write before the program does.
std::string first_write_to(const std::string& fragment) {
    scratch_dir dir;
    fs::copy_file(source_path("examples/sample.log"), dir.at(log_name));
    std::string trace = io_path(dir, "trace").string();
    std::vector<std::string> words = {"strace", "-f",          "-qq", "-y",
                                      "-e",     "trace=write", "-o",  trace};
    finish(dir, start(dir, words, {log_name}));
    std::map<std::string, int> writes;  // by thread: strace counts each one's calls apart
    std::string text = read_file(trace);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        std::size_t call = line.find(" write(");
        if (call == std::string::npos) continue;
        std::string thread = line.substr(0, call);
        int n = ++writes[thread];
        if (line.find(fragment, call) != std::string::npos) return std::to_string(n);
    }
    ADD_FAILURE() << "no write to " << fragment << " in " << text;
    return "1";
}

// Without strace the fault tests are skipped on a workstation, but CI must have it.
#define REQUIRE_STRACE()                                                \
    do {                                                                \
        if (!strace_usable()) {                                         \
            const char* ci = std::getenv("CI");                         \
            if (ci && std::string(ci) == "true" && !*LINKSTAT_EMULATOR) \
                FAIL() << "strace is not installed (package strace)";   \
            GTEST_SKIP() << "strace cannot trace the program here";     \
        }                                                               \
    } while (false)

// Every entry of `dir` and its bytes ("<not a file>" for anything else): a temporary left
// behind or a file replaced shows.
std::map<std::string, std::string> everything_in(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (auto& entry : fs::directory_iterator(dir)) {
        found[entry.path().filename().string()] = entry.is_regular_file() && !entry.is_symlink()
                                                      ? read_file(entry.path())
                                                      : "<not a file>";
    }
    return found;
}

// The sample log and an earlier run's outputs beside it; returns the whole directory.
std::map<std::string, std::string> sample_with_earlier_outputs(const scratch_dir& dir) {
    fs::copy_file(source_path("examples/sample.log"), dir.at(log_name));
    for (const std::string& name : output_names(log_name))
        write_file(dir.at(name), "earlier " + name + "\r\n");
    return everything_in(dir.run());
}

// A clean run of the sample log in a fresh directory: its console and files, dates taken out.
const outcome& clean_sample_run() {
    static const outcome clean = [] {
        scratch_dir dir;
        fs::copy_file(source_path("examples/sample.log"), dir.at(log_name));
        outcome run = finish(dir, start(dir, {}, {log_name}));
        EXPECT_EQ(run.status, 0);
        return outcome{run.status, undated(run.out), ""};
    }();
    return clean;
}

TEST(Faults, FailedSystemCallsAreReportedAndLeaveTheEarlierOutputs) {
    REQUIRE_STRACE();
    struct fault_case {
        const char* label;
        std::vector<std::string> strace;  // the options of strace_words
        const char* link;                 // a hard link to the log made under this name, if any
        std::string err;
        std::string out;  // "" for none; the clean run's console otherwise
    };
    const std::vector<fault_case> cases = {
        {"the rewind between the passes fails",
         {"-P", log_name, "-e", "inject=lseek:error=EIO"},
         nullptr,
         "Cannot read sample.log\nlinkstat: sample.log: Input/output error\n",
         ""},
        {"a read of the log ends before its size",
         {"-P", log_name, "-e", "inject=read:retval=0:when=1"},
         nullptr,
         "Cannot read sample.log\n"
         "linkstat: sample.log: ended before the size it had when it was opened\n",
         ""},
        {"the identity of an output that is the log cannot be learnt",
         {"-P", "sample.l.MY", "-e", "inject=%%stat:error=EIO"},
         "sample.l.MY",
         "",
         "Input file sample.log is also output file sample.l.MY.\n"},
        {"the disk fills while the data file is written",
         {"-e", "inject=write:error=ENOSPC:when=" + first_write_to(".sample.l.MY.")},
         nullptr,
         "Cannot write sample.l.MY\nlinkstat: sample.l.MY: No space left on device\n",
         "<clean>"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir;
        fs::copy_file(source_path("examples/sample.log"), dir.at(log_name));
        if (c.link) fs::create_hard_link(dir.at(log_name), dir.at(c.link));
        for (const std::string& name : output_names(log_name))
            if (!fs::exists(dir.at(name))) write_file(dir.at(name), "earlier " + name + "\r\n");
        const std::map<std::string, std::string> before = everything_in(dir.run());
        outcome run = finish(dir, start(dir, strace_words(c.strace), {log_name}));

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(undated(run.out), c.out == "<clean>" ? clean_sample_run().out : c.out);
        EXPECT_EQ(everything_in(dir.run()), before);
    }
}

TEST(Faults, InterruptedReadsAndWritesAreResumed) {
    REQUIRE_STRACE();
    const std::vector<std::vector<std::string>> injections = {
        // Every other read of the log and every other write fails with EINTR.
        {"-P", log_name, "-e", "inject=read:error=EINTR:when=1+2"},
        {"-e", "inject=write:error=EINTR:when=1+2"},
    };
    scratch_dir clean_dir;
    fs::copy_file(source_path("examples/sample.log"), clean_dir.at(log_name));
    ASSERT_EQ(finish(clean_dir, start(clean_dir, {}, {log_name})).status, 0);
    for (const std::vector<std::string>& injection : injections) {
        SCOPED_TRACE(injection.back());
        scratch_dir dir;
        fs::copy_file(source_path("examples/sample.log"), dir.at(log_name));
        outcome run = finish(dir, start(dir, strace_words(injection), {log_name}));

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(undated(run.out), clean_sample_run().out);
        EXPECT_EQ(undated_files_in(dir.run()), undated_files_in(clean_dir.run()));
    }
}

TEST(Faults, AFileSizeLimitIsAFailedWriteThatReplacesNothing) {
    scratch_dir dir;
    const std::map<std::string, std::string> before = sample_with_earlier_outputs(dir);

    // The summary fits in 8 KiB, each data file does not.
    outcome run = finish(dir, start(dir, {}, {log_name}, 8 * 1024));

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Cannot write sample.l.MY\nlinkstat: sample.l.MY: File too large\n"
              "Cannot write sample.l.HIS\nlinkstat: sample.l.HIS: File too large\n");
    EXPECT_EQ(undated(run.out), clean_sample_run().out);
    EXPECT_EQ(everything_in(dir.run()), before);
}

// A pseudo-terminal that nobody reads until told to: writing much to it blocks the writer.
struct unread_terminal {
    int master = -1;
    int slave_fd = -1;  // held open, so that the master sees no hang-up between writers
    std::string slave;
    std::atomic<bool> stop{false};
    std::thread reader;

    unread_terminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave_fd = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        if (slave_fd < 0 || tcgetattr(slave_fd, &mode) != 0) return;
        // Raw, so that the bytes pass as they are and nothing is echoed.
        cfmakeraw(&mode);
        if (tcsetattr(slave_fd, TCSANOW, &mode) == 0) slave = ptsname(master);
    }
    ~unread_terminal() {
        stop = true;
        if (reader.joinable()) reader.join();
        if (slave_fd >= 0) close(slave_fd);
        if (master >= 0) close(master);
    }
    unread_terminal(const unread_terminal&) = delete;
    unread_terminal& operator=(const unread_terminal&) = delete;

    // Waits until the writer has sent something: it is then blocked, or soon will be.
    bool written_to() const {
        pollfd p{master, POLLIN, 0};
        return poll(&p, 1, 20000) == 1 && (p.revents & POLLIN);
    }
    // From now on reads whatever comes, so that the writer goes on.
    void start_reading() {
        reader = std::thread([this] {
            char block[4096];
            while (!stop) {
                pollfd p{master, POLLIN, 0};
                if (poll(&p, 1, 20) == 1 && (p.revents & POLLIN) &&
                    read(master, block, sizeof block) < 0)
                    return;
            }
        });
    }
};

// A log whose MY data file is far larger than the program's output buffer, so that the record
// pass writes to it part-way; the MY data file is the terminal, the other outputs earlier ones.
std::map<std::string, std::string> long_log_writing_to(const scratch_dir& dir,
                                                       const unread_terminal& terminal) {
    std::string log;
    for (int i = 0; i < 6000; ++i) {
        log += report("120000 DL1ABC BPSM 1 100 20 -3 5 30 50");
        log += report("120001 W1XYZ QPSM 2 90 18 4 -6 40 60");
    }
    write_file(dir.at("long.log"), log);
    for (const std::string& name : output_names("long.log"))
        write_file(dir.at(name), "earlier " + name + "\r\n");
    fs::remove(dir.at("long.log.MY"));
    fs::create_symlink(terminal.slave, dir.at("long.log.MY"));
    return everything_in(dir.run());
}

TEST(Faults, ALogCutWhileItIsReadIsAReadError) {
    unread_terminal terminal;
    ASSERT_FALSE(terminal.slave.empty());
    scratch_dir dir;
    std::map<std::string, std::string> before = long_log_writing_to(dir, terminal);
    pid_t child = start(dir, {}, {"long.log"});

    ASSERT_TRUE(terminal.written_to());
    fs::resize_file(dir.at("long.log"), 100000);
    terminal.start_reading();
    outcome run = finish(dir, child);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Cannot read long.log\n"
              "linkstat: long.log: ended before the size it had when it was opened\n");
    EXPECT_EQ(run.out, title);
    before["long.log"] = read_file(dir.at("long.log"));
    EXPECT_EQ(everything_in(dir.run()), before);
}

// The reader is the same code on every machine: these runs of megabyte logs are left to the
// native suites, where they cost a fraction of what the emulator makes of them.
#define SKIP_UNDER_EMULATOR()                                                  \
    do {                                                                       \
        if (!std::string(LINKSTAT_EMULATOR).empty()) GTEST_SKIP() << "native"; \
    } while (false)

// `count` reports of both ends whose values vary, from `first` on: a report more or less shows
// in the summary. Both ends carry the MY call when `equal_calls`.
std::string varied_log(int first, int count, bool equal_calls) {
    std::string log;
    for (int i = first; i < first + count; ++i) {
        std::string n = std::to_string(i % 97);
        log += report("120000 DL1ABC BPSM 1 " + n + " 20 -3 5 30 50");
        log += report(std::string("120001 ") + (equal_calls ? "DL1ABC" : "W1XYZ") + " QPSM 2 90 " +
                      std::to_string(i % 31) + " 4 -6 40 60");
    }
    return log;
}

// The run on `args` while the log changes under it: it blocks writing its MY data file to a
// terminal nobody reads, `change` alters the log, and then it goes on. Small blocks put many
// blocks behind the point where it blocked.
outcome run_while_log_changes(const scratch_dir& dir, const std::string& log,
                              const std::vector<std::string>& args,
                              const std::function<void()>& change) {
    unread_terminal terminal;
    EXPECT_FALSE(terminal.slave.empty());
    write_file(dir.at("grow.log"), log);
    // An old time, so that a rewrite shows in it however coarse the clock; a whole second, so
    // that a change can keep the second.
    fs::last_write_time(dir.at("grow.log"),
                        std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() -
                                                                 std::chrono::hours(1)));
    fs::create_symlink(terminal.slave, dir.at("grow.log.MY"));
    setenv(block_bytes_variable, "4096", 1);
    pid_t child = start(dir, {}, args);
    unsetenv(block_bytes_variable);
    EXPECT_TRUE(terminal.written_to());
    change();
    terminal.start_reading();
    return finish(dir, child);
}

void append_to(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

// Running linkstat on the log of a session still going on: it reports the session as it was
// when the log was opened, whoever reads it and however much comes after.
TEST(Faults, ALogThatGrowsWhileItIsReadGivesItsReportsUpToTheOpening) {
    SKIP_UNDER_EMULATOR();
    struct test_case {
        std::vector<std::string> args;
        bool equal_calls;
    };
    const std::vector<test_case> cases = {
        {{"-j", "1"}, false},          {{"-j", "2"}, false},
        {{"-j", "8"}, false},          {{"-j", "8", "--html"}, false},
        {{"-j", "2", "--html"}, true}, {{"-j", "1", "--html"}, true},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + (c.equal_calls ? " equal calls" : ""));
        std::vector<std::string> args = c.args;
        args.push_back("grow.log");
        const std::string log = varied_log(0, 16000, c.equal_calls);
        scratch_dir opened;
        write_file(opened.at("grow.log"), log);
        outcome as_opened = finish(opened, start(opened, {}, args));
        ASSERT_EQ(as_opened.status, 0) << as_opened.err;

        scratch_dir dir;
        outcome run = run_while_log_changes(dir, log, args, [&] {
            append_to(dir.at("grow.log"), varied_log(16000, 8000, c.equal_calls));
        });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(undated(run.out), undated(as_opened.out));
        std::map<std::string, std::string> files = undated_files_in(dir.run());
        std::map<std::string, std::string> expected = undated_files_in(opened.run());
        for (auto* outputs : {&files, &expected}) {
            outputs->erase("grow.log");
            outputs->erase("grow.log.MY");
        }
        EXPECT_TRUE(files == expected);
    }
}

// A log rewritten in place at its own size, or whose read ends early, gives a run that ends
// with "Cannot read" and replaces nothing; also a rewrite within the second that the log's time
// had, which only the nanoseconds of the time tell.
TEST(Faults, ALogRewrittenInPlaceWhileItIsReadIsAReadError) {
    SKIP_UNDER_EMULATOR();
    for (const char* jobs : {"1", "8"})
        for (bool same_second : {false, true}) {
            SCOPED_TRACE(std::string(jobs) + (same_second ? " within the second" : ""));
            scratch_dir dir;
            const std::string log = varied_log(0, 16000, false);
            outcome run = run_while_log_changes(dir, log, {"-j", jobs, "grow.log"}, [&] {
                const fs::file_time_type opened = fs::last_write_time(dir.at("grow.log"));
                {
                    std::fstream file(dir.at("grow.log"),
                                      std::ios::binary | std::ios::in | std::ios::out);
                    file.seekp(static_cast<std::streamoff>(log.size() / 2));
                    file << varied_log(5, 100, false);
                }
                if (same_second)
                    fs::last_write_time(dir.at("grow.log"),
                                        opened + std::chrono::milliseconds(500));
            });
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err,
                      "Cannot read grow.log\nlinkstat: grow.log: changed while it was read\n");
            EXPECT_EQ(run.out, title);
        }
}

TEST(Faults, ASignalDuringTheRunRemovesTheTemporariesAndEndsTheRun) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL}) {
        SCOPED_TRACE(strsignal(signal_number));
        unread_terminal terminal;
        ASSERT_FALSE(terminal.slave.empty());
        scratch_dir dir;
        const std::map<std::string, std::string> before = long_log_writing_to(dir, terminal);
        pid_t child = start(dir, {}, {"long.log"});

        ASSERT_TRUE(terminal.written_to());
        // The summary's temporary and the others exist now, beside the earlier outputs.
        EXPECT_GT(everything_in(dir.run()).size(), before.size());
        kill(child, signal_number);
        outcome run = finish(dir, child);

        EXPECT_EQ(run.status, 128 + signal_number);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(everything_in(dir.run()), before);
    }
}

// The outputs in the order of their renames: the summary last.
std::vector<std::string> commit_order(const std::string& log) {
    std::vector<std::string> names = output_names(log);
    std::rotate(names.begin(), names.begin() + 1, names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names, std::size_t from, std::size_t to) {
    std::string list = from < to ? "" : "none";
    for (std::size_t i = from; i < to; ++i)
        list += (i > from ? ", " : "") + names[i];
    return list;
}

// strace's injection at the `number`th rename, whichever call the C library makes for it.
std::vector<std::string> at_rename(const std::string& what, std::size_t number) {
    return strace_words(
        {"-e", "inject=?rename,?renameat,?renameat2:" + what + ":when=" + std::to_string(number)});
}

TEST(Faults, ASignalDuringTheRenamesEndsTheRunOnceEveryOutputIsReplaced) {
    REQUIRE_STRACE();
    const std::vector<std::string> order = commit_order(log_name);
    const std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
    // Every signal at every rename once, natively in the release build; elsewhere they take turns.
    std::size_t runs = native_release_build() ? order.size() * signals.size() : order.size();
    for (std::size_t k = 0; k < runs; ++k) {
        std::size_t rename = k % order.size() + 1;
        int signal_number = signals[(k / order.size() + k) % signals.size()];
        SCOPED_TRACE(std::string(strsignal(signal_number)) + " at rename " +
                     std::to_string(rename));
        scratch_dir dir;
        sample_with_earlier_outputs(dir);
        outcome run = finish(
            dir,
            start(dir, at_rename("signal=" + std::to_string(signal_number), rename), {log_name}));

        EXPECT_EQ(run.status, 128 + signal_number);
        std::map<std::string, std::string> files = everything_in(dir.run());
        EXPECT_EQ(files.size(), order.size() + 1) << "a temporary was left";
        for (const std::string& name : order)
            EXPECT_EQ(files[name].rfind("earlier ", 0), std::string::npos) << name << " is old";
    }
}

TEST(Faults, ARenameThatFailsSaysWhatWasReplacedAndNeverLeavesANewSummaryAlone) {
    REQUIRE_STRACE();
    const std::vector<std::string> order = commit_order(log_name);
    for (std::size_t rename = 1; rename <= order.size(); ++rename) {
        SCOPED_TRACE("EIO at rename " + std::to_string(rename));
        scratch_dir dir;
        const std::map<std::string, std::string> before = sample_with_earlier_outputs(dir);
        outcome run = finish(dir, start(dir, at_rename("error=EIO", rename), {log_name}));

        const std::string& failed = order[rename - 1];
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "Cannot write " + failed + "\nlinkstat: " + failed +
                      ": Input/output error\nlinkstat: replaced: " + joined(order, 0, rename - 1) +
                      "; kept: " + joined(order, rename - 1, order.size()) + "\n");
        std::map<std::string, std::string> files = everything_in(dir.run());
        EXPECT_EQ(files.size(), before.size()) << "a temporary was left";
        for (std::size_t i = 0; i < order.size(); ++i) {
            bool replaced = files[order[i]] != before.at(order[i]);
            EXPECT_EQ(replaced, i + 1 < rename) << order[i];
        }
    }
}

TEST(Faults, ASiteThatFailsPartWayKeepsItsEarlierIndexWhoseLinksLeadToPages) {
    REQUIRE_STRACE();
    scratch_dir dir;
    const std::vector<std::string> logs = {"s_2026-12-01.log", "s_2026-12-02.log",
                                           "s_2026-12-03.log"};
    std::vector<std::string> args = {"--site", "site", "-j", "1"};
    for (std::size_t i = 0; i < logs.size(); ++i) {
        write_file(dir.at(logs[i]), numbered_reports(60 + 10 * static_cast<int>(i)));
        args.push_back(logs[i]);
    }
    ASSERT_EQ(finish(dir, start(dir, {}, args)).status, 0);
    const std::string index = read_file(dir.at("site/index.html"));
    for (std::size_t i = 0; i < logs.size(); ++i)
        write_file(dir.at(logs[i]), numbered_reports(90, 2 * static_cast<int>(i)));
    struct test_case {
        const char* what;
        std::vector<std::string> prefix;
        int status;
    };
    const std::vector<test_case> cases = {
        {"EIO at the second page's rename", at_rename("error=EIO", 2), 1},
        {"SIGTERM at the second page's rename", at_rename("signal=SIGTERM", 2), 128 + SIGTERM},
        {"ENOSPC at the index's first write",
         strace_words({"-P", dir.at("site").string(), "-e", "inject=openat:error=ENOSPC:when=4"}),
         1},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.what);
        outcome run = finish(dir, start(dir, c.prefix, args));
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 1) {
            EXPECT_NE(run.err.find("Cannot write site/"), std::string::npos) << run.err;
        }
        std::map<std::string, std::string> files = everything_in(dir.at("site"));
        EXPECT_EQ(files.size(), 4u) << "a temporary was left";
        EXPECT_TRUE(files["index.html"] == index) << "the index was replaced";
        for (const std::string& log : logs)
            EXPECT_EQ(files.count(log + ".html"), 1u) << log;
    }
}

// The trace of a run of the sample log in `dir`, which must succeed, for the calls `calls`, of
// every thread: each line begins with the thread's number.
std::string traced_run(const scratch_dir& dir, const std::string& calls) {
    std::string trace = io_path(dir, "trace").string();
    std::vector<std::string> words = {"strace", "-f", "-qq", "-o", trace, "-e", "trace=" + calls};
    EXPECT_EQ(finish(dir, start(dir, words, {log_name})).status, 0);
    return read_file(trace);
}

// The ending signals are held once for staging every output and once for the commit, not
// around each temporary and each rename.
TEST(Faults, TheEndingSignalsAreHeldOnceForAllOutputs) {
    REQUIRE_STRACE();
    scratch_dir dir;
    sample_with_earlier_outputs(dir);
    std::string text = traced_run(dir, "rt_sigprocmask");
    std::size_t holds = occurrences(text, "SIG_BLOCK, [HUP INT QUIT USR1");
    EXPECT_GE(holds, 2u) << text;
    EXPECT_LE(holds, 3u) << text;
}

// Workers start and end without the allocator's help: no arena of their own (glibc made one
// for each worker as it ended, one after the other, while the run waited to join them), and
// stacks too small for a huge page that glibc's cache of stacks holds, so none is unmapped on
// the run's way.
TEST(Faults, WorkersMapNoArenaAndNoLargeStack) {
#if defined(LINKSTAT_SANITIZED)
    GTEST_SKIP() << "a sanitizer's runtime maps memory and stacks of its own";
#endif
    REQUIRE_STRACE();
    scratch_dir dir;
    fs::copy_file(source_path("examples/sample.log"), dir.at(log_name));
    setenv(block_bytes_variable, "4096", 1);
    std::string trace = io_path(dir, "trace").string();
    std::vector<std::string> words = {"strace", "-f", "-qq", "-o", trace, "-e", "trace=mmap"};
    outcome run = finish(dir, start(dir, words, {"-j", "4", log_name}));
    unsetenv(block_bytes_variable);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string text = read_file(trace);
    ASSERT_GE(occurrences(text, "MAP_STACK"), 4u) << text;
    EXPECT_EQ(occurrences(text, "MAP_NORESERVE"), 0u) << "an arena per thread\n" << text;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("MAP_STACK") == std::string::npos) continue;
        std::size_t size_at = line.find(", ") + 2;
        EXPECT_LT(std::stoull(line.substr(size_at)), 2u << 20) << line;
    }
}

// Over earlier outputs, every replacement starts its write to the disk before the first sync
// waits, and the syncs (on threads side by side) overlap; each is made durable by fsync, which
// also keeps the owner and mode that the temporary was given. Into a fresh directory nothing is
// synced.
TEST(Faults, ReplacementsStartTheirWritesTogetherAndAreEachSyncedWhole) {
    REQUIRE_STRACE();
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "over earlier outputs" : "into a fresh directory");
        scratch_dir dir;
        if (earlier)
            sample_with_earlier_outputs(dir);
        else
            fs::copy_file(source_path("examples/sample.log"), dir.at(log_name));
        std::string text = traced_run(dir, "sync_file_range,fsync,fdatasync");
        // The calls in their order, a letter each: w for a write started, s for a sync.
        std::string calls;
        std::istringstream lines(text);
        for (std::string thread, line; lines >> thread && std::getline(lines, line);) {
            line.erase(0, line.find_first_not_of(' '));
            if (line.rfind("<...", 0) == 0) continue;  // the end of a call that a line began
            std::string call = line.substr(0, line.find('('));
            calls += call == "sync_file_range" ? "w" : call == "fsync" ? "s" : "?";
        }
        std::string expected = earlier ? std::string(output_names(log_name).size(), 'w') +
                                             std::string(output_names(log_name).size(), 's')
                                       : "";
        EXPECT_EQ(calls, expected) << text;
    }
}

}  // namespace
}  // namespace linkstat_test
