// The own reasons keep their words and the system's keep strerror's.
#include "platform/error_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace linkstat {
namespace {

TEST(ErrorWords, OwnNumbersHaveTheirWordsAndTheSystemsKeepStrerrors) {
    EXPECT_STREQ(error_words(error_in_use), "in use by another program");
    EXPECT_STREQ(error_words(error_trailing_name),
                 "Windows drops a trailing space or dot from a name");
    EXPECT_STREQ(error_words(ENOENT), std::strerror(ENOENT));
    EXPECT_STREQ(error_words(error_trailing_name + 1), std::strerror(error_trailing_name + 1));
}

}  // namespace
}  // namespace linkstat
