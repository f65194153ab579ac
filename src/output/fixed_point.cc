// Fixed-point printing on top of the C library's exact decimal conversion.
#include "output/fixed_point.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace linkstat {

std::size_t format_fixed(char* out, double value, int width, int decimals) {
    if (std::isnan(value)) {
        std::memcpy(out, "+NAN", 5);
        return 4;
    }
    char digits[fixed_text_size];
    int n = std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    const char* text = digits;
    // "-0.00" is the same number as "0.00" for a reader of the summary.
    if (text[0] == '-' && std::strspn(text + 1, "0.") == static_cast<std::size_t>(n - 1)) {
        ++text;
        --n;
    }
    int pad = width > n ? width - n : 0;
    std::memset(out, ' ', static_cast<std::size_t>(pad));
    std::memcpy(out + pad, text, static_cast<std::size_t>(n) + 1);
    return static_cast<std::size_t>(pad + n);
}

void write_fixed(text_sink& out, double value, int width, int decimals) {
    char text[fixed_text_size];
    std::size_t n = format_fixed(text, value, width, decimals);
    sink_write(out, std::string_view(text, n));
}

}  // namespace linkstat
