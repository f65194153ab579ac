// How many processors the process may run on.
#pragma once

namespace linkstat {

// The processors of the process's affinity (at least 1).
int available_processors();

}  // namespace linkstat
