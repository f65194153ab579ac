// "\n" written as CR LF, as the program writes its output files: shared by the unit tests and
// the end-to-end tests.
#pragma once

#include <string>
#include <string_view>

namespace linkstat_test {

inline std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace linkstat_test
