// Exact, case-sensitive comparisons of short fields as two words each: a field's bytes after
// its text are zero, so equal words mean equal texts.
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

bool first_word_is(const record_field& field, std::uint64_t word) {
    return load_word(field.text) == word && load_word(field.text + 8) == 0;
}

}  // namespace

bool same_short_field(const record_field& a, const record_field& b) {
    return load_word(a.text) == load_word(b.text) && load_word(a.text + 8) == load_word(b.text + 8);
}

bool short_field_is(const record_field& field, const char* text) {
    return first_word_is(field, text_word(text));
}

int modulation_index(const record_field& field) {
    // All six compared, no early exit: the modulation changes from report to report, and a
    // loop that stops at a different name each time mispredicts its exit.
    std::uint64_t first = load_word(field.text);
    int index = load_word(field.text + 8) == 0 ? modulation_count : -1;
    int found = -1;
    for (int i = 0; i < modulation_count; ++i)
        found = first == modulation_words[i] ? i : found;
    return index < 0 ? -1 : found;
}

}  // namespace linkstat
