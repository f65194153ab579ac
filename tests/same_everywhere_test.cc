// The behaviour that a system's own ways could change, held on every system: what Windows
// names allow (drives, backslashes, other letter case), UTF-8 names, a replaced output, a
// read-only one, a locked log or output (Windows), and an interrupt in the middle of a run
// (Ctrl-C through the console handler).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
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

// In a forked child: runs the program of `words` on the rest of them, or ends the child.
[[noreturn]] void run_words(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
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

// A name that eight bytes would cut inside a character is cut before that character; the
// outputs of a name that is not UTF-8 keep its bytes.
TEST(SameEverywhere, TheBaseNameIsCutBetweenCharacters) {
    struct cut_case {
        std::string log;
        std::string base;
    };
    std::vector<cut_case> cases = {{"abcdef.\xC3\xBCx", "abcdef."}};
    if (!on_windows) cases.push_back({"abcdef.\xC3x", "abcdef.\xC3"});  // Windows names are UTF-16
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.base);
        scratch_dir dir;
        write_file(dir.at(c.log), sample_log());
        run_result run = run_linkstat(dir, "", {c.log});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        for (const char* ext : {".sum", ".MY", ".HIS"})
            EXPECT_TRUE(fs::exists(dir.at(c.base + ext))) << ext;
    }
}

// A name typed in quotes, as Windows' "Copy as path" and a file dropped on a console or a
// terminal give it, is the name within them, spaces and all.
TEST(SameEverywhere, AQuotedNameAtThePromptKeepsItsSpaces) {
    for (std::string quote : {"\"", "'"}) {
        SCOPED_TRACE(quote);
        scratch_dir dir;
        fs::create_directory(dir.at("my logs"));
        write_file(dir.at("my logs") / "sample one.log", sample_log());
        run_result run = run_linkstat(dir, quote + "my logs/sample one.log" + quote + "\r\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(fs::exists(dir.at("my logs") / "sample one.sum"));
    }
}

#ifdef LINKSTAT_TESTED_ON_WINDOWS
// The Windows name of `path` (drive Z: is this machine's root).
std::string windows_name(const fs::path& path) {
    return "Z:" + replace_all(fs::absolute(path).string(), "/", "\\");
}

// Runs the program on `words` through cmd in `dir`, as a user types them there: a batch file's
// line, which cmd hands over as it stands.
run_result run_in_cmd(const scratch_dir& dir, const std::string& words) {
    fs::path io = dir.run().parent_path() / "io";
    write_file(io / "run.bat", "@" + windows_name(LINKSTAT_BINARY) + " " + words + "\r\n");
    std::string command =
        "cd " + shell_quote(dir.run().string()) + " && " + shell_quote(program_argv().front()) +
        " cmd /c " + shell_quote(windows_name(io / "run.bat")) + " </dev/null >" +
        shell_quote((io / "stdout").string()) + " 2>" + shell_quote((io / "stderr").string());
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(io / "stdout"),
            console_text(read_file(io / "stderr"), {}), -1};
}
#endif

#ifdef LINKSTAT_TESTED_ON_WINDOWS
// The console's output `raw` as its reader sees it: a cursor moved right is that many spaces,
// other control sequences and CRs are dropped.
std::string as_seen(const std::string& raw) {
    std::string seen;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') continue;
        if (raw[i] != '\x1B' || i + 1 >= raw.size() || raw[i + 1] != '[') {
            seen += raw[i];
            continue;
        }
        std::size_t end =
            raw.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
        if (end == std::string::npos) break;
        if (raw[end] == 'C') seen.append(std::max(1, std::atoi(raw.c_str() + i + 2)), ' ');
        i = end;
    }
    return seen;
}

