// What the reading of one log leaves for every writer: its status, its ends and their sums,
// times and estimates, its date, and what tells its bytes apart. The table, the site's index and
// its pages all write from this one record.
#pragma once

#include <cstdint>

#include "input/link_stations.h"
#include "input/session_date.h"
#include "output/data_files.h"
#include "stats/link_estimates.h"
#include "stats/link_totals.h"

namespace linkstat {

// How far the reading of one log got: with --my, a log without a report of the given call is
// my_call_absent; a log of the same bytes as one kept is a duplicate, counted nowhere.
enum class log_status { ok, not_enough_data, cannot_open, cannot_read, my_call_absent, duplicate };

// Whether the log could not be opened or read: a failure of the run, always shown.
constexpr bool log_failed(log_status status) {
    return status == log_status::cannot_open || status == log_status::cannot_read;
}

// Each status as the table, JSON Lines and the site index name it, in the enum's order.
inline constexpr const char* log_status_names[] = {"ok",          "not enough data", "cannot open",
                                                   "cannot read", "my call absent",  "duplicate"};

// Whether the log's counts are its own to show: read whole, and no copy of another.
constexpr bool log_counted(log_status status) {
    return status == log_status::ok || status == log_status::not_enough_data ||
           status == log_status::my_call_absent;
}

// What is known of one log once it was read. Only `status` is read for a log that could not be
// opened or read, and the estimates only for an ok one.
struct log_table_facts {
    log_status status;
    link_stations stations;
    link_totals totals[link_end_count];
    data_file_times times[link_end_count];
    link_estimates estimates[link_end_count];
    session_date date;
    std::uint64_t size;    // of the log's bytes when it was opened
    std::uint64_t digest;  // of the log's bytes, when the reading kept one
};

}  // namespace linkstat
