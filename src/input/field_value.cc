// Integer conversion of a field's text; wrap-around is the defined behaviour, never an error.
// Up to seven digits are converted as one word, without a branch per digit: the number of
// digits varies from report to report, and a mispredicted loop exit per field costs more
// than the whole conversion. A report's short values go through vector lanes together, which
// shares the work that one field's word conversion cannot shed.
#include "input/field_value.h"

#include <bit>
#include <cstring>

#include "input/word_bytes.h"

namespace linkstat {
namespace {

bool is_white(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::int16_t low_16_bits(std::uint32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

// 0x80 in the first byte of `d` above 9, and maybe in later ones: adding 0x76 sets the top bit
// of a byte from 10 up, and only a byte so flagged carries into the next (Bit Twiddling Hacks'
// "hasmore" test), so the lowest flag is exact.
std::uint64_t first_above_nine(std::uint64_t d) {
    return ((d + byte_ones * 0x76) | d) & byte_highs;
}

// Eight digit values 0 to 9, the first in the lowest byte, as a number: the multiply-shift
// SWAR parse (pairs of digits, then pairs of pairs, then the two halves; each multiply scales
// the upper part by 10, 100 or 10^4 and adds the lower, the last two in one 64-bit product).
std::uint32_t eight_digits(std::uint64_t d) {
    d = d * 10 + (d >> 8);
    d = (((d & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((d >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32;
    return static_cast<std::uint32_t>(d);
}

// Four digit values, the first in the lowest byte, as a number: pairs of digits, then the two
// pairs; no byte of the first step exceeds 99, so no carry crosses a byte. For a 32-bit word,
// or a vector of them lane by lane.
template <class word>
word four_digits(word d) {
    d = d * 10 + (d >> 8);
    return (d & 0xFF) * 100 + ((d >> 16) & 0xFF);
}

// Two's complement negation, (v ^ ~0) + 1, where `all_ones` is all ones and v where it is 0:
// a mask instead of a branch on the sign, which changes from field to field.
template <class word>
word negated_where(word v, word all_ones) {
    return (v ^ all_ones) - all_ones;
}

// ---- eight fields in vector lanes ----

// Unsigned lanes wrap as the conversion wants. Only equality is compared: a compare of
// sizes on unsigned lanes costs two steps where the processor has no unsigned compare.
using lane_vector = std::uint32_t __attribute__((vector_size(16)));
constexpr int lanes_per_vector = static_cast<int>(sizeof(lane_vector) / sizeof(std::uint32_t));
static_assert(value_lanes == 2 * lanes_per_vector, "two vectors of lanes");

// A field's first four characters as a number whose lowest byte is the first character, on
// either byte order.
std::uint32_t first_four(field_span field) {
    std::uint32_t w;
    std::memcpy(&w, field.text, sizeof w);
    if constexpr (!words_are_little_endian) w = __builtin_bswap32(w);
    return w;
}

// The value of each lane's field when it is a plain short number, and all ones in `ok` for
// such lanes. Every step is lane-wise, so one vector converts four fields in the steps that
// one field takes on the word path.
[[gnu::always_inline]] inline lane_vector plain_values(lane_vector text, lane_vector len,
                                                       lane_vector& ok) {
    lane_vector first = text & 0xFF;
    // An empty field may hold a stale sign: its count of -1 then picks no shift below.
    lane_vector negative = first == '-';
    lane_vector sign = negative | (first == '+');
    // Past a sign, its first digit moves into the lowest byte; the digits count one less.
    lane_vector digits = ((text & ~sign) | ((text >> 8) & sign)) ^ (byte_ones32 * '0');
    lane_vector count = len + sign;
    // The digits moved up by 4 - count bytes, picked from the four shifts, as not every
    // machine can shift each lane by its own count: bytes past the field fall off the top,
    // zeros (leading zeros) come in below. A count of 0 or above 4 picks none.
    lane_vector one = count == 1, two = count == 2, three = count == 3, four = count == 4;
    lane_vector x =
        ((digits << 24) & one) | ((digits << 16) & two) | ((digits << 8) & three) | (digits & four);
    // 0x80 in each byte above 9, exact in every byte as its top bit is masked off first.
    lane_vector not_digits = (((x & ~byte_highs32) + byte_ones32 * 0x76) | x) & byte_highs32;
    lane_vector value = four_digits(x);
    // A count from 1 to 4 leaves no field of five characters or more: a sign and four digits
    // would need a fifth byte, and the zero byte shifted in after the sign is no digit.
    ok = (not_digits == 0) & (one | two | three | four);
    return negated_where(value, negative);
}

lane_vector lane_texts(const field_span* f) {
    return lane_vector{first_four(f[0]), first_four(f[1]), first_four(f[2]), first_four(f[3])};
}

lane_vector lane_lengths(const field_span* f) {
    return lane_vector{f[0].len, f[1].len, f[2].len, f[3].len};
}

}  // namespace

void field_values(const field_span (&fields)[value_lanes], std::int16_t (&values)[value_lanes]) {
    lane_vector ok_low, ok_high;
    lane_vector low = plain_values(lane_texts(fields), lane_lengths(fields), ok_low);
    lane_vector high = plain_values(lane_texts(fields + 4), lane_lengths(fields + 4), ok_high);
    for (int i = 0; i < lanes_per_vector; ++i) {
        values[i] = low_16_bits(low[i]);
        values[i + lanes_per_vector] = low_16_bits(high[i]);
    }
    lane_vector all_ok = ok_low & ok_high;
    if ((all_ok[0] & all_ok[1] & all_ok[2] & all_ok[3]) != 0) return;
    // Rare: a field that is no short plain number takes the word path on its own.
    for (int i = 0; i < lanes_per_vector; ++i) {
        if (ok_low[i] == 0) values[i] = field_value(fields[i]);
        if (ok_high[i] == 0) values[i + lanes_per_vector] = field_value(fields[i + 4]);
    }
}

std::int16_t field_value_bytewise(field_span field) {
    const char* p = field.text;
    const char* end = p + field.len;
    while (p < end && is_white(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Unsigned arithmetic wraps modulo 2^32, which keeps the low 16 bits exact.
    std::uint32_t digits = 0;
    for (; p < end && is_digit(*p); ++p)
        digits = digits * 10u + static_cast<std::uint32_t>(*p - '0');
    return low_16_bits(negative ? 0u - digits : digits);
}

std::int16_t field_value(field_span field) {
    if (!words_are_little_endian) return field_value_bytewise(field);
    const char* p = field.text;
    bool negative = p[0] == '-';
    unsigned sign = negative | (p[0] == '+');
    // Digits become 0 to 9, every other byte something above 9.
    std::uint64_t d = load_word(p + sign) ^ (byte_ones * '0');
    // countr_zero of no flag is 64: eight digits. Past the field's end may stand the digits of
    // an overlong run that was cut.
    int count = std::countr_zero(first_above_nine(d)) / 8;
    int limit = field.len - static_cast<int>(sign);
    if (count > limit) count = limit;
    // No digit right after the sign (leading white space, an empty field, a text) or eight
    // and more: both rare, and one test for both keeps the common path short.
    if (count <= 0 || count == 8) return field_value_bytewise(field);
    // The digits move to the top bytes, zeros filling in below them.
    std::uint32_t digits = count <= 4
                               ? four_digits(static_cast<std::uint32_t>(d) << (8 * (4 - count)))
                               : eight_digits(d << (8 * (8 - count)));
    return low_16_bits(negated_where(digits, 0u - negative));
}

}  // namespace linkstat
