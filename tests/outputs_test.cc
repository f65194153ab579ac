// What a run writes, byte for byte: the console summary, the .sum file and both link data files,
// for a log worked out by hand, and how the reader and the routing shape the data lines.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

using namespace std::string_literals;

// `text` padded with blanks to `width` characters, not counting CR bytes (the reader drops them).
std::string sized(std::string text, std::size_t width) {
    std::size_t visible = 0;
    for (char c : text)
        visible += c != '\r';
    if (visible < width) text.append(width - visible, ' ');
    return text;
}

// The files a run leaves, its date checked and replaced.
struct run_files {
    run_result result;
    std::map<std::string, std::string> files;
};

run_files run_on(const std::string& typed, const std::string& log) {
    scratch_dir dir;
    write_file(dir.at(typed), log);
    run_files run;
    run.result = run_linkstat(dir, typed + "\n");
    run.files = files_in(dir.run());
    undate(run.files, base_of(typed));
    return run;
}

// ---------------------------------------------------------------------------------------------
// The hand-worked log: three reports of DL1ABC (MY), four of W1XYZ (HS), one of K9QQQ that
// belongs to neither, a comment and an empty line.
//
// MY, n = 3 (sd = sqrt((S2 - n*a*a) / (n-1))):
//   b    1, 2, 3        a = 2.0      sd = sqrt((14 - 12)/2) = 1.00
//   tp   100, 200, 300  a = 200.00   sd = sqrt((140000 - 120000)/2) = 100.00
//   SNR  10, 12, 15     a = 12.33    sd = sqrt((469 - 1369/3)/2) = sqrt(6.333) = 2.52
//   df   -4, -6, -8     a = -6.00    sd = sqrt((116 - 108)/2) = 2.00
//   phs  10, 20, 60     a = 30.00    sd = sqrt((4100 - 2700)/2) = sqrt(700) = 26.46
//   ecc  20, XX, 40     n = 2, a = 30.00, sd = sqrt(2000 - 1800) = 14.14; one XX: "time "
//   pwr  50, 60, 70     a = 60.00    sd = 10.00
//   max tp 300, max SNR 15; 1 BPSM, 2 QPSM
// HS, n = 4:
//   b    0, 0, 0, -1        a = -0.25 -> -0.2 (tie to even)  sd = sqrt((1 - 0.25)/3) = 0.50
//   tp   50, 60, 70, 80     a = 65.00    sd = sqrt((17400 - 16900)/3) = sqrt(166.67) = 12.91
//   SNR  -2, -4, -3, -5     a = -3.50    sd = sqrt((54 - 49)/3) = 1.29; max SNR stays 0
//   df   5, 5, 5, 5         a = 5.00     sd = 0.00 exactly
//   phs  -10 .. -40         a = -25.00   sd = sqrt((3000 - 2500)/3) = 12.91
//   ecc  10, 30, 10, 30     a = 20.00    sd = sqrt((2000 - 1600)/3) = 11.55
//   pwr  80, 80, 90, 90     a = 85.00    sd = sqrt((29000 - 28900)/3) = 5.77
//   max tp 80; one each of 8PSM, 8P2A, 16P4A, 16PSM; no XX: "times"
// ---------------------------------------------------------------------------------------------

const std::string fixture_typed = "LINK0911.TXT";

const std::string fixture_log =
    "# CLOVER link DL1ABC - W1XYZ, 09.11.\r\n"
    "\r\n"
    "120000 DL1ABC BPSM    1  100  10  -4  10  20  50\r\n"
    "120005 W1XYZ  8PSM    0   50  -2   5 -10  10  80\r\n"
    "120010 DL1ABC QPSM    2  200  12  -6  20  XX  60\r\n"
    "120012 K9QQQ  BPSM    9  999  99  99  99  XX  99\r\n"
    "120015 W1XYZ  8P2A    0   60  -4   5 -20  30  80\r\n"
    "120020 DL1ABC QPSM    3  300  15  -8  60  40  70\r\n"
    "120025 W1XYZ  16P4A   0   70  -3   5 -30  10  90\r\n"
    "120035 W1XYZ  16PSM  -1   80  -5   5 -40  30  90\r\n";

const std::string fixture_body = R"(Number of reports on DL1ABC = 3
Number of reports on W1XYZ = 4

