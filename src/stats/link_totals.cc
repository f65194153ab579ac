// Accumulation of one report into a link end's totals.
#include "stats/link_totals.h"

#include <cstring>

#include "input/field_value.h"

namespace linkstat {

void reset_link_totals(link_totals& totals) {
    totals = link_totals{};
}

report_values read_report_values(status_record& record) {
    // Every member is set below; a zeroing here would cost more than the rest of the report.
    report_values values;
    record_field& ecc_field = record.fields[quantities[ecc].field];
    values.ecc_XX = short_field_is(ecc_field, text_word("XX"));
    if (values.ecc_XX) {
        std::memcpy(ecc_field.text, "110", 4);
        ecc_field.len = 3;
    }
    for (int q = 0; q < quantity_count; ++q) {
        values.value[q] = field_value(record.fields[quantities[q].field]);
    }
    values.modulation = modulation_index(record.fields[thirdstr]);
    return values;
}

void add_report(link_totals& totals, const report_values& values) {
    ++totals.no_lines;
    if (values.modulation >= 0) ++totals.no_modulation[values.modulation];
    for (int q = 0; q < quantity_count; ++q) {
        if (q == ecc && values.ecc_XX) continue;
        std::int64_t v = values.value[q];
        totals.sum[q] += v;
        totals.sum_sq[q] += v * v;
    }
    if (values.ecc_XX) ++totals.no_XX;
    if (values.value[tput] > totals.max_tput) totals.max_tput = values.value[tput];
    if (values.value[SNR] > totals.max_SNR) totals.max_SNR = values.value[SNR];
}

}  // namespace linkstat
