// The follow of a growing log, run as a user runs it: the program in the background on a log
// that a writer appends to, cuts, replaces or removes, ended by a signal or by --idle; every
// update and the outputs at each session's end are held to a single run of the same bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program following a log in `dir`, its standard output and error in files beside it.
class follow_process {
  public:
    follow_process(const scratch_dir& dir, const std::vector<std::string>& args)
        : out_(dir.run().parent_path() / "follow.out"),
          err_(dir.run().parent_path() / "follow.err") {
        std::vector<std::string> words = program_argv();
        words.insert(words.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int in = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || chdir(dir.run().c_str()) != 0) _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~follow_process() {
        if (pid_ > 0 && status_ == unfinished) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    follow_process(const follow_process&) = delete;
    follow_process& operator=(const follow_process&) = delete;

    void send(int signal_number) const { kill(pid_, signal_number); }
    pid_t pid() const { return pid_; }

    // The exit status once it ended, 128 + the signal that ended it, or -1 after `limit`.
    int wait(std::chrono::milliseconds limit = 20s) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (status_ == unfinished && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(10ms);
        }
        return status_ == unfinished ? -1 : status_;
    }

    std::string out() const { return text_of(out_); }
    std::string err() const { return text_of(err_); }
    // Whether the first update has come: the follow is under way.
    bool updated() const { return out().find('\n') != std::string::npos; }

  private:
    static constexpr int unfinished = -2;
    // The stream as written, its console line ends as LF.
    static std::string text_of(const fs::path& path) {
        std::string text = read_file(path);
        return text == "<missing>" ? "" : console_text(text, {});
    }
    fs::path out_, err_;
    pid_t pid_ = -1;
    int status_ = unfinished;
};

// Waits up to `limit` for `done`; whether it came.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void append_file(const fs::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

// The outputs that a single run of `log` writes as LOG, undated; with `html`, the page too.
std::map<std::string, std::string> single_run_files(const std::string& log, bool html) {
    scratch_dir dir;
    write_file(dir.at("LOG"), log);
    std::vector<std::string> args = {"LOG"};
    if (html) args.insert(args.begin(), "--html");
    run_result r = run_linkstat(dir, "", args);
    EXPECT_EQ(r.status, 0) << r.err;
    return undated_files_in(dir.run());
}

// The follow's outputs in place, undated: without its side file, the temporaries of the
// session under way, and the first log kept aside.
std::map<std::string, std::string> follow_files(const scratch_dir& dir) {
    std::map<std::string, std::string> files = undated_files_in(dir.run());
    files.erase("LOG.live.js");
    files.erase("LOG.1");
    std::erase_if(files, [](const auto& file) { return file.first[0] == '.'; });
    return files;
}

std::map<std::string, std::string> without_log(std::map<std::string, std::string> files) {
    files.erase("LOG");
    return files;
}

// Names of temporaries (".NAME.XXXXXX") left in `dir`.
std::vector<std::string> temporaries_in(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 1 && name[0] == '.') found.push_back(name);
    }
    return found;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

long long reports_in_row(const std::string& row) {
    std::smatch m;
    if (!std::regex_search(row, m, std::regex("\"reports\":([0-9]+)"))) return -1;
    return std::stoll(m[1]);
}

