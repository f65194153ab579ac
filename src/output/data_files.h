// The .MY and .HIS data files: a six-line header, then one line per report of the end, in a
// column layout that gnuplot reads against the time of day.
#pragma once

#include <cstdint>
#include <string_view>

#include "input/link_stations.h"
#include "input/status_record.h"
#include "output/text_sink.h"
#include "stats/quantity.h"

namespace linkstat {

// What the plots need to know of one data file's report times. A time counts when its field
// begins with six digits.
struct data_file_times {
    bool any_counted;
    int first;      // the first counted time of day, in seconds
    int last;       // the latest one
    int midnights;  // counted times more than 12 hours earlier than the one before
    // The earliest and latest counted time on the plots' time line, where each midnight passed
    // adds a day, in seconds from the first report's midnight.
    std::int64_t earliest;
    std::int64_t latest;
};

inline constexpr int seconds_per_day = 24 * 3600;

// The column of a data line, counted from 1 as gnuplot counts, that holds quantity q: the time
// and the modulation come first, then the quantities in table order.
constexpr int data_column(quantity q) {
    return 3 + q;
}

// The seconds of the day of a time that counts, or -1 for one that does not.
int counted_seconds(field_span time);

// Whether counted time `t`, following counted time `last`, starts the next day: it lies more
// than 12 hours earlier.
inline bool is_next_day(int last, int t) {
    return t < last - seconds_per_day / 2;
}

// Room that writing one data line reserves in its sink: the time pairs, the modulation and the
// quantities with their blanks (each copied as its whole 16-byte slot), CR LF.
inline constexpr std::size_t max_data_line = 8 + (1 + quantity_count) * (1 + short_field_bytes) + 2;

// The bytes a data line takes at most beyond those of its report's line (LF included): the
// slashes of the time, a blank before the modulation and each quantity, "110" for "XX", CR LF.
inline constexpr std::size_t data_line_growth = 2 + (1 + quantity_count) + 1 + 2;

// One end's data file: its name, where its lines go, and what they told of their times.
struct data_file {
    std::string_view name;
    text_sink* sink;  // null when only the times are wanted
    data_file_times times;
};

// Header lines 1 to 6 of one end's data file.
void write_data_header(text_sink& file, link_end end, const link_stations& stations,
                       std::string_view log_name, const char* summary_date);

// Both data file headers, the MY file first.
void write_data_headers(const data_file files[link_end_count], const link_stations& stations,
                        std::string_view log_name, const char* summary_date);

// One data line: the time as HH/MM/SS, the modulation, then each quantity's field as it
// stands. A counted time is noted in the file's times; returns whether the time counted. A file
// without a sink only notes the time.
bool write_data_line(data_file& file, const status_record& record);

// The last counted time on the file's time line: its seconds of the day plus a day for each
// midnight passed before it.
inline std::int64_t last_time_line_seconds(const data_file_times& times) {
    return times.last + std::int64_t{seconds_per_day} * times.midnights;
}

// The times of a part of a data file that holds one counted time, `t`.
inline data_file_times one_counted_time(int t) {
    return {true, t, t, 0, t, t};
}

// The days between the first report's midnight and that of a later part's first counted time,
// once the later part is appended to `times`.
int days_before(const data_file_times& times, const data_file_times& later);

// Adds the times of a later part of the data file: a midnight more where its first counted
// time lies more than 12 hours before the last one so far, and its time line moved on by the
// days passed before it.
void append_times(data_file_times& times, const data_file_times& later);

// The span of the counted times on the plots' time line, in seconds; 0 without any.
std::int64_t time_line_span(const data_file_times& times);

// Whether the file's reports pass midnight somewhere.
bool passes_midnight(const data_file_times& times);

// Whether one end's first counted time lies more than 12 hours before the other end's: its
// reports then begin on the day after.
bool starts_next_day(const data_file_times& end, const data_file_times& other);

// Whether `end`'s reports begin on the day after the other end's, by the rule above: the far
// end's may; the MY end's only when the user named it (--my), as it need not report first then.
bool starts_day_after(const data_file files[link_end_count], int end, bool my_given);

}  // namespace linkstat
