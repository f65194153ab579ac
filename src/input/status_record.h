// The ten text fields of one report line, as the reader splits them.
#pragma once

#include <cstddef>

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

// A longer run of characters is cut to these lengths.
inline constexpr std::size_t time_field_capacity = 29;
inline constexpr std::size_t field_capacity = 9;

// Capacity of the field at position i.
constexpr std::size_t capacity_of(int i) {
    return i == firststr ? time_field_capacity : field_capacity;
}

// The text is NUL-terminated, and for every field but the time its bytes from `len` to 16 are
// zero, so that short fields compare and copy as two 64-bit words.
struct record_field {
    alignas(8) char text[32];
    unsigned char len;  // characters in text, at most capacity_of(field)
};

inline constexpr std::size_t short_field_bytes = 16;

// True when both short fields hold the same text; their zero padding makes it two words.
inline bool same_short_field(const record_field& a, const record_field& b) {
    return load_word(a.text) == load_word(b.text) && load_word(a.text + 8) == load_word(b.text + 8);
}

// True when the short field holds exactly the text whose padded word is `word`.
inline bool short_field_is(const record_field& field, std::uint64_t word) {
    return load_word(field.text) == word && load_word(field.text + 8) == 0;
}

struct status_record {
    record_field fields[field_count];
};

}  // namespace linkstat
