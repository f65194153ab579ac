// Helpers the unit tests share: a sink whose bytes can be read back, and fields, records and
// stations built from plain text the way the reader would have left them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_reader.h"
#include "input/link_stations.h"
#include "input/status_record.h"
#include "output/text_sink.h"
#include "stats/link_totals.h"

namespace linkstat::test_support {

// A sink on a memory stream. The sink lives on the heap because its buffer is too large to put
// on the stack of every test.
class memory_sink {
  public:
    explicit memory_sink(bool crlf);
    ~memory_sink();
    memory_sink(const memory_sink&) = delete;
    memory_sink& operator=(const memory_sink&) = delete;

    text_sink& sink() { return *sink_; }
    // What sink_flush reports, for the tests of the sink itself.
    bool flush();
    // Every byte that has reached the stream, after a flush.
    std::string text();

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
    std::unique_ptr<text_sink> sink_;
};

// A call as discovery leaves it: the text, then zero bytes up to the end.
padded_field field_of(std::string_view text);

// A field as the splitter leaves it: a span over the text, in memory that lives as long as the
// test program, with bytes behind it that are neither zero nor a separator.
field_span span_of(std::string_view text);

// The fields in log order; missing trailing fields stay empty, as the splitter leaves them.
status_record record_of(const std::vector<std::string>& fields);

// Both calls, both found.
link_stations stations_of(std::string_view my, std::string_view hs);

// A fresh temporary file holding `bytes`, positioned at its start; the FILE itself has done no
// I/O yet, as a log just opened.
std::FILE* log_file(const std::string& bytes);

// What a line gave: its kind, and for a report the texts of its ten fields, copied out before
// the reader or splitter reuses its room.
struct line_result {
    line_kind kind;
    std::vector<std::string> fields;
    bool operator==(const line_result&) const = default;
};

// The result of a line that `kind` and `record` describe.
line_result result_of(line_kind kind, const status_record& record);

// How GoogleTest shows a line_result.
void PrintTo(const line_result& line, std::ostream* os);

// Gives `file` an old modification time, so that any later write shows in it: always the same
// second, `nanoseconds` into it.
bool make_old(std::FILE* file, long nanoseconds = 0);

// Writes `bytes` at `offset` of `file`, past its stream and without moving it.
bool write_at(std::FILE* file, long offset, const std::string& bytes);

// A new binary stream for reading and writing, gone once it is closed: tmpfile, or on Windows
// its like under a name no other test process takes.
std::FILE* temporary_stream();

// Every byte of `file` so far, its position kept.
std::string stream_bytes(std::FILE* file);

// A stream on which every write fails: /dev/full, or on Windows its stand-in.
std::FILE* unwritable_stream();

// A stream open on a fresh directory (on Windows a file opened for writing alone): it opens, but
// every read from it fails.
class unreadable_file {
  public:
    unreadable_file();
    ~unreadable_file();
    unreadable_file(const unreadable_file&) = delete;
    unreadable_file& operator=(const unreadable_file&) = delete;

    std::FILE* file() const { return file_; }

  private:
    std::string dir_;
    std::FILE* file_ = nullptr;
};

// A status reader open on a fresh log file of given bytes; the file is closed with it. The
// reader lives on the heap because its buffer is too large for a test's stack.
class log_reader {
  public:
    log_reader();
    ~log_reader();
    log_reader(const log_reader&) = delete;
    log_reader& operator=(const log_reader&) = delete;

    // Starts reading a new log of `bytes`, closing the one before.
    status_reader& open(const std::string& bytes);
    status_reader& reader() { return *reader_; }

  private:
    std::FILE* file_ = nullptr;
    std::unique_ptr<status_reader> reader_;
};

}  // namespace linkstat::test_support
