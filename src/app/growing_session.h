// One session of a log that is still being written, read as it grows: the session reader's state
// resumed at each look where the last one stopped. Only complete lines count, each read once,
// and the totals, data files and chart series are kept running, so that at any moment they are
// those of a single run of the log's bytes up to its last line end.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/session_reader.h"
#include "input/link_stations.h"
#include "output/data_files.h"
#include "output/follow_console.h"
#include "output/report_series.h"

namespace linkstat {

// The offset just past the last LF among the log's bytes from `from` up to `to`, greater than
// `from` when there is one, else `from`; -1 (with errno, 0 for a log that ended first) when they
// cannot be read.
long long end_of_complete_lines(int fd, std::uint64_t from, std::uint64_t to);

struct growing_session {
    // The reader, the ends, their sums, data files (with the run's sinks, or none for times
    // only) and chart series: the session reader's own.
    session_reading reading;
    last_report* last;          // both ends' last reports, for the console
    std::string_view log_name;  // for the data files' headers
    const char* summary_date;
    bool routing;                    // both ends are known: every report is routed
    bool headers_written;            // the data files' headers are in their sinks
    bool ended;                      // a Ctrl-Z ended the log: nothing after it counts
    std::uint64_t discovered_to;     // the ends were looked for in the lines before this
    std::uint64_t routed_to;         // the reports before this were routed
    std::uint64_t no_line_end_from;  // no LF lies from here to the log's size at the last read
    std::uint64_t reports;           // the reports of either end routed so far
};

// Starts a session at the log's first byte, from `start` (cleared, or the MY call given); the
// data files are `files` (names and sinks; both sinks null for times only), the page's series
// `series`, both ends' last reports `last`.
void start_growing_session(growing_session& session, const link_stations& start,
                           const data_file files[link_end_count], report_series* series,
                           last_report* last, std::string_view log_name, const char* summary_date);

// Reads the log `fd`, now `size` bytes long, on from where the session stands: its complete
// lines, or with `final` every byte (a last line without its line end too, by the usual rule).
// The ends are found first, as the single run's first pass finds them; once both are, the
// reports are routed from the log's first line, as its second pass routes them. False when a
// read failed (the reason in reading.reader.source.why): a log cut meanwhile, or a failing disk.
bool advance_session(growing_session& session, int fd, std::uint64_t size, bool final);

// Writes the data files' headers, unless the session did already (a session whose ends were
// never both found still has them).
void write_session_headers(growing_session& session);

}  // namespace linkstat
