// The table of many logs: each log read on a worker of the pool, the rows written in the order
// of the logs, no file written.
#pragma once

#include <cstdio>

#include "app/options.h"

namespace linkstat {

// Writes the table of the logs of `o` on `out` with its workers (0 or less: one per processor
// this process may use); "-" is standard input. Messages go to `errors`. Returns 1 when a log
// could not be opened or read or `out` could not be written, else 0.
int run_csv_table(const options& o, std::FILE* out, std::FILE* errors);

}  // namespace linkstat
