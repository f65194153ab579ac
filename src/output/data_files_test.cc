// Tests of the .MY and .HIS files: both headers and the data lines, byte for byte.
#include "output/data_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_names.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::memory_sink;
using test_support::record_of;
using test_support::stations_of;

TEST(DataLine, WritesTheTimePairsAndFieldsThreeToTen) {
    struct test_case {
        std::vector<std::string> fields;
        bool crlf;
        const char* expected;
    };
    const std::vector<test_case> cases = {
        {{"123456", "W1AW", "8PSM", "2", "180", "15", "-3", "4", "110", "50"},
         true,
         "12/34/56 8PSM 2 180 15 -3 4 110 50\r\n"},
        {{"123456", "W1AW", "8PSM", "2", "180", "15", "-3", "4", "110", "50"},
         false,
         "12/34/56 8PSM 2 180 15 -3 4 110 50\n"},
        // Shorter times give shorter pairs; the seventh character on is not used.
        {{"1234", "W1AW", "BPSM", "0", "1", "2", "3", "4", "5", "6"},
         true,
         "12/34/ BPSM 0 1 2 3 4 5 6\r\n"},
        {{"12", "W1AW", "BPSM", "0", "1", "2", "3", "4", "5", "6"},
         true,
         "12// BPSM 0 1 2 3 4 5 6\r\n"},
        {{"1", "W1AW", "BPSM", "0", "1", "2", "3", "4", "5", "6"},
         true,
         "1// BPSM 0 1 2 3 4 5 6\r\n"},
        {{"12345", "W1AW", "BPSM", "0", "1", "2", "3", "4", "5", "6"},
         true,
         "12/34/5 BPSM 0 1 2 3 4 5 6\r\n"},
        {{"12:34:56", "W1AW", "BPSM", "0", "1", "2", "3", "4", "5", "6"},
         true,
         "12/:3/4: BPSM 0 1 2 3 4 5 6\r\n"},
        {{"1234567", "W1AW", "BPSM", "0", "1", "2", "3", "4", "5", "6"},
         true,
         "12/34/56 BPSM 0 1 2 3 4 5 6\r\n"},
        // Eight fields only: the empty ecc and pwr leave two blanks before the line end.
        {{"123456", "W1AW", "QPSM", "1", "2", "3", "4", "4"},
         true,
         "12/34/56 QPSM 1 2 3 4 4  \r\n"},
        // Texts as they stand, never their values.
        {{"000102", "W1AW", "bpsm2", "+05", "007", "abc", "xx", "-0", "X", "1e3"},
         true,
         "00/01/02 bpsm2 +05 007 abc xx -0 X 1e3\r\n"},
        // Fields at their full capacity.
        {{"12345678901234567890123456789", "W1AW", "123456789", "223456789", "323456789",
          "423456789", "523456789", "623456789", "723456789", "823456789"},
         true,
         "12/34/56 123456789 223456789 323456789 423456789 523456789 623456789 723456789 "
         "823456789\r\n"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.fields[0]);
        memory_sink out(c.crlf);
        data_file file{"MY", &out.sink(), {}};
        write_data_line(file, record_of(c.fields));
        EXPECT_EQ(out.text(), c.expected);
    }
}

TEST(DataLine, ManyLinesArriveWholeAndInOrder) {
    // Far more than one buffer of full-width lines, so that lines meet the buffer's end.
    memory_sink out(true);
    data_file file{"MY", &out.sink(), {}};
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        std::string n = std::to_string(i);
        std::string wide = std::string(9 - n.size(), '7') + n;
        write_data_line(
            file, record_of({"235959", "W1AW", "16P4A", wide, wide, wide, wide, wide, wide, n}));
        expected += "23/59/59 16P4A " + wide + " " + wide + " " + wide + " " + wide + " " + wide +
                    " " + wide + " " + n + "\r\n";
    }
    EXPECT_EQ(out.text(), expected);
}

// The time facts a data file gathers from the lines written to it.
data_file_times times_after(const std::vector<std::string>& time_fields) {
    memory_sink out(true);
    data_file file{"MY", &out.sink(), {}};
    for (const std::string& time : time_fields)
        write_data_line(file, record_of({time, "W1AW", "BPSM", "0", "1", "2", "3", "4"}));
    return file.times;
}

