// The seven measured quantities of a report, in the order in which they are listed everywhere.
#pragma once

#include "input/status_record.h"

namespace linkstat {

enum quantity { bias, tput, SNR, dfrq, phs, ecc, pwr, quantity_count };

// How a quantity is read from a report and printed in the summary.
struct quantity_info {
    const char* name;   // as in "E(MY_tput)"
    field_index field;  // where a report holds it
    const char* unit;   // printed right after each number
    const char* gap;    // between ")" and "=" in the summary
    int mean_width, mean_decimals;
    int sd_width, sd_decimals;
};

inline constexpr quantity_info quantities[quantity_count] = {
    {"bias", fourthstr, "", " ", 2, 1, 3, 2},      {"tput", fifthstr, " cps", " ", 4, 2, 4, 2},
    {"SNR", sixthstr, " dB", "  ", 4, 2, 4, 2},    {"dfrq", seventhstr, " Hz", " ", 4, 2, 4, 2},
    {"phs", eighthstr, " deg.", "  ", 4, 2, 4, 2}, {"ecc", ninthstr, "%", "  ", 4, 2, 4, 2},
    {"pwr", tenthstr, "%", "  ", 4, 2, 4, 2},
};

}  // namespace linkstat
