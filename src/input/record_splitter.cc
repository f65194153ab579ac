// Splitting a line into fields: blanks, tabs, commas and the other white space separate
// fields; CR bytes vanish; a NUL ends the line's text. A typical report line (shorter than
// 64 bytes, no CR or NUL inside) is classified 16 bytes at a time and its fields are left in
// place in the line; every other line streams through the byte-wise path, which copies the
// fields aside and gives the same record.
#include "input/record_splitter.h"

#include <array>
#include <bit>
#include <cstring>

#include "input/word_bytes.h"

namespace linkstat {
namespace {

// ---- byte-wise path ----

enum byte_kind : unsigned char { field_byte, separator_byte, cr_byte, nul_byte };

constexpr std::array<byte_kind, 256> byte_kinds = [] {
    std::array<byte_kind, 256> kinds{};
    for (auto& k : kinds)
        k = field_byte;
    for (char c : {'\t', '\n', '\v', '\f', ' ', ','})
        kinds[static_cast<unsigned char>(c)] = separator_byte;
    kinds['\r'] = cr_byte;
    kinds[0] = nul_byte;
    return kinds;
}();

void begin_line(line_splitter& s) {
    s.len = 0;
    s.started = s.comment = s.cut = s.in_field = false;
    s.field = 0;
    std::memset(s.field_len, 0, sizeof s.field_len);
}

void append_to_field(line_splitter& s, const unsigned char* from, std::size_t n) {
    if (s.field >= field_count) return;
    std::size_t room = capacity_of(s.field) - s.field_len[s.field];
    if (n > room) n = room;
    std::memcpy(s.field_text[s.field] + s.field_len[s.field], from, n);
    s.field_len[s.field] = static_cast<unsigned char>(s.field_len[s.field] + n);
}

void split_bytes(line_splitter& s, const unsigned char* p, const unsigned char* end) {
    if (s.comment || s.cut) return;
    if (!s.started) {
        while (p < end && *p == '\r')
            ++p;
        if (p == end) return;
        s.started = true;
        if (*p == '#') {
            s.comment = true;
            return;
        }
    }
    while (p < end) {
        switch (byte_kinds[*p]) {
            case field_byte: {
                const unsigned char* run = p;
                while (p < end && byte_kinds[*p] == field_byte)
                    ++p;
                s.in_field = true;
                append_to_field(s, run, static_cast<std::size_t>(p - run));
                s.len += p - run;
                break;
            }
            case separator_byte:
                if (s.in_field) {
                    s.in_field = false;
                    ++s.field;
                }
                ++s.len;
                ++p;
                break;
            case cr_byte:
                // A CR inside a run joins its two sides.
                ++p;
                break;
            case nul_byte:
                s.cut = true;
                return;
        }
    }
}

line_kind finish_line(line_splitter& s, status_record& record, bool had_lf) {
    // CR bytes alone at the end of the log are no line.
    if (!s.started && !had_lf) return line_kind::end_of_log;
    std::int64_t len = s.len + (had_lf && !s.cut ? 1 : 0);
    // A short line's fields are kept too, for whoever asks whether it read as a report; a
    // comment's are empty.
    for (int f = 0; f < field_count; ++f)
        record.fields[f] = field_span{s.field_text[f], s.comment ? static_cast<unsigned char>(0) : s.field_len[f]};
    if (s.comment || len < shortest_report_bytes) return line_kind::passed_over;
    return line_kind::report;
}

// ---- vector path ----

// The window that the vector path classifies at once; a line must fit it with one byte to
// spare, so that the bit after its last byte always exists.
constexpr std::size_t window_bytes = 64;
static_assert(window_bytes <= split_overread, "the window is read past the end of a line");
static_assert(short_field_bytes <= split_overread, "a field left in place is read as two words");
constexpr std::size_t window_line_max = window_bytes - 1;

using byte_vector = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t vector_bytes = sizeof(byte_vector);

byte_vector load_vector(const unsigned char* p) {
    byte_vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sum of a word's eight bytes, when it fits in a byte: the multiply by 0x0101...01 adds
// every byte into the top one, in whichever order the bytes stand, so it holds on either byte
// order; no carry crosses a byte while the sum stays below 256.
unsigned sum_of_bytes(std::uint64_t w) {
    return static_cast<unsigned>((w * byte_ones) >> 56);
}

// A comparison result (0 or 0xFF per byte) as 16 bits, bit i for byte i: each byte keeps its
// own bit, and the bytes of each half are summed, which needs no byte order.
unsigned vector_bits(byte_vector flags) {
    const byte_vector places = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    byte_vector bits = flags & places;
    std::uint64_t halves[2];
    std::memcpy(halves, &bits, sizeof halves);
    return sum_of_bytes(halves[0]) | sum_of_bytes(halves[1]) << 8;
}

// True when any byte of the vector is non-zero.
bool any_byte(byte_vector v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

byte_vector is_separator(byte_vector v) {
    // Tab, LF, VT and FF are 9 to 12: one unsigned compare after the subtraction.
    return static_cast<byte_vector>(v == ' ') | static_cast<byte_vector>(v == ',') |
           static_cast<byte_vector>(static_cast<byte_vector>(v - '\t') < 4);
}

byte_vector is_cr_or_nul(byte_vector v) {
    return static_cast<byte_vector>(v == '\r') | static_cast<byte_vector>(v == 0);
}

// Separator bits of the first `n` bytes at p (n at most window_line_max), or false when a CR
// or a NUL stands among them.
bool classify_window(const unsigned char* p, std::size_t n, std::uint64_t& separators) {
    const byte_vector positions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    byte_vector specials = {};
    separators = 0;
    for (std::size_t at = 0; at < window_bytes; at += vector_bytes) {
        byte_vector v = load_vector(p + at);
        byte_vector inside = static_cast<byte_vector>(positions + static_cast<unsigned char>(at) <
                                                      static_cast<unsigned char>(n));
        specials |= is_cr_or_nul(v) & inside;
        separators |= std::uint64_t{vector_bits(is_separator(v))} << at;
    }
    return !any_byte(specials);
}

// The next run of field bytes as a span, cut to `capacity`, its start and end bits taken out
// (an end bit marks the byte after a run). The k-th start and the k-th end belong together; a
// line has at most 63 bytes, so bit 63 is free for a stop bit that keeps the count of trailing
// zeros defined without a test for zero. With no run left, both counts give the stop bit: an
// empty field at byte 63, which lies within the bytes readable past the line, with no test
// either.
field_span take_run(const unsigned char* p, std::uint64_t& starts, std::uint64_t& ends,
                    unsigned capacity) {
    static_assert(window_line_max < 64, "bit 63 is never a byte of the line");
    constexpr std::uint64_t stop_bit = std::uint64_t{1} << 63;
    unsigned start = static_cast<unsigned>(std::countr_zero(starts | stop_bit));
    unsigned length = static_cast<unsigned>(std::countr_zero(ends | stop_bit)) - start;
    starts &= starts - 1;
    ends &= ends - 1;
    length = length < capacity ? length : capacity;
    return field_span{reinterpret_cast<const char*>(p + start), static_cast<unsigned char>(length)};
}

// An empty field's text at byte 63 of a line that is long enough to be a report is readable
// as any field's is.
static_assert(window_line_max + short_field_bytes <=
                  static_cast<std::size_t>(shortest_report_bytes) - 1 + split_overread,
              "an empty field at the stop bit is readable");

// Fills the record with spans of the line of `n` bytes at p, whose separator bits are known.
line_kind fill_in_place(status_record& record, const unsigned char* p, std::size_t n,
                        std::uint64_t separators) {
    if (p[0] == '#') {
        for (field_span& field : record.fields)
            field = field_span{no_text, 0};
        return line_kind::passed_over;
    }
    std::uint64_t field_bytes = ~separators & ((std::uint64_t{1} << n) - 1);
    // A run starts at a field byte whose left neighbour is not one, and ends before the first
    // byte after it that is not one.
    std::uint64_t starts = field_bytes & ~(field_bytes << 1);
    std::uint64_t ends = (field_bytes << 1) & ~field_bytes;
    for (int field = 0; field < field_count; ++field)
        record.fields[field] = take_run(p, starts, ends, static_cast<unsigned>(capacity_of(field)));
    return line_kind::report;
}

// The vector path's part: a whole line that ends with its LF, fits the window (a last CR
// dropped) and holds no other CR or NUL. False leaves the line to the byte-wise path.
bool split_in_place(status_record& record, const line_piece& piece, line_kind& kind) {
    if (!piece.starts_line || !piece.ends_line || !piece.had_lf) return false;
    std::size_t n = piece.size;
    if (n > 0 && piece.bytes[n - 1] == '\r') --n;
    std::uint64_t separators;
    // A short line goes the byte-wise way, which keeps its fields within its own bytes.
    if (n > window_line_max || static_cast<std::int64_t>(n) + 1 < shortest_report_bytes)
        return false;
    if (!classify_window(piece.bytes, n, separators)) return false;
    kind = fill_in_place(record, piece.bytes, n, separators);
    return true;
}

}  // namespace

line_kind split_line_bytewise(line_splitter& splitter, status_record& record,
                              const line_piece& piece) {
    if (piece.starts_line) begin_line(splitter);
    split_bytes(splitter, piece.bytes, piece.bytes + piece.size);
    if (!piece.ends_line) return line_kind::passed_over;
    return finish_line(splitter, record, piece.had_lf);
}

line_kind split_line(line_splitter& splitter, status_record& record, const line_piece& piece) {
    line_kind kind;
    splitter.in_place = split_in_place(record, piece, kind);
    if (splitter.in_place) return kind;
    return split_line_bytewise(splitter, record, piece);
}

}  // namespace linkstat