struct times_case {
    std::vector<std::string> times;
    bool any_counted;
    int first, last, midnights;
    long long span;  // on the plots' time line
};

const std::vector<times_case>& times_cases() {
    static const std::vector<times_case> cases = {
        {{}, false, 0, 0, 0, 0},
        {{"140210", "150442"}, true, 50530, 54282, 0, 3752},
        // The seventh character on does not matter; fewer than six digits do not count.
        {{"1234567", "12:34:56", "12345", "12345a", "a23456", "+12345"}, true, 45296, 45296, 0, 0},
        {{"12:34:56", "093000"}, true, 34200, 34200, 0, 0},
        {{"234000", "235959", "000010", "001300"}, true, 85200, 780, 1, 1980},
        // A drop of exactly 12 hours is a clock going back, one second more a new day.
        {{"230000", "110000"}, true, 82800, 39600, 0, 43200},
        {{"230000", "105959"}, true, 82800, 39599, 1, 43199},
        // A time that does not count is no midnight, and the next is compared with the last
        // that counted.
        {{"230000", "0100", "230500"}, true, 82800, 83100, 0, 300},
        {{"100000", "220000", "090000", "200000", "075959"}, true, 36000, 28799, 2, 165599},
        // Digits beyond a clock's range still count by their value.
        {{"999999", "000000"}, true, 362439, 0, 1, 276039},
        // The span runs from the earliest to the latest on the time line, not first to last.
        {{"120000", "100000", "110000"}, true, 43200, 39600, 0, 7200},
    };
    return cases;
}

TEST(DataFileTimes, CountSixDigitTimesTheMidnightsBetweenThemAndTheirSpan) {
    for (const times_case& c : times_cases()) {
        SCOPED_TRACE(testing::PrintToString(c.times));
        data_file_times times = times_after(c.times);
        EXPECT_EQ(times.any_counted, c.any_counted);
        if (!c.any_counted) continue;
        EXPECT_EQ(times.first, c.first);
        EXPECT_EQ(times.last, c.last);
        EXPECT_EQ(times.midnights, c.midnights);
        EXPECT_EQ(passes_midnight(times), c.midnights > 0);
        EXPECT_EQ(time_line_span(times), c.span);
        // A file kept for its times alone learns the same of them.
        data_file times_only{"MY", nullptr, {}};
        for (const std::string& time : c.times)
            write_data_line(times_only, record_of({time, "W1AW", "BPSM", "0", "1", "2", "3", "4"}));
        EXPECT_EQ(time_line_span(times_only.times), c.span);
        EXPECT_EQ(times_only.times.first, c.first);
        EXPECT_EQ(times_only.times.last, c.last);
    }
}

// The record pass in blocks gathers each block's times apart: appended in order, they must be
// the times of the whole, wherever the cut falls (a midnight at the cut included).
TEST(DataFileTimes, TheTimesOfTwoPartsAppendToThoseOfTheWhole) {
    for (const times_case& c : times_cases()) {
        data_file_times whole = times_after(c.times);
        for (std::size_t cut = 0; cut <= c.times.size(); ++cut) {
            SCOPED_TRACE(testing::PrintToString(c.times) + " cut before " + std::to_string(cut));
            std::vector<std::string> head(c.times.begin(), c.times.begin() + cut);
            std::vector<std::string> tail(c.times.begin() + cut, c.times.end());
            data_file_times times = times_after(head);
            append_times(times, times_after(tail));
            EXPECT_EQ(times.any_counted, whole.any_counted);
            if (!whole.any_counted) continue;
            EXPECT_EQ(times.first, whole.first);
            EXPECT_EQ(times.last, whole.last);
            EXPECT_EQ(times.midnights, whole.midnights);
            EXPECT_EQ(time_line_span(times), time_line_span(whole));
        }
    }
}

