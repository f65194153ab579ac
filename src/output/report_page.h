// The report page BASE.html: the summary's header and numbers, and the charts of both ends on
// one time line, in one file that loads nothing from elsewhere.
#pragma once

#include <string_view>

#include "input/link_stations.h"
#include "output/data_files.h"
#include "output/report_series.h"
#include "output/text_sink.h"
#include "stats/link_estimates.h"
#include "stats/link_totals.h"

namespace linkstat {

struct page_inputs {
    std::string_view log_name;
    const link_stations* stations;
    const char* summary_date;
    const link_totals* totals;        // both ends
    const link_estimates* estimates;  // both ends, or null when the data are too few
    const data_file* data_files;      // both ends, for their report times
    const report_series* series;      // both ends
};

// The whole page. Its bytes depend on the inputs alone.
void write_report_page(text_sink& out, const page_inputs& in);

}  // namespace linkstat