// Runs the program in `dir` on `args` with a pseudo-terminal as its console (Wine makes it the
// program's console, in UTF-8), types `typed` once it prompts, and gives what it shows.
std::string run_on_console(const scratch_dir& dir, const std::string& typed,
                           const std::vector<std::string>& args) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "<no terminal>";
    std::string slave = ptsname(master);
    std::vector<std::string> words = program_argv();
    words.insert(words.end(), args.begin(), args.end());
    pid_t child = fork();
    if (child == 0) {
        setsid();
        int terminal = open(slave.c_str(), O_RDWR);  // the session's controlling terminal
        termios mode{};
        if (terminal < 0 || tcgetattr(terminal, &mode) != 0) _exit(127);
        // Raw, as a terminal emulator hands keys to Wine's console: Enter is CR, nothing echoed.
        cfmakeraw(&mode);
        if (tcsetattr(terminal, TCSANOW, &mode) != 0 || chdir(dir.run().c_str()) != 0) _exit(127);
        for (int fd = 0; fd < 3; ++fd)
            dup2(terminal, fd);
        setenv("LANG", "C.UTF-8", 1);
        run_words(words);
    }
    std::string shown;
    bool typed_yet = typed.empty();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) == 1) {
            char block[4096];
            ssize_t n = read(master, block, sizeof block);
            if (n <= 0) break;
            shown.append(block, static_cast<std::size_t>(n));
        } else if (ended) {
            break;  // nothing more after the end
        }
        if (!typed_yet && as_seen(shown).find("input file:") != std::string::npos) {
            typed_yet =
                write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        }
        ended = ended || waitpid(child, nullptr, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    close(master);
    return as_seen(shown);
}
#endif

// A name outside the console's code page, typed there or shown there, is the name as typed:
// the console is read and written as text, not in its code page's bytes.
TEST(SameEverywhere, ANameOutsideTheConsolesCodePageIsTypedAndShownWhole) {
#ifndef LINKSTAT_TESTED_ON_WINDOWS
    GTEST_SKIP() << "a POSIX terminal takes the bytes as they are";
#else
    const std::string name = "M\xC3\xBCller";  // Müller
    scratch_dir dir;
    write_file(dir.at(name + ".log"), sample_log());
    run_on_console(dir, name + ".log\r", {});
    EXPECT_TRUE(fs::exists(dir.at(name + "..sum"))) << "the typed name was not the log's";
    std::string shown = run_on_console(dir, "", {name + ".none"});
    EXPECT_NE(shown.find("Cannot open " + name + ".none\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("linkstat: " + name + ".none: No such file or directory\n"),
              std::string::npos)
        << shown;
#endif
}

// A table longer than the standard output's buffer (128 KiB) reaches the console whole, also
// where the buffer's end falls inside a character of a name: the console never shows U+FFFD.
TEST(SameEverywhere, ACharacterCutByTheOutputsBufferIsShownWholeOnTheConsole) {
#ifndef LINKSTAT_TESTED_ON_WINDOWS
    GTEST_SKIP() << "a POSIX terminal takes the bytes as they are";
#else
    constexpr std::size_t buffer_end = 128 * 1024;
    scratch_dir dir;
    // Each row begins with the name: its length sets where the buffer's end falls.
    std::vector<std::string> args;
    for (int pad = 0; pad < 80 && args.empty(); ++pad) {
        std::string name;
        for (int i = 0; i < 30; ++i)
            name += "\xC3\xBC";  // ü
        name += std::string(static_cast<std::size_t>(pad), 'a') + ".log";
        write_file(dir.at(name), sample_log());
        std::string one = run_linkstat(dir, "", {"--csv", name}).out;
        std::size_t head = one.find('\n') + 1;
        std::size_t row = one.size() - head;
        std::size_t copies = (buffer_end - head) / row + 2;
        if (static_cast<unsigned char>(one[head + (buffer_end - 1 - head) % row]) == 0xC3) {
            args.push_back("--csv");
            args.insert(args.end(), copies, name);
        }
        if (args.empty()) fs::remove(dir.at(name));
    }
    ASSERT_FALSE(args.empty()) << "no name puts a character across the buffer's end";
    std::string shown = run_on_console(dir, "", args);
    EXPECT_NE(shown.find("\xC3\xBC\xC3\xBC"), std::string::npos) << "no table was shown";
    EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << "a character was cut";
#endif
}

// cmd hands a pattern over as typed: the program expands it to the regular files it matches,
// in the byte order of their names, as a POSIX shell would; one that matches nothing is a log
// that cannot be opened.
TEST(SameEverywhere, APatternTypedInCmdIsTheFilesItMatches) {
#ifndef LINKSTAT_TESTED_ON_WINDOWS
    GTEST_SKIP() << "a POSIX shell expands patterns itself";
#else
    scratch_dir dir;
    for (const char* log : {"r02.log", "r01.log", "other.log", "R03.LOG"})
        write_file(dir.at(log), sample_log());
    fs::create_directory(dir.at("r0folder.log"));
    const std::vector<std::string> logs = {"R03.LOG", "r01.log", "r02.log"};
    std::vector<std::string> named = {"--csv"};
    named.insert(named.end(), logs.begin(), logs.end());
    run_result expected = run_linkstat(dir, "", named);
    ASSERT_EQ(expected.status, 0) << expected.err;
    run_result table = run_in_cmd(dir, "--csv r0*.log");
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out, expected.out);

    named = {"--site", "named"};
    named.insert(named.end(), logs.begin(), logs.end());
    ASSERT_EQ(run_linkstat(dir, "", named).status, 0);
    run_result site = run_in_cmd(dir, "--site S r0?.log");
    EXPECT_EQ(site.status, 0) << site.err;
    // The index says when it was made, besides the pages' summary dates.
    auto site_files = [&](const char* folder) {
        std::map<std::string, std::string> files = undated_files_in(dir.at(folder));
        for (auto& [name, bytes] : files) {
            std::size_t at = bytes.find("<dt>Run</dt><dd>");
            if (at != std::string::npos) bytes.erase(at, bytes.find("</dd>", at) - at);
        }
        return files;
    };
    EXPECT_EQ(site_files("S"), site_files("named"));

    run_result none = run_in_cmd(dir, "--csv x*.log");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "Cannot open x*.log\nlinkstat: x*.log: no file matches\n");
    run_result quoted = run_in_cmd(dir, "--csv \"r0*.log\"");
    EXPECT_EQ(quoted.status, 1);
    EXPECT_NE(quoted.err.find("linkstat: r0*.log: no file matches\n"), std::string::npos);
