// Series gathering. A report either joins the last bucket or opens a new one; when every
// bucket is full, pairs are merged and each bucket stands for twice as many reports, so memory
// stays fixed however long the log.
#include "output/report_series.h"

#include <algorithm>
#include <limits>

#include "output/data_files.h"

namespace linkstat {
namespace {

// A report's values as the least and greatest of a bucket of one: an ecc of "XX" as no value.
struct value_bounds {
    std::int16_t low[series_value_count];
    std::int16_t high[series_value_count];
};

// Selects instead of branching: whether a report's ecc was "XX" changes from report to report.
value_bounds bounds_of(const report_values& values) {
    value_bounds b;
    for (int q = 0; q < quantity_count; ++q) {
        b.low[q] = values.value[q];
        b.high[q] = values.value[q];
    }
    auto modulation = static_cast<std::int16_t>(values.modulation + 1);
    b.low[modulation_value] = modulation;
    b.high[modulation_value] = modulation;
    b.low[ecc] = values.ecc_XX ? std::numeric_limits<std::int16_t>::max() : b.low[ecc];
    b.high[ecc] = values.ecc_XX ? std::numeric_limits<std::int16_t>::min() : b.high[ecc];
    return b;
}

void open_bucket(series_bucket& bucket, std::int64_t x, const value_bounds& b, bool XX) {
    bucket.x = x;
    std::copy(std::begin(b.low), std::end(b.low), bucket.min);
    std::copy(std::begin(b.high), std::end(b.high), bucket.max);
    bucket.XX = XX;
    bucket.gap = false;
}

// Eight lanes with no branch, so that the compiler does them side by side.
void widen(series_bucket& bucket, const std::int16_t (&low)[series_value_count],
           const std::int16_t (&high)[series_value_count]) {
    for (int v = 0; v < series_value_count; ++v) {
        bucket.min[v] = std::min(bucket.min[v], low[v]);
        bucket.max[v] = std::max(bucket.max[v], high[v]);
    }
}

// Halves the buckets in use: bucket i becomes buckets 2i and 2i + 1 together.
void merge_pairs(report_series& series) {
    int half = series.count / 2;
    for (int i = 0; i < half; ++i) {
        series_bucket& into = series.buckets[i];
        const series_bucket& next = series.buckets[2 * i + 1];
        into = series.buckets[2 * i];
        widen(into, next.min, next.max);
        into.XX = into.XX || next.XX;
        into.gap = into.gap || next.gap;
    }
    series.count = half;
    series.width *= 2;
}

}  // namespace

void reset_report_series(report_series& series) {
    series.count = 0;
    series.width = 1;
    series.filled = 0;
    series.left_out = 0;
    series.last_x = 0;
}

namespace {

// Adds one report at `x` on the time line, or counts it left out.
void add_series_point(report_series& series, bool counted, std::int64_t x,
                      const report_values& values) {
    if (!counted) {
        ++series.left_out;
        return;
    }
    bool gap = series.count > 0 && x - series.last_x > series_gap_seconds;
    series.last_x = x;
    value_bounds b = bounds_of(values);
    if (series.count > 0) {
        series_bucket& last = series.buckets[series.count - 1];
        last.gap = last.gap || gap;
        if (series.filled < series.width) {
            widen(last, b.low, b.high);
            last.XX = last.XX || values.ecc_XX;
            ++series.filled;
            return;
        }
    }
    if (series.count == series_points) merge_pairs(series);
    open_bucket(series.buckets[series.count++], x, b, values.ecc_XX);
    series.filled = 1;
}

}  // namespace

void add_series_report(report_series& series, bool counted, const data_file_times& times,
                       const report_values& values) {
    add_series_point(series, counted, last_time_line_seconds(times), values);
}

void replay_series_notes(const series_notes& notes, report_series series[link_end_count],
                         const int days[link_end_count]) {
    const std::int64_t shift[link_end_count] = {std::int64_t{seconds_per_day} * days[MY],
                                                std::int64_t{seconds_per_day} * days[HS]};
    for (std::size_t i = 0; i < notes.count; ++i) {
        const series_note& note = notes.notes[i];
        report_values values;
        std::copy(std::begin(note.value), std::end(note.value), values.value);
        values.modulation = note.modulation;
        values.ecc_XX = (note.marks & note_XX) != 0;
        int end = (note.marks & note_end_bit) != 0 ? HS : MY;
        add_series_point(series[end], (note.marks & note_counted) != 0, note.x + shift[end],
                         values);
    }
}

}  // namespace linkstat
