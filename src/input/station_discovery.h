// The first reading of the log: the first report names the MY end, the second the HS end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/line_reader.h"
#include "input/link_stations.h"

namespace linkstat {

// Whether `call` can be the MY end's call: one to nine bytes, the longest call a report keeps.
bool valid_my_call(std::string_view call);

// Cleared stations whose MY end is `call` (valid), or plainly cleared for a null `call`.
link_stations starting_stations(const char* call);

// Takes the call of `record`, a report, for the first end not yet found; returns that end, or
// link_end_count when none was named (both found already, or the given MY call again).
int note_link_station(link_stations& stations, const status_record& record);

// Reads up to the second report and takes its call and the first one's; with a given MY call,
// up to the first other call and the log's spelling of the given one (or the log's end).
void discover_link_stations(status_reader& reader, link_stations& stations);

// Whether a line's fields read as a report: a time of six digits, then a call, then one of the
// six modulations.
bool reads_as_report(const status_record& record);

// The doubts about one log's lines that a run tells its user, once per log: lines taken as
// reports that do not read as one, and lines that read as reports but were passed over for
// their length. Each kind keeps its count, its first line's number and the start of its text.
enum line_doubt { not_a_report, short_report, line_doubt_count };

inline constexpr std::size_t doubt_excerpt_capacity = time_field_capacity + 2 * field_capacity + 6;

struct line_doubts {
    std::int64_t lines;  // lines noted so far
    std::int64_t count[line_doubt_count];
    std::int64_t first_line[line_doubt_count];  // 1 for the log's first line
    char excerpt[line_doubt_count][doubt_excerpt_capacity];
    std::size_t excerpt_len[line_doubt_count];
};

// Clears the counts, for a new log.
void reset_line_doubts(line_doubts& doubts);

// Notes one line as read_status_record judged it (anything but the log's end).
void note_line_doubt(line_doubts& doubts, line_kind kind, const status_record& record);

// Adds the doubts of the lines that follow those of `into` (a later block of the log).
void add_line_doubts(line_doubts& into, const line_doubts& later);

}  // namespace linkstat
