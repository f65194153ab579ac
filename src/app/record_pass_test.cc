// Tests of the record pass: which end each report reaches, and what it writes there.
#include "app/record_pass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/station_discovery.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::memory_sink;
using test_support::record_of;
using test_support::stations_of;

// Both ends' totals and data files around route_report.
class RouteReport : public testing::Test {
  public:
    // Parses one report from its fields and routes it with no series, notes or hour totals. The
    // totals and sinks belong to the fixture, so repeated calls in a test add up as lines of one
    // log would.
    void route(const link_stations& stations, std::vector<std::string> fields) {
        status_record record = record_of(fields);
        // Built anew for each report around the same two sinks: the text written accumulates,
        // while the third member starts empty every time.
        data_file files[link_end_count] = {{"MY", &my_file.sink(), {}},
                                           {"HIS", &hs_file.sink(), {}}};
        route_report(record, stations, totals, files);
    }

    // The braces zero the counts, which lets a test compare an untouched end with link_totals{}.
    link_totals totals[link_end_count]{};
    memory_sink my_file{true}, hs_file{true};
};

TEST_F(RouteReport, AReportGoesToTheEndOfItsCallOnly) {
    const link_stations stations = stations_of("W1AW", "DL0ABC");
    route(stations, {"120000", "W1AW", "QPSM", "1", "20", "3", "4", "5", "30", "50"});
    route(stations, {"120005", "DL0ABC", "16PSM", "2", "40", "-6", "8", "9", "XX", "60"});

    EXPECT_EQ(totals[MY].no_lines, 1);
    EXPECT_EQ(totals[MY].no_modulation[1], 1);
    EXPECT_EQ(totals[MY].sum[tput], 20);
    EXPECT_EQ(totals[MY].sum[ecc], 30);
    EXPECT_EQ(totals[MY].no_XX, 0);
    // The call is left out of the data line, and the time 120000 is written as 12/00/00.
    EXPECT_EQ(my_file.text(), "12/00/00 QPSM 1 20 3 4 5 30 50\r\n");

    EXPECT_EQ(totals[HS].no_lines, 1);
    EXPECT_EQ(totals[HS].no_modulation[5], 1);
    EXPECT_EQ(totals[HS].sum[tput], 40);
    EXPECT_EQ(totals[HS].sum[SNR], -6);
    // The maximum starts at zero here, so an end whose one SNR is -6 keeps 0.
    EXPECT_EQ(totals[HS].max_SNR, 0);
    // An ecc of XX is counted here and adds nothing to the ecc sum, yet the data line below shows
    // it as 110.
    EXPECT_EQ(totals[HS].no_XX, 1);
    EXPECT_EQ(totals[HS].sum[ecc], 0);
    EXPECT_EQ(hs_file.text(), "12/00/05 16PSM 2 40 -6 8 9 110 60\r\n");
}

TEST_F(RouteReport, OtherCallsChangeNothingAndWriteNothing) {
    const link_stations stations = stations_of("W1AW", "DL0ABC");
    // A third station, other letter case, a prefix, a longer call, an empty call.
    for (const char* call : {"K2XYZ", "w1aw", "W1A", "W1AWX", "DL0ABCD", "dl0abc", ""}) {
        SCOPED_TRACE(call);
        route(stations, {"120000", call, "BPSM", "1", "20", "3", "4", "5", "XX", "50"});
    }
    // Checked once after the loop: nothing is cleared between the calls, so a single wrong match
    // among them would still show.
    EXPECT_EQ(totals[MY], link_totals{});
    EXPECT_EQ(totals[HS], link_totals{});
    EXPECT_EQ(my_file.text(), "");
    EXPECT_EQ(hs_file.text(), "");
}

