// Reads the status log through one fixed buffer: the line source hands out its lines (a line
// longer than the buffer in pieces), and the splitter turns each into a record. The log ends
// at the end of the file or at its first Ctrl-Z byte.
#pragma once

#include <cstddef>
#include <cstdio>

#include "input/record_splitter.h"
#include "input/status_record.h"

namespace linkstat {

inline constexpr std::size_t read_buffer_size = 128 * 1024;

// The line source: the stream, its position in the buffer and whether the log has ended.
struct line_source {
    std::FILE* file;
    int fd;                  // the stream's descriptor, read directly; -1 for a memory stream
    long long size_at_open;  // the log's size when reading began; -1 when unknown
    std::size_t next;        // first unread byte of buffer
    std::size_t end;         // end of the bytes read into buffer
    bool at_end;             // nothing more comes from the file (its end or a Ctrl-Z)
    bool failed;             // a read, the rewind or a size check failed; stays set across a rewind
    bool in_line;            // a piece of the current line has been handed out already
    unsigned char buffer[read_buffer_size + split_overread];
};

// The reader's whole state: the line source (whose `failed` the run reports) and the splitter.
struct status_reader {
    line_source source;
    line_splitter splitter;
};

// Starts reading the open log `file` from its current position and notes its size.
void open_status_reader(status_reader& reader, std::FILE* file);

// Goes back to the log's first byte; a Ctrl-Z seen earlier no longer ends anything. A failed
// seek marks the source failed.
void rewind_status_reader(status_reader& reader);

// Marks the source failed when the log is now shorter than when reading began (it was cut
// while being read), or when its size cannot be learnt.
void check_log_not_shrunk(line_source& source);

// The next whole line, or the next piece of a line longer than the buffer; false at the end
// of the log. The bytes stay valid until the next call.
bool next_line_piece(line_source& source, line_piece& piece);

// Reads the next line; fills `record` when it is a report. Its fields point into the reader
// and stay valid until the next read.
line_kind read_status_record(status_reader& reader, status_record& record);

}  // namespace linkstat
