// The command line, run for real: a log named as the argument gives the typed name's run less
// the prompt; the options print and exit without touching the directory.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

std::string full_log() {
    return report("120001 DL1ABC BPSM 1 100 20 -3 5 30 50") +
           report("120003 W1XYZ QPSM 2 90 18 4 -6 40 60") +
           report("120011 DL1ABC QPSM 0 120 22 -1 7 XX 55") +
           report("120013 W1XYZ BPSM -1 80 17 2 -4 35 65");
}

// Every file below `dir` by its relative path, undated: two runs a second apart must still
// compare equal.
std::map<std::string, std::string> undated_tree(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).string();
        files[name] = entry.is_regular_file() ? undated(read_file(entry.path())) : "<not a file>";
    }
    return files;
}

struct same_run_case {
    const char* label;
    std::string typed;              // standard input of the dialogue run
    std::vector<std::string> args;  // the command line of the other run; the log comes last
    int status;                     // of both runs, so that a broken set-up cannot hide
    std::string log_text;           // "" for no log at all
    std::string directory;          // a directory made before the log, or ""
};

// The same directory, made twice: once for each way of naming the log.
void set_up(const same_run_case& c, const scratch_dir& dir) {
    if (!c.directory.empty()) fs::create_directory(dir.at(c.directory));
    if (!c.log_text.empty()) write_file(dir.at(c.args.back()), c.log_text);
}

TEST(CommandLine, LogAsArgumentRunsAsTheTypedName) {
    const std::string log = full_log(), few = report("120001 DL1ABC BPSM 1 2");
    const std::vector<same_run_case> cases = {
        {"normal end", "STATUS\n", {"STATUS"}, 0, log, ""},
        {"path, long name", "logs/LINK0911.TXT\n", {"logs/LINK0911.TXT"}, 0, log, "logs"},
        {"too few reports", "ONE\n", {"ONE"}, 0, few, ""},
        {"missing log", "absent.log\n", {"absent.log"}, 1, "", ""},
        {"output that cannot be opened", "STATUS\n", {"STATUS"}, 1, log, "hsphsecc.plt"},
        {"log that is its own output", "ABCDEFGH.MY\n", {"ABCDEFGH.MY"}, 1, log, ""},
        {"empty name", "", {""}, 1, "", ""},
        {"name after --", "-odd.log\n", {"--", "-odd.log"}, 0, log, ""},
        {"lone dash is a name", "-\n", {"-"}, 0, log, ""},
    };
    for (const same_run_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir typed_dir, args_dir;
        set_up(c, typed_dir);
        set_up(c, args_dir);

        run_result typed = run_linkstat(typed_dir, c.typed);
        // A name on standard input must not be read when the argument gives one.
        run_result given = run_linkstat(args_dir, "OTHER\n", c.args);

        ASSERT_EQ(typed.out.rfind(prompt, 0), 0u) << typed.out;
        EXPECT_EQ(given.out, typed.out.substr(prompt.size()));
        EXPECT_EQ(given.err, typed.err);
        EXPECT_EQ(typed.status, c.status);
        EXPECT_EQ(given.status, c.status);
        EXPECT_EQ(undated_tree(args_dir.run()), undated_tree(typed_dir.run()));
    }
}

TEST(CommandLine, HelpAndVersionPrintAndTouchNothing) {
    scratch_dir dir;
    run_result help = run_linkstat(dir, "", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: linkstat [--html] [--my CALL] [-j N] [LOG]\n", 0), 0u)
        << help.out;
    for (const char* option :
         {"--html", "--my=CALL", "--since=DATE", "--until=DATE", "-h, --help", "--version", "--"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    struct print_case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<print_case> cases = {
        {{"-h"}, help.out},
        {{"STATUS", "--help"}, help.out},
        {{"--version"}, "linkstat " LINKSTAT_VERSION "\n"},
        {{"--version", "--bogus"}, "linkstat " LINKSTAT_VERSION "\n"},
    };
    for (const print_case& c : cases) {
        SCOPED_TRACE(c.args.front());
        scratch_dir quiet_dir;
        write_file(quiet_dir.at("STATUS"), full_log());

        run_result result = run_linkstat(quiet_dir, "STATUS\n", c.args);

        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(files_in(quiet_dir.run()).size(), 1u);
    }
}

TEST(CommandLine, UsageErrorsExitTwoAndTouchNothing) {
    const std::string try_help = "Try 'linkstat --help'.\n";
    struct error_case {
        std::vector<std::string> args;
        std::string reason;
    };
    const std::vector<error_case> cases = {
        {{"-x"}, "linkstat: unknown option '-x'\n"},
        {{"--bogus", "--help"}, "linkstat: unknown option '--bogus'\n"},
        {{"--help=yes"}, "linkstat: unknown option '--help=yes'\n"},
        {{"STATUS", "-v"}, "linkstat: unknown option '-v'\n"},
        {{"STATUS", "OTHER"}, "linkstat: one log at most without --csv or --site, not also 'OTHER'\n"},
        {{"STATUS", "--", "-odd.log"},
         "linkstat: one log at most without --csv or --site, not also '-odd.log'\n"},
        {{"--csv"}, "linkstat: --csv needs at least one log\n"},
        {{"--csv", "--html", "STATUS"}, "linkstat: --csv writes no file, so not with --html\n"},
        {{"--csv", "-j", "0", "STATUS"},
         "linkstat: the job count must be a number from 1 to 1024, not '0'\n"},
        {{"STATUS", "-j"}, "linkstat: option '-j' needs an argument\n"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.reason);
        scratch_dir dir;
        write_file(dir.at("STATUS"), full_log());
        write_file(dir.at("OTHER"), full_log());

        run_result result = run_linkstat(dir, "STATUS\n", c.args);

        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.reason + try_help);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(files_in(dir.run()).size(), 2u);
    }
}

}  // namespace
}  // namespace linkstat_test