// The seconds of a time, as the plain rule says: six digits, or the time does not count.
int plain_counted_seconds(const std::string& time) {
    if (time.size() < 6) return -1;
    for (int i = 0; i < 6; ++i)
        if (time[i] < '0' || time[i] > '9') return -1;
    auto two = [&](int at) { return (time[at] - '0') * 10 + (time[at + 1] - '0'); };
    return two(0) * 3600 + two(2) * 60 + two(4);
}

// Every byte that borders the digits (and a high byte) at each of the first seven places of a
// time, held to the plain rule: the word-at-a-time test must refuse exactly the non-digits
// among the first six, and see nothing past them.
TEST(DataFileTimes, ATimeCountsExactlyWhenItsFirstSixCharactersAreDigits) {
    using namespace std::string_literals;
    const std::string base = "235959";
    const std::string bytes = "09/:\x00\x80\xb0\xb9\xff 5-+"s;
    int compared = 0;
    for (std::size_t length : {5, 6, 7, 9}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (char b : bytes) {
                std::string time = (base + "123").substr(0, length);
                time[at] = b;
                SCOPED_TRACE(testing::PrintToString(time));
                std::string room = time + std::string(16, '7');
                field_span span{room.data(), static_cast<unsigned char>(length)};
                EXPECT_EQ(counted_seconds(span), plain_counted_seconds(time));
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 300);
}

TEST(DataFileTimes, TheFarEndStartsNextDayOnlyMoreThanTwelveHoursBeforeTheOwn) {
    struct test_case {
        std::vector<std::string> my, his;
        bool next_day;
    };
    const std::vector<test_case> cases = {
        {{"235800"}, {"000010"}, true},
        {{"235800"}, {"235805"}, false},
        {{"120000"}, {"000000"}, false},
        {{"120001"}, {"000000"}, true},
        // The far end reporting first by a little is the same day.
        {{"100005"}, {"100000"}, false},
        {{"235800"}, {"0000"}, false},
        {{"23:58"}, {"000010"}, false},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.my[0] + " " + c.his[0]);
        EXPECT_EQ(starts_next_day(times_after(c.his), times_after(c.my)), c.next_day);
    }
}

TEST(DataHeaders, NameTheStationAndDifferInTheColumnHeader) {
    const link_stations stations = stations_of("W1AW", "DL0ABC");
    memory_sink my(true), hs(true);
    const data_file files[link_end_count] = {{"MY", &my.sink(), {}}, {"HIS", &hs.sink(), {}}};
    write_data_headers(files, stations, "LINK0911.TXT", "11.09.25 14:03:07");
    const std::string common =
        "#Input file is [LINK0911.TXT].\r\n"
        "#Summary date: 11.09.25 14:03:07\r\n"
        "#(ecc = \"XX\" written as \"110\")\r\n"
        "\r\n";
    EXPECT_EQ(my.text(),
              "#Status data for W1AW.\r\n" + common + "#H/M/S   mod  b tp SNR df phs ecc pwr\r\n");
    EXPECT_EQ(hs.text(), "#Status data for DL0ABC.\r\n" + common +
                             "#H/M/S   mod  b tp SNR df  phs ecc pwr\r\n");
}

TEST(DataHeaders, AnEndWithoutACallHasNothingBeforeThePeriod) {
    memory_sink hs(true);
    write_data_header(hs.sink(), HS, stations_of("W1AW", ""), "STATUS", "01.01.25 00:00:00");
    EXPECT_EQ(hs.text().substr(0, 20), "#Status data for .\r\n");
}

// gnuplot takes every line that does not begin with '#' for data: a line end in the name must
// not start one.
TEST(DataHeaders, KeepAHostileNameInsideTheirCommentLines) {
    for (const linkstat_test::hostile_name& name : linkstat_test::hostile_names()) {
        SCOPED_TRACE(name.label);
        memory_sink my(false);
        write_data_header(my.sink(), MY, stations_of("W1AW", "DL0ABC"), name.text,
                          "11.09.25 14:03:07");
        std::string header = my.text();
        std::size_t blank = header.find("\n\n");
        ASSERT_NE(blank, std::string::npos);
        for (std::size_t line = 0; line <= blank; line = header.find('\n', line) + 1)
            EXPECT_EQ(header[line], '#') << header.substr(line, 20);
    }
}

}  // namespace
}  // namespace linkstat
