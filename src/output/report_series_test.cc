// Tests of the chart series: time line and day rule, gaps, left-out times, and the thinning that
// keeps the buckets fixed in number.
#include "output/report_series.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::memory_sink;
using test_support::record_of;

// Feeds made-up reports to a series and reads its buckets back. values_of makes the values of a
// report, and series_under_test passes each time through write_data_line before add_series_report,
// so that the day count the series reads is the one the data file keeps. The tests take in turn
// notes that find no room, places on the time line across midnight, gaps, the bounds of single
// reports, and merging once all the buckets are full.
report_values values_of(std::int16_t throughput, int modulation = 0, bool XX = false,
                        std::int16_t ecc_value = 10) {
    report_values v{};
    v.value[tput] = throughput;
    v.value[SNR] = static_cast<std::int16_t>(throughput / 10);
    v.value[ecc] = XX ? std::int16_t{0} : ecc_value;
    v.modulation = modulation;
    v.ecc_XX = XX;
    return v;
}

// A series fed as the record pass feeds it: each report's time noted by its data file first.
struct series_under_test {
    std::unique_ptr<report_series> series = std::make_unique<report_series>();
    // Declared before `file`, which holds a pointer to this sink: members are built in this order
    // and destroyed in reverse.
    memory_sink out{true};
    data_file file{"MY", &out.sink(), {}};
    // make_unique leaves everything zero, the width too; the reset sets it to 1 report per bucket.
    series_under_test() { reset_report_series(*series); }
    void add(const std::string& time, const report_values& v) {
        bool counted = write_data_line(file, record_of({time, "W1AW", "BPSM"}));
        add_series_report(*series, counted, file.times, v);
    }
    std::vector<std::int64_t> xs() const {
        std::vector<std::int64_t> x;
        for (int i = 0; i < series->count; ++i)
            x.push_back(series->buckets[i].x);
        return x;
    }
    std::vector<bool> gaps() const {
        std::vector<bool> g;
        for (int i = 0; i < series->count; ++i)
            g.push_back(series->buckets[i].gap);
        return g;
    }
};

// With room for two, the third call finds count equal to room, sets overran and returns before it
// writes, so count stays 2.
TEST(SeriesNotes, ANoteBeyondTheRoomIsDroppedAndMarked) {
    series_note room[2];
    series_notes notes{room, 0, 2, false};
    data_file_times times{};
    for (int i = 0; i < 3; ++i)
        note_series_report(notes, MY, true, times, values_of(10));
    EXPECT_EQ(notes.count, 2u);
    EXPECT_TRUE(notes.overran);
}

// A place is the seconds of the day plus 86400 for each midnight passed: 235950 is 86390, and the
// 000010 after it is 10 + 86400 = 86410. An uncounted time opens no bucket and only raises
// left_out.
TEST(ReportSeries, PlacesTimesOnOneTimeLineWithTheScriptsDayRule) {
    struct test_case {
        const char* what;
        std::vector<std::string> times;
        std::vector<std::int64_t> xs;
        std::int64_t left_out;
    };
    const std::vector<test_case> cases = {
        {"plain times", {"000001", "000002", "235959"}, {1, 2, 86399}, 0},
        {"past midnight", {"235950", "000010", "000020"}, {86390, 86410, 86420}, 0},
        {"twice past midnight", {"230000", "010000", "230000", "010000"},
         {82800, 86400 + 3600, 86400 + 82800, 2 * 86400 + 3600}, 0},
        // Exactly 12 hours back is not a new day, by the scripts' rule.
        {"twelve hours back", {"120000", "000000"}, {43200, 0}, 0},
        {"a step back within the day", {"120010", "120005"}, {43210, 43205}, 0},
        // Times that do not begin with six digits neither show nor move the day.
        {"uncounted times", {"235950", "12:00:00", "0000", "000010"}, {86390, 86410}, 2},
        {"seventh character ignored", {"0000015"}, {1}, 0},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.what);
        series_under_test s;
        for (const std::string& t : c.times)
            s.add(t, values_of(100));
        EXPECT_EQ(s.xs(), c.xs);
        EXPECT_EQ(s.series->left_out, c.left_out);
        // A case has four reports at most, so nothing merges and xs() shows one entry per counted
        // report.
        EXPECT_FALSE(series_thinned(*s.series));
    }
}

