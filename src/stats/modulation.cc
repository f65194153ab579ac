// Exact, case-sensitive lookup of a modulation name.
#include "stats/modulation.h"

#include <cstring>

namespace linkstat {

int modulation_index(const char* text) {
    for (int i = 0; i < modulation_count; ++i) {
        if (std::strcmp(text, modulation_names[i]) == 0) return i;
    }
    return -1;
}

}  // namespace linkstat
