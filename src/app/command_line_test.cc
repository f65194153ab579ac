// Tests of the command line: which words are options, which are the log, which are errors.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "unit_support.h"

namespace linkstat {
namespace {

// One row of the big table: the words given and the outcome expected. Action, logs and reason are
// compared for each row whatever the action, so a row for help or an error must also state which
// logs were gathered by then.
struct parse_case {
    // The pointers are to string literals, which live as long as the program, so copying them into
    // argv copies no text and leaves nothing dangling.
    std::vector<const char*> args;  // after the program's name
    command_action action;
    // Filled for errors and help too: "LOG --help" gives help with {"LOG"}. The words are strings
    // here so that they are compared by their text and not by address.
    std::vector<std::string> logs;
    // Empty for the other actions, which makes the comparison also catch a reason left behind by a
    // run that is in order.
    std::string reason;  // of a usage error
};

// The expected logs tell two kinds of error apart. A bad word or value ends the reading at once,
// so "-f --every 0.1 a.log" has no logs: a.log is not reached. A bad combination is judged after
// the last word, so "--every 1 a.log" has {"a.log"} beside its reason. Moving a check from one
// stage to the other changes the logs that a row must list.
TEST(ParseCommandLine, SortsWordsIntoOptionsLogsAndErrors) {
    using enum command_action;
    // Too many logs is also judged late: "a.log b.log -x" complains of '-x', and "a.log b.log
    // --version" is still a version run. With three logs the reason names the second, b.log, as
    // the first one too many. The date 2026-02-29 has the right shape but is no day of that year,
    // so a date is held against the calendar as well as the pattern.
    const std::vector<parse_case> cases = {
        {{}, dialogue, {}, ""},
        {{"STATUS"}, run_logs, {"STATUS"}, ""},
        {{""}, run_logs, {""}, ""},
        {{"-"}, run_logs, {"-"}, ""},
        {{"my log.txt"}, run_logs, {"my log.txt"}, ""},
        {{"-h"}, help, {}, ""},
        {{"--help"}, help, {}, ""},
        {{"--version"}, version, {}, ""},
        {{"LOG", "--help"}, help, {"LOG"}, ""},
        {{"--version", "--help"}, version, {}, ""},
        {{"--help", "--bogus"}, help, {}, ""},
        {{"--bogus", "--help"}, usage_error, {}, "unknown option '--bogus'"},
        {{"-x"}, usage_error, {}, "unknown option '-x'"},
        {{"-hv"}, usage_error, {}, "unknown option '-hv'"},
        {{"--help=yes"}, usage_error, {}, "unknown option '--help=yes'"},
        {{"--help="}, usage_error, {}, "unknown option '--help='"},
        {{"--vers"}, usage_error, {}, "unknown option '--vers'"},
        {{"---"}, usage_error, {}, "unknown option '---'"},
        {{"--="}, usage_error, {}, "unknown option '--='"},
        {{"--"}, dialogue, {}, ""},
        {{"--", "-odd.log"}, run_logs, {"-odd.log"}, ""},
        {{"--", "--help"}, run_logs, {"--help"}, ""},
        {{"--", "--"}, run_logs, {"--"}, ""},
        {{"LOG", "--", "-x"},
         usage_error,
         {"LOG", "-x"},
         "one log at most without --csv or --site, not also '-x'"},
        {{"a.log", "b.log"},
         usage_error,
         {"a.log", "b.log"},
         "one log at most without --csv or --site, not also 'b.log'"},
        {{"a.log", "b.log", "c.log"},
         usage_error,
         {"a.log", "b.log", "c.log"},
         "one log at most without --csv or --site, not also 'b.log'"},
        {{"a.log", "b.log", "-x"}, usage_error, {"a.log", "b.log"}, "unknown option '-x'"},
        {{"a.log", "b.log", "--version"}, version, {"a.log", "b.log"}, ""},
        {{"--csv"}, usage_error, {}, "--csv needs at least one log"},
        {{"--csv", "--"}, usage_error, {}, "--csv needs at least one log"},
        {{"--csv", "a.log"}, run_logs, {"a.log"}, ""},
        {{"a.log", "--csv", "-", "b.log"}, run_logs, {"a.log", "-", "b.log"}, ""},
        {{"--csv=yes", "a.log"}, usage_error, {}, "unknown option '--csv=yes'"},
        // The table's other form takes what --csv takes.
        {{"--json", "a.log", "-"}, run_logs, {"a.log", "-"}, ""},
        {{"--json"}, usage_error, {}, "--json needs at least one log"},
        {{"--html", "--json", "a.log"},
         usage_error,
         {"a.log"},
         "--json writes no file, so not with --html"},
        {{"--html", "--csv", "a.log"},
         usage_error,
         {"a.log"},
         "--csv writes no file, so not with --html"},
        {{"-j", "3", "a.log"}, run_logs, {"a.log"}, ""},
        {{"-j"}, usage_error, {}, "option '-j' needs an argument"},
        {{"--jobs"}, usage_error, {}, "option '--jobs' needs an argument"},
        {{"--my", "W1XYZ", "a.log"}, run_logs, {"a.log"}, ""},
        {{"--my="}, usage_error, {}, "the call of --my must have 1 to 9 characters, not ''"},
        {{"--my", "ABCDEFGHIJ"},
         usage_error,
         {},
         "the call of --my must have 1 to 9 characters, not 'ABCDEFGHIJ'"},
        {{"--csv", "--since", "2026-12-01", "--until=2026-12-31", "a.log"},
         run_logs,
         {"a.log"},
         ""},
        {{"--csv", "--since", "2026-02-29"},
         usage_error,
         {},
         "the date of --since must be YYYY-MM-DD, not '2026-02-29'"},
        {{"--csv", "--until", "20261201"},
         usage_error,
         {},
         "the date of --until must be YYYY-MM-DD, not '20261201'"},
        {{"--since", "2026-12-01", "a.log"},
         usage_error,
         {"a.log"},
         "--since and --until pick sessions of --csv or --site"},
        {{"--site", "web", "a.log", "b.log", "--since=2026-12-01"},
         run_logs,
         {"a.log", "b.log"},
         ""},
        {{"--site", "web"}, usage_error, {}, "--site needs at least one log"},
        {{"--site="}, usage_error, {}, "--site needs a folder"},
        {{"--site", "web", "a.log", "-"},
         usage_error,
         {"a.log", "-"},
         "--site reads files, not standard input"},
        {{"--site", "web", "--csv", "a.log"},
         usage_error,
         {"a.log"},
         "--site writes its own pages, so not with --csv or --html"},
        {{"--site", "web", "--html", "a.log"},
         usage_error,
         {"a.log"},
         "--site writes its own pages, so not with --csv or --html"},
        {{"--site", "web", "--json", "a.log"},
         usage_error,
         {"a.log"},
         "--site writes its own pages, so not with --json or --html"},
        // The follow watches one file; its pacing means nothing without it.
        {{"--follow", "a.log"}, run_logs, {"a.log"}, ""},
        {{"-f", "--html", "--json", "--my", "W1XYZ", "--every=0.2", "--idle", "30", "a.log"},
         run_logs,
         {"a.log"},
         ""},
        {{"-f"}, usage_error, {}, "--follow needs a log"},
        {{"-f", "a.log", "b.log"},
         usage_error,
         {"a.log", "b.log"},
         "one log at most without --csv or --site, not also 'b.log'"},
        {{"-f", "-"}, usage_error, {"-"}, "--follow reads a file, not standard input"},
        {{"-f", "--csv", "a.log"},
         usage_error,
         {"a.log"},
         "--follow watches one log, so not with --csv"},
        {{"-f", "--site", "web", "a.log"},
         usage_error,
         {"a.log"},
         "--follow watches one log, so not with --site"},
        {{"--every", "1", "a.log"}, usage_error, {"a.log"}, "--every and --idle pace --follow"},
        {{"--idle=5", "a.log"}, usage_error, {"a.log"}, "--every and --idle pace --follow"},
        {{"-f", "--every", "0.1", "a.log"},
         usage_error,
         {},
         "the seconds of --every must be a number from 0.2 to 60, not '0.1'"},
        {{"-f", "--every", "60.001", "a.log"},
         usage_error,
         {},
         "the seconds of --every must be a number from 0.2 to 60, not '60.001'"},
        {{"-f", "--every", "1.", "a.log"},
         usage_error,
         {},
         "the seconds of --every must be a number from 0.2 to 60, not '1.'"},
        {{"-f", "--idle", "0", "a.log"},
         usage_error,
         {},
         "the minutes of --idle must be a number above 0 up to 100000, not '0'"},
        {{"-f", "--idle", "-1", "a.log"},
         usage_error,
         {},
         "the minutes of --idle must be a number above 0 up to 100000, not '-1'"},
    };
    for (const parse_case& c : cases) {
        // The program's name takes the first place, as in main, so a row without words still
        // passes an argc of 1. Unlike main's array, this one has no null pointer at its end: the
        // parser has to stop by argc, which matters for a last word such as "-j" that lacks its
        // argument.
        std::vector<const char*> argv = {"linkstat"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Brackets around the words keep an empty word or one with a space readable in a failure:
        // the row {"my log.txt"} is shown as "linkstat [my log.txt]".
        std::string label;
        for (const char* a : c.args)
            label += std::string(" [") + a + "]";
        // Holds until the end of this turn of the loop, so the expectations below name their row.
        // They do not stop the test, and later rows still run after a failure.
        SCOPED_TRACE("linkstat" + label);

        options o = parse_command_line(static_cast<int>(argv.size()), argv.data());

        EXPECT_EQ(o.action, c.action);
        // Both sides become vectors of strings, which compares number, order and text of the logs
        // at once.
        EXPECT_EQ(std::vector<std::string>(o.logs.begin(), o.logs.end()), c.logs);
        EXPECT_EQ(o.reason, c.reason);
    }
}

// Covers the forms of the job count ("-j 3", "-j16", "--jobs=1"), both ends of its range and the
// words it refuses.
TEST(ParseCommandLine, ReadsTheCsvSwitchAndTheJobCount) {
    struct jobs_case {
        std::vector<const char*> args;
        bool csv;
        // The count expected when the row is accepted; 0 there means that none was given. In rows
        // with a reason it is a filler that is not compared.
        int jobs;
        std::string reason;
    };
    // The rows add the refused word in quotes, exactly as typed: ' 2' keeps its space and an empty
    // argument shows as ''.
    const std::string range = "the job count must be a number from 1 to 1024, not ";
    // A repeated option is no error and the last one wins: "-j 2 -j 5" gives 5. The words "+2", "
    // 2" and "2x" are refused although strtol would read a number from them, and the row of twenty
    // nines is more than 64 bits hold, so overflow must end in the same reason and not in a
    // wrapped count.
    const std::vector<jobs_case> cases = {
        {{"a.log"}, false, 0, ""},
        {{"--csv", "a.log", "b.log"}, true, 0, ""},
        {{"--csv", "-j", "3", "a.log"}, true, 3, ""},
        {{"--csv", "-j16", "a.log"}, true, 16, ""},
        {{"--csv", "--jobs=1", "a.log"}, true, 1, ""},
        {{"--csv", "--jobs", "1024", "a.log"}, true, 1024, ""},
        {{"-j", "2", "a.log"}, false, 2, ""},
        {{"--csv", "-j", "2", "-j", "5", "a.log"}, true, 5, ""},
        {{"--csv", "-j", "0", "a.log"}, true, 0, range + "'0'"},
        {{"--csv", "-j", "1025", "a.log"}, true, 0, range + "'1025'"},
        {{"--csv", "-j", "99999999999999999999", "a.log"},
         true,
         0,
         range + "'99999999999999999999'"},
        {{"--csv", "-j", "-2", "a.log"}, true, 0, range + "'-2'"},
        {{"--csv", "-j", "+2", "a.log"}, true, 0, range + "'+2'"},
        {{"--csv", "-j", "2x", "a.log"}, true, 0, range + "'2x'"},
        {{"--csv", "--jobs=", "a.log"}, true, 0, range + "''"},
        {{"--csv", "-j", " 2", "a.log"}, true, 0, range + "' 2'"},
    };
    for (const jobs_case& c : cases) {
        std::vector<const char*> argv = {"linkstat"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        options o = parse_command_line(static_cast<int>(argv.size()), argv.data());
        // The words are copied to strings first so that the trace prints them as quoted text.
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(argv.begin(), argv.end())));
        // Compared for refused rows too: there --csv stands before the bad count, so it has
        // already been read when the error ends the parse.
        EXPECT_EQ(o.csv, c.csv);
        EXPECT_EQ(o.reason, c.reason);
        // After an error the job count is left open; a parser may keep or change it without
        // failing here.
        if (c.reason.empty()) {
            EXPECT_EQ(o.jobs, c.jobs);
        }
    }
}

// The pace is typed in seconds and minutes, with fractions, but kept in whole milliseconds; these
// rows pin the conversion and the defaults.
TEST(ParseCommandLine, ReadsTheFollowsPace) {
    struct pace_case {
        std::vector<const char*> args;
        int every_ms;
        // Needs more than 32 bits: the largest --idle, 100000 minutes, times 60000 is 6000000000
        // ms.
        long long idle_ms;
    };
    // The first row gives the defaults, 2000 ms and 0. Since "--idle 0" is refused in the table
    // above, an idle of 0 can only mean that the option was not given. In the third row 60 seconds
    // become 60000 ms and 0.05 minutes become 3000 ms.
    const std::vector<pace_case> cases = {
        {{"-f", "a.log"}, 2000, 0},
        {{"-f", "--every", "0.2", "a.log"}, 200, 0},
        {{"-f", "--every=60", "--idle", "0.05", "a.log"}, 60000, 3000},
        {{"-f", "--every", "1.25", "--idle=100000", "a.log"}, 1250, 6000000000},
    };
    for (const pace_case& c : cases) {
        std::vector<const char*> argv = {"linkstat"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        options o = parse_command_line(static_cast<int>(argv.size()), argv.data());
        // Comes first because a refused row then prints its reason, which explains the wrong
        // values that may follow.
        EXPECT_EQ(o.reason, "");
        EXPECT_TRUE(o.follow);
        EXPECT_FALSE(o.csv);
        EXPECT_EQ(o.every_ms, c.every_ms);
        EXPECT_EQ(o.idle_ms, c.idle_ms);
    }
}

// Unlike the pace of --follow, the wait takes whole seconds, so "1.5" is refused, and unlike the
// job count it accepts 0.
TEST(ParseCommandLine, ReadsTheWaitInSeconds) {
    struct wait_case {
        std::vector<const char*> args;
        // Compared in refused rows as well, where it is 30: a bad --wait must leave the default in
        // place and not store a value out of range.
        int seconds;
        std::string reason;
    };
    const std::string range = "the wait must be a number of seconds from 0 to 86400, not ";
    const std::vector<wait_case> cases = {
        {{"a.log"}, 30, ""},
        {{"--wait", "0", "a.log"}, 0, ""},
        {{"--wait=2", "a.log"}, 2, ""},
        {{"--site", "S", "--wait", "86400", "a.log"}, 86400, ""},
        {{"--wait", "86401", "a.log"}, 30, range + "'86401'"},
        {{"--wait", "-1", "a.log"}, 30, range + "'-1'"},
        {{"--wait=", "a.log"}, 30, range + "''"},
        {{"--wait", "1.5", "a.log"}, 30, range + "'1.5'"},
    };
    for (const wait_case& c : cases) {
        std::vector<const char*> argv = {"linkstat"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        options o = parse_command_line(static_cast<int>(argv.size()), argv.data());
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(argv.begin(), argv.end())));
        EXPECT_EQ(o.reason, c.reason);
        EXPECT_EQ(o.wait_seconds, c.seconds);
    }
}

// The texts begin with the line end of the line before and finish with their own, so a match fixes
// the whole line, its indent and the column of the help. Rewording or realigning the usage means
// changing these texts too.
TEST(Usage, EveryOptionHasItsLineInOneColumn) {
    const std::string usage = usage_text();
    for (const char* line :
         {"\n  --html            also write BASE.html, the summary and charts in one page\n",
          "\n  --csv             write a table of every LOG on standard output, no file\n",
          // A second line of help stands under the first.
          "\n  -j, --jobs=N      worker threads, 1 to 1024 (default: one per processor);\n"
          "                    one log is read by 64 at most (by default 8 at most)\n",
          "\n  --every=SECONDS   --follow: look at LOG every SECONDS (0.2 to 60; 2)\n",
          "\n  --wait=SECONDS    wait up to SECONDS (default 30; 0: not at all) for another run\n",
          "\n  -h, --help        show this help and exit\n",
          "\n  --version         show the version and exit\n",
          "\n  --                end the options (for a LOG that begins with '-')\n"})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
}

// Help and version have nothing to do but print, so output that is lost must show in the exit
// status and in a message on the error stream.
TEST(RunCommandLine, HelpOrVersionThatCannotBeWrittenFails) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        std::FILE* full = test_support::unwritable_stream();
        // A null stream would crash the calls below, so this ends the test at once, where an
        // EXPECT would go on.
        ASSERT_NE(full, nullptr);
        std::FILE* err = test_support::temporary_stream();
        ASSERT_NE(err, nullptr);
        const char* argv[] = {"linkstat", option};

        int status = run_command_line(2, argv, stdin, full, err);

        // A stdio stream may hold the text in its buffer and fail only when flushed, so the run
        // has to flush and check before it returns; a failure first met in the fclose below would
        // come too late for the status.
        EXPECT_EQ(status, 1);
        // The whole error stream is compared, so neither a reason line nor a second message may
        // follow.
        EXPECT_EQ(test_support::stream_bytes(err), "Cannot write standard output\n");
        // The streams belong to the test: run_command_line must leave them open, or they would be
        // closed twice. This one is closed after its bytes have been read.
        std::fclose(err);
        std::fclose(full);
    }
}

}  // namespace
}  // namespace linkstat
