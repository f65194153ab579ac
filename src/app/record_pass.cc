// Routing of reports to link ends; the "XX" rewrite happens once per report, before routing,
// so both ends see the same record.
#include "app/record_pass.h"

namespace linkstat {
namespace {

// Counts the report into one end and writes it to that end's data file and chart series.
[[gnu::always_inline]] inline void add_to_end(int end, const status_record& record,
                                              const report_values& values,
                                              link_totals totals[link_end_count],
                                              data_file data_files[link_end_count],
                                              report_series* series, series_notes* notes,
                                              hour_totals* hours) {
    add_report(totals[end], values);
    bool counted = write_data_line(data_files[end], record);
    if (series) add_series_report(series[end], counted, data_files[end].times, values);
    if (notes) note_series_report(*notes, end, counted, data_files[end].times, values);
    if (hours && counted) add_hour_report(hours[end], data_files[end].times.last, values);
}

// route_report's body, inlined into each pass: a pass with no series, notes or hour totals
// then tests none of them per report, and calls nothing per end.
[[gnu::always_inline]] inline void route_to_ends(status_record& record,
                                                 const link_stations& stations,
                                                 link_totals totals[link_end_count],
                                                 data_file data_files[link_end_count],
                                                 report_series* series, series_notes* notes,
                                                 hour_totals* hours) {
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
    add_to_end(to_MY ? MY : HS, record, values, totals, data_files, series, notes, hours);
    if (ends == 2) add_to_end(HS, record, values, totals, data_files, series, notes, hours);
}

}  // namespace

void route_report(status_record& record, const link_stations& stations,
                  link_totals totals[link_end_count], data_file data_files[link_end_count],
                  report_series* series, series_notes* notes, hour_totals* hours) {
    route_to_ends(record, stations, totals, data_files, series, notes, hours);
}

void run_record_pass(status_reader& reader, const link_stations& stations,
                     link_totals totals[link_end_count], data_file data_files[link_end_count],
                     report_series* series, series_notes* notes, line_doubts* doubts) {
    status_record record;
    auto each_report = [&](auto route) {
        for (line_kind kind;
             (kind = read_status_record(reader, record)) != line_kind::end_of_log;) {
            if (doubts) note_line_doubt(*doubts, kind, record);
            if (kind == line_kind::report) route();
        }
    };
    // The passes in blocks, with notes for the page or without, each with its own copy of the
    // route; the pass in turn with series takes the general one.
    if (series) {
        each_report([&] { route_report(record, stations, totals, data_files, series, notes); });
    } else if (notes) {
        each_report(
            [&] { route_to_ends(record, stations, totals, data_files, nullptr, notes, nullptr); });
    } else {
        each_report([&] {
            route_to_ends(record, stations, totals, data_files, nullptr, nullptr, nullptr);
        });
    }
}

}  // namespace linkstat
