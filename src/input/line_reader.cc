// Line reading over a fixed buffer: memchr finds the line ends, and a line that runs past the
// end of the buffer is moved to its front so that it can be split whole. Only a line longer
// than the buffer streams through the splitter in spans.
#include "input/line_reader.h"

#include <cstring>

#include "input/record_splitter.h"

namespace linkstat {
namespace {

constexpr unsigned char ctrl_z = 0x1A;

// Reads after the first `keep` bytes of the buffer; false when nothing more came.
bool fill_buffer(status_reader& reader, std::size_t keep) {
    reader.next = 0;
    reader.end = keep;
    if (reader.at_end) return false;
    std::size_t n = std::fread(reader.buffer + keep, 1, read_buffer_size - keep, reader.file);
    if (n < read_buffer_size - keep) {
        if (std::ferror(reader.file)) reader.failed = true;
        reader.at_end = true;
    }
    if (const void* z = std::memchr(reader.buffer + keep, ctrl_z, n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - reader.buffer) - keep;
        reader.at_end = true;
    }
    reader.end = keep + n;
    return n > 0;
}

// Moves the unread bytes to the front of the buffer and reads more behind them.
bool refill_keeping_rest(status_reader& reader) {
    std::size_t rest = reader.end - reader.next;
    std::memmove(reader.buffer, reader.buffer + reader.next, rest);
    return fill_buffer(reader, rest);
}

}  // namespace

void open_status_reader(status_reader& reader, std::FILE* file) {
    reader.file = file;
    reader.next = reader.end = 0;
    reader.at_end = false;
    reader.failed = false;
    // The splitter reads a little past the bytes read; let that always be defined memory.
    std::memset(reader.buffer, 0, sizeof reader.buffer);
    // Our buffer is the only one: stdio reads straight into it.
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void rewind_status_reader(status_reader& reader) {
    std::rewind(reader.file);
    reader.next = reader.end = 0;
    reader.at_end = false;
}

line_kind read_status_record(status_reader& reader, status_record& record) {
    if (reader.next < reader.end) {
        bool accepted;
        int lf = split_short_line(record, reader.buffer + reader.next, reader.end - reader.next,
                                  accepted);
        if (lf >= 0) {
            reader.next += static_cast<std::size_t>(lf) + 1;
            return accepted ? line_kind::report : line_kind::passed_over;
        }
    }
    split_state state;
    begin_split(state, record);
    bool streamed = false;  // part of this line has gone through the splitter already
    for (;;) {
        if (reader.next == reader.end && !fill_buffer(reader, 0)) {
            // CR bytes alone are no line.
            if (!state.started) return line_kind::end_of_log;
            return split_accepted(state, false) ? line_kind::report : line_kind::passed_over;
        }
        const unsigned char* begin = reader.buffer + reader.next;
        const unsigned char* end = reader.buffer + reader.end;
        const auto* lf = static_cast<const unsigned char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
        if (lf) {
            reader.next = static_cast<std::size_t>(lf + 1 - reader.buffer);
            bool accepted;
            if (streamed) {
                split_span(state, record, begin, lf);
                accepted = split_accepted(state, true);
            } else {
                accepted = split_line(state, record, begin, lf);
            }
            return accepted ? line_kind::report : line_kind::passed_over;
        }
        if (!streamed && reader.next > 0 && !reader.at_end) {
            refill_keeping_rest(reader);
            continue;
        }
        split_span(state, record, begin, end);
        streamed = true;
        reader.next = reader.end;
    }
}

}  // namespace linkstat