E(MY_bias) = 2.0, sd(MY_bias) = 1.00
E(HS_bias) = -0.2, sd(HS_bias) = 0.50
E(MY_tput) = 200.00 cps, sd(MY_tput) = 100.00 cps
E(HS_tput) = 65.00 cps, sd(HS_tput) = 12.91 cps
E(MY_SNR)  = 12.33 dB, sd(MY_SNR) = 2.52 dB
E(HS_SNR)  = -3.50 dB, sd(HS_SNR) = 1.29 dB
E(MY_dfrq) = -6.00 Hz, sd(MY_dfrq) = 2.00 Hz
E(HS_dfrq) = 5.00 Hz, sd(HS_dfrq) = 0.00 Hz
E(MY_phs)  = 30.00 deg., sd(MY_phs) = 26.46 deg.
E(HS_phs)  = -25.00 deg., sd(HS_phs) = 12.91 deg.
E(MY_ecc)  = 30.00%, sd(MY_ecc) = 14.14%
E(HS_ecc)  = 20.00%, sd(HS_ecc) = 11.55%
E(MY_pwr)  = 60.00%, sd(MY_pwr) = 10.00%
E(HS_pwr)  = 85.00%, sd(HS_pwr) = 5.77%

Error correcting capability exceeded 1 time  on MY link
Error correcting capability exceeded 0 times on HS link

maximum "MY" throughput = 300 cps, maximum "MY" SNR = 15 dB
maximum "HS" throughput = 80 cps, maximum "HS" SNR = 0 dB

Modulation counts:
MY: 1 BPSM 2 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM
HS: 0 BPSM 0 QPSM 1 8PSM 1 8P2A 1 16P4A 1 16PSM
)";

const std::string fixture_sum = R"(Statistical Summary of CLOVER status data.
Input file is [LINK0911.TXT].
MYcall ("MY") = DL1ABC; HIScall ("HS") = W1XYZ.
Summary date: DATE

)" + fixture_body;

const std::string fixture_my = R"(#Status data for DL1ABC.
#Input file is [LINK0911.TXT].
#Summary date: DATE
#(ecc = "XX" written as "110")

#H/M/S   mod  b tp SNR df phs ecc pwr
12/00/00 BPSM 1 100 10 -4 10 20 50
12/00/10 QPSM 2 200 12 -6 20 110 60
12/00/20 QPSM 3 300 15 -8 60 40 70
)";

const std::string fixture_his = R"(#Status data for W1XYZ.
#Input file is [LINK0911.TXT].
#Summary date: DATE
#(ecc = "XX" written as "110")

#H/M/S   mod  b tp SNR df  phs ecc pwr
12/00/05 8PSM 0 50 -2 5 -10 10 80
12/00/15 8P2A 0 60 -4 5 -20 30 80
12/00/25 16P4A 0 70 -3 5 -30 10 90
12/00/35 16PSM -1 80 -5 5 -40 30 90
)";

// The console and the three text outputs of a run against what the hand-worked log must give.
void expect_fixture_outputs(const run_files& run) {
    EXPECT_EQ(run.result.out, prompt + title + fixture_body);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.files.at("LINK0911.sum"), crlf(fixture_sum));
    EXPECT_EQ(run.files.at("LINK0911.MY"), crlf(fixture_my));
    EXPECT_EQ(run.files.at("LINK0911.HIS"), crlf(fixture_his));
}

TEST(OutputsSummary, HandWorkedLogGivesEveryByte) {
    run_files run = run_on(fixture_typed, fixture_log);
    expect_fixture_outputs(run);
    // The log and the ten outputs, nothing else.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : run.files)
        names.push_back(name);
    std::vector<std::string> expected = output_names(fixture_typed);
    expected.push_back(fixture_typed);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(run.files.at(fixture_typed), fixture_log);
}

// ---------------------------------------------------------------------------------------------
// Data lines: one report routed to MY, its line in the .MY file.
// ---------------------------------------------------------------------------------------------

const std::string hs_report = report("120001 W1XYZ QPSM 2 90 18 4 -6 40 60");

