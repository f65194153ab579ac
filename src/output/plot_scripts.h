// The seven gnuplot scripts: each plots columns of a data file against the time of day, with
// the means in its title.
#pragma once

#include <string_view>

#include "input/link_stations.h"
#include "output/data_files.h"
#include "output/text_sink.h"
#include "stats/link_estimates.h"

namespace linkstat {

inline constexpr int plot_script_count = 7;

// The script's fixed file name, in the order in which the scripts are opened and written.
const char* plot_script_name(int script);

// Everything a script takes from the run.
struct plot_inputs {
    std::string_view log_name;  // the log's name as typed
    const link_stations* stations;
    const link_estimates* estimates;  // both ends
    const data_file* data_files;      // both ends, after the record pass
};

// Writes script number `script` whole; its last line has no line end. When the reports run
// over midnight, gnuplot is told to put each one on the day it belongs to.
void write_plot_script(text_sink& out, int script, const plot_inputs& inputs);

}  // namespace linkstat
