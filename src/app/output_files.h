// The outputs of a run: one table, in the order in which they are opened and finally closed.
// Each row says how the output is named, what a failed open says, and how it is finished; every
// row is opened through a staged output, so each is replaced whole or not at all.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "app/options.h"
#include "app/staged_output.h"
#include "input/link_stations.h"
#include "output/data_files.h"
#include "output/report_series.h"
#include "output/text_sink.h"
#include "stats/link_estimates.h"
#include "stats/link_totals.h"

namespace linkstat {

inline constexpr int output_file_count = 11;

// The positions that the passes write to while they run; the seven plot scripts follow the HIS
// data file.
enum output_index { summary_output, my_data_output, his_data_output, first_plot_output };

// What the outputs' finishing writers read once both passes are done.
struct finished_run {
    text_sink* console;
    std::string_view log_name;  // the log's name as typed
    const link_stations* stations;
    const link_totals* totals;        // both ends
    const link_estimates* estimates;  // both ends; valid only when `enough`
    const data_file* data_files;      // both ends
    bool enough;                      // whether the data sufficed for the statistics
    const char* summary_date;
    const report_series* series;  // both ends' chart series, when the page is in the run
};

struct output_row {
    const char* extension;  // the output is the base name and this; null for a plot script
    int script;             // the plot script's number, for a script
    const char* label;      // what a failed open names; null for the script's name
    // Whether the output is written when the data are too few; an output that is not stays
    // empty (opened, so that an earlier run's file does not pass for this one's).
    bool written_when_too_few;
    // Writes what the passes left to write, or null when they leave the output complete.
    void (*finish)(const finished_run& run, text_sink& out, int script);
    unsigned only_with = 0;  // the optional_output bit that asks for it; 0 for every run
    bool crlf = true;        // "\n" written as CR LF
};

// Every output, in its fixed order.
extern const output_row output_table[output_file_count];

// The base name: the log's directory as typed (up to its last separator), then the log's own file
// name up to its last dot when that part is longer than eight characters, else the first eight
// characters of the own name (dot and all).
std::string base_name(std::string_view log_name);

// The name of output `index` for a log typed as `log_name`.
std::string output_file_name(int index, std::string_view log_name);

// Output `name` opened for writing through `slot`, or null with nothing changed (see
// stage_file). Never waits.
std::FILE* open_output_file(staged_output& slot, const std::string& name);

// Opens every output of the run (those that `optional_outputs` keeps) in table order, each
// through its slot of `staged` behind its sink of `sinks`, `opened` counting the rows tried.
// The index of the first that cannot be opened, or -1 when all were.
int open_output_set(staged_output staged[output_file_count], text_sink sinks[output_file_count],
                    const std::string names[output_file_count], unsigned optional_outputs,
                    int& opened);

// Makes every opened output of the run (of the first `opened` rows) durable at once, before any
// is closed.
void sync_output_set(staged_output staged[output_file_count], text_sink sinks[output_file_count],
                     unsigned optional_outputs, int opened);

// The opened outputs of the run in the order of their renames: the summary last, so that it is
// never newer than the data files it sums up. Their number.
int output_commit_order(unsigned optional_outputs, int opened, int order[output_file_count]);

// After the rename of `order[done]` failed: which of the `count` outputs were replaced and which
// kept, as one line on `errors`.
void report_partial_commit(std::FILE* errors, const std::string names[output_file_count],
                           const int order[], int done, int count);

// The console message when output `index` cannot be opened, without a line end.
std::string output_open_message(int index);

// Whether output `index` is one of the run's: every output but the optional ones that
// `optional_outputs` (optional_output bits) leaves out.
bool output_in_run(int index, unsigned optional_outputs);

// Runs the finishing writer of every output of the run that has one, skipping those that are
// not written when the data are too few.
void finish_outputs(const finished_run& run, text_sink outputs[output_file_count],
                    unsigned optional_outputs);

}  // namespace linkstat
