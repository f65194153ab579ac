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
    const char* word;  // nullptr when none is expected
};

TEST(ParseCommandLine, SortsWordsIntoOptionsLogAndErrors) {
    using enum command_action;
    const std::vector<parse_case> cases = {
        {{}, dialogue, nullptr},
        {{"STATUS"}, run_log, "STATUS"},
        {{""}, run_log, ""},
        {{"-"}, run_log, "-"},
        {{"my log.txt"}, run_log, "my log.txt"},
        {{"-h"}, help, "-h"},
        {{"--help"}, help, "--help"},
        {{"--version"}, version, "--version"},
        {{"LOG", "--help"}, help, "--help"},
        {{"--version", "--help"}, version, "--version"},
        {{"--help", "--bogus"}, help, "--help"},
        {{"--bogus", "--help"}, unknown_option, "--bogus"},
        {{"-x"}, unknown_option, "-x"},
        {{"-hv"}, unknown_option, "-hv"},
        {{"--help=yes"}, unknown_option, "--help=yes"},
        {{"--vers"}, unknown_option, "--vers"},
        {{"---"}, unknown_option, "---"},
        {{"--"}, dialogue, nullptr},
        {{"--", "-odd.log"}, run_log, "-odd.log"},
        {{"--", "--help"}, run_log, "--help"},
        {{"--", "--"}, run_log, "--"},
        {{"LOG", "--", "-x"}, second_log, "-x"},
        {{"a.log", "b.log"}, second_log, "b.log"},
        {{"a.log", "b.log", "c.log"}, second_log, "b.log"},
        {{"a.log", "b.log", "-x"}, unknown_option, "-x"},
        {{"a.log", "b.log", "--version"}, version, "--version"},
    };
    for (const parse_case& c : cases) {
        std::vector<const char*> argv = {"linkstat"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string label;
        for (const char* a : c.args)
            label += std::string(" [") + a + "]";
        SCOPED_TRACE("linkstat" + label);

        command_line line = parse_command_line(static_cast<int>(argv.size()), argv.data());

        EXPECT_EQ(line.action, c.action);
        if (c.word) {
            ASSERT_NE(line.word, nullptr);
            EXPECT_STREQ(line.word, c.word);
        } else {
            EXPECT_EQ(line.word, nullptr);
        }
    }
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
