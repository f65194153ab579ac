// Reports by the hour of day of their time as logged: the sums from which the index page's
// hour cells are pooled, so that a cell's mean is that of its reports, not of sessions' means.
#pragma once

#include <cstdint>

#include "stats/link_totals.h"

namespace linkstat {

inline constexpr int hours_per_day = 24;

struct hour_cell {
    std::int64_t reports;
    std::int64_t snr_sum;
    std::int64_t tput_sum;
    std::int64_t xx;  // reports whose ecc was "XX"

    bool operator==(const hour_cell&) const = default;
};

struct hour_totals {
    hour_cell hour[hours_per_day];
};

// Counts a report whose time of day is `seconds` (as logged: hours past 23 fall in no cell).
inline void add_hour_report(hour_totals& totals, int seconds, const report_values& values) {
    int hour = seconds / 3600;
    if (hour >= hours_per_day) return;
    hour_cell& cell = totals.hour[hour];
    ++cell.reports;
    cell.snr_sum += values.value[SNR];
    cell.tput_sum += values.value[tput];
    cell.xx += values.ecc_XX ? 1 : 0;
}

// Adds the cells of another session.
inline void add_hour_totals(hour_totals& totals, const hour_totals& more) {
    for (int h = 0; h < hours_per_day; ++h) {
        totals.hour[h].reports += more.hour[h].reports;
        totals.hour[h].snr_sum += more.hour[h].snr_sum;
        totals.hour[h].tput_sum += more.hour[h].tput_sum;
        totals.hour[h].xx += more.hour[h].xx;
    }
}

}  // namespace linkstat
