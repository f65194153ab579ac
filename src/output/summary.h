// The summary report: a title on the console, a header in the .sum file, and a 23-line body
// printed on the console first and then in the file.
#pragma once

#include <string_view>

#include "input/link_stations.h"
#include "output/text_sink.h"
#include "stats/link_estimates.h"
#include "stats/link_totals.h"

namespace linkstat {

// The console title and the four header lines of the .sum file.
void write_summary_header(text_sink& console, text_sink& summary_file, std::string_view log_name,
                          const link_stations& stations, const char* summary_date);

// A quantity's mean, or with `deviation` its standard deviation, in the summary's digits and
// padding, without the unit.
void write_estimate_value(text_sink& out, const quantity_info& q, double value, bool deviation);

// The 23 body lines into one sink.
void write_summary_lines(text_sink& out, const link_stations& stations,
                         const link_totals totals[link_end_count],
                         const link_estimates estimates[link_end_count]);

// The body on the console, then in the .sum file.
void write_summary_body(text_sink& console, text_sink& summary_file, const link_stations& stations,
                        const link_totals totals[link_end_count],
                        const link_estimates estimates[link_end_count]);

}  // namespace linkstat
