// Accumulation of one report into a link end's totals.
#include "stats/link_totals.h"

#include "input/field_value.h"

namespace linkstat {
namespace {

// What an ecc of "XX" is written as, with the readable bytes every field has.
constexpr char xx_replacement[short_field_bytes] = "110";

}  // namespace

void reset_link_totals(link_totals& totals) {
    totals = link_totals{};
}

report_values read_report_values(status_record& record) {
    // Every member is set below; a zeroing here would cost more than the rest of the report.
    report_values values;
    field_span& ecc_field = record.fields[quantities[ecc].field];
    values.ecc_XX = ecc_field.len == 2 && ecc_field.text[0] == 'X' && ecc_field.text[1] == 'X';
    if (values.ecc_XX) ecc_field = field_span{xx_replacement, 3};
    for (int q = 0; q < quantity_count; ++q) {
        values.value[q] = field_value(record.fields[quantities[q].field]);
    }
    // An "XX" adds nothing to the ecc sums: as a value of 0 it adds nothing either, without a
    // branch per quantity.
    if (values.ecc_XX) values.value[ecc] = 0;
    values.modulation = modulation_index(pad_field(record.fields[thirdstr]));
    return values;
}

void add_report(link_totals& totals, const report_values& values) {
    ++totals.no_lines;
    if (values.modulation >= 0) ++totals.no_modulation[values.modulation];
    for (int q = 0; q < quantity_count; ++q) {
        std::int64_t v = values.value[q];
        totals.sum[q] += v;
        totals.sum_sq[q] += v * v;
    }
    if (values.ecc_XX) ++totals.no_XX;
    if (values.value[tput] > totals.max_tput) totals.max_tput = values.value[tput];
    if (values.value[SNR] > totals.max_SNR) totals.max_SNR = values.value[SNR];
}

}  // namespace linkstat
