// Splitting a line into fields: blanks, tabs, commas and the other white space separate
// fields; CR bytes vanish; a NUL ends the line's text. A typical report line (shorter than
// 64 bytes, no CR or NUL inside) is classified with word operations in one go; every other
// line streams through the byte-wise path, which gives the same fields.
#include "input/record_splitter.h"

#include <array>
#include <bit>
#include <cstring>

#include "input/word_bytes.h"

namespace linkstat {
namespace {

enum byte_kind : unsigned char { field_byte, separator_byte, cr_byte, nul_byte };

constexpr std::array<byte_kind, 256> make_byte_kinds() {
    std::array<byte_kind, 256> kinds{};
    for (auto& k : kinds)
        k = field_byte;
    for (char c : {'\t', '\n', '\v', '\f', ' ', ','})
        kinds[static_cast<unsigned char>(c)] = separator_byte;
    kinds['\r'] = cr_byte;
    kinds[0] = nul_byte;
    return kinds;
}

constexpr std::array<byte_kind, 256> byte_kinds = make_byte_kinds();

constexpr std::int64_t min_report_length = 39;

void append_to_field(split_state& state, status_record& record, const unsigned char* from,
                     std::size_t n) {
    if (state.field >= field_count) return;
    record_field& f = record.fields[state.field];
    std::size_t room = capacity_of(state.field) - f.len;
    if (n > room) n = room;
    std::memcpy(f.text + f.len, from, n);
    f.len = static_cast<unsigned char>(f.len + n);
    f.text[f.len] = '\0';
}

// Masks that keep the first n bytes of a field's two words, n from 0 to 9.
constexpr std::array<std::uint64_t, field_capacity + 1> first_word_masks = [] {
    std::array<std::uint64_t, field_capacity + 1> masks{};
    for (unsigned n = 0; n <= field_capacity; ++n)
        masks[n] = n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
    return masks;
}();
constexpr std::array<std::uint64_t, field_capacity + 1> second_word_masks = [] {
    std::array<std::uint64_t, field_capacity + 1> masks{};
    for (unsigned n = 9; n <= field_capacity; ++n)
        masks[n] = (1ull << (8 * (n - 8))) - 1;
    return masks;
}();

// A whole field from the line in one go; the bytes after it come along and are masked off.
void put_time_field(record_field& f, const unsigned char* from, unsigned n) {
    if (n > time_field_capacity) n = time_field_capacity;
    std::memcpy(f.text, from, sizeof f.text);
    f.text[n] = '\0';
    f.len = static_cast<unsigned char>(n);
}

void put_short_field(record_field& f, const unsigned char* from, unsigned n) {
    n = n < field_capacity ? n : static_cast<unsigned>(field_capacity);
    store_word(f.text, load_word(from) & first_word_masks[n]);
    store_word(f.text + 8, load_word(from + 8) & second_word_masks[n]);
    f.len = static_cast<unsigned char>(n);
}

// The longest line the word path takes; one bit more serves as a separator after its end.
constexpr std::size_t word_path_max = 63;

void clear_fields(status_record& record, int from) {
    for (int field = from; field < field_count; ++field) {
        record_field& f = record.fields[field];
        store_word(f.text, 0);
        store_word(f.text + 8, 0);
        f.len = 0;
    }
}

// Fills the record from a line of `n` bytes without CR or NUL whose separators are known.
bool fill_fields(status_record& record, const unsigned char* p, std::size_t n,
                 std::uint64_t separators) {
    bool accepted = p[0] != '#' && static_cast<std::int64_t>(n) + 1 >= min_report_length;
    int field = 0;
    if (accepted) {
        std::uint64_t inside = (std::uint64_t{1} << n) - 1;
        separators |= ~inside;
        std::uint64_t field_bytes = ~separators;
        // First and last byte of every run, walked side by side.
        std::uint64_t starts = field_bytes & ~(field_bytes << 1);
        std::uint64_t lasts = field_bytes & ~(field_bytes >> 1);
        for (; starts && field < field_count; ++field) {
            unsigned start = static_cast<unsigned>(std::countr_zero(starts));
            unsigned length = static_cast<unsigned>(std::countr_zero(lasts)) - start + 1;
            starts &= starts - 1;
            lasts &= lasts - 1;
            if (field == firststr) {
                put_time_field(record.fields[field], p + start, length);
            } else {
                put_short_field(record.fields[field], p + start, length);
            }
        }
    }
    clear_fields(record, field);
    return accepted;
}

// Separators, CR/NUL and LF among the first `limit` bytes at p, eight at a time, up to the
// first LF. Bytes from 0x2D up are never separators, so a word whose only low bytes are
// blanks, the usual case, needs no closer look.
struct line_scan {
    std::uint64_t separators;  // bit i: byte i separates fields
    std::uint64_t specials;    // bit i: byte i is a CR or a NUL
    std::size_t lf;            // position of the first LF, or limit
};

line_scan scan_words(const unsigned char* p, std::size_t limit) {
    line_scan scan{0, 0, limit};
    for (std::size_t at = 0; at < limit; at += 8) {
        std::uint64_t w = load_word(p + at);
        std::uint64_t blanks = bytes_equal(w, ' ');
        if ((bytes_below(w, 0x2D) & ~blanks) == 0) {
            scan.separators |= std::uint64_t{byte_flags_to_bits(blanks)} << at;
            continue;
        }
        std::uint64_t separators = blanks | bytes_equal(w, ',') | bytes_between(w, '\t', '\f');
        std::uint64_t specials = bytes_equal(w, '\r') | bytes_equal(w, 0);
        scan.separators |= std::uint64_t{byte_flags_to_bits(separators)} << at;
        scan.specials |= std::uint64_t{byte_flags_to_bits(specials)} << at;
        if (std::uint64_t lfs = bytes_equal(w, '\n')) {
            std::size_t first = at + static_cast<std::size_t>(std::countr_zero(lfs)) / 8;
            if (first < limit) {
                scan.lf = first;
                break;
            }
        }
    }
    return scan;
}

// Splits a short line without CR or NUL; false when the line is not of that kind.
bool split_by_words(status_record& record, const unsigned char* p, std::size_t n, bool& accepted) {
    if (!words_are_little_endian || n > word_path_max) return false;
    line_scan scan = scan_words(p, n);
    if (scan.specials & ((std::uint64_t{1} << n) - 1)) return false;
    accepted = fill_fields(record, p, n, scan.separators);
    return true;
}

}  // namespace

void begin_split(split_state& state, status_record& record) {
    state = split_state{};
    for (record_field& f : record.fields) {
        store_word(f.text, 0);
        store_word(f.text + 8, 0);
        f.len = 0;
    }
}

void split_span(split_state& state, status_record& record, const unsigned char* p,
                const unsigned char* end) {
    if (state.comment || state.cut) return;
    if (!state.started) {
        while (p < end && *p == '\r')
            ++p;
        if (p == end) return;
        state.started = true;
        if (*p == '#') {
            state.comment = true;
            return;
        }
    }
    while (p < end) {
        switch (byte_kinds[*p]) {
            case field_byte: {
                const unsigned char* run = p;
                while (p < end && byte_kinds[*p] == field_byte)
                    ++p;
                state.in_field = true;
                append_to_field(state, record, run, static_cast<std::size_t>(p - run));
                state.len += p - run;
                break;
            }
            case separator_byte:
                if (state.in_field) {
                    state.in_field = false;
                    ++state.field;
                }
                ++state.len;
                ++p;
                break;
            case cr_byte:
                // A CR inside a run joins its two sides.
                ++p;
                break;
            case nul_byte:
                state.cut = true;
                return;
        }
    }
}

bool split_accepted(const split_state& state, bool had_lf) {
    std::int64_t len = state.len + (had_lf && !state.cut ? 1 : 0);
    return !state.comment && len >= min_report_length;
}

bool split_line(split_state& state, status_record& record, const unsigned char* begin,
                const unsigned char* lf) {
    const unsigned char* end = lf;
    if (end > begin && end[-1] == '\r') --end;
    bool accepted;
    if (split_by_words(record, begin, static_cast<std::size_t>(end - begin), accepted)) {
        return accepted;
    }
    begin_split(state, record);
    split_span(state, record, begin, lf);
    return split_accepted(state, true);
}

int split_short_line(status_record& record, const unsigned char* p, std::size_t available,
                     bool& accepted) {
    if (!words_are_little_endian) return -1;
    line_scan scan = scan_words(p, available < 64 ? available : 64);
    if (scan.lf == (available < 64 ? available : 64)) return -1;
    std::size_t n = scan.lf > 0 && p[scan.lf - 1] == '\r' ? scan.lf - 1 : scan.lf;
    if (scan.specials & ((std::uint64_t{1} << n) - 1)) return -1;
    accepted = fill_fields(record, p, n, scan.separators);
    return static_cast<int>(scan.lf);
}

}  // namespace linkstat