TEST(Follow, EveryUpdateCountsTheCompleteLinesOnceAndTheEndIsASingleRun) {
    // A session written in bursts that end anywhere, a line's middle too.
    const std::string log = numbered_reports(3000);
    scratch_dir dir;
    std::mt19937 random(5);
    std::size_t written = 1 + random() % 500;
    write_file(dir.at("LOG"), log.substr(0, written));
    follow_process follow(
        dir, {"--follow", "--every", "0.2", "--idle", "0.02", "--json", "--html", "LOG"});
    while (written < log.size()) {
        std::size_t burst = std::min<std::size_t>(1 + random() % 2500, log.size() - written);
        append_file(dir.at("LOG"), log.substr(written, burst));
        written += burst;
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
    }
    ASSERT_TRUE(eventually([&] {
        return follow.out().find("\"reports\":1500") != std::string::npos;
    })) << follow.out();
    follow.send(SIGINT);
    ASSERT_EQ(follow.wait(), 0) << follow.err();
    EXPECT_EQ(follow.err(), "");

    // Each update's rows are those of a single run of the log up to some line end, never less
    // than the update before; the prefix is found by its counts and then run whole.
    std::vector<std::string> rows = lines_of(follow.out());
    ASSERT_EQ(rows.size() % 2, 0u);
    ASSERT_GE(rows.size(), 8u) << "too few updates";
    std::map<std::pair<long long, long long>, std::size_t> prefix_of;
    long long my = 0, hs = 0;
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find('\n', at) + 1;
        (log.compare(at + 8, 6, "DL1ABC") == 0 ? my : hs) += 1;
        prefix_of.emplace(std::make_pair(my, hs), end);
        at = end;
    }
    std::regex updated(",\"updated\":\"[0-9T:-]+\"\\}$");
    std::size_t last_prefix = 0;
    std::set<std::size_t> checked;
    for (std::size_t r = 0; r < rows.size(); r += 2) {
        SCOPED_TRACE("update " + std::to_string(r / 2));
        ASSERT_TRUE(std::regex_search(rows[r], updated)) << rows[r];
        auto counts = std::make_pair(reports_in_row(rows[r]), reports_in_row(rows[r + 1]));
        std::size_t prefix = 0;
        if (counts != std::make_pair(0LL, 0LL)) {
            auto found = prefix_of.find(counts);
            ASSERT_NE(found, prefix_of.end())
                << "no line end has " << counts.first << " and " << counts.second << " reports";
            prefix = found->second;
        }
        EXPECT_GE(prefix, last_prefix);
        last_prefix = prefix;
        if (!checked.insert(prefix).second) continue;
        scratch_dir single;
        write_file(single.at("LOG"), log.substr(0, prefix));
        run_result table = run_linkstat(single, "", {"--json", "LOG"});
        std::string rows_now = std::regex_replace(rows[r], updated, "}") + "\n" +
                               std::regex_replace(rows[r + 1], updated, "}") + "\n";
        EXPECT_EQ(rows_now, table.out);
    }
    EXPECT_GE(checked.size(), 4u) << "the follow saw too few states of the log";
    EXPECT_EQ(follow_files(dir), single_run_files(log, true));
    EXPECT_NE(read_file(dir.at("LOG.live.js")).find("\"ended\":true"), std::string::npos);
    EXPECT_EQ(temporaries_in(dir.run()), std::vector<std::string>{});
}

// Minutes without growth that end a follow whose test must first see it go on across a change:
// Wine starts and looks more slowly.
#ifdef LINKSTAT_TESTED_ON_WINDOWS
constexpr const char* rest_that_ends = "0.15";
#else
constexpr const char* rest_that_ends = "0.03";
#endif

// What happens to the log mid-session, and what standard error then says.
struct change_case {
    const char* what;
    // Changes the log, given the next session's first bytes; returns the log's bytes after it.
    std::function<std::string(const scratch_dir&, const std::string& next)> change;
    std::string message;  // "" for a follow that ends there
};

