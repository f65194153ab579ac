// The measured quantities of a report, in the order in which they are listed everywhere: the
// conversion's lanes, the sums, the summary, the data files' columns and the plots' columns all
// walk this table.
#pragma once

#include "input/status_record.h"

namespace linkstat {

enum quantity { bias, tput, SNR, dfrq, phs, ecc, pwr, quantity_count };

// How a quantity is read from a report and printed in the summary and the data files.
struct quantity_info {
    const char* name;   // as in "E(MY_tput)"
    const char* title;  // as the report page names it
    field_index field;  // where a report holds it
    const char* label;  // its column's heading in the data files
    const char* unit;   // printed right after each number
    const char* gap;    // between ")" and "=" in the summary
    int mean_width, mean_decimals;
    int sd_width, sd_decimals;
};

inline constexpr quantity_info quantities[quantity_count] = {
    {"bias", "Bias", fourthstr, "b", "", " ", 2, 1, 3, 2},
    {"tput", "Throughput", fifthstr, "tp", " cps", " ", 4, 2, 4, 2},
    {"SNR", "SNR", sixthstr, "SNR", " dB", "  ", 4, 2, 4, 2},
    {"dfrq", "Frequency offset", seventhstr, "df", " Hz", " ", 4, 2, 4, 2},
    {"phs", "Phase", eighthstr, "phs", " deg.", "  ", 4, 2, 4, 2},
    {"ecc", "Error-correction load", ninthstr, "ecc", "%", "  ", 4, 2, 4, 2},
    {"pwr", "Power", tenthstr, "pwr", "%", "  ", 4, 2, 4, 2},
};

}  // namespace linkstat
