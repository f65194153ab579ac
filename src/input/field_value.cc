// Integer conversion of a field's text; wrap-around is the defined behaviour, never an error.
// Up to seven digits are converted as one word, without a branch per digit: the number of
// digits varies from report to report, and a mispredicted loop exit per field costs more
// than the whole conversion.
#include "input/field_value.h"

#include <bit>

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
// pairs; no byte of the first step exceeds 99, so no carry crosses a byte.
std::uint32_t four_digits(std::uint32_t d) {
    d = d * 10 + (d >> 8);
    return (d & 0xFF) * 100 + ((d >> 16) & 0xFF);
}

}  // namespace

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
    // Two's complement negation, (x ^ ~0) + 1, by a mask instead of a branch on the sign,
    // which changes from field to field.
    std::uint32_t all_ones_if_negative = 0u - negative;
    return low_16_bits((digits ^ all_ones_if_negative) - all_ones_if_negative);
}

}  // namespace linkstat
