// Tests of the command line: which words are options, which are the log, which are errors.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace linkstat {
namespace {

struct parse_case {
    std::vector<const char*> args;  // after the program's name
    command_action action;
    std::vector<std::string> logs;
    std::string reason;  // of a usage error
};

TEST(ParseCommandLine, SortsWordsIntoOptionsLogsAndErrors) {
    using enum command_action;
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
        {{"LOG", "--", "-x"}, usage_error, {"LOG", "-x"}, "one log at most, not also '-x'"},
        {{"a.log", "b.log"}, usage_error, {"a.log", "b.log"}, "one log at most, not also 'b.log'"},
        {{"a.log", "b.log", "c.log"},
         usage_error,
         {"a.log", "b.log", "c.log"},
         "one log at most, not also 'b.log'"},
        {{"a.log", "b.log", "-x"}, usage_error, {"a.log", "b.log"}, "unknown option '-x'"},
        {{"a.log", "b.log", "--version"}, version, {"a.log", "b.log"}, ""},
    };
    for (const parse_case& c : cases) {
        std::vector<const char*> argv = {"linkstat"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string label;
        for (const char* a : c.args)
            label += std::string(" [") + a + "]";
        SCOPED_TRACE("linkstat" + label);

        options o = parse_command_line(static_cast<int>(argv.size()), argv.data());

        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(std::vector<std::string>(o.logs.begin(), o.logs.end()), c.logs);
        EXPECT_EQ(o.reason, c.reason);
    }
}

TEST(ParseCommandLine, JobsAreOneToSixtyFourInAnySpelling) {
    struct jobs_case {
        std::vector<const char*> args;
        int jobs;            // 0 for a usage error
        std::string reason;  // of the usage error
    };
    const std::vector<jobs_case> cases = {
        {{"LOG"}, 0, ""},
        {{"-j", "3", "LOG"}, 3, ""},
        {{"-j8", "LOG"}, 8, ""},
        {{"LOG", "--jobs=64"}, 64, ""},
        {{"--jobs", "1", "LOG"}, 1, ""},
        {{"-j", "2", "-j", "5", "LOG"}, 5, ""},
        {{"-j", "0", "LOG"}, 0, "the number of jobs must be 1 to 64, not '0'"},
        {{"-j65", "LOG"}, 0, "the number of jobs must be 1 to 64, not '65'"},
        {{"--jobs=99999999999", "LOG"}, 0, "the number of jobs must be 1 to 64, not '99999999999'"},
        {{"-j", "", "LOG"}, 0, "the number of jobs must be 1 to 64, not ''"},
        {{"-j", "-2", "LOG"}, 0, "the number of jobs must be 1 to 64, not '-2'"},
        {{"-j", "3x", "LOG"}, 0, "the number of jobs must be 1 to 64, not '3x'"},
        {{"LOG", "-j"}, 0, "option '-j' needs an argument"},
    };
    for (const jobs_case& c : cases) {
        std::vector<const char*> argv = {"linkstat"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(c.args));
        options o = parse_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(o.reason, c.reason);
        if (c.reason.empty()) {
            EXPECT_EQ(o.jobs, c.jobs);
        }
    }
}

TEST(Usage, EveryOptionHasItsLineInOneColumn) {
    const std::string usage = usage_text();
    for (const char* line :
         {"\n  -h, --help     show this help and exit\n",
          "\n  --version      show the version and exit\n",
          "\n  -j, --jobs=N   threads for a large log (default: one per processor, at most 8)\n",
          "\n  --             end the options (for a LOG that begins with '-')\n"})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
}

TEST(RunCommandLine, HelpOrVersionThatCannotBeWrittenFails) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        char* err_bytes = nullptr;
        std::size_t err_size = 0;
        std::FILE* err = open_memstream(&err_bytes, &err_size);
        ASSERT_NE(err, nullptr);
        const char* argv[] = {"linkstat", option};

        int status = run_command_line(2, argv, stdin, full, err);

        std::fclose(err);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(std::string(err_bytes, err_size), "Cannot write standard output\n");
        std::free(err_bytes);
        std::fclose(full);
    }
}

}  // namespace
}  // namespace linkstat