#endif
}

// Only a log is a pattern: an option's argument, and a word that is an option, keep their '*'
// and '?' as typed, in a folder of subfolders and of names outside ASCII; after "--" every word
// is a log again.
TEST(SameEverywhere, APatternTypedInCmdIsExpandedOnlyWhereALogStands) {
#ifndef LINKSTAT_TESTED_ON_WINDOWS
    GTEST_SKIP() << "a POSIX shell expands patterns itself";
#else
    scratch_dir dir;
    fs::create_directory(dir.at("sub"));
    for (const char* log : {"r01.log", "r02.log", "r0\xC3\xBC.log", "sub/r04.log"})
        write_file(dir.at(log), sample_log());
    fs::create_directory(dir.at("r0x.log"));
    // What a word of `words` holds is no pattern; `same_as`, typed in cmd, quotes its patterns
    // (Wine hands unquoted words to the program, which would expand them in both runs).
    struct typed_case {
        std::string typed;
        std::vector<std::string> words;
        std::string same_as;
    };
    const std::string here = "..\\" + dir.run().filename().string() + "\\";
    const std::vector<typed_case> cases = {
        {"--csv --my r0* r01.log", {}, "--csv --my \"r0*\" r01.log"},
        {"--csv --my=r0* r01.log", {}, "--csv \"--my=r0*\" r01.log"},
        {"--site r0* r01.log", {}, "--site \"r0*\" r01.log"},
        {"--site --my r0?.log", {"--site", "--my", "r01.log", "r02.log", "r0\xC3\xBC.log"}, ""},
        {"--csv -j 2 *", {"--csv", "-j", "2", "r01.log", "r02.log", "r0\xC3\xBC.log"}, ""},
        {"--csv -- *.log", {"--csv", "--", "r01.log", "r02.log", "r0\xC3\xBC.log"}, ""},
        {"--csv sub\\r0?.log " + here + "r0?.log",
         {"--csv", "sub\\r04.log", here + "r01.log", here + "r02.log", here + "r0\xC3\xBC.log"},
         ""},
    };
    for (const typed_case& c : cases) {
        SCOPED_TRACE(c.typed);
        run_result expected =
            c.words.empty() ? run_in_cmd(dir, c.same_as) : run_linkstat(dir, "", c.words);
        run_result typed = run_in_cmd(dir, c.typed);
        EXPECT_EQ(typed.status, expected.status);
        EXPECT_EQ(typed.out, expected.out);
        EXPECT_EQ(typed.err, expected.err);
    }
#endif
}

