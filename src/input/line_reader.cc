// Line reading over a fixed buffer: memchr finds the line ends, and a line that runs past the
// end of the buffer is moved to its front so that it can be handed out whole. Only a line
// longer than the buffer goes out in pieces. A block reader is the same source reading at
// offsets, with a limit on where its lines may begin.
#include "input/line_reader.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/files.h"

namespace linkstat {
namespace {

constexpr unsigned char ctrl_z = 0x1A;
constexpr std::uint64_t no_limit = std::numeric_limits<std::uint64_t>::max();

// What a block reader reads past its limit at first: the block's last line is most often
// shorter, so that it costs no second read.
constexpr std::uint64_t block_lookahead = 1024;

constexpr read_failure ended_early = {0, "ended before the size it had when it was opened"};
constexpr read_failure shrank = {0, "was cut while it was read"};
constexpr read_failure rewritten = {0, "changed while it was read"};

// Reads until `n` bytes came or the file ended, going on after an interrupted or short read:
// a block reader at its offset, any other from where its file stands. Marks the source failed
// on an error, and a snapshot that ends before its size.
std::size_t read_fully(line_source& source, unsigned char* to, std::size_t n) {
    if (source.fd < 0) {
        std::size_t got = std::fread(to, 1, n, source.file);
        if (got < n && std::ferror(source.file)) fail_source(source, {EIO, nullptr});
        return got;
    }
    bool at_offset = !source.file;
    std::size_t got = 0;
    while (got < n) {
        long long r = at_offset ? read_at(source.fd, to + got, n - got, source.read_offset)
                                : read_next(source.fd, to + got, n - got);
        if (r < 0) fail_source(source, {errno, nullptr});
        if (r == 0 && source.snapshot) fail_source(source, ended_early);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
        source.read_offset += static_cast<std::uint64_t>(r);
    }
    return got;
}

// Reads up to `n` bytes, never past a snapshot's end; a block reader's first reads stop a
// little past its limit.
std::size_t read_more(line_source& source, unsigned char* to, std::size_t n) {
    if (!source.file && source.read_offset < source.read_until &&
        source.read_until - source.read_offset < n)
        n = static_cast<std::size_t>(source.read_until - source.read_offset);
    std::uint64_t left =
        source.read_offset < source.read_end ? source.read_end - source.read_offset : 0;
    if (left < n) n = static_cast<std::size_t>(left);
    std::size_t got = read_fully(source, to, n);
    if (got < n || source.read_offset >= source.read_end) source.at_end = true;
    return got;
}

// Notes the size, and for a regular file the snapshot: its size and modification time.
void note_snapshot(line_source& source) {
    file_state state;
    if (!state_of_open(source.fd, state)) {
        fail_source(source, {errno, nullptr});
        return;
    }
    source.size_at_open = state.size;
    if (!state.regular) return;
    long long at = position_of(source.fd);
    if (at < 0) {
        fail_source(source, {errno, nullptr});
        return;
    }
    source.snapshot = true;
    source.read_offset = static_cast<std::uint64_t>(at);
    source.read_end = static_cast<std::uint64_t>(state.size);
    source.modified_s = state.modified_s;
    source.modified_ns = state.modified_ns;
}

// line_limit as an index into the buffer, now that its first byte is the log's byte at `first`.
std::size_t limit_index(std::uint64_t limit, std::uint64_t first) {
    if (limit <= first) return 0;
    std::uint64_t index = limit - first;
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    return index > most ? most : static_cast<std::size_t>(index);
}

constexpr std::uint64_t digest_basis = 0xcbf29ce484222325u;

void add_to_digest(std::uint64_t& digest, const unsigned char* bytes, std::size_t n) {
    std::uint64_t h = digest;
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3u;
    digest = h;
}

// Reads after the first `keep` bytes of the buffer; false when nothing more came. The bytes
// after the read ones are zeroed: the splitter reads a little past them.
bool fill_buffer(line_source& source, std::size_t keep) {
    source.next = 0;
    source.end = keep;
    std::size_t n = 0;
    if (!source.at_end) {
        if (!source.file) {
            source.buffer_first = source.read_offset - keep;
            source.stop_at = limit_index(source.line_limit, source.buffer_first);
        }
        n = read_more(source, source.buffer + keep, read_buffer_size - keep);
        if (source.digesting) add_to_digest(source.digest, source.buffer + keep, n);
        if (const void* z = std::memchr(source.buffer + keep, ctrl_z, n)) {
            n = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - source.buffer) -
                keep;
            source.at_end = source.ctrl_z = true;
        }
    }
    source.end = keep + n;
    std::memset(source.buffer + source.end, 0, split_overread);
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

// Back to the first byte; what was noted when reading began stays.
void reset_source(line_source& source) {
    source.read_offset = 0;
    source.line_limit = source.read_until = no_limit;
    source.stop_at = std::numeric_limits<std::size_t>::max();
    source.next = source.end = 0;
    source.buffer_first = 0;
    source.at_end = source.ctrl_z = source.at_limit = source.skipping = source.in_line = false;
    source.digest = digest_basis;
}

// Passes over the end of the line that began before the block: up to the first LF that stands
// before the block's last byte. False when there is none, or the log ends first.
bool skip_to_first_line(line_source& source) {
    for (;;) {
        if (source.next == source.end && !fill_buffer(source, 0)) return false;
        // A line begins in the block when the LF before it stands before the limit's byte.
        std::size_t last = source.stop_at > 0 ? source.stop_at - 1 : 0;
        std::size_t scan_end = source.end < last ? source.end : last;
        if (source.next < scan_end) {
            const unsigned char* begin = source.buffer + source.next;
            if (const void* lf = std::memchr(begin, '\n', scan_end - source.next)) {
                source.next = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) -
                                                       source.buffer) +
                              1;
                source.skipping = false;
                return true;
            }
        }
        if (scan_end == last) {
            source.at_limit = true;
            return false;
        }
        source.next = source.end;
    }
}

}  // namespace