TEST(Follow, ACutOrReplacedLogIsANewSessionAndARemovedOneEndsTheFollow) {
    const std::string first = numbered_reports(60);
    const std::string next = numbered_reports(40, 7000);
    const std::vector<change_case> cases = {
        {"cut and written again (copytruncate)",
         [](const scratch_dir& dir, const std::string& bytes) {
             fs::copy_file(dir.at("LOG"), dir.at("LOG.1"));
             fs::resize_file(dir.at("LOG"), 0);
             append_file(dir.at("LOG"), bytes);
             return bytes;
         },
         "linkstat: LOG: was cut; following it from its start\n"},
        {"rewritten in place, as long as before",
         [](const scratch_dir& dir, const std::string& bytes) {
             // Shifted by a multiple of 100 reports: each line as long as before.
             std::string same_size = numbered_reports(60, 6300);
             std::FILE* f = std::fopen(dir.at("LOG").c_str(), "r+b");
             EXPECT_NE(f, nullptr);
             if (f) std::fwrite(same_size.data(), 1, same_size.size(), f);
             if (f) std::fclose(f);
             append_file(dir.at("LOG"), bytes);
             return same_size + bytes;
         },
         "linkstat: LOG: was cut; following it from its start\n"},
        {"renamed and made anew",
         [](const scratch_dir& dir, const std::string& bytes) {
             fs::rename(dir.at("LOG"), dir.at("LOG.1"));
             write_file(dir.at("LOG"), bytes);
             return bytes;
         },
         "linkstat: LOG: was replaced; following it from its start\n"},
        {"removed",
         [](const scratch_dir& dir, const std::string&) {
             fs::remove(dir.at("LOG"));
             return std::string();
         },
         ""},
    };
    const auto first_set = without_log(single_run_files(first, false));
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_file(dir.at("LOG"), first);
        follow_process follow(dir, {"-f", "--every", "0.2", "--idle", rest_that_ends, "LOG"});
        ASSERT_TRUE(eventually([&] { return occurrences(follow.out(), " 30 reports") == 2; }))
            << follow.out() << follow.err();
        std::string session = c.change(dir, next);
        if (c.message.empty()) {
            ASSERT_EQ(follow.wait(), 0) << follow.err();
            EXPECT_EQ(follow.err(), "");
            EXPECT_EQ(follow_files(dir), first_set);
            continue;
        }
        ASSERT_TRUE(eventually([&] { return follow.err() == c.message; })) << follow.err();
        // The first session's set is in place; the next one's is followed from its start.
        EXPECT_EQ(without_log(follow_files(dir)), first_set);
        std::string more = numbered_reports(20, 7040);
        append_file(dir.at("LOG"), more);
        ASSERT_TRUE(eventually([&] {
            return follow.out().find(
                       std::to_string(occurrences(session + more, "DL1ABC")) + " reports",
                       follow.out().find("\n")) != std::string::npos;
        })) << follow.out();
        // Removed, the log ends the follow at the next looks, with no rest for --idle to wait.
        fs::remove(dir.at("LOG"));
        ASSERT_EQ(follow.wait(), 0) << follow.err();
        EXPECT_EQ(without_log(follow_files(dir)),
                  without_log(single_run_files(session + more, false)));
        EXPECT_EQ(temporaries_in(dir.run()), std::vector<std::string>{});
    }
}

#ifndef LINKSTAT_TESTED_ON_WINDOWS
// The follow on a terminal that shows its standard error too, and what the terminal was sent.
class terminal_follow {
  public:
    terminal_follow(const scratch_dir& dir, const std::vector<std::string>& args) {
        std::vector<std::string> words = program_argv();
        words.insert(words.end(), args.begin(), args.end());
        pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            if (chdir(dir.run().c_str()) == 0) execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~terminal_follow() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) close(terminal_);
    }
    terminal_follow(const terminal_follow&) = delete;
    terminal_follow& operator=(const terminal_follow&) = delete;

    // What the terminal was sent so far.
    const std::string& shown() {
        pollfd ready{terminal_, POLLIN, 0};
        char bytes[4096];
        while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
            ssize_t n = read(terminal_, bytes, sizeof bytes);
            if (n <= 0) break;
            shown_.append(bytes, static_cast<std::size_t>(n));
        }
        return shown_;
    }
    // The blocks drawn after the first `line` sent.
    std::size_t blocks_after(const std::string& line) {
        std::size_t at = shown().find(line);
        return at == std::string::npos ? 0 : occurrences(shown_.substr(at), "\x1b[?7h");
    }
    // Whether the first block after `line` is drawn where the cursor is, below the line, with no
    // move up before it.
    bool drawn_below(const std::string& line) {
        std::string after = shown().substr(std::min(shown_.find(line), shown_.size()));
        std::size_t block = after.find("\x1b[J");
        return block != std::string::npos &&
               after.substr(0, block).find("\x1b[") == std::string::npos;
    }
    void end() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    int terminal_ = -1;
    pid_t pid_ = -1;
    std::string shown_;
};

