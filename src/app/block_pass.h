// The record pass in blocks, for large logs: workers route the reports of fixed stretches of
// the log at once, each into totals and data-line bytes of its own, and the calling thread
// merges them in block order into what the pass in turn would have left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/line_reader.h"
#include "input/link_stations.h"
#include "input/station_discovery.h"
#include "output/data_files.h"
#include "output/report_series.h"
#include "stats/link_totals.h"

namespace linkstat {

// The stretch of the log that one worker takes at a time, and the ranges it is read in: each
// range's data lines have a sink of their own.
inline constexpr std::size_t record_block_bytes = 256 * 1024;
inline constexpr std::size_t ranges_per_block = 4;

// A smaller log is read in turn: threads would cost more than they save.
inline constexpr std::uint64_t threaded_log_bytes = 1024 * 1024;

// Workers when the command line names none: one per processor, up to this many.
inline constexpr int default_workers_most = 8;

// How the record pass runs: in blocks when `workers` is 2 or more, else in turn.
struct record_pass_plan {
    int workers;
    std::size_t block_bytes;
};

// The plan for a log of `log_bytes` with `jobs` workers asked for (0: the default). In the test
// build of the program (LINKSTAT_TEST_KNOBS), the environment variable LINKSTAT_BLOCK_BYTES sets
// a smaller block and lets every log longer than one block go in blocks.
record_pass_plan plan_record_pass(int jobs, std::uint64_t log_bytes);

// Routes every report of the log `fd` of `log_bytes` bytes (its size when it was opened, beyond
// which nothing is read), block by block, into the totals, the data files and, when there are
// series, each end's chart series, fed in log order, and the lines' doubts into `doubts`;
// false, with `why`, when a read failed.
bool run_block_pass(const record_pass_plan& plan, int fd, std::uint64_t log_bytes,
                    const link_stations& stations, link_totals totals[link_end_count],
                    data_file data_files[link_end_count], report_series* series,
                    line_doubts& doubts, read_failure& why);

}  // namespace linkstat
