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

// A link to another page of the site: its file name in the site's folder and the words that
// name it (a date and a far station); an empty name is no link.
struct page_link {
    std::string_view page;
    std::string_view label;
};

// Where a session page of a site stands among the others: its date, the index, and the
// sessions before and after it in time, of any far station and of its own.
struct page_nav {
    std::string_view date;  // "2027-01-05", or empty when the session has none
    page_link previous, next;
    page_link previous_same, next_same;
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
    const page_nav* nav = nullptr;    // a site's session page; null for a page of its own
};

// The whole page. Its bytes depend on the inputs alone.
void write_report_page(text_sink& out, const page_inputs& in);

// The side file of a live page: a script that hands the page the session so far (both ends'
// report counts and chart series), the update's time `updated` ("HH:MM:SS") and whether the
// follow has `ended`.
void write_live_script(text_sink& out, const page_inputs& in, const char* updated, bool ended);

}  // namespace linkstat