// A line on standard error comes below the block: the next block must start below that line,
// not go back over it and wipe it out. Such lines: a log cut, a wait for a held folder.
TEST(Follow, OnATerminalTheBlockAfterALineOnStandardErrorStartsBelowIt) {
    {
        SCOPED_TRACE("a cut log");
        scratch_dir dir;
        write_file(dir.at("LOG"), numbered_reports(30));
        terminal_follow follow(dir, {"-f", "--every", "0.2", "LOG"});
        EXPECT_TRUE(eventually([&] { return occurrences(follow.shown(), "\x1b[?7h") > 0; }));
        fs::resize_file(dir.at("LOG"), 0);
        append_file(dir.at("LOG"), numbered_reports(10, 7000));
        const std::string note = "was cut; following it from its start";
        EXPECT_TRUE(eventually([&] { return follow.blocks_after(note) > 0; })) << follow.shown();
        follow.end();
        EXPECT_TRUE(follow.drawn_below(note)) << follow.shown();
    }
    {
        SCOPED_TRACE("a held folder");
        scratch_dir dir;
        write_file(dir.at("LOG"), numbered_reports(30));
        terminal_follow follow(dir, {"-f", "--html", "--every", "0.2", "LOG"});
        EXPECT_TRUE(eventually([&] { return occurrences(follow.shown(), "\x1b[?7h") > 0; }));
        int folder = open(dir.run().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(flock(folder, LOCK_EX), 0);
        const std::string note = "waiting for another run that holds this folder";
        EXPECT_TRUE(eventually([&] { return follow.shown().find(note) != std::string::npos; }));
        close(folder);
        EXPECT_TRUE(eventually([&] { return follow.blocks_after(note) > 0; })) << follow.shown();
        follow.end();
        EXPECT_TRUE(follow.drawn_below(note)) << follow.shown();
    }
}
#endif

TEST(Follow, EachEndingSignalOrIdleEndsItNormallyWithTheSummary) {
    const std::string log = numbered_reports(50) + "000100  W1XYZ  8P2A";  // a line not ended
    const auto expected = single_run_files(log, false);
    struct end_case {
        const char* what;
        int signal_number;  // 0 for --idle
    };
    for (end_case c :
         {end_case{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"--idle", 0}}) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_file(dir.at("LOG"), log);
        std::vector<std::string> args = {"--follow", "--every", "0.2", "LOG"};
        if (c.signal_number == 0) args.insert(args.begin(), {"--idle", "0.02"});
        follow_process follow(dir, args);
        ASSERT_TRUE(eventually([&] { return follow.updated(); }));
        if (c.signal_number) follow.send(c.signal_number);
        ASSERT_EQ(follow.wait(), 0) << follow.err();
        EXPECT_EQ(follow.err(), "");
        EXPECT_EQ(follow_files(dir), expected);
        // The updates' lines, then the summary as a single run prints it.
        std::string out = follow.out();
        EXPECT_NE(out.find("; ended\n" + title), std::string::npos) << out;
        EXPECT_EQ(out.substr(out.find(title)), run_linkstat(dir, "", {"LOG"}).out);
    }
}

TEST(Follow, ASignalDuringAnUpdateEndsItOnceTheUpdateIsDone) {
    const std::string start = numbered_reports(100);
    const std::string more = numbered_reports(300000, 100);  // a long update: 13 MB at once
    const auto expected = single_run_files(start + more, false);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        scratch_dir dir(fast_scratch_base());
        write_file(dir.at("LOG"), start);
        follow_process follow(dir, {"-f", "--every", "0.2", "LOG"});
        ASSERT_TRUE(eventually([&] { return follow.updated(); }));
        append_file(dir.at("LOG"), more);
        // The append wakes the look at once (inotify); the signal comes while it reads.
        std::this_thread::sleep_for(5ms);
        follow.send(signal_number);
        ASSERT_EQ(follow.wait(), 0) << follow.err();
        EXPECT_EQ(follow_files(dir), expected);
        EXPECT_EQ(temporaries_in(dir.run()), std::vector<std::string>{});
    }
}

