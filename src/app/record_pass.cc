// Routing of reports to link ends; the "XX" rewrite happens once per report, before routing,
// so both ends see the same record.
#include "app/record_pass.h"

namespace linkstat {

void route_report(status_record& record, const link_stations& stations,
                  link_totals totals[link_end_count], data_file data_files[link_end_count],
                  report_series* series, series_notes* notes) {
    padded_field call = pad_field(record.fields[secondstr]);
    bool to_MY = same_padded(call, stations.call[MY]);
    bool to_HS = same_padded(call, stations.call[HS]);
    // The ends counted, not or-ed and and-ed: the compiler turns either into a branch on which
    // end the report is from, which mispredicts; the count it tests in one branch each.
    int ends = static_cast<int>(to_MY) + static_cast<int>(to_HS);
    if (ends == 0) return;
    report_values values = read_report_values(record);
    // The end is picked by value, not by a branch: the reports of the two ends alternate
    // unpredictably, while "some end" and "both ends" hold for a whole log.
    int first = to_MY ? MY : HS;
    add_report(totals[first], values);
    bool counted = write_data_line(data_files[first], record);
    if (series) add_series_report(series[first], counted, data_files[first].times, values);
    if (notes) note_series_report(*notes, first, counted, data_files[first].times, values);
    if (ends == 2) {
        add_report(totals[HS], values);
        write_data_line(data_files[HS], record);
        if (series) add_series_report(series[HS], counted, data_files[HS].times, values);
        if (notes) note_series_report(*notes, HS, counted, data_files[HS].times, values);
    }
}

void run_record_pass(status_reader& reader, const link_stations& stations,
                     link_totals totals[link_end_count], data_file data_files[link_end_count],
                     report_series* series, series_notes* notes) {
    status_record record;
    for (line_kind kind; (kind = read_status_record(reader, record)) != line_kind::end_of_log;) {
        if (kind == line_kind::report)
            route_report(record, stations, totals, data_files, series, notes);
    }
}

}  // namespace linkstat
