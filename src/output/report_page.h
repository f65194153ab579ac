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

// What a page that a follow keeps current needs: the side file it loads again and again.
struct page_live {
    std::string_view side_name;  // the side file's own name, beside the page
    std::string_view side_path;  // its absolute name, '/' between folders (see absolute_name)
};

struct page_inputs {
    std::string_view log_name;
    const link_stations* stations;
    const char* summary_date;
    const link_totals* totals;        // both ends
    const link_estimates* estimates;  // both ends, or null when the data are too few
    const data_file* data_files;      // both ends, for their report times
    const report_series* series;      // both ends
    const page_live* live = nullptr;  // with a follow: the page that loads its side file
};

// The whole page. Its bytes depend on the inputs alone.
void write_report_page(text_sink& out, const page_inputs& in);

// The side file of a live page: a script that hands the page the session so far (both ends'
// report counts and chart series), the update's time `updated` ("HH:MM:SS") and whether the
// follow has `ended`.
void write_live_script(text_sink& out, const page_inputs& in, const char* updated, bool ended);

}  // namespace linkstat
