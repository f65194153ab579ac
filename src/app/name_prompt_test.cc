// Tests of reading the typed log name: white space before it, one word only, the rest unread.
#include "app/name_prompt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace linkstat {
namespace {

struct name_case {
    const char* name;
    std::string typed;
    bool found;
    std::string word;
    int next;  // the first character left unread, or EOF
};

TEST(ReadLogName, TakesTheFirstWordAndLeavesTheRest) {
    const std::vector<name_case> cases = {
        {"a name and Enter", "STATUS\n", true, "STATUS", '\n'},
        {"white space and empty lines first", "\n\n \t\r\v\fLOG.TXT\r\n", true, "LOG.TXT", '\r'},
        {"two words", "  LINK0911.TXT second word\n", true, "LINK0911.TXT", ' '},
        {"a tab after the word", "a.log\tb.log", true, "a.log", '\t'},
        {"input ends right after the word", "logs/a.txt", true, "logs/a.txt", EOF},
        {"a 30-character name", "abcdefghijklmnopqrstuvwxyz0123\n", true,
         "abcdefghijklmnopqrstuvwxyz0123", '\n'},
        {"only white space", " \n\n\t \r\n", false, "", EOF},
        {"nothing at all", "", false, "", EOF},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string typed = c.typed;
        std::FILE* in = fmemopen(typed.data(), typed.size(), "r");
        ASSERT_NE(in, nullptr);
        std::string name = "stale";
        EXPECT_EQ(read_log_name(in, name), c.found);
        if (c.found) {
            EXPECT_EQ(name, c.word);
        }
        EXPECT_EQ(std::getc(in), c.next);
        std::fclose(in);
    }
}

}  // namespace
}  // namespace linkstat
