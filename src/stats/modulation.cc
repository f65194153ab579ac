// Exact, case-sensitive lookup of a modulation name, as word compares of the padded field.
#include "stats/modulation.h"

#include <array>

#include "input/word_bytes.h"

namespace linkstat {
namespace {

constexpr std::array<std::uint64_t, modulation_count> modulation_words = [] {
    std::array<std::uint64_t, modulation_count> words{};
    for (int i = 0; i < modulation_count; ++i)
        words[i] = text_word(modulation_names[i]);
    return words;
}();

}  // namespace

int modulation_index(const record_field& field) {
    // All six compared, no early exit: the modulation changes from report to report, and a
    // loop that stops at a different name each time mispredicts its exit.
    int found = -1;
    for (int i = 0; i < modulation_count; ++i)
        found = short_field_is(field, modulation_words[i]) ? i : found;
    return found;
}

}  // namespace linkstat