// What Windows would make of a name otherwise than as typed is refused before anything is
// made: a trailing space or dot, which it drops, and a device's name, which is no log.
TEST(SameEverywhere, NamesThatWindowsWouldChangeAreRefused) {
    if (!on_windows) GTEST_SKIP() << "POSIX names keep every byte";
    struct refused_case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const std::string drops = ": Windows drops a trailing space or dot from a name\n";
    const std::vector<refused_case> cases = {
        {{"--site", "my site ", "sample.log"},
         "Cannot write my site \n",
         "linkstat: my site " + drops},
        {{"--site", "site.", "sample.log"}, "Cannot write site.\n", "linkstat: site." + drops},
        {{"CON"}, "Cannot open CON\n", "linkstat: CON: a device, not a log\n"},
        {{"nul.log"}, "Cannot open nul.log\n", "linkstat: nul.log: a device, not a log\n"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1 % c.args.size()]);
        scratch_dir dir;
        write_file(dir.at("sample.log"), sample_log());
        std::map<std::string, std::string> before = files_in(dir.run());
        run_result run = run_linkstat(dir, "", c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out + run.err, c.out + c.err);
        EXPECT_EQ(files_in(dir.run()), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.run()), fs::directory_iterator()), 1);
    }
}

// A log whose path is 300 characters long, named whole or from its folder, gets its outputs
// beside it.
TEST(SameEverywhere, APathOfThreeHundredCharactersWorks) {
    scratch_dir dir;
    fs::path folder = dir.run();
    std::string relative;
    while (fs::absolute(folder).string().size() < 300 - 12) {
        std::string part(40, 'p');
        folder /= part;
        relative += part + "/";
    }
    fs::create_directories(folder);
    write_file(folder / "sample.log", sample_log());
    std::string whole = fs::absolute(folder / "sample.log").string();
#ifdef LINKSTAT_TESTED_ON_WINDOWS
    whole = windows_name(whole);
#endif
    for (const std::string& typed : std::vector<std::string>{whole, relative + "sample.log"}) {
        SCOPED_TRACE(typed.size());
        fs::remove(folder / "sample.l.sum");
        run_result run = run_linkstat(dir, "", {"--html", typed});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(fs::exists(folder / "sample.l.sum"));
        EXPECT_TRUE(fs::exists(folder / "sample.l.html"));
    }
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
        run_words(words);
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
    EXPECT_EQ(refused.err, on_windows ? "linkstat: LINK0911.HIS: read-only\n"
                                      : "linkstat: LINK0911.HIS: read-only for its owner\n");
    EXPECT_EQ(files_in(dir.run()), before);
}

#ifdef LINKSTAT_TESTED_ON_WINDOWS
// Another program holding `path` through hold_file.exe, sharing `share` ("-", or of "rwd"):
// until the holder is destroyed, or for `ms` milliseconds when that is given.
class holder {
  public:
    holder(const fs::path& path, const std::string& share, const std::string& ms = "") {
        int to_holder[2];
        int from_holder[2];
        // Not inherited: another holder would keep this one's input open past its end.
        if (pipe2(to_holder, O_CLOEXEC) != 0 || pipe2(from_holder, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_holder[0], 0);
            dup2(from_holder[1], 1);
            close(to_holder[1]);
            close(from_holder[0]);
            std::string emulator = program_argv().front();
            std::string name = path.string();
            if (ms.empty())
                execl(emulator.c_str(), emulator.c_str(), LINKSTAT_HOLD_FILE, name.c_str(),
                      share.c_str(), nullptr);
            else
                execl(emulator.c_str(), emulator.c_str(), LINKSTAT_HOLD_FILE, name.c_str(),
                      share.c_str(), ms.c_str(), nullptr);
            _exit(127);
        }
        close(to_holder[0]);
        close(from_holder[1]);
        input_ = to_holder[1];
        char said[8] = {};
        held_ = read(from_holder[0], said, sizeof said - 1) > 0;
        close(from_holder[0]);
    }
    ~holder() {
        close(input_);
        waitpid(pid_, nullptr, 0);
    }
    holder(const holder&) = delete;
    holder& operator=(const holder&) = delete;
    bool held() const { return held_; }

  private:
    pid_t pid_;
    int input_;
    bool held_;
};
#endif

