// The run's date as the summary, the data files and the pages show it.
#pragma once

#include <cstddef>

namespace linkstat {

// The room that the stamp needs with its end.
inline constexpr std::size_t summary_date_room = 18;

// The run's date as "DD.MM.YY HH:MM:SS" in local time, or empty text when the clock or the
// room fails; `size` is at least summary_date_room for a stamp.
void stamp_summary_date(char* text, std::size_t size);

}  // namespace linkstat
