// Integer conversion of a field's text; wrap-around is the defined behaviour, never an error.
#include "input/field_value.h"

namespace linkstat {

std::int16_t field_value(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Unsigned arithmetic wraps modulo 2^32, which keeps the low 16 bits exact.
    std::uint32_t digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) digits = digits * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) digits = 0u - digits;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(digits));
}

}  // namespace linkstat
