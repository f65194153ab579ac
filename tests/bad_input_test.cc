// Logs that are empty, binary, huge or crowded: each run still ends calmly with the right
// console text, writes nothing but its ten outputs and leaves the log as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "run_helpers.h"

namespace {

namespace fs = std::filesystem;
using namespace linkstat_test;

const std::string typed_name = "bad.log";

// Streams a log to disk in large blocks, so that even 100 MB is written quickly.
class log_writer {
  public:
    explicit log_writer(const fs::path& path) : out_(path, std::ios::binary | std::ios::trunc) {}
    ~log_writer() { flush(); }
    void add(const std::string& bytes) {
        block_ += bytes;
        if (block_.size() >= (1 << 20)) flush();
    }
    void flush() {
        out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
        block_.clear();
    }

  private:
    std::ofstream out_;
    std::string block_;
};

// Size and FNV-1a hash: enough to see that a log of any size kept every byte.
struct digest {
    std::uintmax_t size = 0;
    std::uint64_t hash = 14695981039346656037ull;
    fs::file_time_type written;
    bool operator==(const digest&) const = default;
};

digest digest_of(const fs::path& path) {
    digest d;
    d.size = fs::file_size(path);
    d.written = fs::last_write_time(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            d.hash = (d.hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ull;
        }
    }
    return d;
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Standard error without the lines that say the log's doubtful lines, which a bad log may have.
std::string without_line_doubts(const std::string& err) {
    static const std::regex doubt("linkstat: " + typed_name +
                                  ": [0-9]+ lines? (taken as|that read).* \\(line [0-9]+: .*\n");
    return std::regex_replace(err, doubt, "");
}

// Runs the program on the log already written to the scratch directory and checks what every
// bad log must give: status 0, nothing on standard error but what its lines' doubts are, only
// the ten outputs created, and the log untouched. Gives the console text after the prompt and
// the title.
std::string run_on_written_log(const scratch_dir& dir) {
    digest before = digest_of(dir.at(typed_name));
    run_result result = run_linkstat(dir, typed_name + "\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(without_line_doubts(result.err), "");
    std::set<std::string> expected_names{typed_name};
    for (const std::string& name : output_names(typed_name))
        expected_names.insert(name);
    EXPECT_EQ(names_in(dir.run()), expected_names);
    EXPECT_TRUE(digest_of(dir.at(typed_name)) == before) << "the log was changed";
    const std::string head = prompt + title;
    EXPECT_EQ(result.out.substr(0, head.size()), head);
    return result.out.size() < head.size() ? result.out : result.out.substr(head.size());
}

// What one link end holds when all its reports carry the same values: every mean is that
// value and every deviation exactly 0.
struct end_values {
    std::string call;
    long long reports;
    int b, tp, snr, df, phs, ecc, pwr;
    long long xx;
    long long modulations[6];  // BPSM QPSM 8PSM 8P2A 16P4A 16PSM
};

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string summary_body(const end_values& my, const end_values& hs) {
    auto plural = [](long long n) { return n == 1 ? ' ' : 's'; };
    auto mods = [](const char* end, const end_values& e) {
        return format("%s: %lld BPSM %lld QPSM %lld 8PSM %lld 8P2A %lld 16P4A %lld 16PSM\n", end,
                      e.modulations[0], e.modulations[1], e.modulations[2], e.modulations[3],
                      e.modulations[4], e.modulations[5]);
    };
    std::string body;
    body += format("Number of reports on %s = %lld\n", my.call.c_str(), my.reports);
    body += format("Number of reports on %s = %lld\n\n", hs.call.c_str(), hs.reports);
    body += format("E(MY_bias) = %2.1f, sd(MY_bias) = 0.00\n", double(my.b));
    body += format("E(HS_bias) = %2.1f, sd(HS_bias) = 0.00\n", double(hs.b));
    body += format("E(MY_tput) = %4.2f cps, sd(MY_tput) = 0.00 cps\n", double(my.tp));
    body += format("E(HS_tput) = %4.2f cps, sd(HS_tput) = 0.00 cps\n", double(hs.tp));
    body += format("E(MY_SNR)  = %4.2f dB, sd(MY_SNR) = 0.00 dB\n", double(my.snr));
    body += format("E(HS_SNR)  = %4.2f dB, sd(HS_SNR) = 0.00 dB\n", double(hs.snr));
    body += format("E(MY_dfrq) = %4.2f Hz, sd(MY_dfrq) = 0.00 Hz\n", double(my.df));
    body += format("E(HS_dfrq) = %4.2f Hz, sd(HS_dfrq) = 0.00 Hz\n", double(hs.df));
    body += format("E(MY_phs)  = %4.2f deg., sd(MY_phs) = 0.00 deg.\n", double(my.phs));
    body += format("E(HS_phs)  = %4.2f deg., sd(HS_phs) = 0.00 deg.\n", double(hs.phs));
    body += format("E(MY_ecc)  = %4.2f%%, sd(MY_ecc) = 0.00%%\n", double(my.ecc));
    body += format("E(HS_ecc)  = %4.2f%%, sd(HS_ecc) = 0.00%%\n", double(hs.ecc));
    body += format("E(MY_pwr)  = %4.2f%%, sd(MY_pwr) = 0.00%%\n", double(my.pwr));
    body += format("E(HS_pwr)  = %4.2f%%, sd(HS_pwr) = 0.00%%\n\n", double(hs.pwr));
    body += format("Error correcting capability exceeded %lld time%c on MY link\n", my.xx,
                   plural(my.xx));
    body += format("Error correcting capability exceeded %lld time%c on HS link\n\n", hs.xx,
                   plural(hs.xx));
    body += format("maximum \"MY\" throughput = %d cps, maximum \"MY\" SNR = %d dB\n",
                   my.tp > 0 ? my.tp : 0, my.snr > 0 ? my.snr : 0);
    body += format("maximum \"HS\" throughput = %d cps, maximum \"HS\" SNR = %d dB\n\n",
                   hs.tp > 0 ? hs.tp : 0, hs.snr > 0 ? hs.snr : 0);
    body += "Modulation counts:\n" + mods("MY", my) + mods("HS", hs);
    return body;
}

std::string data_header(const std::string& call, const std::string& date, bool his) {
    return crlf("#Status data for " + call + ".\n#Input file is [" + typed_name +
                "].\n#Summary date: " + date + "\n#(ecc = \"XX\" written as \"110\")\n\n" +
                (his ? "#H/M/S   mod  b tp SNR df  phs ecc pwr\n"
                     : "#H/M/S   mod  b tp SNR df phs ecc pwr\n"));
}

// One data line repeated: the reports of one end in these logs are alike.
struct data_lines {
    std::string line;
    long long count;
};

struct bad_log_case {
    std::string name;
    std::function<void(log_writer&)> write_log;
    std::string my_call, hs_call;
    std::vector<data_lines> my_lines, hs_lines;
    std::string body;  // the console after the title
};

// Every report line of these logs has the same column layout; each field is padded to its
// column, so the line is well past the 39-character limit.
std::string column_report(const std::string& time, const std::string& call, const std::string& mod,
                          const std::string& rest) {
    return format("%-7s %-9s %-6s %s\r\n", time.c_str(), call.c_str(), mod.c_str(), rest.c_str());
}

std::vector<bad_log_case> bad_logs() {
    std::vector<bad_log_case> cases;
    cases.push_back({"empty file", [](log_writer&) {}, "", "", {}, {}, too_few});
    cases.push_back({"only Ctrl-Z",
                     [](log_writer& log) { log.add(std::string(4096, '\x1a')); },
                     "",
                     "",
                     {},
                     {},
                     too_few});
    cases.push_back({"a megabyte of NUL bytes",
                     [](log_writer& log) { log.add(std::string(1 << 20, '\0')); },
                     "",
                     "",
                     {},
                     {},
                     too_few});

    // NUL bytes in report lines: what stands before the first NUL is the whole line, so a
    // NUL early in a line drops the line and a NUL late in it drops its last fields.
    cases.push_back(
        {"NUL bytes sprinkled into report lines",
         [](log_writer& log) {
             const std::string my = "140210  DL1ABC  BPSM    2   20  22     2   8    5   40";
             const std::string hs = "140212  W1XYZ   QPSM   -1   41  21    -3   9    7   46";
             log.add(std::string(3, '\0') + my + "\r\n");  // no text at all
             log.add(my + "\r\n");
             log.add(hs.substr(0, 38) + std::string("\0", 1) + "   7   46\r\n");  // 38 before
             log.add(hs + "\r\n");
             log.add(my.substr(0, 10) + std::string("\0", 1) + my.substr(10) + "\r\n");
             log.add(my.substr(0, 50) + std::string("\0\0 40", 5) + "\r\n");  // pwr dropped
             log.add(hs + std::string("\0", 1) + " 99 99 99\r\n");
             log.add(std::string(1000, '\0') + "\r\n");
             log.add(my + std::string("\0", 1));
         },
         "DL1ABC",
         "W1XYZ",
         {{"14/02/10 BPSM 2 20 22 2 8 5 40", 1},
          {"14/02/10 BPSM 2 20 22 2 8 5 ", 1},
          {"14/02/10 BPSM 2 20 22 2 8 5 40", 1}},
         {{"14/02/12 QPSM -1 41 21 -3 9 7 46", 2}},
         "Number of reports on DL1ABC = 3\n"
         "Number of reports on W1XYZ = 2\n\n"
         "E(MY_bias) = 2.0, sd(MY_bias) = 0.00\n"
         "E(HS_bias) = -1.0, sd(HS_bias) = 0.00\n"
         "E(MY_tput) = 20.00 cps, sd(MY_tput) = 0.00 cps\n"
         "E(HS_tput) = 41.00 cps, sd(HS_tput) = 0.00 cps\n"
         "E(MY_SNR)  = 22.00 dB, sd(MY_SNR) = 0.00 dB\n"
         "E(HS_SNR)  = 21.00 dB, sd(HS_SNR) = 0.00 dB\n"
         "E(MY_dfrq) = 2.00 Hz, sd(MY_dfrq) = 0.00 Hz\n"
         "E(HS_dfrq) = -3.00 Hz, sd(HS_dfrq) = 0.00 Hz\n"
         "E(MY_phs)  = 8.00 deg., sd(MY_phs) = 0.00 deg.\n"
         "E(HS_phs)  = 9.00 deg., sd(HS_phs) = 0.00 deg.\n"
         "E(MY_ecc)  = 5.00%, sd(MY_ecc) = 0.00%\n"
         "E(HS_ecc)  = 7.00%, sd(HS_ecc) = 0.00%\n"
         // 40, 0 and 40: sqrt((3200 - 3 * (80/3)^2) / 2) = sqrt(1600/3)
         "E(MY_pwr)  = 26.67%, sd(MY_pwr) = 23.09%\n"
         "E(HS_pwr)  = 46.00%, sd(HS_pwr) = 0.00%\n\n"
         "Error correcting capability exceeded 0 times on MY link\n"
         "Error correcting capability exceeded 0 times on HS link\n\n"
         "maximum \"MY\" throughput = 20 cps, maximum \"MY\" SNR = 22 dB\n"
         "maximum \"HS\" throughput = 41 cps, maximum \"HS\" SNR = 21 dB\n\n"
         "Modulation counts:\n"
         "MY: 3 BPSM 0 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM\n"
         "HS: 0 BPSM 2 QPSM 0 8PSM 0 8P2A 0 16P4A 0 16PSM\n"});

    // Comment lines that would be reports but for their "#", then two reports per end.
    {
        end_values my{"DL1ABC", 2, 3, 77, 19, 0, 12, 17, 55, 0, {0, 0, 2, 0, 0, 0}};
        end_values hs{"W1XYZ", 2, -2, 97, 18, 1, 10, 29, 59, 0, {0, 0, 0, 2, 0, 0}};
        cases.push_back({"a million comment lines",
                         [](log_writer& log) {
                             const std::string comment =
                                 "#" + column_report("140210", "G4ABC", "BPSM",
                                                     "  9   99  99     9   9    9   99");
                             for (int i = 0; i < 1000000; ++i)
                                 log.add(comment);
                             for (int i = 0; i < 2; ++i) {
                                 log.add(column_report("140216", "DL1ABC", "8PSM",
                                                       "  3   77  19     0  12   17   55"));
                                 log.add(column_report("140219", "W1XYZ", "8P2A",
                                                       " -2   97  18     1  10   29   59"));
                             }
                         },
                         "DL1ABC",
                         "W1XYZ",
                         {{"14/02/16 8PSM 3 77 19 0 12 17 55", 2}},
                         {{"14/02/19 8P2A -2 97 18 1 10 29 59", 2}},
                         summary_body(my, hs)});
    }

    // The log's last line is 100 MB of report fields with no line end: judged whole, it is one
    // more HS report, and only its first ten runs count.
    {
        end_values my{"DL1ABC", 2, 2, 20, 22, 2, 8, 0, 39, 0, {2, 0, 0, 0, 0, 0}};
        end_values hs{"W1XYZ", 2, -1, 41, 21, -3, 9, 7, 46, 0, {0, 2, 0, 0, 0, 0}};
        cases.push_back({"a 100 MB line without a line end",
                         [](log_writer& log) {
                             const std::string my_report = column_report(
                                 "140210", "DL1ABC", "BPSM", "  2   20  22     2   8    0   39");
                             log.add(my_report);
                             log.add(column_report("140212", "W1XYZ", "QPSM",
                                                   " -1   41  21    -3   9    7   46"));
                             log.add(my_report);
                             std::string unit = "140212 W1XYZ QPSM -1 41 21 -3 9 7 46 ";
                             std::string block;
                             while (block.size() < (1 << 20))
                                 block += unit;
                             log.flush();
                             for (int i = 0; i < 100; ++i)
                                 log.add(block);
                         },
                         "DL1ABC",
                         "W1XYZ",
                         {{"14/02/10 BPSM 2 20 22 2 8 0 39", 2}},
                         {{"14/02/12 QPSM -1 41 21 -3 9 7 46", 2}},
                         summary_body(my, hs)});
    }

    // Ten stations take turns; only the first two are the link, and near misses of their calls
    // (other case, a prefix, a suffix) belong to neither end.
    {
        const std::vector<std::string> calls = {"DL1ABC",  "W1XYZ",  "G4ABC",  "dl1abc", "DL1AB",
                                                "W1XYZ/P", "JA1XYZ", "VK2ABC", "F5ABC",  "K1ABC"};
        end_values my{"DL1ABC", 7, 1, 50, 12, -4, 6, 10, 70, 0, {0, 0, 0, 0, 7, 0}};
        end_values hs{"W1XYZ", 7, 0, 60, 14, 4, -6, 20, 80, 0, {0, 0, 0, 0, 0, 7}};
        cases.push_back({"ten stations",
                         [calls](log_writer& log) {
                             for (int round = 0; round < 7; ++round) {
                                 for (std::size_t k = 0; k < calls.size(); ++k) {
                                     std::string values =
                                         k == 0   ? "  1   50  12    -4   6   10   70"
                                         : k == 1 ? "  0   60  14     4  -6   20   80"
                                                  : format("%3zu  %3zu  %2zu  %4zu %3zu   XX  %3zu",
                                                           k, k * 10, k, k, k, k);
                                     log.add(column_report("120000", calls[k],
                                                           k == 1 ? "16PSM" : "16P4A", values));
                                 }
                             }
                             log.add(column_report("120001", "G4ABC", "BPSM",
                                                   "  9   99  99     9   9   XX   99"));
                         },
                         "DL1ABC",
                         "W1XYZ",
                         {{"12/00/00 16P4A 1 50 12 -4 6 10 70", 7}},
                         {{"12/00/00 16PSM 0 60 14 4 -6 20 80", 7}},
                         summary_body(my, hs)});
    }

    // 40,000 reports per end: every count, the "XX" counts and some modulation counts pass
    // 32,767, and the sums of squares of tp and df pass even the unsigned 32-bit range.
    {
        end_values my{"DL1ABC", 40000, -3, 400, -5, -120, 33, 47, 100, 35000, {33000, 7000}};
        end_values hs{
            "W1XYZ", 40000, 2, 150, 18, -350, -20, 0, 63, 32768, {0, 0, 0, 4000, 0, 36000}};
        cases.push_back(
            {"40,000 reports per end",
             [](log_writer& log) {
                 for (int i = 0; i < 40000; ++i) {
                     log.add(column_report(
                         "235959", "DL1ABC", i < 33000 ? "BPSM" : "QPSM",
                         format(" -3  400  -5  -120  33   %s  100", i < 5000 ? "47" : "XX")));
                     log.add(column_report(
                         "000000", "W1XYZ", i < 4000 ? "8P2A" : "16PSM",
                         format("  2  150  18  -350 -20   %s   63", i < 32768 ? "XX" : " 0")));
                 }
             },
             "DL1ABC",
             "W1XYZ",
             {{"23/59/59 BPSM -3 400 -5 -120 33 47 100", 5000},
              {"23/59/59 BPSM -3 400 -5 -120 33 110 100", 28000},
              {"23/59/59 QPSM -3 400 -5 -120 33 110 100", 7000}},
             {{"00/00/00 8P2A 2 150 18 -350 -20 110 63", 4000},
              {"00/00/00 16PSM 2 150 18 -350 -20 110 63", 28768},
              {"00/00/00 16PSM 2 150 18 -350 -20 0 63", 7232}},
             summary_body(my, hs)});
    }
    return cases;
}

std::string expected_data_file(const std::string& call, const std::string& date, bool his,
                               const std::vector<data_lines>& lines) {
    std::string file = data_header(call, date, his);
    for (const data_lines& l : lines) {
        for (long long i = 0; i < l.count; ++i)
            file += l.line + "\r\n";
    }
    return file;
}

// Data files run to 40,000 lines, too many for a full diff: show where they part.
std::string first_difference(const std::string& actual, const std::string& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    std::size_t line = std::count(actual.begin(), actual.begin() + at, '\n') + 1;
    std::size_t from = actual.rfind('\n', at == 0 ? 0 : at - 1);
    from = from == std::string::npos ? 0 : from + 1;
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference in line " + std::to_string(line) +
           ":\n  actual:   " + actual.substr(from, 80) +
           "\n  expected: " + expected.substr(from, 80);
}

TEST(BadInput, EachLogEndsWithItsSummaryOrTheNoDataLine) {
    for (const bad_log_case& c : bad_logs()) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        {
            log_writer log(dir.at(typed_name));
            c.write_log(log);
        }
        std::string console = run_on_written_log(dir);
        EXPECT_EQ(console, c.body);

        const std::vector<std::string> outputs = output_names(typed_name);
        std::string sum = read_file(dir.at(outputs[0]));
        std::string date = date_after(sum, "Summary date: ");
        ASSERT_NE(date, "") << sum.substr(0, 200);
        bool complete = c.body != too_few;
        EXPECT_EQ(sum,
                  crlf("Statistical Summary of CLOVER status data.\nInput file is [" + typed_name +
                       "].\nMYcall (\"MY\") = " + c.my_call + "; HIScall (\"HS\") = " + c.hs_call +
                       ".\nSummary date: " + date + "\n\n" + (complete ? c.body : "")));

        std::string my_file = read_file(dir.at(outputs[1]));
        std::string his_file = read_file(dir.at(outputs[2]));
        std::string my_expected = expected_data_file(c.my_call, date, false, c.my_lines);
        std::string his_expected = expected_data_file(c.hs_call, date, true, c.hs_lines);
        EXPECT_TRUE(my_file == my_expected) << first_difference(my_file, my_expected);
        EXPECT_TRUE(his_file == his_expected) << first_difference(his_file, his_expected);
        for (std::size_t i = 3; i < outputs.size(); ++i) {
            SCOPED_TRACE(outputs[i]);
            EXPECT_EQ(read_file(dir.at(outputs[i])).empty(), !complete);
        }
    }
}

// Binary bytes, a Ctrl-Z here and there removed so that the reader goes through all of them.
// What they give depends on every byte; what must hold is that the run ends calmly with
// either the no-data line or a whole summary body.
TEST(BadInput, RandomBinaryBytesEndCalmly) {
    scratch_dir dir;
    {
        std::mt19937_64 random(20240611);
        std::string bytes(1 << 20, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random() & 0xff);
            if (c == '\x1a') c = '\x1b';
        }
        log_writer log(dir.at(typed_name));
        log.add(bytes);
        log.add("\x1a trailing bytes after the end of the log");
    }
    std::string console = run_on_written_log(dir);
    if (console != too_few) {
        EXPECT_TRUE(console.starts_with("Number of reports on ")) << console;
        EXPECT_TRUE(console.ends_with(" 16PSM\n")) << console;
        EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 27) << console;
    }
}

}  // namespace
