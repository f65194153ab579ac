// The rule itself is the same on every system; only its separators differ.
#include "platform/paths.h"

namespace linkstat {

std::size_t directory_length(std::string_view name) {
    for (std::size_t n = name.size(); n > 0; --n) {
        if (ends_directory(name[n - 1])) return n;
    }
    return 0;
}

}  // namespace linkstat
