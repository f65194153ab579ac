// The table of many logs: each log read on a worker of the pool, the rows written in the order
// of the logs, no file written.
#pragma once

#include <cstdio>
#include <ctime>
#include <vector>

#include "app/name_prompt.h"
#include "app/options.h"
#include "input/line_reader.h"
#include "output/csv_table.h"
#include "output/report_series.h"
#include "stats/hour_totals.h"

namespace linkstat {

// What the site keeps of a log beside the table's facts.
struct log_extras {
    report_series* series;  // both ends' chart series
    hour_totals* hours;     // both ends' reports by hour
};

// Reads the open log through `reader` in one pass, finding the ends as it goes from `start`
// (cleared, or with the MY call given), and fills what the table shows of it: ok,
// not_enough_data or cannot_read, and with `extras` those too and the digest of the log's bytes
// in reader.source.digest. The date is left for the caller.
void read_log_facts(status_reader& reader, std::FILE* log, const link_stations& start,
                    log_table_facts& facts, const log_extras* extras = nullptr);

// The log typed as `name` opened, with its modification time in `mtime` when `has_mtime`; null
// when it cannot be opened, with why in `why`, read on the thread that tried.
std::FILE* open_named_log(const char* name, read_failure& why, bool& has_mtime, std::time_t& mtime);

// Says what the single run says of a log it cannot open or read, and why.
void report_failed_log(std::FILE* errors, const char* name, log_status status,
                       const read_failure& why);

// Whether a log of this status and date belongs to the period that `o` asks for: a log that
// could not be opened or read always does, so that its failure is seen; an undated one only
// without a period.
bool log_in_period(const options& o, log_status status, const session_date& date);

// Writes the table of the logs of `o` on `out` with its workers (0 or less: one per processor
// this process may use); "-" is standard input. Messages go to `errors`. Returns 1 when a log
// could not be opened or read or `out` could not be written, else 0.
int run_csv_table(const options& o, std::FILE* out, std::FILE* errors);

}  // namespace linkstat
