// The table of many logs, run as a user would: its rows against the single runs' summaries, its
// quoting, every status, the order of the rows for any worker count, and that it writes nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_helpers.h"
#include "table_rows.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

using row = table_row;

// Every number the summary prints, in its order: tokens that are numbers once a trailing comma
// or percent sign is off.
std::vector<std::string> summary_numbers(const std::string& console) {
    static const std::regex number(R"(-?\d+(\.\d+)?)");
    std::vector<std::string> numbers;
    // Reading starts behind the title, so digits printed before it or within it are not counted.
    std::istringstream words(console.substr(console.find(title) + title.size()));
    for (std::string word; words >> word;) {
        while (!word.empty() && (word.back() == ',' || word.back() == '%'))
            word.pop_back();
        // The whole word has to match, so a time such as 14:02:10 or a word that merely contains
        // digits is passed over. A word like "12.50%," is accepted because the loop above has
        // already stripped both trailing signs.
        if (std::regex_match(word, number)) numbers.push_back(word);
    }
    return numbers;
}

// The summary's numbers as the table's columns of the end's row name them: reports, the means
// and deviations, "XX" count, maxima, modulation counts (the times come from elsewhere).
std::vector<std::pair<std::string, std::string>> summary_columns(const std::vector<std::string>& s,
                                                                 int end) {
    std::vector<std::pair<std::string, std::string>> columns = {{"reports", s[end]}};
    for (std::size_t q = 0; q < quantity_columns.size(); ++q) {
        columns.push_back({quantity_columns[q] + "_mean", s[2 + 4 * q + 2 * end]});
        columns.push_back({quantity_columns[q] + "_sd", s[3 + 4 * q + 2 * end]});
    }
    columns.push_back({"ecc_exceeded", s[30 + end]});
    columns.push_back({"max_tput", s[32 + 2 * end]});
    columns.push_back({"max_snr", s[33 + 2 * end]});
    const char* modulations[] = {"BPSM", "QPSM", "8PSM", "8P2A", "16P4A", "16PSM"};
    for (int m = 0; m < 6; ++m)
        columns.push_back({modulations[m], s[36 + 6 * end + m]});
    return columns;
}

// A file's row as standard input's: its name "-" and no date.
row as_standard_input(row r) {
    r["log"] = "-";
    r["date"].clear();
    r["date_source"].clear();
    return r;
}

TEST(CsvTable, RowsCarryTheSummariesNumbers) {
    struct fixture {
        std::string name;
        std::string bytes;
        std::string first[2], last[2], duration[2], days[2];
    };
    const std::vector<fixture> logs = {
        {"sample.log",
         read_file(source_path("examples/sample.log")),
         {"14:02:10", "14:02:12"},
         {"15:04:42", "15:04:44"},
         {"3752", "3752"},
         {"0", "0"}},
        {"midnight.log",
         read_file(source_path("examples/midnight.log")),
         {"23:30:00", "23:30:02"},
         {"00:32:32", "00:32:34"},
         {"3752", "3752"},
         {"1", "1"}},
        // The first report is the far station's here: it is the MY end.
        {"odd.log",
         small_log(3001, 86101),
         {"23:55:01", "23:55:02"},
         {"00:45:01", "00:45:00"},
         {"3000", "2998"},
         {"1", "1"}},
    };
    scratch_dir table_dir;
    std::vector<std::string> args = {"--csv"};
    for (const fixture& log : logs) {
        write_file(table_dir.at(log.name), log.bytes);
        args.push_back(log.name);
    }
    run_result table = run_linkstat(table_dir, "", args);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "");
    std::vector<row> rows = table_rows(table.out);
    ASSERT_EQ(rows.size(), 2 * logs.size());

    for (std::size_t i = 0; i < logs.size(); ++i) {
        SCOPED_TRACE(logs[i].name);
        scratch_dir single;
        write_file(single.at("LOG"), logs[i].bytes);
        run_result summary = run_linkstat(single, "LOG\n");
        ASSERT_EQ(summary.status, 0);
        std::vector<std::string> numbers = summary_numbers(summary.out);
        ASSERT_EQ(numbers.size(), 48u) << summary.out;
        for (int end = 0; end < 2; ++end) {
            const row& r = rows[2 * i + end];
            EXPECT_EQ(r["log"], logs[i].name);
            EXPECT_EQ(r["end"], end == 0 ? "MY" : "HS");
            EXPECT_NE(summary.out.find("Number of reports on " + r["call"] + " = " + r["reports"]),
                      std::string::npos);
            for (const auto& [column, number] : summary_columns(numbers, end))
                EXPECT_EQ(r[column], number) << column;
            EXPECT_EQ(r["first"], logs[i].first[end]);
            EXPECT_EQ(r["last"], logs[i].last[end]);
            EXPECT_EQ(r["duration_s"], logs[i].duration[end]);
            EXPECT_EQ(r["status"], "ok");
            EXPECT_EQ(r["days"], logs[i].days[end]);
        }
    }
}

