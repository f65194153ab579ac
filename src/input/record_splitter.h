// Splits one log line into a status_record. A line reaches the splitter whole when it fits the
// reader's buffer, else in pieces; either way it is judged whole, and a line of any length
// passes without ever being held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/status_record.h"

namespace linkstat {

// Bytes that may be read past the end of a piece: the buffer holding it must have this many
// more readable bytes.
inline constexpr std::size_t split_overread = 64;

// The fewest characters of a report's line, its line end and CR bytes not counted: a shorter
// line is passed over.
inline constexpr std::int64_t shortest_report_bytes = 39;

enum class line_kind {
    end_of_log,   // no character was left to take
    passed_over,  // a comment, an empty or a short line
    report,       // an accepted line: the record holds its fields
};

// Some bytes of one line, its LF not included.
struct line_piece {
    const unsigned char* bytes;
    std::size_t size;
    bool starts_line;  // the first piece of its line
    bool ends_line;    // the last piece: the line's end, or the log's
    bool had_lf;       // the line ended with a LF (last piece only)
};

// Where the split of a line stands between its pieces, and the room for field texts that
// cannot be read in place (a line in pieces, or one with CR or NUL bytes).
struct line_splitter {
    std::int64_t len;  // characters before the first NUL, CR bytes not counted
    bool started;      // a character other than CR has been seen
    bool comment;      // the line begins with "#": the rest of it is never looked at
    bool cut;          // a NUL ended the line's text
    int field;         // the field being filled, or the next one to fill
    bool in_field;     // the last character seen belongs to a field
    bool in_place;     // split_line took the fast path for the last piece: tests watch it
    unsigned char field_len[field_count];
    char field_text[field_count][time_field_capacity + short_field_bytes];
};

// Splits a piece of a line into `record`. For the last piece, the line's kind: a report,
// passed over, or the end of the log when the log's last piece held only CR bytes. The
// record's fields stay valid until the next piece is read.
line_kind split_line(line_splitter& splitter, status_record& record, const line_piece& piece);

// The byte-wise reference that split_line's fast path must agree with, on any piece.
line_kind split_line_bytewise(line_splitter& splitter, status_record& record,
                              const line_piece& piece);

}  // namespace linkstat
