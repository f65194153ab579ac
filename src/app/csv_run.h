// The table of many logs: each log read on a worker of the pool, the rows written in the order
// of the logs, no file written.
#pragma once

#include <cstdio>
#include <vector>

#include "app/options.h"
#include "input/line_reader.h"
#include "output/csv_table.h"

namespace linkstat {

// Reads the open log through `reader` in one pass, finding the ends as it goes from `start`
// (cleared, or with the MY call given), and fills what the table shows of it: ok,
// not_enough_data or cannot_read. The date is left for the caller.
void read_log_facts(status_reader& reader, std::FILE* log, const link_stations& start,
                    log_table_facts& facts);

// Whether a log of these facts belongs to the period that `o` asks for: a log that could not
// be opened or read always does, so that its failure is seen; an undated one only without a
// period.
bool log_in_period(const options& o, const log_table_facts& facts);

// Writes the table of the logs of `o` on `out` with its workers (0 or less: one per processor
// this process may use); "-" is standard input. Messages go to `errors`. Returns 1 when a log
// could not be opened or read or `out` could not be written, else 0.
int run_csv_table(const options& o, std::FILE* out, std::FILE* errors);

}  // namespace linkstat