TEST(OutputsDataLine, FieldsAreWrittenAsTheyStand) {
    struct line_case {
        const char* label;
        std::string line;  // the MY report, with its line end
        std::string call;  // the MY call the header names
        std::string data;  // its line in the .MY file
    };
    const std::vector<line_case> cases = {
        {"XX written as 110", report("123456 DL1ABC 8PSM 2 180 15 -3 4 XX 50"), "DL1ABC",
         "12/34/56 8PSM 2 180 15 -3 4 110 50\r\n"},
        {"four-digit time", report("1234 DL1ABC 8PSM 2 180 15 -3 4 XX 50"), "DL1ABC",
         "12/34/ 8PSM 2 180 15 -3 4 110 50\r\n"},
        {"two-digit time", report("12 DL1ABC 8PSM 2 180 15 -3 4 XX 50"), "DL1ABC",
         "12// 8PSM 2 180 15 -3 4 110 50\r\n"},
        {"time pairs by position", report("12:34:56 DL1ABC 8PSM 2 180 15 -3 4 XX 50"), "DL1ABC",
         "12/:3/4: 8PSM 2 180 15 -3 4 110 50\r\n"},
        {"eight fields", report("123456 DL1ABC 8PSM 2 180 15 -3 4"), "DL1ABC",
         "12/34/56 8PSM 2 180 15 -3 4  \r\n"},
        {"texts, not values", report("123456 DL1ABC 8PSM +05 007 abc -3 4 XX 50"), "DL1ABC",
         "12/34/56 8PSM +05 007 abc -3 4 110 50\r\n"},
        {"overlong fields cut",
         "123456789012345678901234567890123 DL1ABCDEFGH 16PSMLONGER 1234567890 "
         "2345678901 3456789012 4567890123 5678901234 XXXXXXXXXXX 6789012345\r\n",
         "DL1ABCDEF",
         "12/34/56 16PSMLONG 123456789 234567890 345678901 456789012 567890123 XXXXXXXXX "
         "678901234\r\n"},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.label);
        run_files run = run_on("s.log", c.line + hs_report);
        EXPECT_EQ(run.files["s.log.MY"], crlf(data_file_header(c.call, "s.log", false)) + c.data);
    }
}

// ---------------------------------------------------------------------------------------------
// The reader as a run shows it: which lines become data lines, and with which fields.
// ---------------------------------------------------------------------------------------------

// Every case log starts with these two, so that the calls are DL1ABC and W1XYZ.
const std::string my_report = report("120000 DL1ABC BPSM 1 100 10 -4 10 20 50");
const std::string my_line = "12/00/00 BPSM 1 100 10 -4 10 20 50\r\n";
const std::string anchors = my_report + hs_report;

// A short MY report (32 characters) and its data line.
std::string short_report(const std::string& time) {
    return time + " DL1ABC BPSM 1 2 3 4 5 6 7";
}
std::string short_line(const std::string& time) {
    return time.substr(0, 2) + "/" + time.substr(2, 2) + "/" + time.substr(4, 2) +
           " BPSM 1 2 3 4 5 6 7\r\n";
}

// `piece` repeated until the text holds at least `length` characters.
std::string repeated(const std::string& piece, std::size_t length) {
    std::string text;
    while (text.size() < length)
        text += piece;
    return text;
}

