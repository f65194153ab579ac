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
    for (auto& k : kinds) k = field_byte;
    for (unsigned char c : {'\t', '\n', '\v', '\f', ' ', ','}) kinds[c] = separator_byte;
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

// A whole field from the line in one go; the bytes after it come along and are masked off.
void put_field(record_field& f, int field, const unsigned char* from, unsigned n) {
    if (n > capacity_of(field)) n = static_cast<unsigned>(capacity_of(field));
    if (field == firststr) {
        std::memcpy(f.text, from, sizeof f.text);
        f.text[n] = '\0';
    } else {
        store_word(f.text, keep_low_bytes(load_word(from), n));
        store_word(f.text + 8, n > 8 ? keep_low_bytes(load_word(from + 8), n - 8) : 0);
    }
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
        std::uint64_t starts = field_bytes & ~(field_bytes << 1);
        for (; starts && field < field_count; ++field) {
            int start = std::countr_zero(starts);
            starts &= starts - 1;
            int length = std::countr_zero(separators >> start);
            put_field(record.fields[field], field, p + start, static_cast<unsigned>(length));
        }
    }
    clear_fields(record, field);
    return accepted;
}

struct word_kinds {
    std::uint64_t separators;  // 0x80 flags
    std::uint64_t specials;    // CR and NUL
    std::uint64_t line_ends;   // LF
};

// Classifies eight bytes. Bytes from 0x2D up are never separators, so a word whose only
// low bytes are blanks, the usual case, needs no closer look.
word_kinds classify_word(std::uint64_t w) {
    std::uint64_t blanks = bytes_equal(w, ' ');
    if ((bytes_below(w, 0x2D) & ~blanks) == 0) return {blanks, 0, 0};
    return {blanks | bytes_equal(w, ',') | bytes_between(w, '\t', '\f'),
            bytes_equal(w, '\r') | bytes_equal(w, 0), bytes_equal(w, '\n')};
}

// Splits a short line without CR or NUL; false when the line is not of that kind.
bool split_by_words(status_record& record, const unsigned char* p, std::size_t n,
                    bool& accepted) {
    if (!words_are_little_endian || n > word_path_max) return false;
    std::uint64_t separators = 0, specials = 0;
    for (std::size_t at = 0; at < n; at += 8) {
        word_kinds kinds = classify_word(load_word(p + at));
        separators |= std::uint64_t{byte_flags_to_bits(kinds.separators)} << at;
        specials |= std::uint64_t{byte_flags_to_bits(kinds.specials)} << at;
    }
    if (specials & ((std::uint64_t{1} << n) - 1)) return false;
    accepted = fill_fields(record, p, n, separators);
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
        while (p < end && *p == '\r') ++p;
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
                while (p < end && byte_kinds[*p] == field_byte) ++p;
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
    std::size_t limit = available < 64 ? available : 64;
    std::uint64_t separators = 0, specials = 0;
    std::size_t lf = limit;
    for (std::size_t at = 0; at < limit && lf == limit; at += 8) {
        word_kinds kinds = classify_word(load_word(p + at));
        separators |= std::uint64_t{byte_flags_to_bits(kinds.separators)} << at;
        specials |= std::uint64_t{byte_flags_to_bits(kinds.specials)} << at;
        if (kinds.line_ends) {
            std::size_t first = at + std::countr_zero(byte_flags_to_bits(kinds.line_ends));
            if (first < limit) lf = first;
        }
    }
    if (lf == limit) return -1;
    std::size_t n = lf > 0 && p[lf - 1] == '\r' ? lf - 1 : lf;
    if (specials & ((std::uint64_t{1} << n) - 1)) return -1;
    accepted = fill_fields(record, p, n, separators);
    return static_cast<int>(lf);
}

}  // namespace linkstat
