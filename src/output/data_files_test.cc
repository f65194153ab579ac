// Tests of the .MY and .HIS files: both headers and the data lines, byte for byte.
#include "output/data_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        memory_sink file(c.crlf);
        write_data_line(file.sink(), record_of(c.fields));
        EXPECT_EQ(file.text(), c.expected);
    }
}

TEST(DataLine, ManyLinesArriveWholeAndInOrder) {
    // Far more than one buffer of full-width lines, so that lines meet the buffer's end.
    memory_sink file(true);
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        std::string n = std::to_string(i);
        std::string wide = std::string(9 - n.size(), '7') + n;
        write_data_line(file.sink(), record_of({"235959", "W1AW", "16P4A", wide, wide, wide, wide,
                                                wide, wide, n}));
        expected += "23/59/59 16P4A " + wide + " " + wide + " " + wide + " " + wide + " " + wide +
                    " " + wide + " " + n + "\r\n";
    }
    EXPECT_EQ(file.text(), expected);
}

TEST(DataHeaders, NameTheStationAndDifferInTheColumnHeader) {
    const link_stations stations = stations_of("W1AW", "DL0ABC");
    memory_sink my(true), hs(true);
    text_sink* const files[link_end_count] = {&my.sink(), &hs.sink()};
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

}  // namespace
}  // namespace linkstat