// A file that another program holds is refused, as the log and as an output, and nothing is
// replaced: hold_file.exe holds it, as a modem program, an editor or a viewer might. Sharing
// reading and writing is not enough: the rename needs the file's deletion.
TEST(SameEverywhere, AHeldLogOrOutputIsRefusedBeforeAnyRename) {
#ifndef LINKSTAT_TESTED_ON_WINDOWS
    GTEST_SKIP() << "files are held by sharing modes on Windows";
#else
    struct held_case {
        const char* held;
        const char* share;
        std::vector<std::string> args;
        std::string out;
    };
    const std::string in_use = ": in use by another program\n";
    const std::vector<held_case> cases = {
        {"LINK0911.TXT", "-", {"LINK0911.TXT"}, "Cannot open LINK0911.TXT\n"},
        {"LINK0911.HIS", "-", {"LINK0911.TXT"}, "Cannot open .HIS file."},
        {"LINK0911.HIS", "rw", {"LINK0911.TXT"}, "Cannot open .HIS file."},
        {"LINK0911.html", "rw", {"--html", "LINK0911.TXT"}, "Cannot open .html file."},
    };
    for (const held_case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " sharing " + c.share);
        scratch_dir dir;
        write_file(dir.at("LINK0911.TXT"), sample_log());
        ASSERT_EQ(run_linkstat(dir, "", {"--html", "LINK0911.TXT"}).status, 0);
        std::map<std::string, std::string> before = files_in(dir.run());
        run_result refused;
        {
            holder hold(dir.at(c.held), c.share);
            ASSERT_TRUE(hold.held()) << "the holder never held it";
            refused = run_linkstat(dir, "", c.args);
        }
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, c.out);
        EXPECT_EQ(refused.err, "linkstat: " + std::string(c.held) + in_use);
        EXPECT_EQ(files_in(dir.run()), before);
    }
#endif
}

// The wait for a hold to end is two seconds for the whole set, not for each output: a site
// whose ten pages are all held fails in about two seconds, not twenty.
TEST(SameEverywhere, TheWaitForHeldOutputsIsBoundForTheWholeSet) {
#ifndef LINKSTAT_TESTED_ON_WINDOWS
    GTEST_SKIP() << "files are held by sharing modes on Windows";
#else
    scratch_dir dir;
    std::vector<std::string> args = {"--site", "S", "-j", "1"};
    for (int i = 0; i < 10; ++i) {
        std::string log = "r" + std::to_string(i) + ".log";
        write_file(dir.at(log),
                   sample_log() + std::string(static_cast<std::size_t>(i), ' ') + "\n");
        args.push_back(log);
    }
    ASSERT_EQ(run_linkstat(dir, "", args).status, 0);
    std::vector<std::unique_ptr<holder> > holds;
    for (int i = 0; i < 10; ++i) {
        holds.push_back(
            std::make_unique<holder>(dir.at("S/r" + std::to_string(i) + ".log.html"), "rw"));
        ASSERT_TRUE(holds.back()->held()) << "the holder never held it";
    }
    auto start = std::chrono::steady_clock::now();
    run_result refused = run_linkstat(dir, "", args);
    auto took = std::chrono::steady_clock::now() - start;
    holds.clear();
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(": in use by another program\n"), std::string::npos) << refused.err;
    EXPECT_LT(took, std::chrono::seconds(8));
#endif
}

// A scanner's or an indexer's hold lasts a moment: an output held for a second, then let go,
// is replaced as if it had never been held.
TEST(SameEverywhere, AnOutputHeldForAMomentIsReplacedAfterIt) {
#ifndef LINKSTAT_TESTED_ON_WINDOWS
    GTEST_SKIP() << "files are held by sharing modes on Windows";
#else
    scratch_dir dir;
    write_file(dir.at("LINK0911.TXT"), sample_log());
    ASSERT_EQ(run_linkstat(dir, "", {"LINK0911.TXT"}).status, 0);
    write_file(dir.at("LINK0911.HIS"), "earlier");
    run_result run;
    {
        holder hold(dir.at("LINK0911.HIS"), "rw", "1000");
        ASSERT_TRUE(hold.held()) << "the holder never held it";
        run = run_linkstat(dir, "", {"LINK0911.TXT"});
    }
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(read_file(dir.at("LINK0911.HIS")), "earlier");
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
