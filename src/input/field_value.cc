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

// Eight ASCII digits, the first in the lowest byte, as a number: the multiply-shift SWAR parse
// (pairs of digits, then pairs of pairs, then the two halves, each step one multiply that
// scales the upper part by 10, 100 or 10^4 and adds it to the lower).
std::uint32_t eight_digits(std::uint64_t w) {
    w -= byte_ones * '0';
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((w >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32;
    return static_cast<std::uint32_t>(w);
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
    const char* p = field.text;
    if (!words_are_little_endian || field.len == 0 || is_white(p[0])) {
        return field_value_bytewise(field);
    }
    bool negative = p[0] == '-';
    unsigned sign = negative || p[0] == '+';
    std::uint64_t w = load_word(p + sign);
    std::uint64_t non_digits = ~bytes_between(w, '0', '9') & byte_highs;
    unsigned count = non_digits ? static_cast<unsigned>(std::countr_zero(non_digits)) / 8 : 8;
    // The bytes after the field's end may be digits of an overlong run that was cut.
    if (count > field.len - sign) count = field.len - sign;
    if (count == 0) return 0;
    if (count == 8) return field_value_bytewise(field);
    // The digits move to the top bytes, with '0' filling in below them.
    std::uint64_t aligned = (w << (8 * (8 - count))) | ((byte_ones * '0') >> (8 * count));
    std::uint32_t digits = eight_digits(aligned);
    return low_16_bits(negative ? 0u - digits : digits);
}

}  // namespace linkstat
