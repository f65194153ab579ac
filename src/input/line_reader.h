// Reads the status log line by line through one fixed buffer and hands out its report lines.
// The log ends at the end of the file or at its first Ctrl-Z byte.
#pragma once

#include <cstddef>
#include <cstdio>

#include "input/record_splitter.h"
#include "input/status_record.h"

namespace linkstat {

inline constexpr std::size_t read_buffer_size = 128 * 1024;

// The reader's whole state: the stream, its position in the buffer and whether the log has ended.
struct status_reader {
    std::FILE* file;
    std::size_t next;  // first unread byte of buffer
    std::size_t end;   // end of the bytes read into buffer
    bool at_end;       // nothing more comes from the file (its end or a Ctrl-Z)
    bool failed;       // a read failed; stays set across a rewind
    unsigned char buffer[read_buffer_size + split_overread];
};

enum class line_kind {
    end_of_log,   // no character was left to take
    passed_over,  // a comment, an empty or a short line
    report,       // an accepted line: the record holds its fields
};

// Starts reading the open log `file` from its current position.
void open_status_reader(status_reader& reader, std::FILE* file);

// Goes back to the log's first byte; a Ctrl-Z seen earlier no longer ends anything.
void rewind_status_reader(status_reader& reader);

// Reads the next line; fills `record` when it is a report.
line_kind read_status_record(status_reader& reader, status_record& record);

}  // namespace linkstat