TEST(OutputsReader, LinesBecomeDataLinesAsTheReaderJudgesThem) {
    // Text that a reader cutting lines into pieces would take for reports of its own.
    const std::string lookalikes = repeated(" 120900 DL1ABC QPSM 9 9 9 9 9 9 9", 5000);
    struct reader_case {
        const char* label;
        std::string log;
        std::string data;  // the .MY file after its header
    };
    const std::vector<reader_case> cases = {
        {"38 characters and CR LF accepted, 37 passed over",
         anchors + sized(short_report("120100"), 38) + "\r\n" + sized(short_report("120200"), 37) +
             "\r\n" + sized(short_report("120300"), 38) + "\n",
         my_line + short_line("120100") + short_line("120300")},
        {"38 characters without a line end at the end of the log passed over",
         anchors + sized(short_report("120100"), 38), my_line},
        {"39 characters without a line end at the end of the log accepted",
         anchors + sized(short_report("120100"), 39), my_line + short_line("120100")},
        {"CR inside a line dropped and not counted",
         anchors + sized("1201\r00 DL1ABC BP\rSM 1 2 3 4 5 6 7", 38) + "\r\n" +
             sized("1202\r00 DL1ABC BPSM 1 2 3 4 5 6 7", 37) + "\r\n",
         my_line + short_line("120100")},
        {"Ctrl-Z ends the log; the 40 characters before it make a report",
         anchors + report(short_report("120100")) + sized(short_report("120200"), 40) + "\x1a" +
             report(short_report("120300")),
         my_line + short_line("120100") + short_line("120200")},
        {"Ctrl-Z after 38 characters leaves them too short",
         anchors + report(short_report("120100")) + sized(short_report("120200"), 38) + "\x1a" +
             "\r\n" + report(short_report("120300")),
         my_line + short_line("120100")},
        {"Ctrl-Z before the second report stops discovery",
         my_report + "\x1a" + hs_report + report(short_report("120100")), ""},
        {"blank then # is a report, # first is a comment",
         anchors + report(" #20100 DL1ABC BPSM 1 2 3 4 5 6 7") +
             report("#120200 DL1ABC BPSM 1 2 3 4 5 6 7"),
         my_line + "#2/01/00 BPSM 1 2 3 4 5 6 7\r\n"},
        {"NUL ends the line's text",
         anchors + short_report("120100") + "\0"s + sized("", 20) + "\r\n" +
             sized("120200 DL1ABC BPSM 1 2 3 4 5 6", 40) + "\0"s + short_report("120900") + "\r\n",
         my_line + "12/02/00 BPSM 1 2 3 4 5 6 \r\n"},
        {"commas, blanks and tabs split alike",
         anchors + sized("120100,DL1ABC,BPSM,1,2,3,4,5,6,7", 40) + ",,,,\r\n" +
             report("120200 ,DL1ABC,, BPSM\t1 ,2, 3\t,4,,5  6 7") +
             report("120300 DL1ABC BPSM 1 2 3 4 5 6 7"),
         my_line + short_line("120100") + short_line("120200") + short_line("120300")},
        {"fewer than ten runs leave fields empty, more are ignored",
         anchors + report("120100 DL1ABC BPSM 1 2 3") +
             report("120200 DL1ABC BPSM 1 2 3 4 5 6 7 8 9 10"),
         my_line + "12/01/00 BPSM 1 2 3    \r\n" + short_line("120200")},
        {"long comment passed over whole",
         anchors + "#" + lookalikes + "\r\n" + report(short_report("120100")),
         my_line + short_line("120100")},
        {"long report taken whole",
         anchors + short_report("120100") + lookalikes.substr(0, 500 - 32) + "\r\n" +
             report(short_report("120200")),
         my_line + short_line("120100") + short_line("120200")},
    };
    for (const reader_case& c : cases) {
        SCOPED_TRACE(c.label);
        run_files run = run_on("r.log", c.log);
        EXPECT_EQ(run.files["r.log.MY"], crlf(data_file_header("DL1ABC", "r.log", false)) + c.data);
    }
}

// ---------------------------------------------------------------------------------------------
// Routing: which end a report reaches.
// ---------------------------------------------------------------------------------------------

TEST(OutputsRouting, OnlyExactCallsReachAnEnd) {
    // Reports that would change every total, from calls that merely resemble the two ends'.
    std::string foreign;
    for (const char* call : {"dl1abc", "DL1AB", "DL1ABCD", "Dl1ABC", "w1xyz", "W1XY", "W1XYZZ"})
        foreign += report("121000 "s + call + " BPSM 9 999 99 99 99 XX 99");
    std::string log = fixture_log;
    std::size_t after_discovery = log.find("120010");
    log.insert(after_discovery, foreign);
    log += foreign;

    run_files run = run_on(fixture_typed, log);
    expect_fixture_outputs(run);
}

