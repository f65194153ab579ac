// One table of the program's own reasons, walked by number.
#include "platform/error_words.h"

#include <cstring>
#include <iterator>

namespace linkstat {
namespace {

constexpr const char* own_words[] = {
    "in use by another program",
    "read-only",
    "a device, not a log",
    "no file matches",
    "Windows drops a trailing space or dot from a name",
};

static_assert(std::size(own_words) == error_trailing_name - error_in_use + 1);

}  // namespace

const char* error_words(int error) {
    if (error >= error_in_use && error <= error_trailing_name)
        return own_words[error - error_in_use];
    return std::strerror(error);
}

}  // namespace linkstat
