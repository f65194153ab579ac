// Line reading over a fixed buffer: memchr finds the line ends, the splitter sees every span,
// so a line longer than the buffer costs nothing extra.
#include "input/line_reader.h"

#include <cstring>

#include "input/record_splitter.h"

namespace linkstat {
namespace {

constexpr unsigned char ctrl_z = 0x1A;

// Refills the buffer; false once the log has ended.
bool fill_buffer(status_reader& reader) {
    if (reader.at_end) return false;
    std::size_t n = std::fread(reader.buffer, 1, read_buffer_size, reader.file);
    if (n < read_buffer_size) {
        if (std::ferror(reader.file)) reader.failed = true;
        reader.at_end = true;
    }
    if (const void* z = std::memchr(reader.buffer, ctrl_z, n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - reader.buffer);
        reader.at_end = true;
    }
    reader.next = 0;
    reader.end = n;
    return n > 0;
}

}  // namespace

void open_status_reader(status_reader& reader, std::FILE* file) {
    reader.file = file;
    reader.next = reader.end = 0;
    reader.at_end = false;
    reader.failed = false;
    // Our buffer is the only one: stdio reads straight into it.
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void rewind_status_reader(status_reader& reader) {
    std::rewind(reader.file);
    reader.next = reader.end = 0;
    reader.at_end = false;
}

line_kind read_status_record(status_reader& reader, status_record& record) {
    split_state state;
    begin_split(state, record);
    for (;;) {
        if (reader.next == reader.end && !fill_buffer(reader)) {
            // CR bytes alone are no line.
            if (!state.started) return line_kind::end_of_log;
            return split_accepted(state, false) ? line_kind::report : line_kind::passed_over;
        }
        const unsigned char* begin = reader.buffer + reader.next;
        const unsigned char* end = reader.buffer + reader.end;
        const auto* lf = static_cast<const unsigned char*>(std::memchr(begin, '\n', end - begin));
        split_span(state, record, begin, lf ? lf : end);
        if (lf) {
            reader.next = static_cast<std::size_t>(lf + 1 - reader.buffer);
            return split_accepted(state, true) ? line_kind::report : line_kind::passed_over;
        }
        reader.next = reader.end;
    }
}

}  // namespace linkstat
