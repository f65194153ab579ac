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

std::int16_t low_16_bits(std::uint32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

std::int16_t convert_bytewise(const char* p) {
    while (is_white(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Unsigned arithmetic wraps modulo 2^32, which keeps the low 16 bits exact.
    std::uint32_t digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        digits = digits * 10u + static_cast<std::uint32_t>(*p - '0');
    return low_16_bits(negative ? 0u - digits : digits);
}

// Eight ASCII digits, the first in the lowest byte, as a number.
std::uint32_t eight_digits(std::uint64_t w) {
    w -= byte_ones * '0';
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((w >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
        32;
    return static_cast<std::uint32_t>(w);
}

}  // namespace

std::int16_t field_value_bytewise(const record_field& field) {
    return convert_bytewise(field.text);
}

std::int16_t field_value(const record_field& field) {
    const char* p = field.text;
    if (!words_are_little_endian || is_white(p[0])) return convert_bytewise(p);
    bool negative = p[0] == '-';
    std::size_t sign = negative || p[0] == '+';
    std::uint64_t w = load_word(p + sign);
    std::uint64_t non_digits = ~bytes_between(w, '0', '9') & byte_highs;
    unsigned count = non_digits ? static_cast<unsigned>(std::countr_zero(non_digits)) / 8 : 8;
    if (count == 0) return 0;
    if (count == 8) return convert_bytewise(p);
    // The digits move to the top bytes, with '0' filling in below them.
    std::uint64_t aligned = (w << (8 * (8 - count))) | ((byte_ones * '0') >> (8 * count));
    std::uint32_t digits = eight_digits(aligned);
    return low_16_bits(negative ? 0u - digits : digits);
}

}  // namespace linkstat
