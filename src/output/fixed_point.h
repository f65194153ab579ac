// The one conversion of a real to fixed-point text, used by the summary and the plot scripts.
#pragma once

#include <cstddef>

#include "output/text_sink.h"

namespace linkstat {

// Longest text format_fixed writes, its NUL included, for the widths this program uses.
inline constexpr std::size_t fixed_text_size = 360;

// Like printf's "%W.Df": the exact value rounded to `decimals`, ties to even, padded on the
// left to `width`; but a value that rounds to zero has no minus sign, and a NaN is "+NAN"
// with no padding. Returns the length written into `out` (at least fixed_text_size bytes).
std::size_t format_fixed(char* out, double value, int width, int decimals);

// Writes format_fixed's text of `value` to `out`.
void write_fixed(text_sink& out, double value, int width, int decimals);

}  // namespace linkstat
