// A reader per thread, allocated once per thread: a reader is too large for a worker's stack.
#include "app/worker_reader.h"

#include <memory>

namespace linkstat {

status_reader& worker_reader() {
    thread_local std::unique_ptr<status_reader> reader;
    if (!reader) reader.reset(new status_reader);
    return *reader;
}

}  // namespace linkstat
