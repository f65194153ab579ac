// The own reasons keep their words and the system's keep strerror's.
#include "platform/error_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace linkstat {
namespace {

TEST(ErrorWords, OwnNumbersHaveTheirWordsAndTheSystemsKeepStrerrors) {
    EXPECT_STREQ(error_words(error_in_use), "in use by another program");
    EXPECT_STREQ(error_words(error_trailing_name),
                 "Windows drops a trailing space or dot from a name");
    // strerror may give the same buffer twice: each text is copied before the next call.
    for (int system : {ENOENT, static_cast<int>(error_trailing_name) + 1}) {
        std::string words = error_words(system);
        EXPECT_EQ(words, std::strerror(system));
    }
}

}  // namespace
}  // namespace linkstat
