// How many processors the process may run on, and what its worker threads cost to start and end.
#pragma once

namespace linkstat {

// The processors of the process's affinity (at least 1).
int available_processors();

// The processor that the calling thread runs on now, or -1 where the system does not tell.
int current_processor();

// Moves the calling thread, just started by a thread running on processor `creator`, to the
// `nth` of the process's other processors, then lets it run on any of them again. Linux starts
// a thread on its creator's processor, where it may take that processor from its creator, and
// in a virtual machine an idle processor can take milliseconds to take either of them over.
// Does nothing where the process has one processor, `creator` is -1, or the system places new
// threads itself.
void leave_creator_processor(int creator, int nth);

// Makes the threads started from now on cheap to start and to end: one allocator arena for all
// of them and small stacks, where the system lets a process choose. Called once, before any.
void prepare_worker_threads();

}  // namespace linkstat
