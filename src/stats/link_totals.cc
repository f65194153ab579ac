// Accumulation of one report into a link end's totals.
#include "stats/link_totals.h"

#include <algorithm>

#include "input/field_value.h"

namespace linkstat {
namespace {

// What an ecc of "XX" is written as, with the readable bytes every field has.
constexpr char xx_replacement[short_field_bytes] = "110";

// Every quantity has a lane; the lanes left over in the last group repeat the last quantity's
// field, and their values are never read.
constexpr int lane_count = value_lanes_for(quantity_count);

}  // namespace

void reset_link_totals(link_totals& totals) {
    totals = link_totals{};
}

report_values read_report_values(status_record& record) {
    report_values values{};
    field_span& ecc_field = record.fields[quantities[ecc].field];
    values.ecc_XX = (ecc_field.len == 2) & (ecc_field.text[0] == 'X') & (ecc_field.text[1] == 'X');
    ecc_field = values.ecc_XX ? field_span{xx_replacement, 3} : ecc_field;
    field_span lanes[lane_count];
    for (int q = 0; q < quantity_count; ++q)
        lanes[q] = record.fields[quantities[q].field];
    for (int lane = quantity_count; lane < lane_count; ++lane)
        lanes[lane] = lanes[quantity_count - 1];
    std::int16_t lane_values[lane_count];
    field_values(lanes, lane_values, lane_count);
    for (int q = 0; q < quantity_count; ++q)
        values.value[q] = lane_values[q];
    // An "XX" adds nothing to the ecc sums: as a value of 0 it adds nothing either, without a
    // branch per quantity.
    values.value[ecc] = values.ecc_XX ? std::int16_t{0} : values.value[ecc];
    values.modulation = modulation_index(pad_field(record.fields[thirdstr]));
    return values;
}

void add_report(link_totals& totals, const report_values& values) {
    ++totals.no_lines;
    // Counted without a branch: the modulation changes from report to report.
    bool counted = values.modulation >= 0;
    totals.no_modulation[counted ? values.modulation : 0] += counted;
    for (int q = 0; q < quantity_count; ++q) {
        std::int64_t v = values.value[q];
        totals.sum[q] += v;
        totals.sum_sq[q] += v * v;
    }
    totals.no_XX += values.ecc_XX;
    totals.max_tput = std::max(totals.max_tput, values.value[tput]);
    totals.max_SNR = std::max(totals.max_SNR, values.value[SNR]);
}

void add_totals(link_totals& totals, const link_totals& part) {
    totals.no_lines += part.no_lines;
    for (int m = 0; m < modulation_count; ++m)
        totals.no_modulation[m] += part.no_modulation[m];
    for (int q = 0; q < quantity_count; ++q) {
        totals.sum[q] += part.sum[q];
        totals.sum_sq[q] += part.sum_sq[q];
    }
    totals.no_XX += part.no_XX;
    totals.max_tput = std::max(totals.max_tput, part.max_tput);
    totals.max_SNR = std::max(totals.max_SNR, part.max_SNR);
}

}  // namespace linkstat