TEST(Follow, AWriterThatKeepsTheLogOpenLosesNoReportAndIdleEndsTheFollow) {
    const std::string log = numbered_reports(400);
    scratch_dir dir;
    std::FILE* writer = std::fopen(dir.at("LOG").c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    follow_process follow(dir, {"-f", "--json", "--every", "0.2", "--idle", "0.04", "LOG"});
    // Bursts a poll apart, each ending in a line's middle, through the one open stream.
    for (std::size_t at = 0, step = 997; at < log.size(); at += step) {
        std::string burst = log.substr(at, step);
        ASSERT_EQ(std::fwrite(burst.data(), 1, burst.size(), writer), burst.size());
        ASSERT_EQ(std::fflush(writer), 0);
        std::this_thread::sleep_for(150ms);
    }
    ASSERT_EQ(follow.wait(30s), 0) << follow.err();
    std::fclose(writer);
    std::string out = follow.out();
    EXPECT_NE(out.find("\"reports\":200"), std::string::npos) << out;
    EXPECT_EQ(follow_files(dir), single_run_files(log, false));
}

// The peak of the process's resident memory, in KiB, or -1 where /proc does not say.
long peak_kib(pid_t pid) {
    std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    std::smatch m;
    return std::regex_search(status, m, std::regex("VmHWM:\\s+([0-9]+) kB")) ? std::stol(m[1]) : -1;
}

TEST(Follow, MemoryStaysAsAtTheFirstUpdateAsTheSessionGrows) {
    if (!native_release_build()) GTEST_SKIP() << "the emulator's and sanitizers' memory is theirs";
    scratch_dir dir(fast_scratch_base());
    // A minute of reports, one a second, at the first update; then thirty hours more.
    write_file(dir.at("LOG"), numbered_reports(60));
    follow_process follow(dir, {"-f", "--html", "--json", "--every", "0.2", "LOG"});
    ASSERT_TRUE(eventually([&] { return follow.updated(); }));
    long first = peak_kib(follow.pid());
    ASSERT_GT(first, 0);
    for (int burst = 0; burst < 30; ++burst) {
        append_file(dir.at("LOG"), numbered_reports(3600, 60 + 3600 * burst));
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(
        eventually([&] { return follow.out().find("\"reports\":54030") != std::string::npos; }));
    long last = peak_kib(follow.pid());
    follow.send(SIGINT);
    ASSERT_EQ(follow.wait(), 0);
    EXPECT_LE(last, first + first / 10)
        << "first update " << first << " KiB, end " << last << " KiB";
}

TEST(Follow, ASecondSignalDuringTheLastCommitEndsAtOnceAndLeavesNoTemporary) {
    // A large log, so that the last commit takes a while; two signals close together.
    const std::string log = numbered_reports(200000);
    scratch_dir dir;
    write_file(dir.at("LOG"), log);
    follow_process follow(dir, {"-f", "--html", "LOG"});
    ASSERT_TRUE(eventually([&] { return follow.updated(); }, 30s));
    follow.send(SIGINT);
    std::this_thread::sleep_for(2ms);
    follow.send(SIGINT);
    int status = follow.wait();
    // Either the commit was done before the second came, or the signal ended the follow.
    EXPECT_TRUE(status == 0 || status == 128 + SIGINT) << status;
    EXPECT_EQ(temporaries_in(dir.run()), std::vector<std::string>{});
    // No set, or the whole set: a signal during the renames waits for the last of them.
    if (fs::exists(dir.at("LOG.sum"))) {
        EXPECT_EQ(follow_files(dir), single_run_files(log, true));
    }
}

TEST(Follow, AConsoleThatNoOneReadsEndsItWithTheOutputsWritten) {
    const std::string log = numbered_reports(40);
    const std::string more = numbered_reports(40, 40);
    scratch_dir dir;
    write_file(dir.at("LOG"), log);
    // The follow's standard output is a pipe whose reader is gone after the first update.
    // A follow that goes on is killed, so that the test fails instead of waiting for it.
    std::string command = "cd " + shell_quote(dir.run().string()) + " && timeout -s KILL 15 " +
                          program_command() +
                          " -f --json --every 0.2 LOG 2>err.txt | head -c 1 >/dev/null";
    std::thread follow([&] { EXPECT_EQ(std::system(command.c_str()), 0); });
    std::this_thread::sleep_for(1s);
    append_file(dir.at("LOG"), more);
    EXPECT_TRUE(eventually([&] { return fs::exists(dir.at("LOG.sum")); })) << "the follow goes on";
    follow.join();
    // The reason is the system's: a broken pipe here, an invalid argument under Wine.
    EXPECT_TRUE(std::regex_match(console_text(read_file(dir.at("err.txt")), {}),
                                 std::regex("Cannot write standard output\nlinkstat: standard "
                                            "output: [A-Za-z ]+\n")))
        << read_file(dir.at("err.txt"));
    std::map<std::string, std::string> files = follow_files(dir);
    files.erase("err.txt");
    EXPECT_EQ(files, single_run_files(log + more, false));
}

TEST(Follow, AnOutputThatCannotBeOpenedFailsAndReplacesNothing) {
    scratch_dir dir;
    write_file(dir.at("LOG"), numbered_reports(10));
    fs::create_directory(dir.at("LOG.MY"));
    follow_process follow(dir, {"-f", "--every", "0.2", "LOG"});
    EXPECT_EQ(follow.wait(), 1);
    EXPECT_NE(follow.out().find("Cannot open .MY file."), std::string::npos) << follow.out();
    EXPECT_FALSE(fs::exists(dir.at("LOG.sum")));
    EXPECT_EQ(temporaries_in(dir.run()), std::vector<std::string>{});
}

// The side file is an output like the others: a name of it that reaches the log is refused
// before anything is written, as the single run refuses its own outputs.
TEST(Follow, ASideFileThatIsTheLogIsRefusedAndNothingIsTouched) {
    const std::vector<std::string> links = {"hard link", "symbolic link"};
    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        scratch_dir dir;
        std::string log = numbered_reports(10);
        write_file(dir.at("LOG"), log);
        if (link == "hard link")
            fs::create_hard_link(dir.at("LOG"), dir.at("LOG.live.js"));
        else
            fs::create_symlink("LOG", dir.at("LOG.live.js"));
        follow_process follow(dir, {"-f", "--html", "--every", "0.2", "--idle", "0.01", "LOG"});
        EXPECT_EQ(follow.wait(), 1);
        EXPECT_NE(follow.out().find("Input file LOG is also output file LOG.live.js."),
                  std::string::npos)
            << follow.out();
        EXPECT_EQ(read_file(dir.at("LOG")), log);
        EXPECT_EQ(read_file(dir.at("LOG.live.js")), log);
        EXPECT_FALSE(fs::exists(dir.at("LOG.html")));
        EXPECT_FALSE(fs::exists(dir.at("LOG.sum")));
        EXPECT_EQ(temporaries_in(dir.run()), std::vector<std::string>{});
    }
}

// A browser's DOM of a page once the live probe below has written down what the page shows.
using page_loader = std::function<std::string(const scratch_dir&, const fs::path&)>;

// A browser that the live page is opened in: how it loads a page, how long a rest ends the
// follow (minutes) so that the follow outlasts a look, and whether it holds a page from the disk
// to its policy (Firefox runs every script from the disk that such a page asks for).
struct live_browser {
    page_loader load;
    const char* idle;
    bool policy_covers_files;
};

std::string in_chromium(const scratch_dir& dir, const fs::path& page) {
    return dumped_dom(dir, page);
}

std::string in_firefox(const scratch_dir& dir, const fs::path& page) {
    return firefox_dom(dir, "file://" + fs::absolute(page).string(),
                       "document.body.hasAttribute('data-zoom-kept')");
}

// A live page looked at in the browser, with `script` run after the page's own (a copy beside
// it, so that the side file is the same), and its body tag.
std::string live_page_body(const scratch_dir& dir, const std::string& script,
                           const page_loader& load) {
    std::string page = read_file(dir.at("LOG.html"));
    std::size_t end = page.rfind("</body>");
    EXPECT_NE(end, std::string::npos);
    write_file(dir.at("probe.html"), page.insert(end, "<script>" + script + "</script>"));
    std::string dom = load(dir, dir.at("probe.html"));
    std::smatch m;
    return std::regex_search(dom, m, std::regex("<body[^>]*>")) ? m.str() : "";
}

// Notes on the body what the page shows once its side file has come: the reports, the follow's
// state, whether a zoom set by hand stays across an update, the script beside the page that the
// policy blocked, and any other request but the side file.
const char* live_probe = R"(
(function () {
  var body = document.body, real = window.linkstatLive, last = null, zoom = null;
  window.linkstatLive = function (update) { last = update; real(update); };
  document.addEventListener("securitypolicyviolation", function (e) {
    body.setAttribute("data-blocked", e.effectiveDirective);
  });
  var other = document.createElement("script");
  other.src = "other.js";
  document.body.appendChild(other);
  function check() {
    if (!last || !window.linkstatCharts.length) return setTimeout(check, 100);
    body.setAttribute("data-shown", document.getElementById("reports").textContent);
    body.setAttribute("data-state", document.getElementById("live").textContent);
    var u = window.linkstatCharts[0];
    if (!zoom) {
      zoom = { min: u.scales.x.min + 5, max: u.scales.x.min + 20 };
      u.setScale("x", zoom);
      var next = JSON.parse(JSON.stringify(last));
      next.reports[0] += 1;
      next.ends[0].x += ",2";
      next.ends[0].flags += "0";
      next.ends[0].min = next.ends[0].min.map(function (v) { return v + v.slice(-3); });
      real(next);
      return setTimeout(check, 1500);
    }
    u = window.linkstatCharts[0];
    body.setAttribute("data-zoom-kept", String(u.scales.x.min === zoom.min && u.scales.x.max === zoom.max));
    var names = performance.getEntriesByType("resource").map(function (e) { return e.name; });
    body.setAttribute("data-others", String(names.filter(function (n) {
      return !/\/LOG\.live\.js\?[0-9]+$/.test(n) && !/\/other\.js$/.test(n);
    }).join(" ") || "0"));
  }
  check();
})();
)";

