// Streaming split of a line into fields: blanks, tabs, commas and the other white space
// separate fields; CR bytes vanish; a NUL ends the line's text.
#include "input/record_splitter.h"

#include <array>
#include <cstring>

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

}  // namespace

void begin_split(split_state& state, status_record& record) {
    state = split_state{};
    for (record_field& f : record.fields) {
        f.len = 0;
        f.text[0] = '\0';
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

}  // namespace linkstat
