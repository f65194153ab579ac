// Discovery pass: which station is which end is known only from the order of the first two
// reports, so nothing about the calls themselves is checked. A given MY call is the exception:
// there the far end must come from a line that reads as a report, so that a banner line long
// enough to be taken for one does not name it.
#include "input/station_discovery.h"

#include <array>
#include <cstring>

#include "input/word_bytes.h"

namespace linkstat {

bool valid_my_call(std::string_view call) {
    return !call.empty() && call.size() <= field_capacity;
}

link_stations starting_stations(const char* call) {
    link_stations stations{};
    if (!call) return stations;
    char text[short_field_bytes] = {};
    std::size_t len = std::strlen(call);
    // A longer call is cut to field_capacity, which bounds the copy below.
    if (len > field_capacity) len = field_capacity;
    std::memcpy(text, call, len);
    // The given call is padded just as note_link_station pads a report's, so same_padded compares
    // like with like.
    stations.call[MY] = pad_field({text, static_cast<unsigned char>(len)});
    stations.call_found[MY] = true;
    stations.my_given = true;
    return stations;
}

namespace {

char folded_letter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two padded calls are the same but for the letter case of ASCII letters.
bool same_call_any_case(const padded_field& a, const padded_field& b) {
    if (a.len != b.len) return false;
    for (unsigned i = 0; i < a.len; ++i)
        if (folded_letter(a.text[i]) != folded_letter(b.text[i])) return false;
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The padded first word of each modulation's name: every line of a log is asked whether it
// reads as a report, so the names compare as words.
constexpr std::array<std::uint64_t, modulation_count> modulation_words = [] {
    std::array<std::uint64_t, modulation_count> words{};
    for (int i = 0; i < modulation_count; ++i)
        words[i] = text_word(modulation_names[i]);
    return words;
}();

// With --my: the given call takes the log's spelling at its first report; the HS end is the
// first other call of a line that reads as a report.
int note_given_my(link_stations& stations, const status_record& record, const padded_field& call) {
    if (same_call_any_case(call, stations.call[MY])) {
        if (!stations.my_seen) stations.call[MY] = call;
        stations.my_seen = true;
        return link_end_count;
    }
    if (stations.call_found[HS] || !reads_as_report(record)) return link_end_count;
    stations.call[HS] = call;
    stations.call_found[HS] = true;
    return HS;
}

void keep_excerpt(line_doubts& doubts, int kind, const status_record& record) {
    char* to = doubts.excerpt[kind];
    std::size_t n = 0;
    for (int f = 0; f < 3 && record.fields[f].len > 0; ++f) {
        if (f > 0) to[n++] = ' ';
        for (unsigned i = 0; i < record.fields[f].len; ++i) {
            unsigned char b = static_cast<unsigned char>(record.fields[f].text[i]);
            // The console is no place for a control byte of the log's.
            to[n++] = b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b);
        }
    }
    if (record.fields[3].len > 0) {
        std::memcpy(to + n, " ...", 4);
        n += 4;
    }
    doubts.excerpt_len[kind] = n;
}

void note_doubt(line_doubts& doubts, int kind, const status_record& record) {
    if (doubts.count[kind]++ > 0) return;
    doubts.first_line[kind] = doubts.lines;
    keep_excerpt(doubts, kind, record);
}

}  // namespace

bool reads_as_report(const status_record& record) {
    const field_span& time = record.fields[firststr];
    if (time.len != 6) return false;
    for (unsigned i = 0; i < time.len; ++i)
        if (!is_digit(time.text[i])) return false;
    padded_field modulation = pad_field(record.fields[thirdstr]);
    bool named = false;
    for (std::uint64_t word : modulation_words)
        named |= padded_is(modulation, word);
    return named;
}

int note_link_station(link_stations& stations, const status_record& record) {
    if (stations.my_given)
        return note_given_my(stations, record, pad_field(record.fields[secondstr]));
    int end = MY;
    while (end < link_end_count && stations.call_found[end])
        ++end;
    if (end == link_end_count) return end;
    stations.call[end] = pad_field(record.fields[secondstr]);
    stations.call_found[end] = true;
    return end;
}

void discover_link_stations(status_reader& reader, link_stations& stations) {
    status_record record;
    while (!both_stations_found(stations) || (stations.my_given && !stations.my_seen)) {
        line_kind kind = read_status_record(reader, record);
        if (kind == line_kind::end_of_log) return;
        if (kind == line_kind::report) note_link_station(stations, record);
    }
}

}  // namespace linkstat

namespace linkstat {

void reset_line_doubts(line_doubts& doubts) {
    doubts = line_doubts{};
}

void add_line_doubts(line_doubts& into, const line_doubts& later) {
    for (int kind = 0; kind < line_doubt_count; ++kind) {
        if (later.count[kind] == 0) continue;
        if (into.count[kind] == 0) {
            into.first_line[kind] = into.lines + later.first_line[kind];
            std::memcpy(into.excerpt[kind], later.excerpt[kind], later.excerpt_len[kind]);
            into.excerpt_len[kind] = later.excerpt_len[kind];
        }
        into.count[kind] += later.count[kind];
    }
    into.lines += later.lines;
}

void note_line_doubt(line_doubts& doubts, line_kind kind, const status_record& record) {
    ++doubts.lines;
    bool reads = kind != line_kind::end_of_log && reads_as_report(record);
    if (kind == line_kind::report && !reads) note_doubt(doubts, not_a_report, record);
    if (kind == line_kind::passed_over && reads) note_doubt(doubts, short_report, record);
}

}  // namespace linkstat
