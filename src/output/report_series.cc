// Series gathering. A report either joins the last bucket or opens a new one; when every
// bucket is full, pairs are merged and each bucket stands for twice as many reports, so memory
// stays fixed however long the log.
#include "output/report_series.h"

#include <algorithm>
#include <limits>

#include "output/data_files.h"

namespace linkstat {
namespace {

void open_bucket(series_bucket& bucket, std::int64_t x) {
    bucket.x = x;
    std::fill(std::begin(bucket.min), std::end(bucket.min),
              std::numeric_limits<std::int16_t>::max());
    std::fill(std::begin(bucket.max), std::end(bucket.max),
              std::numeric_limits<std::int16_t>::min());
    bucket.XX = false;
    bucket.gap = false;
}

void widen(series_bucket& bucket, int v, std::int16_t value) {
    bucket.min[v] = std::min(bucket.min[v], value);
    bucket.max[v] = std::max(bucket.max[v], value);
}

void add_values(series_bucket& bucket, const report_values& values) {
    for (int q = 0; q < quantity_count; ++q) {
        if (q != ecc || !values.ecc_XX) widen(bucket, q, values.value[q]);
    }
    widen(bucket, modulation_value, static_cast<std::int16_t>(values.modulation + 1));
    bucket.XX = bucket.XX || values.ecc_XX;
}

void merge_into(series_bucket& into, const series_bucket& next) {
    for (int v = 0; v < series_value_count; ++v) {
        into.min[v] = std::min(into.min[v], next.min[v]);
        into.max[v] = std::max(into.max[v], next.max[v]);
    }
    into.XX = into.XX || next.XX;
    into.gap = into.gap || next.gap;
}

// Halves the buckets in use: bucket i becomes buckets 2i and 2i + 1 together.
void merge_pairs(report_series& series) {
    int half = series.count / 2;
    for (int i = 0; i < half; ++i) {
        series.buckets[i] = series.buckets[2 * i];
        merge_into(series.buckets[i], series.buckets[2 * i + 1]);
    }
    series.count = half;
    series.width *= 2;
}

// The report's place on the time line, counting a midnight where the scripts count one.
std::int64_t time_line_x(report_series& series, int t) {
    if (series.any_time && is_next_day(series.last_time, t)) ++series.day;
    series.any_time = true;
    series.last_time = t;
    return t + std::int64_t{seconds_per_day} * series.day;
}

}  // namespace

void reset_report_series(report_series& series) {
    series.count = 0;
    series.width = 1;
    series.filled = 0;
    series.left_out = 0;
    series.any_time = false;
    series.last_time = 0;
    series.day = 0;
    series.last_x = 0;
}

void add_series_report(report_series& series, field_span time, const report_values& values) {
    int t = counted_seconds(time);
    if (t < 0) {
        ++series.left_out;
        return;
    }
    bool had_report = series.any_time;
    std::int64_t x = time_line_x(series, t);
    bool gap = had_report && x - series.last_x > series_gap_seconds;
    series.last_x = x;
    if (series.count > 0 && series.filled < series.width) {
        series_bucket& last = series.buckets[series.count - 1];
        last.gap = last.gap || gap;
        add_values(last, values);
        ++series.filled;
        return;
    }
    if (series.count > 0) {
        series_bucket& last = series.buckets[series.count - 1];
        last.gap = last.gap || gap;
    }
    if (series.count == series_points) merge_pairs(series);
    open_bucket(series.buckets[series.count++], x);
    add_values(series.buckets[series.count - 1], values);
    series.filled = 1;
}

}  // namespace linkstat
