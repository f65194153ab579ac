// The one way a worker of the pool keeps a log reader, or anything else too large for its stack:
// its own, made on its first use and freed when the thread ends, so that memory grows with the
// workers and not with the work.
#pragma once

#include <memory>

#include "input/line_reader.h"

namespace linkstat {

// The calling thread's own `T`, made on its first use.
template <class T>
T& worker_own() {
    thread_local std::unique_ptr<T> object;
    if (!object) object.reset(new T);
    return *object;
}

// The calling thread's reader. Its buffer stays in that thread's processor cache; only results
// pass from one thread to another.
status_reader& worker_reader();

}  // namespace linkstat