TEST_F(RouteReport, WithOneCallAtBothEndsBothGetTheSameReport) {
    const link_stations stations = stations_of("W1AW", "W1AW");
    route(stations, {"120000", "W1AW", "8PSM", "2", "180", "15", "-3", "4", "XX", "50"});
    route(stations, {"120010", "W1AW", "8P2A", "-1", "90", "-2", "7", "8", "30", "40"});
    route(stations, {"120020", "K2XYZ", "8P2A", "-1", "90", "-2", "7", "8", "30", "40"});

    EXPECT_EQ(totals[MY], totals[HS]);
    EXPECT_EQ(totals[MY].no_lines, 2);
    EXPECT_EQ(totals[MY].no_XX, 1);
    EXPECT_EQ(totals[MY].sum[ecc], 30) << "the ecc counts once per end, not twice";
    // 30 * 30 from the second report; the XX of the first adds no square, and counting a report
    // twice would give 1800.
    EXPECT_EQ(totals[MY].sum_sq[ecc], 900);
    EXPECT_EQ(totals[MY].max_tput, 180);
    const std::string lines =
        "12/00/00 8PSM 2 180 15 -3 4 110 50\r\n"
        "12/00/10 8P2A -1 90 -2 7 8 30 40\r\n";
    EXPECT_EQ(my_file.text(), lines);
    EXPECT_EQ(hs_file.text(), lines);
}

TEST(RunRecordPass, RoutesEveryReportOfTheLogFromItsFirstLine) {
    // Comments, a short line and a third station among the reports of two ends.
    const char* log_text =
        "# CLOVER status log\r\n"
        "120000  W1AW    BPSM   2  180  15   -3   4  30  50\r\n"
        "short line\r\n"
        "120004  DL0ABC  QPSM  -1   90   7    2   8  XX  60\r\n"
        "120008  K2XYZ   8PSM   5   50   5    5   5  55  55\r\n"
        "120012  W1AW    BPSM   4  120  -2   -3   6  XX  50\r\n"
        "#120016  W1AW   BPSM   4  120  -2   -3   6  XX  50\r\n"
        "120020  DL0ABC  16P4A -3   70   9    2  10  20  60\r\n";
    test_support::log_reader log;
    status_reader& reader = log.open(log_text);
    link_stations stations{};
    // Discovery moves the reader through the log and fills the stations: W1AW, heard first,
    // becomes MY and DL0ABC becomes HS, which leaves K2XYZ as the third station.
    discover_link_stations(reader, stations);
    ASSERT_TRUE(both_stations_found(stations));
    // The record pass starts where the reader stands, so without the rewind the reports discovery
    // has already read would be missing from the totals.
    rewind_status_reader(reader);

    link_totals totals[link_end_count];
    // The totals are declared without an initialiser, so they are reset before the pass adds to
    // them, as in a real run.
    for (link_totals& t : totals)
        reset_link_totals(t);
    memory_sink my_file(true), hs_file(true);
    data_file files[link_end_count] = {{"MY", &my_file.sink(), {}}, {"HIS", &hs_file.sink(), {}}};
    run_record_pass(reader, stations, totals, files);

    EXPECT_EQ(totals[MY].no_lines, 2);
    EXPECT_EQ(totals[MY].no_modulation[0], 2);
    // 180 + 120 from the two W1AW reports; the line starting with # would have made it 420.
    EXPECT_EQ(totals[MY].sum[tput], 300);
    EXPECT_EQ(totals[MY].sum_sq[tput], 180 * 180 + 120 * 120);
    EXPECT_EQ(totals[MY].sum[dfrq], -6);
    EXPECT_EQ(totals[MY].no_XX, 1);
    EXPECT_EQ(totals[MY].sum[ecc], 30);
    EXPECT_EQ(totals[MY].max_SNR, 15);
    EXPECT_EQ(my_file.text(),
              "12/00/00 BPSM 2 180 15 -3 4 30 50\r\n"
              "12/00/12 BPSM 4 120 -2 -3 6 110 50\r\n");

    EXPECT_EQ(totals[HS].no_lines, 2);
    EXPECT_EQ(totals[HS].no_modulation[1], 1);
    EXPECT_EQ(totals[HS].no_modulation[4], 1);
    EXPECT_EQ(totals[HS].sum[bias], -4);
    // The biases -1 and -3 sum to -4, while their squares add up as 1 + 9.
    EXPECT_EQ(totals[HS].sum_sq[bias], 10);
    EXPECT_EQ(totals[HS].no_XX, 1);
    EXPECT_EQ(totals[HS].sum[ecc], 20);
    EXPECT_EQ(totals[HS].max_tput, 90);
    EXPECT_EQ(hs_file.text(),
              "12/00/04 QPSM -1 90 7 2 8 110 60\r\n"
              "12/00/20 16P4A -3 70 9 2 10 20 60\r\n");
}

}  // namespace
}  // namespace linkstat
