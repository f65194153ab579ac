// Integer conversion of a field's text; wrap-around is the defined behaviour, never an error.
// A report's short values go through vector lanes together, four at a time, without a branch
// per digit: the number of digits varies from field to field, and a mispredicted loop exit
// costs more than the lanes' whole conversion. Anything else is converted byte by byte.
#include "input/field_value.h"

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

// Unsigned lanes wrap as the conversion wants. Only equality is compared: a compare of
// sizes on unsigned lanes costs two steps where the processor has no unsigned compare.
using lane_vector = std::uint32_t __attribute__((vector_size(16)));
static_assert(value_group == sizeof(lane_vector) / sizeof(std::uint32_t), "a group fills a vector");

// Four digit values, the first in the lowest byte, as a number: pairs of digits, then the two
// pairs; no byte of the first step exceeds 99, so no carry crosses a byte. Lane by lane.
lane_vector four_digits(lane_vector d) {
    d = digit_pairs(d);
    return (d & 0xFF) * 100 + ((d >> 16) & 0xFF);
}

// Two's complement negation, (v ^ ~0) + 1, where `all_ones` is all ones and v where it is 0:
// a mask instead of a branch on the sign, which changes from field to field.
lane_vector negated_where(lane_vector v, lane_vector all_ones) {
    return (v ^ all_ones) - all_ones;
}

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
// one field would take.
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
    lane_vector not_digits = bytes_above_nine(x, byte_highs32);
    lane_vector value = four_digits(x);
    // A count from 1 to 4 leaves no field of five characters or more: a sign and four digits
    // would need a fifth byte, and the zero byte shifted in after the sign is no digit.
    ok = (not_digits == 0) & (one | two | three | four);
    return negated_where(value, negative);
}

// The plain values of the group of fields at f, and which lanes hold one.
lane_vector group_values(const field_span* f, lane_vector& ok) {
    lane_vector text = {first_four(f[0]), first_four(f[1]), first_four(f[2]), first_four(f[3])};
    lane_vector len = {f[0].len, f[1].len, f[2].len, f[3].len};
    return plain_values(text, len, ok);
}

}  // namespace

void field_values(const field_span* fields, std::int16_t* values, int count) {
    // One test for all groups: a test per group cost 29 more instructions per report.
    lane_vector all_ok = ~lane_vector{};
    for (int group = 0; group < count; group += value_group) {
        lane_vector ok;
        lane_vector value = group_values(fields + group, ok);
        for (int i = 0; i < value_group; ++i)
            values[group + i] = low_16_bits(value[i]);
        all_ok &= ok;
    }
    if ((all_ok[0] & all_ok[1] & all_ok[2] & all_ok[3]) != 0) return;
    // Rare: a field that is no short plain number is converted on its own.
    for (int group = 0; group < count; group += value_group) {
        lane_vector ok;
        group_values(fields + group, ok);
        for (int i = 0; i < value_group; ++i) {
            if (ok[i] == 0) values[group + i] = field_value(fields[group + i]);
        }
    }
}

std::int16_t field_value(field_span field) {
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

}  // namespace linkstat
