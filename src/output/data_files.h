// The .MY and .HIS data files: a six-line header, then one line per report of the end, in a
// column layout that gnuplot reads against the time of day.
#pragma once

#include <string_view>

#include "input/link_stations.h"
#include "input/status_record.h"
#include "output/text_sink.h"

namespace linkstat {

// Header lines 1 to 6 of one end's data file.
void write_data_header(text_sink& file, link_end end, const link_stations& stations,
                       std::string_view fname0, const char* summary_date);

// Both data file headers, the MY file first.
void write_data_headers(text_sink* const data_files[link_end_count], const link_stations& stations,
                        std::string_view fname0, const char* summary_date);

// One data line: the time as HH/MM/SS, then fields 3 to 10 as they stand.
void write_data_line(text_sink& file, const status_record& record);

}  // namespace linkstat
