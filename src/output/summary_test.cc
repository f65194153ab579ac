// Tests of the summary: the console title, the .sum header and the 23 body lines, byte for byte.
#include "output/summary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "crlf.h"
#include "hostile_names.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using linkstat_test::crlf;
using test_support::field_of;
using test_support::memory_sink;
using test_support::stations_of;

// Checks the report's text by writing it into memory sinks and comparing what they hold. The
// header tests look at the title, the calls and awkward file names. The body tests share
// summary_inputs, whose values give expected_body; one compares the whole text, one compares
// console and file, and the last changes an input at a time and looks for the one line that must
// follow. A change of layout therefore has to be made in expected_body and in the single lines of
// that last table.
TEST(SummaryHeader, WritesTheConsoleTitleAndTheFileHeader) {
    struct test_case {
        const char* hs_call;
        const char* call_line;
    };
    // A log with one report leaves the HS call empty.
    const std::vector<test_case> cases = {
        {"DL0ABC", "MYcall (\"MY\") = W1AW; HIScall (\"HS\") = DL0ABC.\r\n"},
        {"", "MYcall (\"MY\") = W1AW; HIScall (\"HS\") = .\r\n"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.hs_call);
        memory_sink console(false), file(true);
        write_summary_header(console.sink(), file.sink(), "LINK0911.TXT",
                             stations_of("W1AW", c.hs_call), "11.09.25 14:03:07");
        EXPECT_EQ(console.text(), "Statistical Summary of CLOVER channel status data:\n\n");
        EXPECT_EQ(file.text(), std::string("Statistical Summary of CLOVER status data.\r\n"
                                           "Input file is [LINK0911.TXT].\r\n") +
                                   c.call_line + "Summary date: 11.09.25 14:03:07\r\n\r\n");
    }
}

// The name is the user's own text, kept as it stands but for its control bytes, each a '?',
// which would otherwise break the header's lines for whoever reads them by number.
TEST(SummaryHeader, KeepsEveryHostileNameOnItsLine) {
    for (const linkstat_test::hostile_name& name : linkstat_test::hostile_names()) {
        SCOPED_TRACE(name.label);
        // Neither sink translates line ends, so the searches below can use a plain "\n".
        memory_sink console(false), file(false);
        write_summary_header(console.sink(), file.sink(), name.text, stations_of("W1AW", "DL0ABC"),
                             "11.09.25 14:03:07");
        std::string shown = name.text;
        // The cast matters where char is signed: a byte such as 0xC3 would be -61, count as below
        // 0x20 and be expected as '?', though the sink keeps it.
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        std::string header = file.text();
        // The line ends on both sides make this match the whole line, not a part of it.
        EXPECT_NE(header.find("\nInput file is [" + shown + "].\n"), std::string::npos);
        // Four header lines and the empty line after them make five line ends; a sixth would come
        // from the name.
        EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 5);
        // The name belongs in the file only. An empty name would be found at once and fail here,
        // so the list must hold none.
        EXPECT_EQ(console.text().find(name.text), std::string::npos);
    }
}

// Totals and estimates chosen so that every line shows a different trap of the layout.
struct summary_inputs {
    summary_inputs() : stations(stations_of("W1AW", "DL0ABC")) {
        totals[MY].no_lines = 23;
        totals[HS].no_lines = 21;
        for (int m = 0; m < modulation_count; ++m) {
            // MY counts down from 6 and HS counts up from 1, so swapped ends or a shifted index
            // change the printed line.
            totals[MY].no_modulation[m] = 6 - m;
            totals[HS].no_modulation[m] = m + 1;
        }
        // One and zero take the two branches of the plural: "1 time  on" and "0 times on".
        totals[MY].no_XX = 1;
        totals[HS].no_XX = 0;
        // Only MY gets maxima; those of HS stay zero from the member initializer and must print as
        // 0.
        totals[MY].max_tput = 30;
        totals[MY].max_SNR = 15;
        // 0.125 is exact in binary and lies halfway between two results; it must print as 0.12,
        // while 0.375 in the HS row gives 0.38.
        const double my_avg[quantity_count] = {1.5, 20, 12.5, -3.25, 0.125, 15, 50};
        const double my_sd[quantity_count] = {0.70710678118654757, 10, 2.5, 1, 0.375,
                                              7.0710678118654755,  0};
        // -0.04 and -0.004 round to zero and must lose their sign, giving "0.0" and "0.00".
        const double hs_avg[quantity_count] = {-0.04, 5.5, -0.004, 123.456, 0.375, 0, 100};
        // The hexadecimal value is about 0.577 and prints as 0.58. 2.675 is stored slightly below
        // its decimal form, so it gives 2.67 and not 2.68. 1234.5 shows that a long number is
        // printed whole.
        const double hs_sd[quantity_count] = {
            0x1.279a74590331ap-1, 0, 0.5, 4.2426406871192848, 1234.5, 2.675, 0.125};
        for (int q = 0; q < quantity_count; ++q) {
            estimates[MY].avg[q] = my_avg[q];
            estimates[MY].sd[q] = my_sd[q];
            estimates[HS].avg[q] = hs_avg[q];
            estimates[HS].sd[q] = hs_sd[q];
        }
    }

    std::string body() const {
        memory_sink out(false);
        write_summary_lines(out.sink(), stations, totals, estimates);
        return out.text();
    }

    link_stations stations;
    // The braces zero whatever the constructor leaves unset, so the output never depends on stray
    // memory.
    link_totals totals[link_end_count]{};
    link_estimates estimates[link_end_count]{};
};

