// Line reading over a fixed buffer: memchr finds the line ends, and a line that runs past the
// end of the buffer is moved to its front so that it can be handed out whole. Only a line
// longer than the buffer goes out in pieces.
#include "input/line_reader.h"

#include <cstring>

namespace linkstat {
namespace {

constexpr unsigned char ctrl_z = 0x1A;

// Reads after the first `keep` bytes of the buffer; false when nothing more came.
bool fill_buffer(line_source& source, std::size_t keep) {
    source.next = 0;
    source.end = keep;
    if (source.at_end) return false;
    std::size_t n = std::fread(source.buffer + keep, 1, read_buffer_size - keep, source.file);
    if (n < read_buffer_size - keep) {
        if (std::ferror(source.file)) source.failed = true;
        source.at_end = true;
    }
    if (const void* z = std::memchr(source.buffer + keep, ctrl_z, n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - source.buffer) - keep;
        source.at_end = true;
    }
    source.end = keep + n;
    return n > 0;
}

// Moves the unread bytes to the front of the buffer and reads more behind them.
void refill_keeping_rest(line_source& source) {
    std::size_t rest = source.end - source.next;
    std::memmove(source.buffer, source.buffer + source.next, rest);
    fill_buffer(source, rest);
}

void hand_out(line_source& source, line_piece& piece, std::size_t end, bool ends_line,
              bool had_lf) {
    piece = line_piece{source.buffer + source.next, end - source.next, !source.in_line, ends_line,
                       had_lf};
    source.in_line = !ends_line;
}

}  // namespace

void open_status_reader(status_reader& reader, std::FILE* file) {
    line_source& source = reader.source;
    source.file = file;
    source.next = source.end = 0;
    source.at_end = source.failed = source.in_line = false;
    // The splitter reads a little past the bytes read; let that always be defined memory.
    std::memset(source.buffer, 0, sizeof source.buffer);
    // Our buffer is the only one: stdio reads straight into it.
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void rewind_status_reader(status_reader& reader) {
    line_source& source = reader.source;
    std::rewind(source.file);
    source.next = source.end = 0;
    source.at_end = source.in_line = false;
}

bool next_line_piece(line_source& source, line_piece& piece) {
    for (;;) {
        if (source.next == source.end && !fill_buffer(source, 0)) {
            if (!source.in_line) return false;
            // A line in pieces that the log's end cut off.
            hand_out(source, piece, source.end, true, false);
            return true;
        }
        const unsigned char* begin = source.buffer + source.next;
        std::size_t available = source.end - source.next;
        if (const void* lf = std::memchr(begin, '\n', available)) {
            std::size_t at =
                static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - source.buffer);
            hand_out(source, piece, at, true, true);
            source.next = at + 1;
            return true;
        }
        if (!source.in_line && source.next > 0 && !source.at_end) {
            refill_keeping_rest(source);
            continue;
        }
        hand_out(source, piece, source.end, source.at_end, false);
        source.next = source.end;
        return true;
    }
}

line_kind read_status_record(status_reader& reader, status_record& record) {
    line_piece piece;
    while (next_line_piece(reader.source, piece)) {
        line_kind kind = split_line(reader.splitter, record, piece);
        if (piece.ends_line) return kind;
    }
    return line_kind::end_of_log;
}

}  // namespace linkstat