TEST(CsvTable, NamesWithCommasQuotesAndLineEndsAndCallsWithQuotesAreQuoted) {
    scratch_dir dir;
    const std::string log = small_log(40, 0);
    write_file(dir.at("plain.log"), log);
    const std::vector<std::string> names = {"a,b.log", "say \"hi\".log", "cr\r.log", "lf\n.log",
                                            "\xe4\xf6 ;'.log"};
    std::vector<std::string> args = {"--csv", "plain.log"};
    // Each its own bytes (a comment apart), or all but the first would be duplicates.
    for (const std::string& name : names) {
        write_file(dir.at(name), log + "# " + std::to_string(args.size()) + "\r\n");
        args.push_back(name);
    }
    run_result run = run_linkstat(dir, "", args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string header = run.out.substr(0, run.out.find("\r\n") + 2);
    std::string body = run.out.substr(header.size());
    std::string plain_rows = body.substr(0, body.find("\r\n", body.find("\r\n") + 2) + 2);
    const std::vector<std::string> quoted = {"\"a,b.log\"", "\"say \"\"hi\"\".log\"",
                                             "\"cr\r.log\"", "\"lf\n.log\"", "\xe4\xf6 ;'.log"};
    std::string expected = header + plain_rows;
    for (const std::string& name : quoted)
        expected += replace_all(plain_rows, "plain.log", name);
    EXPECT_EQ(run.out, expected);
    std::vector<row> rows = table_rows(run.out);
    ASSERT_EQ(rows.size(), 2 * (names.size() + 1));
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(rows[2 * (i + 1)]["log"], names[i]);

    // A call is a word of the log, which a comma or a CR would end; a quote it can hold.
    write_file(dir.at("calls.log"),
               replace_all(replace_all(log, "DL1ABC", "\"DL1\"A"), "W1XYZ ", "W1\"XY\""));
    run = run_linkstat(dir, "", {"--csv", "calls.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\r\ncalls.log,MY,\"\"\"DL1\"\"A\",20,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r\ncalls.log,HS,\"W1\"\"XY\"\"\",20,"), std::string::npos) << run.out;
    rows = table_rows(run.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["call"], "\"DL1\"A");
    EXPECT_EQ(rows[1]["call"], "W1\"XY\"");
}

// A name or call that begins as a formula is shown as text; standard input's "-" and every
// number stay as they are.
TEST(CsvTable, CellsThatBeginAsFormulasGetAQuote) {
    struct test_case {
        std::string name, my_call, hs_call;
    };
    const std::vector<test_case> cases = {
        {"=1+1.log", "=1+1", "W1XYZ "},  {"+A1.log", "+A1", "-2+3"},
        {"-x.log", "@SUM(1)", "W1XYZ "}, {"@x.log", "DL1ABC", "=A1"},
        {"\tx.log", "DL1ABC", "W1XYZ "}, {"\rx.log", "DL1ABC", "W1XYZ "},
    };
    scratch_dir dir;
    std::vector<std::string> args = {"--csv", "--"};
    for (const test_case& c : cases) {
        std::string log =
            replace_all(replace_all(small_log(40, 0), "DL1ABC", c.my_call), "W1XYZ ", c.hs_call);
        // Each its own bytes, a comment apart, or the copies would be passed over.
        write_file(dir.at(c.name), log + "# " + std::to_string(args.size()) + "\r\n");
        args.push_back(c.name);
    }
    args.push_back("-");
    run_result run = run_linkstat_redirected(dir, dir.at("=1+1.log"), args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<row> rows = table_rows(run.out);
    ASSERT_EQ(rows.size(), 2 * cases.size() + 2);
    auto as_text = [](std::string cell) {
        if (cell.back() == ' ') cell.pop_back();
        return cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@' ? "'" + cell
                                                                                    : cell;
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(cases[i].name));
        const row& my = rows[2 * i];
        const row& hs = rows[2 * i + 1];
        EXPECT_EQ(my["log"], "'" + cases[i].name);
        EXPECT_EQ(hs["log"], "'" + cases[i].name);
        EXPECT_EQ(my["call"], as_text(cases[i].my_call));
        EXPECT_EQ(hs["call"], as_text(cases[i].hs_call));
        EXPECT_EQ(my["status"], "ok");
    }
    // Standard input keeps its name; its numbers are the first log's, minus signs and all.
    const row& input = rows[2 * cases.size()];
    EXPECT_EQ(input["log"], "-");
    EXPECT_EQ(input["call"], "'=1+1");
    EXPECT_EQ(input, as_standard_input(rows[0]));
}

// The columns of the log itself, of the end's call and of its times; the others are the end's
// estimates and counts.
const std::set<std::string> not_counts = {"log",        "end",    "call", "first", "last",
                                          "duration_s", "status", "days", "date",  "date_source"};

TEST(CsvTable, EveryStatusAndTheExitStatusItGives) {
    scratch_dir dir;
    write_file(dir.at("good.log"), small_log(30, 0));
    write_file(dir.at("few.log"), small_log(3, 0));
    write_file(dir.at("one.log"), small_log(1, 0));
    fs::create_directory(dir.at("folder"));
    struct test_case {
        std::vector<std::string> logs;
        int status;
        std::string err;
        std::vector<std::string> statuses;  // one per log
    };
    const std::vector<test_case> cases = {
        {{"good.log"}, 0, "", {"ok"}},
        {{"few.log", "one.log", "good.log"}, 0, "", {"not enough data", "not enough data", "ok"}},
        // The second good.log is a copy of the first.
        {{"good.log", "missing.log", "good.log"},
         1,
         "Cannot open missing.log\nlinkstat: missing.log: No such file or directory\n",
         {"ok", "cannot open", "duplicate"}},
        {{""}, 1, "No input file name given.\n", {"cannot open"}},
        // Standard input is a directory here: it opens, but every read fails.
        {{"-", "good.log"},
         1,
         "Cannot read -\nlinkstat: -: Is a directory\n",
         {"cannot read", "ok"}},
    };
    for (const test_case& c : cases) {
        std::vector<std::string> args = {"--csv"};
        args.insert(args.end(), c.logs.begin(), c.logs.end());
        SCOPED_TRACE(testing::PrintToString(args));
        run_result run = run_linkstat_redirected(dir, dir.at("folder"), args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        std::vector<row> rows = table_rows(run.out);
        ASSERT_EQ(rows.size(), 2 * c.logs.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const row& r = rows[i];
            const std::string& status = c.statuses[i / 2];
            EXPECT_EQ(r["log"], c.logs[i / 2]);
            EXPECT_EQ(r["status"], status);
            bool failed = status.starts_with("cannot") || status == "duplicate";
            bool counted = status == "ok" || status == "not enough data";
            if (failed) {
                EXPECT_EQ(r["call"], "") << "call";
            }
            EXPECT_EQ(r["reports"].empty(), failed) << "reports";
            for (const std::string& column : r.columns()) {
                bool estimate = column.ends_with("_mean") || column.ends_with("_sd");
                if (estimate) {
                    EXPECT_EQ(r[column].empty(), status != "ok") << column;
                } else if (!not_counts.contains(column)) {
                    EXPECT_EQ(r[column].empty(), !counted) << column;
                }
            }
        }
    }
    // With too few reports the counts are still those of the log.
    run_result few = run_linkstat(dir, "", {"--csv", "few.log", "one.log"});
    std::vector<row> rows = table_rows(few.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["reports"], "2");
    EXPECT_EQ(rows[1]["reports"], "1");
    EXPECT_EQ(rows[2]["call"], "DL1ABC");
    EXPECT_EQ(rows[2]["reports"], "0") << "one report names no far end, and counts nowhere";
    EXPECT_EQ(rows[3]["call"], "");
}

TEST(CsvTable, StandardInputIsALogAndIsReadOnce) {
    scratch_dir dir;
    write_file(dir.at("good.log"), small_log(50, 3));
    run_result from_file = run_linkstat(dir, "", {"--csv", "good.log"});
    run_result from_input = run_linkstat_redirected(dir, dir.at("good.log"), {"--csv", "-", "-"});
    ASSERT_EQ(from_input.status, 0) << from_input.err;
    std::vector<row> file_rows = table_rows(from_file.out);
    std::vector<row> input_rows = table_rows(from_input.out);
    ASSERT_EQ(input_rows.size(), 4u);
    for (int end = 0; end < 2; ++end) {
        EXPECT_EQ(input_rows[end], as_standard_input(file_rows[end]));
        // The second "-" finds the input at its end: a log without reports.
        EXPECT_EQ(input_rows[2 + end]["reports"], "0");
        EXPECT_EQ(input_rows[2 + end]["status"], "not enough data");
    }
}

// The JSON Lines of the same logs are the table's rows, value for value, for a JSON tool: each
// line parsed alone by Python's json module, also for names and calls that a spreadsheet, a
// shell or a JSON parser would take for something else, and names that are not UTF-8.
TEST(CsvTable, JsonLinesAreTheTablesRowsForJsonTools) {
    scratch_dir dir;
    const std::string sample = read_file(source_path("examples/sample.log"));
    // The replacement calls keep the width of six characters. The names mix shell, CSV and JSON
    // special characters, a control character, a line feed, valid UTF-8 and, in the last one,
    // bytes that are not valid UTF-8.
    const std::vector<std::pair<std::string, std::string>> logs = {
        {"sample.log", sample},
        {"midnight.log", read_file(source_path("examples/midnight.log"))},
        {"=cmd|' -C calc'!A0.log", replace_all(sample, "W1XYZ ", "=1+1  ")},
        {"a\"b\\c,d\x01\nend.log", replace_all(sample, "DL1ABC", "@x\"y\\z")},
        {"caf\xc3\xa9.log", sample},
        {"\xe9t\xe9.log", small_log(1, 0)},
    };
    std::vector<std::string> args;
    for (const auto& [name, bytes] : logs) {
        write_file(dir.at(name), bytes);
        args.push_back(name);
    }
    args.push_back("missing.log");
    std::vector<std::string> csv_args = {"--csv"}, json_args = {"--json"};
    csv_args.insert(csv_args.end(), args.begin(), args.end());
    json_args.insert(json_args.end(), args.begin(), args.end());
    run_result table = run_linkstat(dir, "", csv_args);
    run_result lines = run_linkstat(dir, "", json_args);
    // Both formats get the same arguments, including the missing log, so the exit status and the
    // error text have to agree before the rows are compared.
    EXPECT_EQ(lines.status, table.status);
    EXPECT_EQ(lines.err, table.err);
    // JSON Lines end in a bare LF, unlike the table. None of the names contains a CR, so a single
    // one in the output would be a wrong line end.
    EXPECT_EQ(lines.out.find("\r"), std::string::npos);
    // The two outputs are stored beside the run folder and not in it, so they do not mix with the
    // logs.
    fs::path csv_file = dir.run().parent_path() / "table.csv";
    fs::path json_file = dir.run().parent_path() / "table.jsonl";
    write_file(csv_file, table.out);
    write_file(json_file, lines.out);
    std::string check = "python3 " +
                        shell_quote(source_path("tests/json_lines_check.py").string()) + " " +
                        shell_quote(csv_file.string()) + " " + shell_quote(json_file.string());
    EXPECT_EQ(std::system(check.c_str()), 0) << lines.out;
}

// A pipe has no size to stop at: it is read to its end, through many reads.
TEST(CsvTable, APipeOnStandardInputIsReadToItsEnd) {
    scratch_dir dir;
    write_file(dir.at("long.log"), small_log(6000, 2));
    run_result from_file = run_linkstat(dir, "", {"--csv", "long.log"});
    fs::path out = dir.run().parent_path() / "piped";
    std::string line = "cd " + shell_quote(dir.run().string()) + " && cat long.log | " +
                       program_command() + " --csv - >" + shell_quote(out.string());
    ASSERT_EQ(std::system(line.c_str()), 0);
    std::vector<row> file_rows = table_rows(from_file.out);
    std::vector<row> piped_rows = table_rows(read_file(out));
    ASSERT_EQ(piped_rows.size(), 2u);
    for (int end = 0; end < 2; ++end)
        EXPECT_EQ(piped_rows[end], as_standard_input(file_rows[end]));
    EXPECT_EQ(piped_rows[0]["reports"], "3000");
}

TEST(CsvTable, RowsKeepTheArgumentOrderForEveryWorkerCount) {
    scratch_dir dir;
    std::vector<std::string> logs;
    // Sizes that vary a lot, so that later logs are often done before earlier ones.
    for (int i = 0; i < 40; ++i) {
        std::string name = "log" + std::to_string(i) + ".txt";
        int reports = i % 7 == 0 ? 20000 : 2 + (i * 37) % 300;
        write_file(dir.at(name), small_log(reports, i));
        logs.push_back(name);
    }
    logs.push_back("missing.log");
    logs.push_back("log0.txt");
    const std::vector<std::string> job_options = {"-j1", "-j3", "-j16", "--jobs=2", "--csv"};
    std::string first_out;
    for (const std::string& jobs : job_options) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> args = {"--csv", jobs};
        args.insert(args.end(), logs.begin(), logs.end());
        run_result run = run_linkstat(dir, "", args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  "Cannot open missing.log\nlinkstat: missing.log: No such file or directory\n");
        std::vector<row> rows = table_rows(run.out);
        ASSERT_EQ(rows.size(), 2 * logs.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]["log"], logs[i / 2]);
            EXPECT_EQ(rows[i]["end"], i % 2 ? "HS" : "MY");
        }
        if (first_out.empty()) first_out = run.out;
        EXPECT_EQ(run.out, first_out) << "the bytes differ from those of " << job_options[0];
    }
}

