// The ten output files of a run, in the order in which they are opened and finally closed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace linkstat {

inline constexpr int output_file_count = 10;

// Output positions; the seven plot scripts follow the HIS data file.
enum output_index { summary_output, my_data_output, his_data_output, first_plot_output };

// The base name: the first eight characters of the log's name as typed.
std::string_view base_name(std::string_view fname0);

// The name of output `index` for a log typed as `fname0`.
std::string output_file_name(int index, std::string_view fname0);

// Output `name` opened for writing and emptied, or null. Never waits: a FIFO that no one reads
// is an output that cannot be opened.
std::FILE* open_output_file(const std::string& name);

// The console message when output `index` cannot be opened, without a line end.
std::string output_open_message(int index);

}  // namespace linkstat
