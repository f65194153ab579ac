// Exact, case-sensitive lookup of a modulation name, as word compares of the padded field.
#include "stats/modulation.h"

#include "input/word_bytes.h"

namespace linkstat {
namespace {

struct modulation_word_table {
    std::uint64_t word[modulation_count];
};

constexpr modulation_word_table modulation_words = [] {
    modulation_word_table words{};
    for (int i = 0; i < modulation_count; ++i)
        words.word[i] = text_word(modulation_names[i]);
    return words;
}();

}  // namespace

int modulation_index(const padded_field& field) {
    // All six compared, no early exit: the modulation changes from report to report, and a
    // loop that stops at a different name each time mispredicts its exit.
    int found = -1;
    for (int i = 0; i < modulation_count; ++i)
        found = padded_is(field, modulation_words.word[i]) ? i : found;
    return found;
}

}  // namespace linkstat
