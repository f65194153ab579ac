// Routing of reports to link ends; the "XX" rewrite happens once per report, before routing,
// so both ends see the same record.
#include "app/record_pass.h"

#include "output/data_files.h"

namespace linkstat {

void route_report(status_record& record, const link_stations& stations,
                  link_totals totals[link_end_count], text_sink* const data_files[link_end_count]) {
    padded_field call = pad_field(record.fields[secondstr]);
    bool reaches[link_end_count];
    bool reaches_any = false;
    for (int end = MY; end < link_end_count; ++end) {
        reaches[end] = same_padded(call, stations.call[end]);
        reaches_any = reaches_any || reaches[end];
    }
    if (!reaches_any) return;
    report_values values = read_report_values(record);
    for (int end = MY; end < link_end_count; ++end) {
        if (!reaches[end]) continue;
        add_report(totals[end], values);
        write_data_line(*data_files[end], record);
    }
}

void run_record_pass(status_reader& reader, const link_stations& stations,
                     link_totals totals[link_end_count],
                     text_sink* const data_files[link_end_count]) {
    status_record record;
    for (line_kind kind; (kind = read_status_record(reader, record)) != line_kind::end_of_log;) {
        if (kind == line_kind::report) route_report(record, stations, totals, data_files);
    }
}

}  // namespace linkstat
