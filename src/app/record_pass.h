// The second reading of the log: every report goes to each end whose call it carries.
#pragma once

#include "input/line_reader.h"
#include "input/link_stations.h"
#include "input/station_discovery.h"
#include "output/data_files.h"
#include "output/report_series.h"
#include "stats/hour_totals.h"
#include "stats/link_totals.h"

namespace linkstat {

// Counts one report into every end whose call equals the report's and writes it to that
// end's data file, and into that end's chart series when there are series, or into the notes
// for them when there are notes, and by its hour when there are hour totals. With both calls
// the same text, both ends receive it.
void route_report(status_record& record, const link_stations& stations,
                  link_totals totals[link_end_count], data_file data_files[link_end_count],
                  report_series* series = nullptr, series_notes* notes = nullptr,
                  hour_totals* hours = nullptr);

// Routes every report of the log, from where the reader stands to the end of the log, noting
// each line's doubts when there are `doubts`.
void run_record_pass(status_reader& reader, const link_stations& stations,
                     link_totals totals[link_end_count], data_file data_files[link_end_count],
                     report_series* series = nullptr, series_notes* notes = nullptr,
                     line_doubts* doubts = nullptr);

}  // namespace linkstat
