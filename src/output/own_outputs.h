// What linkstat's own outputs begin with: a summary, a data file, a plot script or a page (the
// session page and the site's index alike). A run of many logs passes over a file that begins so,
// by its bytes and not by its name.
#pragma once

#include <cstddef>
#include <string_view>

namespace linkstat {

// The most bytes that any of the openings has.
inline constexpr std::size_t own_output_opening_bytes = 64;

// Whether `first_bytes`, a file's first bytes (up to own_output_opening_bytes of them), begin as
// one of linkstat's own outputs does.
bool opens_as_own_output(std::string_view first_bytes);

}  // namespace linkstat
