// Reads the status log through one fixed buffer: the line source hands out its lines (a line
// longer than the buffer in pieces), and the splitter turns each into a record. The log ends
// at the end of the file or at its first Ctrl-Z byte. A block reader reads only the lines that
// begin in one stretch of the log, for the record pass in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "input/record_splitter.h"
#include "input/status_record.h"

namespace linkstat {

inline constexpr std::size_t read_buffer_size = 128 * 1024;

// Why a source failed: the errno of the call that failed, or else the rule that refused.
struct read_failure {
    int error;         // 0 when a rule refused
    const char* rule;  // what the rule found, when error is 0
};

// The line source: the stream, its position in the buffer and whether the log has ended.
// A regular file is read as it was when reading began: up to its size then, never further.
struct line_source {
    std::FILE* file;         // read in turn, or null: a block reader's
    int fd;                  // the log's descriptor, read directly; -1 for a memory stream
    long long size_at_open;  // the log's size when reading began; -1 when unknown
    bool snapshot;           // a regular file, read up to read_end and checked after
    std::uint64_t read_end;  // size_at_open for a snapshot, else no end
    long long modified_s;    // the modification time when reading began, for a snapshot
    long modified_ns;
    std::uint64_t read_offset;   // the log's offset of the next byte read from the descriptor
    std::uint64_t line_limit;    // a line that begins at this offset or later is not handed out
    std::uint64_t read_until;    // where a block reader's first reads stop
    std::uint64_t buffer_first;  // a block reader's offset of buffer[0]
    std::size_t stop_at;         // line_limit as an index into buffer (clamped)
    std::size_t next;            // first unread byte of buffer
    std::size_t end;             // end of the bytes read into buffer
    bool at_end;                 // nothing more comes from the file (its end or a Ctrl-Z)
    bool ctrl_z;                 // a Ctrl-Z ended the log
    bool at_limit;               // the next line begins at line_limit or later
    bool skipping;               // a block reader is still in the line begun before its block
    bool failed;                 // a read, the rewind or a size check failed; stays set
    read_failure why;            // the first failure's reason
    bool in_line;                // a piece of the current line has been handed out already
    bool digesting;              // keep `digest` of every byte read, for telling logs apart
    std::uint64_t digest;        // FNV-1a of the bytes read since the reading began
    unsigned char buffer[read_buffer_size + split_overread];
};

// The reader's whole state: the line source (whose `failed` the run reports) and the splitter.
struct status_reader {
    line_source source;
    line_splitter splitter;
};

// Starts reading the open log `file` from its current position and notes its size (and, for a
// regular file, its modification time: the snapshot that every pass reads).
void open_status_reader(status_reader& reader, std::FILE* file);

// From now on, until the reader is opened again, the reader keeps source.digest of the bytes
// it reads: two logs of the same bytes have the same digest (call it right after opening).
void keep_log_digest(status_reader& reader);

// Goes back to the log's first byte; a Ctrl-Z seen earlier no longer ends anything. A failed
// seek marks the source failed.
void rewind_status_reader(status_reader& reader);

// Starts reading the log `fd`, a regular file read up to `log_bytes` (its size when it was
// opened), for the lines that begin at offsets from `start` up to `limit` (the last of them read
// past `limit` to its end). False when no line begins there; the source has then ended.
bool open_block_reader(status_reader& reader, int fd, std::uint64_t log_bytes, std::uint64_t start,
                       std::uint64_t limit);

// Moves the block reader's limit on to `limit`, after it stopped at the one before; its lines
// go on from where they stopped. False when still no line begins before `limit`.
bool extend_block_reader(status_reader& reader, std::uint64_t limit);

// Whether the block reader stopped at a Ctrl-Z before it reached a line of the next block:
// nothing after its lines belongs to the log.
bool block_ended_log(const line_source& source);
// After the last read of a snapshot: marks the source failed when the log is now shorter than
// when reading began, or as long but modified since (rewritten in place), or when this cannot
// be learnt. A longer log was appended to, which leaves the bytes read as they were.
void check_log_unchanged(line_source& source);

// Marks the source failed for `why`, unless it failed already.
void fail_source(line_source& source, read_failure why);

// The next whole line, or the next piece of a line longer than the buffer; false at the end
// of the log. The bytes stay valid until the next call.
bool next_line_piece(line_source& source, line_piece& piece);

// Reads the next line; fills `record` when it is a report. Its fields point into the reader
// and stay valid until the next read.
line_kind read_status_record(status_reader& reader, status_record& record);

}  // namespace linkstat
