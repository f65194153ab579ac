// Making the standard streams safe before the run opens any file: no log or output can take
// their numbers, and a reader that goes away is a write failure rather than the end of the run.
#pragma once

namespace linkstat {

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, and ignores SIGPIPE and
// SIGXFSZ.
// False when a closed one cannot be filled.
bool guard_standard_streams();

}  // namespace linkstat