TEST(CsvTable, WritesNoFile) {
    scratch_dir dir;
    write_file(dir.at("a.log"), small_log(30, 0));
    write_file(dir.at("b.log"), small_log(3, 0));
    auto before = files_in(dir.run());
    // A log with too few reports, a missing one and a repeated one are included, so the paths
    // beside the ordinary one are covered as well.
    run_result run = run_linkstat(dir, "", {"--csv", "a.log", "b.log", "missing", "a.log"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(files_in(dir.run()), before);
}

// Writing to /dev/full fails with "no space left" on Linux, which gives a full disk without
// needing one. The 300 logs make 600 rows, and the error must still be reported once only, as the
// exact comparison of the error text demands.
TEST(CsvTable, AFullStandardOutputFails) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    scratch_dir dir;
    std::vector<std::string> args = {"--csv"};
    for (int i = 0; i < 300; ++i) {
        std::string name = "log" + std::to_string(i);
        write_file(dir.at(name), small_log(4, i));
        args.push_back(name);
    }
    run_result run = run_linkstat_redirected(dir, "/dev/null", args, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Cannot write standard output\nlinkstat: standard output: No space left on device\n");
}

// Each log is closed once it is read: more logs than may be open at once are all read.
TEST(CsvTable, ReadsMoreLogsThanMayBeOpenAtOnce) {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // The lower of 64 and the present limit is taken, so the soft limit is never raised. With 64,
    // the loop below passes 192 logs, three times what could be open together. The same file
    // serves for each of them, as an open file counts once for each time it is opened.
    rlim_t most_open = std::min<rlim_t>(64, old.rlim_cur);
    scratch_dir dir;
    write_file(dir.at("a.log"), small_log(30, 0));
    std::vector<std::string> args = {"--csv", "-j4"};
    for (rlim_t i = 0; i < 3 * most_open; ++i)
        args.push_back("a.log");
    // The limit is the test's own, so that the program (and any emulator) inherits it.
    rlimit low{most_open, old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    run_result run = run_linkstat(dir, "", args);
    // The old limit returns right after the run and before the results are looked at, so neither
    // the checks nor the following tests work under the low one.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Two of the arguments are options, and each of the others is a log with two rows.
    EXPECT_EQ(table_rows(run.out).size(), 2 * (args.size() - 2));
}

TEST(CsvTable, MemoryGrowsWithTheWorkersNotWithTheLogs) {
#if defined(LINKSTAT_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own memory is not the program's";
#endif
    scratch_dir dir;
    write_file(dir.at("big.log"), small_log(50000, 0));
    // Gives the peak memory of one run over `copies` times the same log, or a negative number
    // where it could not be measured. Output goes to /dev/null, and the four workers are the same
    // in both runs, so the number of logs is the only difference.
    auto peak = [&](int copies) {
        std::vector<std::string> args = {"--csv", "-j4"};
        for (int i = 0; i < copies; ++i)
            args.push_back("big.log");
        run_result run = run_linkstat_redirected(dir, "/dev/null", args, "/dev/null");
        EXPECT_EQ(run.status, 0) << run.err;
        return run.peak_kib;
    };
    // Four copies already give each of the four workers a log. From there to 200 copies the peak
    // may grow by less than 1 MiB in all, far too little for holding on to the contents of 196
    // more logs of 50000 reports.
    long few = peak(4);
    if (few < 0) GTEST_SKIP() << "GNU time (/usr/bin/time) is not installed";
    long many = peak(200);
    EXPECT_LT(many - few, 1024) << "peak " << few << " KiB for 4 logs, " << many << " KiB for 200";
}

}  // namespace
}  // namespace linkstat_test

namespace linkstat_test {
namespace {

// The date and its source of each log's MY row.
std::vector<std::string> dates_of(const std::string& table) {
    std::vector<std::string> dates;
    std::vector<row> rows = table_rows(table);
    for (std::size_t i = 0; i < rows.size(); i += 2)
        dates.push_back(rows[i]["date"] + " " + rows[i]["date_source"]);
    return dates;
}

TEST(CsvTable, DatesComeFromTheOwnNameElseTheModificationTimeInTheLocalZone) {
    scratch_dir dir;
    const std::string log = small_log(40, 0);
    fs::create_directory(dir.at("2026-10-10"));
    write_file(dir.at("st_2026-11-03.log"), log);
    write_file(dir.at("st20261104.log"), log);
    write_file(dir.at("2026-10-10/plain.log"), log);  // a folder's date does not count
    write_file(dir.at("midnight.log"), read_file(source_path("examples/midnight.log")));
    touch(dir.at("2026-10-10/plain.log"), "2026-12-01 23:30:00");
    // The session crossed midnight: it started the day before its end.
    touch(dir.at("midnight.log"), "2026-12-02 00:40:00");
    const std::vector<std::string> args = {"--csv",          "st_2026-11-03.log",
                                           "st20261104.log", "2026-10-10/plain.log",
                                           "midnight.log",   "-"};
    struct test_case {
        const char* tz;
        std::string plain, midnight;
    };
    // The two files are dated 23:30 UTC on December 1 and 00:40 UTC on December 2. In CET-1, one
    // hour east, plain.log is at 00:30 on December 2. In EST+5 midnight.log is at 19:40 on
    // December 1, and one day is taken off for the crossing, which gives November 30. In UTC the
    // same step leads from December 2 to December 1.
    const std::vector<test_case> cases = {
        {"UTC0", "2026-12-01 mtime", "2026-12-01 mtime"},
        {"CET-1", "2026-12-02 mtime", "2026-12-01 mtime"},
        {"EST+5", "2026-12-01 mtime", "2026-11-30 mtime"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.tz);
        // Has to be created before the run, and its end at the close of each pass restores the
        // zone for the next case.
        time_zone zone(c.tz);
        run_result run = run_linkstat_redirected(dir, "/dev/null", args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The first two dates come from the names and must not move with the zone. The single
        // blank is standard input, which has neither a name nor a modification time to go by here.
        EXPECT_EQ(dates_of(run.out), (std::vector<std::string>{"2026-11-03 name", "2026-11-04 name",
                                                               c.plain, c.midnight, " "}));
    }
}

TEST(CsvTable, SinceAndUntilPickSessionsByTheirDate) {
    scratch_dir dir;
    const std::vector<std::string> names = {"a_2026-11-30.log", "b_2026-12-01.log",
                                            "c_2026-12-02.log", "d_2026-12-03.log"};
    std::vector<std::string> args = {"--csv", "--since", "2026-12-01", "--until", "2026-12-02"};
    for (const std::string& name : names) {
        write_file(dir.at(name), small_log(40, 0));
        args.push_back(name);
    }
    args.push_back("gone_2026-01-01.log");  // a failure is listed whatever its date
    run_result run = run_linkstat(dir, "", args);
    EXPECT_EQ(run.status, 1);
    std::vector<row> rows = table_rows(run.out);
    std::vector<std::string> logs;
    for (std::size_t i = 0; i < rows.size(); i += 2)
        logs.push_back(rows[i]["log"]);
    EXPECT_EQ(logs, (std::vector<std::string>{"b_2026-12-01.log", "c_2026-12-02.log",
                                              "gone_2026-01-01.log"}));
    run_result undated =
        run_linkstat_redirected(dir, dir.at(names[0]), {"--csv", "--since", "2026-01-01", "-"});
    EXPECT_EQ(undated.status, 0);
    EXPECT_EQ(table_rows(undated.out).size(), 0u) << "standard input has no date to pick it by";
}

// The log with its first two reports swapped: the far end's comes first, and each end's own
// reports keep their order.
std::string far_end_first(const std::string& log) {
    // The three positions are the starts of the first, second and third report, found by their CR
    // LF. The log therefore needs one comment line and at least two reports. The rest is copied
    // unchanged, and it may be empty.
    std::size_t first = log.find("\r\n") + 2;  // after the comment line
    std::size_t second = log.find("\r\n", first) + 2;
    std::size_t third = log.find("\r\n", second) + 2;
    return log.substr(0, first) + log.substr(second, third - second) +
           log.substr(first, second - first) + log.substr(third);
}

TEST(CsvTable, MyNamesTheMyEndInTheTableAndTheSingleRun) {
    scratch_dir dir;
    const std::string log = small_log(60, 0);  // DL1ABC reports first
    write_file(dir.at("whole.log"), log);
    write_file(dir.at("swapped.log"), far_end_first(log));
    run_result plain = run_linkstat(dir, "", {"--csv", "whole.log", "swapped.log"});
    run_result mine = run_linkstat(dir, "", {"--csv", "--my", "DL1ABC", "swapped.log"});
    run_result absent = run_linkstat(dir, "", {"--csv", "--my", "K0NONE", "whole.log"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(mine.status, 0) << mine.err;
    std::vector<row> plain_rows = table_rows(plain.out);
    std::vector<row> my_rows = table_rows(mine.out);
    ASSERT_EQ(plain_rows.size(), 4u);
    ASSERT_EQ(my_rows.size(), 2u);
    EXPECT_EQ(plain_rows[2]["call"], "W1XYZ") << "without --my the first report names MY";
    for (int end = 0; end < 2; ++end) {
        row expected = plain_rows[end];
        expected["log"] = "swapped.log";
        EXPECT_EQ(my_rows[end], expected);
    }
    std::vector<row> absent_rows = table_rows(absent.out);
    ASSERT_EQ(absent_rows.size(), 2u);
    EXPECT_EQ(absent_rows[0]["call"], "K0NONE");
    EXPECT_EQ(absent_rows[0]["reports"], "0");
    EXPECT_EQ(absent_rows[1]["call"], "DL1ABC");
    EXPECT_EQ(absent_rows[0]["status"], "my call absent");

    // The single run's files of the swapped log with --my are those of the whole log without.
    scratch_dir whole, swapped;
    write_file(whole.at("LOG"), log);
    write_file(swapped.at("LOG"), far_end_first(log));
    run_result a = run_linkstat(whole, "", {"LOG"});
    run_result b = run_linkstat(swapped, "", {"--my", "DL1ABC", "LOG"});
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(undated(b.out), undated(a.out));
    std::map<std::string, std::string> a_files = undated_files_in(whole.run());
    std::map<std::string, std::string> b_files = undated_files_in(swapped.run());
    a_files.erase("LOG");
    b_files.erase("LOG");
    EXPECT_EQ(a_files.size(), 10u);
    EXPECT_EQ(b_files, a_files);
}

}  // namespace
}  // namespace linkstat_test
