// A reader per thread, allocated once per thread: a reader is too large for a worker's stack.
#include "app/worker_reader.h"

namespace linkstat {

status_reader& worker_reader() {
    return worker_own<status_reader>();
}

}  // namespace linkstat
