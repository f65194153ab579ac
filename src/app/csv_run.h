// The table of many logs: each log read on a worker of the pool, the rows written in the order
// of the logs, no file written.
#pragma once

#include <cstdio>
#include <vector>

#include "app/options.h"
#include "input/line_reader.h"
#include "output/csv_table.h"

namespace linkstat {

// Reads the open log through `reader` in one pass, finding the ends as it goes, and fills what
// the table shows of it: ok, not_enough_data or cannot_read.
void read_log_facts(status_reader& reader, std::FILE* log, log_table_facts& facts);

// Writes the table of `opts.logs` on `out` with `opts.jobs` workers (0 or less: one per
// processor this process may use); "-" is standard input. Messages go to `errors`. Returns 1
// when a log could not be opened or read or `out` could not be written, else 0.
int run_csv_table(const options& opts, std::FILE* out, std::FILE* errors);

}  // namespace linkstat