// 100000 to 100100 is exactly 60 seconds and marks nothing; 100100 to 100201 is 61 and marks the
// earlier bucket. The uncounted 09:00 in the last case does not move last_x, so the 60 seconds are
// measured across it.
TEST(ReportSeries, MarksAGapOfMoreThanAMinuteAfterTheBucketBeforeIt) {
    struct test_case {
        std::vector<std::string> times;
        std::vector<bool> gaps;
    };
    const std::vector<test_case> cases = {
        {{"100000", "100100", "100201"}, {false, true, false}},
        {{"235930", "000031"}, {true, false}},  // across midnight, 61 s
        {{"235930", "000030"}, {false, false}},
        {{"100000", "09:00", "100100"}, {false, false}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.times.back());
        series_under_test s;
        for (const std::string& t : c.times)
            s.add(t, values_of(1));
        EXPECT_EQ(s.gaps(), c.gaps);
    }
}

TEST(ReportSeries, KeepsEachValueAndLeavesXXOutOfTheEcc) {
    series_under_test s;
    s.add("000001", values_of(150, 2));
    s.add("000002", values_of(20, -1, true));
    const series_bucket& first = s.series->buckets[0];
    EXPECT_EQ(first.min[tput], 150);
    EXPECT_EQ(first.max[tput], 150);
    EXPECT_EQ(first.min[ecc], 10);
    // Modulations are stored one higher than their index, so 2 becomes 3, and the -1 of the second
    // report becomes 0.
    EXPECT_EQ(first.min[modulation_value], 3);
    EXPECT_FALSE(first.XX);
    const series_bucket& second = s.series->buckets[1];
    EXPECT_TRUE(second.XX);
    // The least stands at 32767 and the greatest at -32768, so that the first real ecc merged in
    // replaces both.
    EXPECT_GT(second.min[ecc], second.max[ecc]) << "an ecc of only XX has no value";
    EXPECT_EQ(second.min[modulation_value], 0) << "an unknown modulation";
}

TEST(ReportSeries, ThinsIntoPairsAndKeepsEachBucketsLeastAndGreatest) {
    // Reports alternate between a low and a high throughput, so that every merged bucket must
    // keep both; one report in the middle has a gap before it.
    series_under_test s;
    // 1507 reports: the 501st merges the buckets to width 2 and the 1001st to width 4, so 377 are
    // in use at the end, the last with 3 reports.
    const int reports = 3 * series_points + 7;
    for (int i = 0; i < reports; ++i) {
        // Report 752 comes at 752 s and report 753 at 853 s; this step of 101 s is the only one
        // over a minute.
        int t = i < reports / 2 ? i : i + 100;
        char time[7];
        std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600 % 24, t / 60 % 60, t % 60);
        s.add(time, values_of(static_cast<std::int16_t>(i % 2 ? 180 : 3), 0, i == 5));
    }
    const report_series& series = *s.series;
    EXPECT_EQ(series.width, 4);
    EXPECT_EQ(series.count, (reports + 3) / 4);
    EXPECT_LE(series.count, series_points);
    EXPECT_TRUE(series_thinned(series));
    int gaps = 0;
    for (int i = 0; i < series.count; ++i) {
        const series_bucket& b = series.buckets[i];
        // A merged bucket keeps the x of its first report: bucket 188 starts with report 752,
        // before the jump, and bucket 189 at 756 + 100 = 856.
        EXPECT_EQ(b.x, i * 4 < reports / 2 ? i * 4 : i * 4 + 100) << i;
        if (i + 1 < series.count) {
            EXPECT_EQ(b.min[tput], 3) << i;
            EXPECT_EQ(b.max[tput], 180) << i;
        }
        gaps += b.gap;
    }
    // The jump lies inside bucket 188, and merging must neither lose its mark nor copy it to a
    // neighbour.
    EXPECT_EQ(gaps, 1);
    // Report 5, the one with XX, belongs to bucket 1, which holds reports 4 to 7.
    EXPECT_TRUE(series.buckets[1].XX);
    EXPECT_FALSE(series.buckets[0].XX);
}

}  // namespace
}  // namespace linkstat