TEST(OutputsRouting, SameCallAtBothEndsFillsBothAlike) {
    // MY = HS = DL1ABC: its three reports of the hand-worked log reach both ends; W1XYZ is now
    // a third station.
    const std::string log =
        "120000 DL1ABC BPSM    1  100  10  -4  10  20  50\r\n"
        "120010 DL1ABC QPSM    2  200  12  -6  20  XX  60\r\n"
        "120015 W1XYZ  8P2A    0   60  -4   5 -20  30  80\r\n"
        "120020 DL1ABC QPSM    3  300  15  -8  60  40  70\r\n";
    const std::string body = R"(Number of reports on DL1ABC = 3
Number of reports on DL1ABC = 3

E(MY_bias) = 2.0, sd(MY_bias) = 1.00
E(HS_bias) = 2.0, sd(HS_bias) = 1.00
E(MY_tput) = 200.00 cps, sd(MY_tput) = 100.00 cps
E(HS_tput) = 200.00 cps, sd(HS_tput) = 100.00 cps
E(MY_SNR)  = 12.33 dB, sd(MY_SNR) = 2.52 dB
E(HS_SNR)  = 12.33 dB, sd(HS_SNR) = 2.52 dB
E(MY_dfrq) = -6.00 Hz, sd(MY_dfrq) = 2.00 Hz
E(HS_dfrq) = -6.00 Hz, sd(HS_dfrq) = 2.00 Hz
E(MY_phs)  = 30.00 deg., sd(MY_phs) = 26.46 deg.
E(HS_phs)  = 30.00 deg., sd(HS_phs) = 26.46 deg.
E(MY_ecc)  = 30.00%, sd(MY_ecc) = 14.14%
E(HS_ecc)  = 30.00%, sd(HS_ecc) = 14.14%
E(MY_pwr)  = 60.00%, sd(MY_pwr) = 10.00%
E(HS_pwr)  = 60.00%, sd(HS_pwr) = 10.00%

Error correcting capability exceeded 1 time  on MY link
Error correcting capability exceeded 1 time  on HS link

maximum "MY" throughput = 300 cps, maximum "MY" SNR = 15 dB
maximum "HS" throughput = 300 cps, maximum "HS" SNR = 15 dB

Modulation counts:
MY: 1 BPSM 2 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM
HS: 1 BPSM 2 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM
)";
    const std::string lines =
        "12/00/00 BPSM 1 100 10 -4 10 20 50\n"
        "12/00/10 QPSM 2 200 12 -6 20 110 60\n"
        "12/00/20 QPSM 3 300 15 -8 60 40 70\n";

    run_files run = run_on("SAME", log);
    EXPECT_EQ(run.result.out, prompt + title + body);
    EXPECT_EQ(run.files["SAME.sum"], crlf("Statistical Summary of CLOVER status data.\n"
                                          "Input file is [SAME].\n"
                                          "MYcall (\"MY\") = DL1ABC; HIScall (\"HS\") = DL1ABC.\n"
                                          "Summary date: DATE\n\n" +
                                          body));
    EXPECT_EQ(run.files["SAME.MY"], crlf(data_file_header("DL1ABC", "SAME", false) + lines));
    EXPECT_EQ(run.files["SAME.HIS"], crlf(data_file_header("DL1ABC", "SAME", true) + lines));
}

TEST(OutputsRouting, OnlyExactlyXXExceedsTheErrorCorrection) {
    // MY ecc 30, xx, X, XXX, XX: four numeric (30, 0, 0, 0), one XX.
    // a = 7.50, sd = sqrt((900 - 4*56.25)/3) = sqrt(225) = 15.00.
    const std::string log = report("120000 DL1ABC BPSM 1 100 10 -4 10 30 50") +
                            report("120001 W1XYZ QPSM 2 90 18 4 -6 40 60") +
                            report("120010 DL1ABC BPSM 1 100 10 -4 10 xx 50") +
                            report("120011 W1XYZ QPSM 2 90 18 4 -6 40 60") +
                            report("120020 DL1ABC BPSM 1 100 10 -4 10 X 50") +
                            report("120030 DL1ABC BPSM 1 100 10 -4 10 XXX 50") +
                            report("120040 DL1ABC BPSM 1 100 10 -4 10 XX 50");

    run_files run = run_on("ecc.log", log);
    const std::string& out = run.result.out;
    EXPECT_NE(out.find("\nE(MY_ecc)  = 7.50%, sd(MY_ecc) = 15.00%\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nError correcting capability exceeded 1 time  on MY link\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(run.files["ecc.log.MY"], crlf(data_file_header("DL1ABC", "ecc.log", false) +
                                            "12/00/00 BPSM 1 100 10 -4 10 30 50\n"
                                            "12/00/10 BPSM 1 100 10 -4 10 xx 50\n"
                                            "12/00/20 BPSM 1 100 10 -4 10 X 50\n"
                                            "12/00/30 BPSM 1 100 10 -4 10 XXX 50\n"
                                            "12/00/40 BPSM 1 100 10 -4 10 110 50\n"));
}

// ---------------------------------------------------------------------------------------------
// Counts and sums past 16 and 32 bits.
// ---------------------------------------------------------------------------------------------