// Follows a log with its page, which `load` opens from the disk while the log grows and after
// the follow ended.
void expect_the_live_page_follows_the_log(const live_browser& in) {
    scratch_dir dir;
    write_file(dir.at("LOG"), numbered_reports(100));
    // A script beside the page that the policy must keep out.
    write_file(dir.at("other.js"), "document.body.setAttribute('data-other-ran', 'yes');");
    follow_process follow(dir, {"-f", "--html", "--every", "0.2", "--idle", in.idle, "LOG"});
    ASSERT_TRUE(eventually([&] { return follow.updated() && fs::exists(dir.at("LOG.live.js")); }));

    std::string body = live_page_body(dir, live_probe, in.load);
    EXPECT_NE(body.find("data-shown=\"50 from DL1ABC, 50 from W1XYZ\""), std::string::npos) << body;
    EXPECT_NE(body.find("data-state=\"live, updated "), std::string::npos) << body;
    EXPECT_NE(body.find("data-zoom-kept=\"true\""), std::string::npos) << body;
    EXPECT_NE(body.find("data-others=\"0\""), std::string::npos) << body;
    if (in.policy_covers_files) {
        EXPECT_EQ(body.find("data-other-ran"), std::string::npos) << body;
        EXPECT_NE(body.find("data-blocked=\"script-src"), std::string::npos) << body;
    }
    EXPECT_EQ(body.find("data-errors"), std::string::npos) << body;

    // The log grows: the page shows it within a poll and a second, without being written again.
    auto page_written = fs::last_write_time(dir.at("LOG.html"));
    append_file(dir.at("LOG"), numbered_reports(40, 100));
    ASSERT_TRUE(eventually(
        [&] {
            return read_file(dir.at("LOG.live.js")).find("\"reports\":[70,70]") !=
                   std::string::npos;
        },
        1200ms));
    EXPECT_EQ(fs::last_write_time(dir.at("LOG.html")), page_written);
    body = live_page_body(dir, live_probe, in.load);
    EXPECT_NE(body.find("data-shown=\"70 from DL1ABC, 70 from W1XYZ\""), std::string::npos) << body;

    std::string live_page = read_file(dir.at("LOG.html"));
    ASSERT_EQ(follow.wait(), 0) << follow.err();
    // The page in place is the single run's; one opened while the follow ran says it ended.
    write_file(dir.at("LOG.html"), live_page);
    body = live_page_body(dir, live_probe, in.load);
    EXPECT_NE(body.find("data-state=\"ended\""), std::string::npos) << body;
}

TEST(Follow, ThePageOpenedFromTheDiskFollowsTheLogKeepsItsZoomAndSaysEnded) {
    ASSERT_NE(browser(), "") << "no headless Chromium (Debian: chromium-headless-shell)";
    expect_the_live_page_follows_the_log({in_chromium, "0.05", true});
}

TEST(Follow, InFirefoxThePageOpenedFromTheDiskFollowsTheLogKeepsItsZoomAndSaysEnded) {
    if (firefox() == "") GTEST_SKIP() << "no Firefox ESR (Debian: firefox-esr)";
    // Its looks take seconds of real time: the follow rests longer before it ends.
    expect_the_live_page_follows_the_log({in_firefox, "0.15", false});
}

}  // namespace
}  // namespace linkstat_test
