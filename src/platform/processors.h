// How many processors the process may run on, and what its worker threads cost to start and end.
#pragma once

namespace linkstat {

// The processors of the process's affinity (at least 1).
int available_processors();

// Makes the threads started from now on cheap to start and to end: one allocator arena for all
// of them and small stacks, where the system lets a process choose. Called once, before any.
void prepare_worker_threads();

}  // namespace linkstat
