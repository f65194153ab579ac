// Output buffering: whole lines are assembled in place in the buffer and reach the descriptor
// in large blocks; every result of write, fflush and fclose is kept. stdio gives up on a write
// that a signal interrupted, so a stream with a descriptor is written past it.
#include "output/text_sink.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/std_streams.h"

namespace linkstat {
namespace {

// The first failure is the one that a reason line names.
void mark_failed(text_sink& sink, int error) {
    if (!sink.failed) sink.error = error;
    sink.failed = true;
}

// A sink without a stream holds only its buffer: filling it is a failure, never a write.
void drain(text_sink& sink) {
    if (sink.used == 0) return;
    bool written = sink.fd >= 0 ? write_all(sink.fd, sink.buffer, sink.used)
                   : sink.file  ? write_text(sink.file, {sink.buffer, sink.used})
                                : false;
    if (!written) mark_failed(sink, sink.file ? errno : 0);
    sink.used = 0;
}

void put_bytes(text_sink& sink, const char* p, std::size_t n) {
    while (n > 0) {
        if (sink.used == sink_buffer_size) drain(sink);
        std::size_t chunk = sink_buffer_size - sink.used;
        if (chunk > n) chunk = n;
        std::memcpy(sink.buffer + sink.used, p, chunk);
        sink.used += chunk;
        p += chunk;
        n -= chunk;
    }
}

}  // namespace

void open_sink(text_sink& sink, std::FILE* file, bool crlf) {
    sink.file = file;
    sink.fd = file ? fileno(file) : -1;
    sink.crlf = crlf;
    // Bytes already in the stream's buffer go out before ours do.
    sink.failed = false;
    sink.error = 0;
    if (file && std::fflush(file) != 0) mark_failed(sink, errno);
    sink.used = 0;
}

void sink_write(text_sink& sink, std::string_view text) {
    if (!sink.crlf) {
        put_bytes(sink, text.data(), text.size());
        return;
    }
    for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
        put_bytes(sink, text.data(), lf);
        put_bytes(sink, "\r\n", 2);
        text.remove_prefix(lf + 1);
    }
    put_bytes(sink, text.data(), text.size());
}

void sink_write_bytes(text_sink& sink, const char* bytes, std::size_t n) {
    put_bytes(sink, bytes, n);
}

void sink_write_on_line(text_sink& sink, std::string_view text) {
    while (!text.empty()) {
        std::size_t plain = 0;
        while (plain < text.size() && !is_control_byte(static_cast<unsigned char>(text[plain])))
            ++plain;
        put_bytes(sink, text.data(), plain);
        if (plain == text.size()) return;
        put_bytes(sink, "?", 1);
        text.remove_prefix(plain + 1);
    }
}

std::size_t utf8_character_length(std::string_view text) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned c = at(0);
    std::size_t n = c < 0x80                ? 1
                    : c >= 0xc2 && c < 0xe0 ? 2
                    : c >= 0xe0 && c < 0xf0 ? 3
                    : c >= 0xf0 && c < 0xf5 ? 4
                                            : 0;
    if (n == 0 || n > text.size()) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((at(i) & 0xc0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (n == 3 && ((c == 0xe0 && at(1) < 0xa0) || (c == 0xed && at(1) >= 0xa0))) return 0;
    if (n == 4 && ((c == 0xf0 && at(1) < 0x90) || (c == 0xf4 && at(1) >= 0x90))) return 0;
    return n;
}

void sink_write_for_terminal(text_sink& sink, std::string_view text) {
    for_terminal(text, [&](const char* bytes, std::size_t n) { put_bytes(sink, bytes, n); });
}

void sink_write_integer(text_sink& sink, long long value) {
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%lld", value);
    put_bytes(sink, digits, static_cast<std::size_t>(n));
}

char* sink_reserve(text_sink& sink, std::size_t n) {
    if (sink_buffer_size - sink.used < n) drain(sink);
    return sink.buffer + sink.used;
}

void sink_commit(text_sink& sink, char* end) {
    sink.used = static_cast<std::size_t>(end - sink.buffer);
}

bool sink_flush(text_sink& sink) {
    drain(sink);
    if (std::fflush(sink.file) != 0 || std::ferror(sink.file)) mark_failed(sink, errno);
    return !sink.failed;
}

bool sink_close(text_sink& sink) {
    sink_flush(sink);
    if (std::fclose(sink.file) != 0) mark_failed(sink, errno);
    sink.file = nullptr;
    return !sink.failed;
}

}  // namespace linkstat
