// Line reading over a fixed buffer: memchr finds the line ends, and a line that runs past the
// end of the buffer is moved to its front so that it can be handed out whole. Only a line
// longer than the buffer goes out in pieces.
#include "input/line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace linkstat {
namespace {

constexpr unsigned char ctrl_z = 0x1A;

// Reads until `room` bytes came or the file ended; an interrupted or short read is simply
// read on from. Marks the source failed on an error.
std::size_t read_block(line_source& source, unsigned char* into, std::size_t room) {
    if (source.fd < 0) {
        std::size_t n = std::fread(into, 1, room, source.file);
        if (n < room && std::ferror(source.file)) source.failed = true;
        return n;
    }
    std::size_t got = 0;
    while (got < room) {
        ssize_t n = read(source.fd, into + got, room - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            source.failed = true;
            break;
        }
    }
    return got;
}

// The size of the open log, or -1 when it cannot be learnt.
long long current_size(const line_source& source) {
    struct stat status;
    if (fstat(source.fd, &status) != 0) return -1;
    return static_cast<long long>(status.st_size);
}

// Reads after the first `keep` bytes of the buffer; false when nothing more came.
bool fill_buffer(line_source& source, std::size_t keep) {
    source.next = 0;
    source.end = keep;
    if (source.at_end) return false;
    std::size_t n = read_block(source, source.buffer + keep, read_buffer_size - keep);
    if (n < read_buffer_size - keep) source.at_end = true;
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
    source.fd = fileno(file);
    source.next = source.end = 0;
    source.at_end = source.failed = source.in_line = false;
    source.size_at_open = -1;
    if (source.fd >= 0 && (source.size_at_open = current_size(source)) < 0) source.failed = true;
    // The splitter reads a little past the bytes read; let that always be defined memory.
    std::memset(source.buffer, 0, sizeof source.buffer);
    // Our buffer is the only one: stdio reads straight into it.
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void rewind_status_reader(status_reader& reader) {
    line_source& source = reader.source;
    bool moved = source.fd >= 0 ? lseek(source.fd, 0, SEEK_SET) == 0
                                : std::fseek(source.file, 0, SEEK_SET) == 0;
    if (!moved) source.failed = true;
    source.next = source.end = 0;
    source.at_end = source.in_line = false;
}

void check_log_not_shrunk(line_source& source) {
    if (source.fd < 0) return;
    long long now = current_size(source);
    if (now < 0 || now < source.size_at_open) source.failed = true;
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