// The blanks are part of the test: two after "time" for a count of one, and two before the equals
// sign after the three-letter names.
const char* const expected_body =
    "Number of reports on W1AW = 23\n"
    "Number of reports on DL0ABC = 21\n"
    "\n"
    "E(MY_bias) = 1.5, sd(MY_bias) = 0.71\n"
    "E(HS_bias) = 0.0, sd(HS_bias) = 0.58\n"
    "E(MY_tput) = 20.00 cps, sd(MY_tput) = 10.00 cps\n"
    "E(HS_tput) = 5.50 cps, sd(HS_tput) = 0.00 cps\n"
    "E(MY_SNR)  = 12.50 dB, sd(MY_SNR) = 2.50 dB\n"
    "E(HS_SNR)  = 0.00 dB, sd(HS_SNR) = 0.50 dB\n"
    "E(MY_dfrq) = -3.25 Hz, sd(MY_dfrq) = 1.00 Hz\n"
    "E(HS_dfrq) = 123.46 Hz, sd(HS_dfrq) = 4.24 Hz\n"
    "E(MY_phs)  = 0.12 deg., sd(MY_phs) = 0.38 deg.\n"
    "E(HS_phs)  = 0.38 deg., sd(HS_phs) = 1234.50 deg.\n"
    "E(MY_ecc)  = 15.00%, sd(MY_ecc) = 7.07%\n"
    "E(HS_ecc)  = 0.00%, sd(HS_ecc) = 2.67%\n"
    "E(MY_pwr)  = 50.00%, sd(MY_pwr) = 0.00%\n"
    "E(HS_pwr)  = 100.00%, sd(HS_pwr) = 0.12%\n"
    "\n"
    "Error correcting capability exceeded 1 time  on MY link\n"
    "Error correcting capability exceeded 0 times on HS link\n"
    "\n"
    "maximum \"MY\" throughput = 30 cps, maximum \"MY\" SNR = 15 dB\n"
    "maximum \"HS\" throughput = 0 cps, maximum \"HS\" SNR = 0 dB\n"
    "\n"
    "Modulation counts:\n"
    "MY: 6 BPSM 5 QPSM 4 8PSM 3 8P2A 2 16P4A 1 16PSM\n"
    "HS: 1 BPSM 2 QPSM 3 8PSM 4 8P2A 5 16P4A 6 16PSM\n";

TEST(SummaryBody, WritesThe23LinesExactly) {
    EXPECT_EQ(summary_inputs().body(), expected_body);
}

TEST(SummaryBody, ConsoleAndFileGetTheSameLines) {
    const summary_inputs in;
    memory_sink console(false), file(true);
    write_summary_body(console.sink(), file.sink(), in.stations, in.totals, in.estimates);
    EXPECT_EQ(console.text(), expected_body);
    // The file must hold the same text with only its line ends changed, so the expectation is
    // derived from the one constant.
    EXPECT_EQ(file.text(), crlf(expected_body));
}

TEST(SummaryBody, PrintsEachValueInItsPlace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct test_case {
        const char* name;
        std::function<void(summary_inputs&)> change;
        const char* line;
    };
    // Each row changes one field and names the line that must result. The large counts reveal a
    // narrower type on the way: 65537 cut to 16 bits would be 1 and even pick the singular, and
    // 4000000000 does not fit a signed 32-bit integer. A NaN prints as "+NAN" with its unit still
    // behind it, and -0.06 keeps the sign that -0.04 loses.
    const std::vector<test_case> cases = {
        {"no XX", [](summary_inputs& s) { s.totals[MY].no_XX = 0; },
         "Error correcting capability exceeded 0 times on MY link"},
        {"two XX", [](summary_inputs& s) { s.totals[MY].no_XX = 2; },
         "Error correcting capability exceeded 2 times on MY link"},
        {"one HS XX", [](summary_inputs& s) { s.totals[HS].no_XX = 1; },
         "Error correcting capability exceeded 1 time  on HS link"},
        {"XX count past 16 bits", [](summary_inputs& s) { s.totals[HS].no_XX = 65537; },
         "Error correcting capability exceeded 65537 times on HS link"},
        {"report count past 16 bits", [](summary_inputs& s) { s.totals[MY].no_lines = 70000; },
         "Number of reports on W1AW = 70000"},
        {"modulation count past 16 bits",
         [](summary_inputs& s) { s.totals[HS].no_modulation[5] = 4000000000LL; },
         "HS: 1 BPSM 2 QPSM 3 8PSM 4 8P2A 5 16P4A 4000000000 16PSM"},
        {"largest maxima",
         [](summary_inputs& s) {
             s.totals[HS].max_tput = 32767;
             s.totals[HS].max_SNR = 99;
         },
         "maximum \"HS\" throughput = 32767 cps, maximum \"HS\" SNR = 99 dB"},
        {"NaN bias deviation", [&](summary_inputs& s) { s.estimates[MY].sd[bias] = nan; },
         "E(MY_bias) = 1.5, sd(MY_bias) = +NAN"},
        {"NaN ecc deviation", [&](summary_inputs& s) { s.estimates[HS].sd[ecc] = nan; },
         "E(HS_ecc)  = 0.00%, sd(HS_ecc) = +NAN%"},
        {"negative bias mean", [](summary_inputs& s) { s.estimates[HS].avg[bias] = -0.06; },
         "E(HS_bias) = -0.1, sd(HS_bias) = 0.58"},
        {"empty HS call", [](summary_inputs& s) { s.stations.call[HS] = field_of(""); },
         "Number of reports on  = 21"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for each row keep one change from reaching the next.
        summary_inputs in;
        c.change(in);
        // The added line end lets the body's first line, the MY report count, be found by the same
        // whole-line search as the others.
        std::string text = "\n" + in.body();
        EXPECT_NE(text.find("\n" + std::string(c.line) + "\n"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace linkstat
