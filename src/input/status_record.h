// The ten fields of one report line, as spans of the line's bytes, and the padded form in which
// a call or a modulation name compares as two machine words.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "input/word_bytes.h"

namespace linkstat {

// Field positions in report order; the names follow the log's column order.
enum field_index {
    firststr,    // time HHMMSS
    secondstr,   // call sign of the reporting station
    thirdstr,    // modulation name
    fourthstr,   // bias
    fifthstr,    // throughput, cps
    sixthstr,    // SNR, dB
    seventhstr,  // frequency offset, Hz
    eighthstr,   // phase, deg.
    ninthstr,    // ecc, percent or "XX"
    tenthstr,    // power, percent
    field_count
};

// The six modulations a report can name, in the summary's order.
inline constexpr int modulation_count = 6;
inline constexpr const char* modulation_names[modulation_count] = {"BPSM", "QPSM",  "8PSM",
                                                                   "8P2A", "16P4A", "16PSM"};

// A longer run of characters is cut to these lengths.
inline constexpr std::size_t time_field_capacity = 29;
inline constexpr std::size_t field_capacity = 9;

// Capacity of the field at position i.
constexpr std::size_t capacity_of(int i) {
    return i == firststr ? time_field_capacity : field_capacity;
}

// Bytes readable from the start of every field span, whatever its length: a field is loaded
// and copied as two whole words, and what lies past its length is masked off or overwritten.
inline constexpr std::size_t short_field_bytes = 16;

// One field: `len` characters at `text`, not terminated. The bytes stay valid until the next
// line is read.
struct field_span {
    const char* text;
    unsigned char len;  // at most capacity_of(field)
};

// The text of a field that the line does not supply, readable like any other.
inline constexpr char no_text[short_field_bytes] = {};

struct status_record {
    field_span fields[field_count];
};

// A short field's text followed by zero bytes up to 16: compares as two words, and reads as a
// NUL-terminated text.
struct padded_field {
    alignas(8) char text[short_field_bytes];
    unsigned char len;
};

// The first n bytes of a word kept, for n from 0 to 8, built byte by byte so that the mask
// fits the word as it was loaded on either byte order.
inline constexpr std::array<std::uint64_t, 9> first_bytes_masks = [] {
    std::array<std::uint64_t, 9> masks{};
    for (std::size_t n = 0; n <= 8; ++n) {
        std::array<unsigned char, 8> bytes{};
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = 0xFF;
        masks[n] = std::bit_cast<std::uint64_t>(bytes);
    }
    return masks;
}();

// The padded form of a short field (at most 9 characters): the one place that sets the rule
// that its bytes from `len` to 16 are zero.
inline padded_field pad_field(field_span field) {
    padded_field padded;
    unsigned n = field.len;
    store_word(padded.text, load_word(field.text) & first_bytes_masks[n < 8 ? n : 8]);
    store_word(padded.text + 8, load_word(field.text + 8) & first_bytes_masks[n > 8 ? n - 8 : 0]);
    padded.len = field.len;
    return padded;
}

// True when both padded fields hold the same text. Both words are compared, with no early
// exit: which call a report carries changes from line to line, and would mispredict.
inline bool same_padded(const padded_field& a, const padded_field& b) {
    return ((load_word(a.text) ^ load_word(b.text)) |
            (load_word(a.text + 8) ^ load_word(b.text + 8))) == 0;
}

// True when the padded field holds exactly the text whose padded word is `word`.
inline bool padded_is(const padded_field& field, std::uint64_t word) {
    return ((load_word(field.text) ^ word) | load_word(field.text + 8)) == 0;
}

}  // namespace linkstat