TEST(OutputsLargeLog, CountsAndSumsDoNotWrap) {
    // 40,000 reports per end, i = 0 .. 39999, even i first of each pair:
    // MY: b -1/+1 -> 0.0, sd sqrt(40000/39999) = 1.00; tp 30000/30002 -> 30001.00, sd 1.00
    //     (sum of squares 3.6e13); SNR 100/200 -> 150.00, sd 50.00; df -5; phs -32768
    //     (sum -1.3e9, squares 4.3e13); ecc 10, 20, 30, XX in turn -> 30,000 numeric, a = 20.00,
    //     sd sqrt(2e6/29999) = 8.17, 10,000 XX; pwr text 40000 is the value -25536.
    // HS: all 16PSM; tp 100/200 -> 150.00, sd 50.00; SNR 32767; ecc 0/100 -> 50.00, sd 50.00.
    const int n = 40000;
    std::string log = "# a long link\r\n";
    log.reserve(static_cast<std::size_t>(n) * 2 * 50);
    char line[128];
    for (int i = 0; i < n; ++i) {
        const bool odd = i % 2 == 1;
        const int q = i % 4;
        const std::string ecc = q == 3 ? "XX" : std::to_string(10 * (q + 1));
        std::snprintf(line, sizeof line, "%06d DL1ABC BPSM %d %d %d -5 -32768 %s 40000\r\n", i,
                      odd ? 1 : -1, odd ? 30002 : 30000, odd ? 200 : 100, ecc.c_str());
        log += line;
        std::snprintf(line, sizeof line, "%06d W1XYZ  16PSM 0 %d 32767 3 0 %d 90\r\n", i,
                      odd ? 200 : 100, odd ? 100 : 0);
        log += line;
    }
    const std::string body = R"(Number of reports on DL1ABC = 40000
Number of reports on W1XYZ = 40000

E(MY_bias) = 0.0, sd(MY_bias) = 1.00
E(HS_bias) = 0.0, sd(HS_bias) = 0.00
E(MY_tput) = 30001.00 cps, sd(MY_tput) = 1.00 cps
E(HS_tput) = 150.00 cps, sd(HS_tput) = 50.00 cps
E(MY_SNR)  = 150.00 dB, sd(MY_SNR) = 50.00 dB
E(HS_SNR)  = 32767.00 dB, sd(HS_SNR) = 0.00 dB
E(MY_dfrq) = -5.00 Hz, sd(MY_dfrq) = 0.00 Hz
E(HS_dfrq) = 3.00 Hz, sd(HS_dfrq) = 0.00 Hz
E(MY_phs)  = -32768.00 deg., sd(MY_phs) = 0.00 deg.
E(HS_phs)  = 0.00 deg., sd(HS_phs) = 0.00 deg.
E(MY_ecc)  = 20.00%, sd(MY_ecc) = 8.17%
E(HS_ecc)  = 50.00%, sd(HS_ecc) = 50.00%
E(MY_pwr)  = -25536.00%, sd(MY_pwr) = 0.00%
E(HS_pwr)  = 90.00%, sd(HS_pwr) = 0.00%

Error correcting capability exceeded 10000 times on MY link
Error correcting capability exceeded 0 times on HS link

maximum "MY" throughput = 30002 cps, maximum "MY" SNR = 200 dB
maximum "HS" throughput = 200 cps, maximum "HS" SNR = 32767 dB

Modulation counts:
MY: 40000 BPSM 0 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM
HS: 0 BPSM 0 QPSM 0 8PSM 0 8P2A 0 16P4A 40000 16PSM
)";

    run_files run = run_on("BIG", log);
    EXPECT_EQ(run.result.out, prompt + title + body);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.files["BIG.sum"].substr(run.files["BIG.sum"].find("\r\n\r\n") + 4), crlf(body));

    // Every report has its data line, the last ones too.
    const std::string& my = run.files["BIG.MY"];
    const std::string& his = run.files["BIG.HIS"];
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(my), 6 + n);
    EXPECT_EQ(lines(his), 6 + n);
    EXPECT_TRUE(
        my.ends_with("\r\n03/99/98 BPSM -1 30000 100 -5 -32768 30 40000\r\n"
                     "03/99/99 BPSM 1 30002 200 -5 -32768 110 40000\r\n"));
    EXPECT_TRUE(his.ends_with("\r\n03/99/99 16PSM 0 200 32767 3 0 100 90\r\n"));
}

}  // namespace
}  // namespace linkstat_test
