// Exact, case-sensitive lookup of a modulation name: the padded field's first word picks one
// of eight slots by a multiply, and one compare with the name in that slot decides.
#include "stats/modulation.h"

#include <array>

#include "input/word_bytes.h"

namespace linkstat {
namespace {

constexpr int slot_bits = 3;
constexpr int slot_count = 1 << slot_bits;

// The top bits of the word times an odd multiplier: every bit of the word reaches them.
constexpr unsigned slot_of(std::uint64_t word, std::uint64_t multiplier) {
    return static_cast<unsigned>((word * multiplier) >> (64 - slot_bits));
}

struct slot_table {
    std::uint64_t multiplier;
    std::uint64_t word[slot_count];  // the padded first word of the name in the slot
    int index[slot_count];           // its index among modulation_names, -1 in an empty slot
};

// The first multiplier that gives every name a slot of its own, found while compiling, from
// the words of this machine's byte order; the search ends within a few tries.
constexpr slot_table slots = [] {
    std::array<std::uint64_t, modulation_count> words{};
    for (int i = 0; i < modulation_count; ++i)
        words[i] = text_word(modulation_names[i]);
    // The candidates step by a linear congruential generator: a small step would leave the
    // product's top bits as they were.
    for (std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;;
         multiplier = (multiplier * 6364136223846793005ull + 1442695040888963407ull) | 1) {
        slot_table table{multiplier, {}, {}};
        for (int& index : table.index)
            index = -1;
        bool distinct = true;
        for (int i = 0; i < modulation_count && distinct; ++i) {
            unsigned slot = slot_of(words[i], multiplier);
            distinct = table.index[slot] < 0;
            table.word[slot] = words[i];
            table.index[slot] = i;
        }
        if (distinct) return table;
    }
}();

}  // namespace

int modulation_index(const padded_field& field) {
    unsigned slot = slot_of(load_word(field.text), slots.multiplier);
    // An empty slot's word is 0, the empty field's, which finds index -1 there or another slot.
    return padded_is(field, slots.word[slot]) ? slots.index[slot] : -1;
}

}  // namespace linkstat
