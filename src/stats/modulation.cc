// Exact, case-sensitive lookup of a modulation name: the padded field compared with each
// name's padded word, all six without an early exit, as the modulation changes from report to
// report and a search that stops at its find would mispredict.
#include "stats/modulation.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "input/word_bytes.h"

namespace linkstat {
namespace {

constexpr bool names_fit_one_word() {
    for (const char* name : modulation_names) {
        if (std::string_view(name).size() > sizeof(std::uint64_t)) return false;
    }
    return true;
}
static_assert(names_fit_one_word(), "a name's padded form is one word and a zero word");

// The padded first word of each name.
constexpr std::array<std::uint64_t, modulation_count> name_words = [] {
    std::array<std::uint64_t, modulation_count> words{};
    for (int i = 0; i < modulation_count; ++i)
        words[i] = text_word(modulation_names[i]);
    return words;
}();

}  // namespace

int modulation_index(const padded_field& field) {
    // The names are distinct, so at most one compare holds.
    int index = -1;
    for (int i = 0; i < modulation_count; ++i)
        index = padded_is(field, name_words[i]) ? i : index;
    return index;
}

}  // namespace linkstat
