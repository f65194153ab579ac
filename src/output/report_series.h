// The report page's chart series of one link end, gathered while the reports are routed: a fixed
// number of buckets, each holding the least and greatest value of the reports it stands for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "output/data_files.h"
#include "stats/link_totals.h"

namespace linkstat {

// Buckets a series may have; past that, neighbouring buckets are merged in pairs. A thinned
// bucket draws its least and greatest, two points, and a chart is about a thousand pixels wide:
// more points would only cost the browser time to draw.
inline constexpr int series_points = 500;

// The charted values of a report: the seven quantities, then the modulation in use.
inline constexpr int modulation_value = quantity_count;
inline constexpr int series_value_count = quantity_count + 1;

// More seconds than this between two reports of an end break the line between them.
inline constexpr int series_gap_seconds = 60;

struct series_bucket {
    std::int64_t x;  // time line seconds of its first report: time of day + 86400 per day
    // Least and greatest of each value; min > max where there was none (an ecc of only "XX").
    // The modulation is 1 + its index among the names, 0 for any other text.
    std::int16_t min[series_value_count];
    std::int16_t max[series_value_count];
    bool XX;   // some report's ecc was "XX"
    bool gap;  // more than a minute without a report lies after its first report, before the
               // next bucket
};

struct report_series {
    series_bucket buckets[series_points];
    int count;              // buckets in use
    std::int64_t width;     // reports per bucket: 1, then doubled at each merge
    std::int64_t filled;    // reports in the last bucket
    std::int64_t left_out;  // reports whose time does not count
    std::int64_t last_x;    // time line seconds of the last report that counted
};

// Empties the series.
void reset_report_series(report_series& series);

// Adds one report of the end, in log order. `counted` says whether its time counts; `times` are
// its data file's, with the report already noted, and so give its place on the time line by
// the same day rule as the plot scripts.
void add_series_report(report_series& series, bool counted, const data_file_times& times,
                       const report_values& values);

// One report of an end kept for the series, when a stretch of the log is routed apart from the
// series and its reports are fed to them later, in log order. Packed into 20 bytes: every report
// of a page's run writes one, and at 32 a million of them took a tenth of the run.
struct series_note {
    std::int16_t value[quantity_count];
    std::int8_t modulation;  // as report_values has it
    std::uint8_t marks;      // the end, and the note_counted and note_XX bits
    // Its place on the time line of its stretch of the log, when it counted: a stretch of a few
    // thousand reports holds as many midnights at most, well within 32 bits.
    std::int32_t x;
};

inline constexpr std::uint8_t note_end_bit = 1;  // set for HS
inline constexpr std::uint8_t note_counted = 2;  // its time counts
inline constexpr std::uint8_t note_XX = 4;       // its ecc said "XX"
static_assert(link_end_count == 2, "one bit tells the end");
static_assert(modulation_count < 128, "a modulation fits a note");
static_assert(sizeof(series_note) == 20, "a note takes 20 bytes");

// The notes of one stretch of the log in their order, in room allocated by the caller.
struct series_notes {
    series_note* notes;
    std::size_t count;
    std::size_t room;  // notes that fit
    bool overran;      // a note found no room and was dropped
};

// Keeps one report of `end` as add_series_report would take it; `times` are its data file's
// within the stretch, with the report already noted.
inline void note_series_report(series_notes& notes, int end, bool counted,
                               const data_file_times& times, const report_values& values) {
    if (notes.count == notes.room) {
        notes.overran = true;
        return;
    }
    series_note& note = notes.notes[notes.count++];
    std::copy(std::begin(values.value), std::end(values.value), note.value);
    note.modulation = static_cast<std::int8_t>(values.modulation);
    note.marks =
        static_cast<std::uint8_t>((end == HS ? note_end_bit : 0) | (counted ? note_counted : 0) |
                                  (values.ecc_XX ? note_XX : 0));
    note.x = static_cast<std::int32_t>(last_time_line_seconds(times));
}

// Feeds the notes to each end's series in their order, as if the reports were routed now;
// `days` are each end's days before the stretch (days_before of its data file's times before
// the stretch and within it).
void replay_series_notes(const series_notes& notes, report_series series[link_end_count],
                         const int days[link_end_count]);

// Whether a bucket stands for more than one report.
inline bool series_thinned(const report_series& series) {
    return series.width > 1;
}

}  // namespace linkstat
