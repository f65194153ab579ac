// The reasons a failed call gives: strerror's words, and the program's own for what only some
// systems meet (a file another program holds, a name Windows would change), carried in errno's
// place by numbers no system uses.
#pragma once

namespace linkstat {

// The program's own reasons, above every errno a system gives.
enum own_error : int {
    error_in_use = 0x4C530001,  // "in use by another program"
    error_read_only,            // "read-only"
    error_device,               // "a device, not a log"
    error_no_match,             // "no file matches"
    error_trailing_name,        // "Windows drops a trailing space or dot from a name"
};

// The words of `error`: the program's own for its numbers, else strerror's.
const char* error_words(int error);

}  // namespace linkstat
