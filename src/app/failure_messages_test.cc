// Tests of the failure messages: names go in where the table marks them and are never read as
// part of the template, whatever they hold.
#include "app/failure_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linkstat {
namespace {

TEST(FailureMessage, PutsNamesInTheirPlacesAsTheyAre) {
    struct message_case {
        failure kind;
        std::string file, other, text;
    };
    const std::vector<message_case> cases = {
        {failure::no_log_name, "", "", "No input file name given.\n"},
        {failure::cannot_open_log, "a@b.log", "", "Cannot open a@b.log\n"},
        {failure::cannot_read_log, "%s@", "", "Cannot read %s@\n"},
        {failure::cannot_write, "x.sum", "", "Cannot write x.sum\n"},
        {failure::cannot_write_stdout, "", "", "Cannot write standard output\n"},
        {failure::log_is_output, "@.sum", "@.sum", "Input file @.sum is also output file @.sum.\n"},
        {failure::cannot_open_output, "main output", "", "Cannot open main output file."},
        {failure::out_of_memory, "", "", "linkstat: out of memory\n"},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure_message(c.kind, c.file, c.other), c.text);
    }
}

}  // namespace
}  // namespace linkstat
