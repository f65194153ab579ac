// Running totals of one link end, with a reset / add life. Counters and sums are 64-bit so a
// month of reports neither wraps a count nor a sum of squares.
#pragma once

#include <cstdint>

#include "input/status_record.h"
#include "stats/modulation.h"
#include "stats/quantity.h"

namespace linkstat {

struct link_totals {
    std::int64_t no_lines;
    std::int64_t no_modulation[modulation_count];
    std::int64_t sum[quantity_count];     // the ecc sum covers numeric eccs only
    std::int64_t sum_sq[quantity_count];  // likewise
    std::int64_t no_XX;                   // reports whose ecc was "XX"
    std::int16_t max_tput;                // stays 0 unless a value above 0 occurs
    std::int16_t max_SNR;

    // Every member the same: what the tests hold one way of counting to against another.
    bool operator==(const link_totals&) const = default;
};

// One report's values, converted once whichever ends it goes to.
struct report_values {
    std::int16_t value[quantity_count];  // an ecc of "XX" counts as 0
    int modulation;                      // index into modulation_names, or -1
    bool ecc_XX;                         // the ecc said "XX" (error correction exceeded)
};

// Every member to zero.
void reset_link_totals(link_totals& totals);

// Converts the record's fields; an ecc of "XX" is rewritten to "110" in the record, as the
// data files show it.
report_values read_report_values(status_record& record);

// Counts one report into an end's totals.
void add_report(link_totals& totals, const report_values& values);

// Adds the totals of a later part of the log: the same totals as if its reports had been
// counted one by one.
void add_totals(link_totals& totals, const link_totals& part);

}  // namespace linkstat
