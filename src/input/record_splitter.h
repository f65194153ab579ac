// Splits one log line into a status_record while it streams past, so that a line of any
// length is judged whole without ever being held in memory.
#pragma once

#include <cstdint>

#include "input/status_record.h"

namespace linkstat {

// Where the split of the current line stands between two spans of its bytes.
struct split_state {
    std::int64_t len;     // characters before the first NUL, CR bytes not counted
    bool started;         // a character other than CR has been seen
    bool comment;         // the line begins with "#": the rest of it is never looked at
    bool cut;             // a NUL ended the line's text
    int field;            // the field being filled, or the next one to fill
    bool in_field;        // the last character seen belongs to a field
};

// Starts a new line: empties the record and the state.
void begin_split(split_state& state, status_record& record);

// Feeds the bytes [begin, end) of the line; they hold no LF.
void split_span(split_state& state, status_record& record, const unsigned char* begin,
                const unsigned char* end);

// A report line: no "#" at its start, and at least 39 characters before its first NUL,
// its LF counted when the text reaches it.
bool split_accepted(const split_state& state, bool had_lf);

}  // namespace linkstat
