// The one way a worker of the pool keeps a log reader: its own, made on its first use and
// freed when the thread ends, so that memory grows with the workers and not with the work.
#pragma once

#include "input/line_reader.h"

namespace linkstat {

// The calling thread's reader. Its buffer stays in that thread's processor cache; only results
// pass from one thread to another.
status_reader& worker_reader();

}  // namespace linkstat
