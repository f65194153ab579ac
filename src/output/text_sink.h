// A buffered output stream that remembers whether any write failed. Files get CR LF for each
// "\n"; the console keeps the platform's own line end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace linkstat {

inline constexpr std::size_t sink_buffer_size = 128 * 1024;

// A C0 control or DEL: the bytes by which outside text could end a line or steer a reader.
constexpr bool is_control_byte(unsigned c) {
    return c < 0x20 || c == 0x7f;
}

struct text_sink {
    std::FILE* file;
    int fd;       // the stream's descriptor, written directly; -1 for a memory stream
    bool crlf;    // write "\n" as CR LF
    bool failed;  // a write, flush or close failed
    int error;    // the errno of the first call that failed, or 0 (none, or a full memory sink)
    std::size_t used;
    char buffer[sink_buffer_size];
};

// Starts a sink on an open stream, whose held bytes are flushed first; or on none, for a sink
// that is only read back from, whose bytes beyond its buffer are dropped and mark it failed.
void open_sink(text_sink& sink, std::FILE* file, bool crlf);

// Writes text, turning "\n" into CR LF on a CR LF sink.
void sink_write(text_sink& sink, std::string_view text);

// Writes bytes as they stand, with no line end translation.
void sink_write_bytes(text_sink& sink, const char* bytes, std::size_t n);

// Writes outside text that must stay on its line (a name in a header): every control byte,
// a line end first of all, is written as '?', as ls does for a terminal.
void sink_write_on_line(text_sink& sink, std::string_view text);

// The length of the whole, shortest-form UTF-8 character that `text` begins with, or 0.
std::size_t utf8_character_length(std::string_view text);

// Hands outside text for a terminal to `emit(bytes, n)` piece by piece: each UTF-8 character as
// it stands, but '?' for a control character (C0, DEL, or C1, U+0080 to U+009F, which a
// terminal may take as ESC) and for each byte of what is not UTF-8, so that no byte of a log can
// steer the terminal.
template <typename Emit>
void for_terminal(std::string_view text, Emit emit) {
    while (!text.empty()) {
        std::size_t n = utf8_character_length(text);
        unsigned c = static_cast<unsigned char>(text[0]);
        bool control = n == 0 || (n == 1 && is_control_byte(c)) ||
                       (n == 2 && c == 0xc2 && static_cast<unsigned char>(text[1]) < 0xa0);
        if (control)
            emit("?", 1);
        else
            emit(text.data(), n);
        text.remove_prefix(n == 0 ? 1 : n);
    }
}

// Writes outside text for a terminal, as for_terminal hands it out.
void sink_write_for_terminal(text_sink& sink, std::string_view text);

// Writes a number in decimal.
void sink_write_integer(text_sink& sink, long long value);

// Room for `n` bytes written as they stand (no line end translation); commit with sink_commit.
char* sink_reserve(text_sink& sink, std::size_t n);

// Marks the bytes up to `end` of the last reservation as written.
void sink_commit(text_sink& sink, char* end);

// Hands the buffered bytes to the stream and flushes it; false once anything failed.
bool sink_flush(text_sink& sink);

// Flushes and closes the stream; false once anything failed.
bool sink_close(text_sink& sink);

}  // namespace linkstat