void open_status_reader(status_reader& reader, std::FILE* file) {
    line_source& source = reader.source;
    reset_source(source);
    source.file = file;
    source.fd = fileno(file);
    source.digesting = false;
    source.failed = false;
    source.why = {0, nullptr};
    source.size_at_open = -1;
    source.snapshot = false;
    source.read_end = no_limit;
    if (source.fd >= 0) note_snapshot(source);
    // Our buffer is the only one: stdio reads straight into it.
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void keep_log_digest(status_reader& reader) {
    reader.source.digesting = true;
    reader.source.digest = digest_basis;
}

bool open_block_reader(status_reader& reader, int fd, std::uint64_t log_bytes, std::uint64_t start,
                       std::uint64_t limit) {
    line_source& source = reader.source;
    reset_source(source);
    source.file = nullptr;
    source.fd = fd;
    source.digesting = false;
    source.failed = false;
    source.why = {0, nullptr};
    source.size_at_open = static_cast<long long>(log_bytes);
    source.snapshot = true;
    source.read_end = log_bytes;
    source.line_limit = limit;
    source.read_until = limit > no_limit - block_lookahead ? no_limit : limit + block_lookahead;
    if (start == 0) return true;
    // The byte before the block tells whether a line begins at its first byte.
    source.read_offset = start - 1;
    source.skipping = true;
    return skip_to_first_line(source);
}

bool extend_block_reader(status_reader& reader, std::uint64_t limit) {
    line_source& source = reader.source;
    source.line_limit = limit;
    source.stop_at = limit_index(limit, source.buffer_first);
    source.at_limit = false;
    return !source.skipping || skip_to_first_line(source);
}

bool block_ended_log(const line_source& source) {
    return source.ctrl_z && !source.at_limit;
}

void rewind_status_reader(status_reader& reader) {
    line_source& source = reader.source;
    bool moved =
        source.fd >= 0 ? rewind_file(source.fd) : std::fseek(source.file, 0, SEEK_SET) == 0;
    if (!moved) fail_source(source, {errno, nullptr});
    reset_source(source);
}

void check_log_unchanged(line_source& source) {
    if (!source.snapshot) return;
    file_state state;
    if (!state_of_open(source.fd, state)) return fail_source(source, {errno, nullptr});
    long long size = state.size;
    bool same_time =
        state.modified_s == source.modified_s && state.modified_ns == source.modified_ns;
    if (size < source.size_at_open) fail_source(source, shrank);
    if (size == source.size_at_open && !same_time) fail_source(source, rewritten);
}

void fail_source(line_source& source, read_failure why) {
    if (source.failed) return;
    source.failed = true;
    source.why = why;
}

bool next_line_piece(line_source& source, line_piece& piece) {
    for (;;) {
        if (!source.in_line && source.next >= source.stop_at) {
            source.at_limit = true;
            return false;
        }
        if (source.next == source.end) {
            if (fill_buffer(source, 0)) continue;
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
