// Splits one log line into a status_record. A line held whole in the buffer takes a fast
// path; any other line streams past in spans, so a line of any length is judged whole without
// ever being held in memory.
#pragma once

#include <cstdint>

#include "input/status_record.h"

namespace linkstat {

// Bytes that may be read past the end of a line: the buffer must hold this many more.
inline constexpr std::size_t split_overread = 64;

// Where the split of the current line stands between two spans of its bytes.
struct split_state {
    std::int64_t len;  // characters before the first NUL, CR bytes not counted
    bool started;      // a character other than CR has been seen
    bool comment;      // the line begins with "#": the rest of it is never looked at
    bool cut;          // a NUL ended the line's text
    int field;         // the field being filled, or the next one to fill
    bool in_field;     // the last character seen belongs to a field
};

// Starts a new line: empties the record and the state.
void begin_split(split_state& state, status_record& record);

// Feeds the bytes [begin, end) of the line; they hold no LF.
void split_span(split_state& state, status_record& record, const unsigned char* begin,
                const unsigned char* end);

// A report line: no "#" at its start, and at least 39 characters before its first NUL,
// its LF counted when the text reaches it.
bool split_accepted(const split_state& state, bool had_lf);

// Splits the whole line [begin, lf), where lf points at its LF; split_overread bytes after lf
// must be readable. True when it is a report.
bool split_line(split_state& state, status_record& record, const unsigned char* begin,
                const unsigned char* lf);

// The common case in one go: when the bytes at `begin` (`available` of them, and
// split_overread more readable) hold a LF within the first 64 and the line is one the word
// path takes, splits it and gives the LF's position; otherwise -1 and nothing is touched.
int split_short_line(status_record& record, const unsigned char* begin, std::size_t available,
                     bool& accepted);

}  // namespace linkstat
