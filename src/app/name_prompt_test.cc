// Tests of reading the typed log name: white space before it, one word only, the rest unread, and
// no more than its fixed room.
#include "app/name_prompt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "unit_support.h"

namespace linkstat {
namespace {

// `typed` is a std::string, not a C string, so that a case can hold NUL bytes within its input.
struct name_case {
    const char* name;
    std::string typed;
    typed_name result;
    std::string word;
    int next;  // the first character left unread, or EOF
};

// Each case checks the result, the name and the next unread byte together, as the reader must take
// no more than its word. With "my logs left unclosed, the reader takes the line up to the newline,
// then cuts the name at the first blank, which leaves "my with its quote.
TEST(ReadLogName, TakesTheFirstWordAndLeavesTheRest) {
    constexpr typed_name found = typed_name::found;
    constexpr typed_name missing = typed_name::missing;
    // The longest name accepted: one byte of name_room is kept for the ending NUL.
    const std::string fits(name_room - 1, 'a');
    // Built by count, because a std::string made from the literal "\0" would be empty.
    const std::string nul = std::string(1, '\0');
    const std::vector<name_case> cases = {
        {"a name and Enter", "STATUS\n", found, "STATUS", '\n'},
        {"white space and empty lines first", "\n\n \t\r\v\fLOG.TXT\r\n", found, "LOG.TXT", '\r'},
        {"two words", "  LINK0911.TXT second word\n", found, "LINK0911.TXT", ' '},
        {"a tab after the word", "a.log\tb.log", found, "a.log", '\t'},
        {"input ends right after the word", "logs/a.txt", found, "logs/a.txt", EOF},
        {"a 30-character name", "abcdefghijklmnopqrstuvwxyz0123\n", found,
         "abcdefghijklmnopqrstuvwxyz0123", '\n'},
        {"only white space", " \n\n\t \r\n", missing, "", EOF},
        {"nothing at all", "", missing, "", EOF},
        {"a word that begins with NUL", "  " + nul + "abc\n", missing, "", 'a'},
        {"a NUL inside the word", "abc" + nul + "def ghi", found, "abc", ' '},
        {"a word that just fits", fits + "\n", found, fits, '\n'},
        {"a word that just fits at the end", fits, found, fits, EOF},
        {"one byte too many", fits + "bc\n", typed_name::too_long, fits, 'b'},
        {"too long after a NUL", "abc" + nul + fits, typed_name::too_long, "abc", 'a'},
        {"copied as a path", "\"C:\\My logs\\a.log\"\r\n", found, "C:\\My logs\\a.log", '\r'},
        {"dropped on a terminal", "'/home/me/my logs/a.log' ", found, "/home/me/my logs/a.log",
         ' '},
        {"a quote not closed on its line is the word's", "\"my logs\nrest\"", found, "\"my", '\n'},
        {"a single quote not closed", "'q\n", found, "'q", '\n'},
        {"a quote inside a word is the word's", "it's.log x", found, "it's.log", ' '},
        {"nothing in the quotes", "\"\"\n", missing, "", '\n'},
        {"too long in quotes", "\"" + fits + "b\"", typed_name::too_long, fits, 'b'},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string typed = c.typed;
        std::FILE* in = test_support::log_file(typed);
        ASSERT_NE(in, nullptr);
        // A value left from before must be gone even when the result is missing, where the
        // expected name is empty.
        std::string name = "stale";
        EXPECT_EQ(read_log_name(in, name), c.result);
        EXPECT_EQ(name, c.word);
        // Shows which byte was pushed back. After one byte too many, the 'b' that did not fit is
        // returned to the stream and read here; a closing quote or a leading NUL stays consumed,
        // so the byte after it comes next.
        EXPECT_EQ(std::getc(in), c.next);
        std::fclose(in);
    }
}

// Unlike a typed name, a given one is not split at blanks; only its length and emptiness decide
// the result.
TEST(TakeGivenName, KeepsTheLimitsOfATypedName) {
    const std::string fits(name_room - 1, 'a');
    struct given_case {
        std::string given;
        typed_name result;
        std::string name;
    };
    // The last two cases sit on either side of the limit: after name_room - 1 bytes, `fits` has
    // its ending NUL and is found, while the longer name still has 'b' there and is too long, with
    // the part before it kept.
    const std::vector<given_case> cases = {
        {"LINK0911.TXT", typed_name::found, "LINK0911.TXT"},
        {"with blanks inside", typed_name::found, "with blanks inside"},
        {"", typed_name::missing, ""},
        {fits, typed_name::found, fits},
        {fits + "b", typed_name::too_long, fits},
    };
    for (const given_case& c : cases) {
        // Cut to 20 characters, as the longest names here would fill a failure's message.
        SCOPED_TRACE(c.given.substr(0, 20));
        std::string name = "stale";
        EXPECT_EQ(take_given_name(c.given.c_str(), name), c.result);
        EXPECT_EQ(name, c.name);
    }
}

}  // namespace
}  // namespace linkstat
