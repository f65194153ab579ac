// The site of many logs: each log read once on a worker of the pool, its session page written
// and put in place in argument order, and the index of every session put in place last.
#pragma once

#include <cstdio>

#include "app/options.h"

namespace linkstat {

// Writes the site of `opts.logs` into `opts.site_dir` (made when missing) with `opts.jobs`
// workers. Messages go to `errors`. Returns 1 when a log could not be opened or read or a file
// could not be written, else 0; only a failed write keeps the earlier index.
int run_site(const options& opts, std::FILE* errors);

}  // namespace linkstat
