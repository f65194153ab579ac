// The table of many logs, run as a user would: its rows against the single runs' summaries, its
// quoting, every status, the order of the rows for any worker count, and that it writes nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

using row = std::vector<std::string>;

constexpr std::size_t column_count = 34;
constexpr std::size_t status_column = 30;
constexpr std::size_t days_column = 31;
constexpr std::size_t date_column = 32;
constexpr std::size_t date_source_column = 33;

// An RFC 4180 reader, strict: quotes only around a whole field, every line ended by CR LF.
std::vector<row> read_csv(const std::string& text) {
    std::vector<row> rows;
    row fields;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unclosed quote";
                    return rows;
                }
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (text[i] == '"') {
                    ++i;
                    break;
                } else {
                    field += text[i];
                }
            }
        }
        for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
            EXPECT_NE(text[i], '"') << "a quote inside an unquoted field";
            EXPECT_NE(text[i], '\n') << "a LF without CR";
            field += text[i];
        }
        fields.push_back(field);
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        EXPECT_EQ(text.compare(i, 2, "\r\n"), 0) << "a line that does not end in CR LF";
        i += 2;
        rows.push_back(fields);
        fields.clear();
    }
    return rows;
}

// The rows after the header, every one as wide as the header.
std::vector<row> table_rows(const std::string& text) {
    std::vector<row> rows = read_csv(text);
    EXPECT_FALSE(rows.empty());
    if (rows.empty()) return rows;
    EXPECT_EQ(rows[0].size(), column_count);
    EXPECT_EQ(rows[0][0], "log");
    for (const row& r : rows)
        EXPECT_EQ(r.size(), column_count);
    rows.erase(rows.begin());
    return rows;
}

// Every number the summary prints, in its order: tokens that are numbers once a trailing comma
// or percent sign is off.
std::vector<std::string> summary_numbers(const std::string& console) {
    static const std::regex number(R"(-?\d+(\.\d+)?)");
    std::vector<std::string> numbers;
    std::istringstream words(console.substr(console.find(title) + title.size()));
    for (std::string word; words >> word;) {
        while (!word.empty() && (word.back() == ',' || word.back() == '%'))
            word.pop_back();
        if (std::regex_match(word, number)) numbers.push_back(word);
    }
    return numbers;
}

// The summary's numbers in the order of the table's columns, for the end's row: reports, then
// the means and deviations, "XX" count, maxima, modulation counts (the times come from
// elsewhere).
row numbers_as_columns(const std::vector<std::string>& s, int end) {
    row columns = {s[end]};
    for (int q = 0; q < 7; ++q) {
        columns.push_back(s[2 + 4 * q + 2 * end]);
        columns.push_back(s[3 + 4 * q + 2 * end]);
    }
    columns.push_back(s[30 + end]);
    columns.push_back(s[32 + 2 * end]);
    columns.push_back(s[33 + 2 * end]);
    for (int m = 0; m < 6; ++m)
        columns.push_back(s[36 + 6 * end + m]);
    return columns;
}

// The same columns of a table row.
row counted_columns(const row& r) {
    row columns = {r[3]};
    columns.insert(columns.end(), r.begin() + 7, r.begin() + status_column);
    return columns;
}

// A file's row as standard input's: its name "-" and no date.
row as_standard_input(row r) {
    r[0] = "-";
    r[date_column].clear();
    r[date_source_column].clear();
    return r;
}

// A log of reports from both ends, shaped by `shift`.
std::string small_log(int reports, int shift) {
    return "# link log\r\n" + numbered_reports(reports, shift);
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
            EXPECT_EQ(r[0], logs[i].name);
            EXPECT_EQ(r[1], end == 0 ? "MY" : "HS");
            EXPECT_NE(summary.out.find("Number of reports on " + r[2] + " = " + r[3]),
                      std::string::npos);
            EXPECT_EQ(counted_columns(r), numbers_as_columns(numbers, end));
            EXPECT_EQ(r[4], logs[i].first[end]);
            EXPECT_EQ(r[5], logs[i].last[end]);
            EXPECT_EQ(r[6], logs[i].duration[end]);
            EXPECT_EQ(r[status_column], "ok");
            EXPECT_EQ(r[days_column], logs[i].days[end]);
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
    for (const std::string& name : names) {
        write_file(dir.at(name), log);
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
        EXPECT_EQ(rows[2 * (i + 1)][0], names[i]);

    // A call is a word of the log, which a comma or a CR would end; a quote it can hold.
    write_file(dir.at("calls.log"),
               replace_all(replace_all(log, "DL1ABC", "\"DL1\"A"), "W1XYZ ", "W1\"XY\""));
    run = run_linkstat(dir, "", {"--csv", "calls.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\r\ncalls.log,MY,\"\"\"DL1\"\"A\",20,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r\ncalls.log,HS,\"W1\"\"XY\"\"\",20,"), std::string::npos) << run.out;
    rows = table_rows(run.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][2], "\"DL1\"A");
    EXPECT_EQ(rows[1][2], "W1\"XY\"");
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
        write_file(dir.at(c.name), log);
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
        EXPECT_EQ(my[0], "'" + cases[i].name);
        EXPECT_EQ(hs[0], "'" + cases[i].name);
        EXPECT_EQ(my[2], as_text(cases[i].my_call));
        EXPECT_EQ(hs[2], as_text(cases[i].hs_call));
        EXPECT_EQ(my[status_column], "ok");
    }
    // Standard input keeps its name; its numbers are the first log's, minus signs and all.
    const row& input = rows[2 * cases.size()];
    EXPECT_EQ(input[0], "-");
    EXPECT_EQ(input[2], "'=1+1");
    EXPECT_EQ(input, as_standard_input(rows[0]));
}

TEST(CsvTable, EveryStatusAndTheExitStatusItGives) {
    scratch_dir dir;
    write_file(dir.at("good.log"), small_log(30, 0));
    write_file(dir.at("few.log"), small_log(3, 0));
    write_file(dir.at("one.log"), small_log(1, 0));
    fs::create_directory(dir.at("folder"));
    const std::string empties(28, ',');
    struct test_case {
        std::vector<std::string> logs;
        int status;
        std::string err;
        std::vector<std::string> statuses;  // one per log
    };
    const std::vector<test_case> cases = {
        {{"good.log"}, 0, "", {"ok"}},
        {{"few.log", "one.log", "good.log"}, 0, "", {"not enough data", "not enough data", "ok"}},
        {{"good.log", "missing.log", "good.log"},
         1,
         "Cannot open missing.log\nlinkstat: missing.log: No such file or directory\n",
         {"ok", "cannot open", "ok"}},
        {{"folder", ""},
         1,
         "Cannot open folder\nlinkstat: folder: Is a directory\nNo input file name given.\n",
         {"cannot open", "cannot open"}},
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
            EXPECT_EQ(r[0], c.logs[i / 2]);
            EXPECT_EQ(r[status_column], status);
            bool failed = status.starts_with("cannot");
            bool counted = status == "ok" || status == "not enough data";
            if (failed) {
                EXPECT_EQ(r[2], "") << "call";
            }
            EXPECT_EQ(r[3].empty(), failed) << "reports";
            for (std::size_t column = 7; column < 21; ++column)
                EXPECT_EQ(r[column].empty(), status != "ok") << "estimate " << column;
            for (std::size_t column = 21; column < status_column; ++column)
                EXPECT_EQ(r[column].empty(), !counted) << "count " << column;
        }
    }
    // With too few reports the counts are still those of the log.
    run_result few = run_linkstat(dir, "", {"--csv", "few.log", "one.log"});
    std::vector<row> rows = table_rows(few.out);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][3], "2");
    EXPECT_EQ(rows[1][3], "1");
    EXPECT_EQ(rows[2][2], "DL1ABC");
    EXPECT_EQ(rows[2][3], "0") << "one report names no far end, and counts nowhere";
    EXPECT_EQ(rows[3][2], "");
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
        EXPECT_EQ(input_rows[2 + end][3], "0");
        EXPECT_EQ(input_rows[2 + end][status_column], "not enough data");
    }
}

// The JSON Lines of the same logs are the table's rows, value for value, for a JSON tool: each
// line parsed alone by Python's json module, also for names and calls that a spreadsheet, a
// shell or a JSON parser would take for something else, and names that are not UTF-8.
TEST(CsvTable, JsonLinesAreTheTablesRowsForJsonTools) {
    scratch_dir dir;
    const std::string sample = read_file(source_path("examples/sample.log"));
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
    EXPECT_EQ(lines.status, table.status);
    EXPECT_EQ(lines.err, table.err);
    EXPECT_EQ(lines.out.find("\r"), std::string::npos);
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
    EXPECT_EQ(piped_rows[0][3], "3000");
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
            EXPECT_EQ(rows[i][0], logs[i / 2]);
            EXPECT_EQ(rows[i][1], i % 2 ? "HS" : "MY");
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
    run_result run = run_linkstat(dir, "", {"--csv", "a.log", "b.log", "missing", "a.log"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(files_in(dir.run()), before);
}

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
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(table_rows(run.out).size(), 2 * (args.size() - 2));
}

TEST(CsvTable, MemoryGrowsWithTheWorkersNotWithTheLogs) {
#if defined(LINKSTAT_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own memory is not the program's";
#endif
    scratch_dir dir;
    write_file(dir.at("big.log"), small_log(50000, 0));
    auto peak = [&](int copies) {
        std::vector<std::string> args = {"--csv", "-j4"};
        for (int i = 0; i < copies; ++i)
            args.push_back("big.log");
        run_result run = run_linkstat_redirected(dir, "/dev/null", args, "/dev/null");
        EXPECT_EQ(run.status, 0) << run.err;
        return run.peak_kib;
    };
    long few = peak(4);
    if (few < 0) GTEST_SKIP() << "GNU time (/usr/bin/time) is not installed";
    long many = peak(200);
    EXPECT_LT(many - few, 1024) << "peak " << few << " KiB for 4 logs, " << many << " KiB for 200";
}

}  // namespace
}  // namespace linkstat_test

namespace linkstat_test {
namespace {

// The TZ of the runs started while it lives, put back after.
class time_zone {
  public:
    explicit time_zone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
    }
    ~time_zone() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
    }

  private:
    bool had_;
    std::string old_;
};

void touch(const fs::path& path, const std::string& when) {
    std::string command = "TZ=UTC0 touch -d '" + when + "' " + shell_quote(path.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The date and its source of each log's MY row.
std::vector<std::string> dates_of(const std::string& table) {
    std::vector<std::string> dates;
    std::vector<row> rows = table_rows(table);
    for (std::size_t i = 0; i < rows.size(); i += 2)
        dates.push_back(rows[i][date_column] + " " + rows[i][date_source_column]);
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
    const std::vector<test_case> cases = {
        {"UTC0", "2026-12-01 mtime", "2026-12-01 mtime"},
        {"CET-1", "2026-12-02 mtime", "2026-12-01 mtime"},
        {"EST+5", "2026-12-01 mtime", "2026-11-30 mtime"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.tz);
        time_zone zone(c.tz);
        run_result run = run_linkstat_redirected(dir, "/dev/null", args);
        ASSERT_EQ(run.status, 0) << run.err;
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
        logs.push_back(rows[i][0]);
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
    EXPECT_EQ(plain_rows[2][2], "W1XYZ") << "without --my the first report names MY";
    for (int end = 0; end < 2; ++end) {
        row expected = plain_rows[end];
        expected[0] = "swapped.log";
        EXPECT_EQ(my_rows[end], expected);
    }
    std::vector<row> absent_rows = table_rows(absent.out);
    ASSERT_EQ(absent_rows.size(), 2u);
    EXPECT_EQ(absent_rows[0][2], "K0NONE");
    EXPECT_EQ(absent_rows[0][3], "0");
    EXPECT_EQ(absent_rows[1][2], "DL1ABC");
    EXPECT_EQ(absent_rows[0][status_column], "not enough data");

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

namespace linkstat_test {
namespace {

// ---- The site of many logs ----

using cells = std::vector<std::string>;

std::string without_tags(std::string text) {
    return std::regex_replace(text, std::regex("<[^>]*>"), "");
}

// The cells of every row of the index's table `id`, tags taken out, the row's head first.
std::vector<cells> index_rows(const std::string& index, const std::string& id) {
    std::vector<cells> found;
    std::size_t at = index.find("id=\"" + id + "\"");
    if (at == std::string::npos) return found;
    std::string body = index.substr(at, index.find("</tbody>", at) - at);
    body = body.substr(body.find("<tbody>"));
    std::regex row_pattern("<tr[^>]*>([\\s\\S]*?)</tr>");
    for (std::sregex_iterator r(body.begin(), body.end(), row_pattern), end; r != end; ++r) {
        std::string inside = (*r)[1];
        cells row_cells;
        std::regex cell("<t[dh][^>]*>([\\s\\S]*?)(?=<t[dh]|$)");
        for (std::sregex_iterator c(inside.begin(), inside.end(), cell); c != end; ++c)
            row_cells.push_back(without_tags((*c)[1]));
        found.push_back(row_cells);
    }
    return found;
}

// Reports of the far station K9ZZZ instead of W1XYZ.
std::string other_far_station(const std::string& log) {
    return replace_all(log, "W1XYZ ", "K9ZZZ ");
}

struct site_fixture {
    scratch_dir dir;
    std::vector<std::string> args;
    std::map<std::string, std::string> bytes;  // of each log

    void add(const std::string& name, const std::string& log) {
        fs::create_directories(dir.at(name).parent_path());
        write_file(dir.at(name), log);
        bytes[name] = log;
    }

    site_fixture() {
        add("a_2026-12-01.log", small_log(3000, 13 * 3600 + 1000));
        add("b_2026-12-02.log", small_log(2000, 9 * 3600 + 500));
        add("c_2026-12-04.log", other_far_station(small_log(2500, 20 * 3600 + 700)));
        add("other/a_2026-12-01.log", other_far_station(small_log(1500, 23 * 3600)));
        add("copy.log", bytes["b_2026-12-02.log"]);
        args = {
            "a_2026-12-01.log", "b_2026-12-02.log", "c_2026-12-04.log", "other/a_2026-12-01.log",
            "a_2026-12-01.log", "copy.log",         "missing.log"};
    }

    run_result site(const std::vector<std::string>& more = {}) {
        std::vector<std::string> all = {"--site", "site"};
        all.insert(all.end(), more.begin(), more.end());
        all.insert(all.end(), args.begin(), args.end());
        return run_linkstat(dir, "", all);
    }
};

TEST(Site, EveryNumberIsTheTablesAndEachStationPoolsItsReports) {
    site_fixture f;
    run_result run = f.site({"-j", "3"});
    EXPECT_EQ(run.status, 1) << "one log is missing";
    EXPECT_NE(run.err.find("Cannot open missing.log"), std::string::npos) << run.err;
    std::string index = read_file(f.dir.at("site/index.html"));
    std::vector<cells> rows = index_rows(index, "sessions");
    // The second a_2026-12-01.log and copy.log are passed over, and named.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NE(index.find("Passed over, the same bytes as an earlier log: <span class=\"log\">"
                         "a_2026-12-01.log</span> (as <span class=\"log\">a_2026-12-01.log</span>)"
                         "; <span class=\"log\">copy.log</span> (as <span class=\"log\">"
                         "b_2026-12-02.log</span>)."),
              std::string::npos);
    // Newest first, the undated last.
    EXPECT_EQ(rows[4][0], "undated");
    EXPECT_EQ(rows[4][15], "cannot open");
    EXPECT_EQ(rows[4][16], "missing.log");

    std::vector<std::string> csv_args = {"--csv", "a_2026-12-01.log", "b_2026-12-02.log",
                                         "c_2026-12-04.log", "other/a_2026-12-01.log"};
    std::vector<row> table = table_rows(run_linkstat(f.dir, "", csv_args).out);
    ASSERT_EQ(table.size(), 8u);
    const std::vector<std::string> pages = {"a_2026-12-01.log.html", "b_2026-12-02.log.html",
                                            "c_2026-12-04.log.html", "a_2026-12-01.log-2.html"};
    const std::size_t row_of[] = {3, 1, 0, 2};  // by session date and first report's time
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(csv_args[i + 1]);
        const cells& r = rows[row_of[i]];
        const row& my = table[2 * i];
        const row& hs = table[2 * i + 1];
        EXPECT_EQ(r[0], my[date_column] + " " + std::min(my[4], hs[4]).substr(0, 5));
        EXPECT_EQ(r[14], "file name");
        EXPECT_EQ(r[1], hs[2]);
        EXPECT_EQ(
            (cells{r[9], r[10], r[3], r[4], r[5], r[6], r[7], r[8], r[11], r[12]}),
            (cells{my[3], hs[3], my[11], hs[11], my[9], hs[9], my[17], hs[17], my[21], hs[21]}));
        EXPECT_EQ(r[15], "ok");
        EXPECT_NE(index.find("<a href=\"" + pages[i] + "\">"), std::string::npos);
        // The page is the one --html writes of the log.
        scratch_dir single;
        write_file(single.at("LOG"), f.bytes[csv_args[i + 1]]);
        ASSERT_EQ(run_linkstat(single, "", {"--html", "LOG"}).status, 0);
        EXPECT_EQ(
            undated(replace_all(read_file(f.dir.at("site/" + pages[i])), csv_args[i + 1], "LOG")),
            undated(read_file(single.at("LOG.html"))));
    }

    // A far station's numbers are those of one log of all its sessions, one after another.
    std::vector<cells> stations = index_rows(index, "stations");
    ASSERT_EQ(stations.size(), 2u);
    const std::vector<std::vector<std::string>> sessions_of = {
        {"a_2026-12-01.log", "b_2026-12-02.log"}, {"c_2026-12-04.log", "other/a_2026-12-01.log"}};
    for (std::size_t s = 0; s < 2; ++s) {
        const cells& station = stations[s];
        SCOPED_TRACE(station[0]);
        std::string joined;
        for (const std::string& name : sessions_of[s])
            joined += f.bytes[name];
        write_file(f.dir.at("joined.log"), joined);
        std::vector<row> whole = table_rows(run_linkstat(f.dir, "", {"--csv", "joined.log"}).out);
        ASSERT_EQ(whole.size(), 2u);
        EXPECT_EQ(station[0], whole[1][2]);
        EXPECT_EQ(station[1], "2");
        EXPECT_EQ(station[2], whole[0][3]);
        EXPECT_EQ(station[3], whole[1][3]);
        for (int q = 0; q < 7; ++q)
            for (int end = 0; end < 2; ++end)
                for (int sd = 0; sd < 2; ++sd)
                    EXPECT_EQ(station[5 + 4 * q + 2 * end + sd], whole[end][7 + 2 * q + sd])
                        << q << " " << end << " " << sd;
    }
}

// The mean of integers, to two decimals, rounded half away from zero.
std::string two_decimals(long long sum, long long n) {
    long long scaled = (std::llabs(sum) * 200 + n) / (2 * n);
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", sum < 0 && scaled > 0 ? "-" : "",
                  scaled / 100, scaled % 100);
    return text;
}

TEST(Site, EachHourCellPoolsTheReportsOfThatHour) {
    site_fixture f;
    f.site();
    std::string index = read_file(f.dir.at("site/index.html"));
    // Hours as logged, from the log lines themselves.
    struct sums {
        long long n = 0, snr = 0, tput = 0, xx = 0;
    };
    std::map<std::string, std::map<std::string, sums[24]>> by_station;  // far call, end
    std::map<std::string, std::vector<std::string>> logs_of = {
        {"W1XYZ", {"a_2026-12-01.log", "b_2026-12-02.log"}},
        {"K9ZZZ", {"c_2026-12-04.log", "other/a_2026-12-01.log"}}};
    for (const auto& [far, logs] : logs_of) {
        for (const std::string& name : logs) {
            std::istringstream lines(f.bytes[name]);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                std::vector<std::string> w;
                for (std::string word; words >> word;)
                    w.push_back(word);
                if (w.size() != 10 || w[0].size() != 6) continue;
                sums& s =
                    by_station[far][w[1] == "DL1ABC" ? "MY" : "HS"][std::stoi(w[0].substr(0, 2))];
                ++s.n;
                s.snr += std::stoi(w[5]);
                s.tput += std::stoi(w[4]);
                s.xx += w[8] == "XX";
            }
        }
    }
    for (const auto& [far, ends] : by_station) {
        SCOPED_TRACE(far);
        std::size_t at = index.find("<h3 class=\"call\">" + far + "</h3>");
        ASSERT_NE(at, std::string::npos);
        std::string grid = index.substr(at, index.find("</table>", at) - at);
        for (const char* end : {"MY", "HS"}) {
            const sums* hours = ends.at(end);
            std::string snr = "SNR (dB) " + std::string(end),
                        tput = "Throughput (cps) " + std::string(end),
                        xx = "XX (%) " + std::string(end);
            for (const auto& [label, cell] :
                 std::vector<std::pair<std::string, std::function<std::string(const sums&)>>>{
                     {snr, [](const sums& s) { return two_decimals(s.snr, s.n); }},
                     {tput, [](const sums& s) { return two_decimals(s.tput, s.n); }},
                     {xx, [](const sums& s) {
                          return std::to_string((200 * s.xx + s.n) / (2 * s.n));
                      }}}) {
                std::smatch m;
                ASSERT_TRUE(std::regex_search(
                    grid, m,
                    std::regex("<th scope=\"row\">" +
                               std::regex_replace(label, std::regex("[()%]"), "\\$&") +
                               "([\\s\\S]*?)</tr>")))
                    << label;
                std::string row_text = m[1];
                std::vector<std::string> shown, counts;
                std::regex td("<td data-n=\"([0-9]+)\">([^<]*)");
                for (std::sregex_iterator c(row_text.begin(), row_text.end(), td), e; c != e; ++c) {
                    counts.push_back((*c)[1]);
                    shown.push_back((*c)[2]);
                }
                ASSERT_EQ(shown.size(), 24u) << label;
                for (int h = 0; h < 24; ++h) {
                    EXPECT_EQ(counts[h], std::to_string(hours[h].n)) << label << " " << h;
                    EXPECT_EQ(shown[h], hours[h].n ? cell(hours[h]) : "") << label << " " << h;
                }
            }
        }
    }
}

TEST(Site, ARerunGivesTheSameBytesAndAFailedRunLeavesTheEarlierSite) {
    site_fixture f;
    fs::create_directory(f.dir.at("site"));
    write_file(f.dir.at("site/notes.txt"), "mine");
    run_result first = f.site();
    std::map<std::string, std::string> before = files_in(f.dir.at("site"));
    EXPECT_EQ(before.size(), 6u) << "four pages, the index and the notes";
    EXPECT_EQ(before["notes.txt"], "mine");
    run_result again = f.site({"-j", "1"});
    EXPECT_EQ(again.status, first.status);
    std::map<std::string, std::string> after = files_in(f.dir.at("site"));
    ASSERT_EQ(after.size(), before.size());
    for (auto& [name, bytes] : after) {
        SCOPED_TRACE(name);
        // The run's date, on the index and on each page.
        std::regex date("[0-9]{2}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
        EXPECT_EQ(std::regex_replace(bytes, date, "D"),
                  std::regex_replace(before[name], date, "D"));
    }
    // Writes that fail (a file size limit of 16 KiB) replace no page and no index.
    write_file(f.dir.at("limit.sh"), "#!/bin/sh\nulimit -f 32\nexec \"$@\"\n");
    fs::permissions(f.dir.at("limit.sh"), fs::perms::owner_all);
    run_result failed =
        run_linkstat(f.dir, "", {"--site", "site", "a_2026-12-01.log", "c_2026-12-04.log"},
                     f.dir.at("limit.sh").string());
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("Cannot write site/"), std::string::npos) << failed.err;
    EXPECT_EQ(files_in(f.dir.at("site")), after);
}

TEST(Site, APageNameIsALinkThatNoNameCanTurnIntoAnotherAddress) {
    scratch_dir dir;
    const std::string log = small_log(40, 0);
    struct test_case {
        std::string name, page, href;
    };
    const std::vector<test_case> cases = {
        {"a #1?.log", "a #1?.log.html", "a%20%231%3F.log.html"},
        {"javascript:alert(1)", "javascript:alert(1).html", "javascript%3Aalert%281%29.html"},
        {"100%.log", "100%.log.html", "100%25.log.html"},
        {"\"><b>.log", "\"><b>.log.html", "%22%3E%3Cb%3E.log.html"},
    };
    std::vector<std::string> args = {"--site", "site"};
    for (const test_case& c : cases) {
        write_file(dir.at(c.name), log + c.name);  // bytes of their own: none is passed over
        args.push_back(c.name);
    }
    run_result run = run_linkstat(dir, "", args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string index = read_file(dir.at("site/index.html"));
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(fs::exists(dir.at("site/" + c.page)));
        EXPECT_NE(index.find("<a href=\"" + c.href + "\">"), std::string::npos);
    }
}

// A numbered page's name may be another log's own ("x-2.html" for the second "x" and for "x-2"),
// and names that differ only in letter case are one file where the folder ignores case: each
// log still gets a page of its own, and the index links each to its own page.
TEST(Site, EveryLogGetsAPageOfItsOwnWhateverTheNamesAround) {
    struct test_case {
        std::vector<std::string> logs, pages;
    };
    const std::vector<test_case> cases = {
        {{"a/x", "b/x", "x-2"}, {"x.html", "x-2.html", "x-2-2.html"}},
        {{"x-2", "a/x", "b/x"}, {"x-2.html", "x.html", "x-3.html"}},
        {{"LOG", "log"}, {"LOG.html", "log-2.html"}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.logs.front() + " first");
        scratch_dir dir;
        std::vector<std::string> args = {"--site", "site"};
        for (const std::string& name : c.logs) {
            fs::create_directories(dir.at(name).parent_path());
            write_file(dir.at(name), small_log(40, 0) + name);  // none is passed over
            args.push_back(name);
        }
        run_result run = run_linkstat(dir, "", args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string index = read_file(dir.at("site/index.html"));
        for (std::size_t i = 0; i < c.logs.size(); ++i) {
            SCOPED_TRACE(c.logs[i]);
            EXPECT_NE(read_file(dir.at("site/" + c.pages[i])).find(c.logs[i]), std::string::npos);
            EXPECT_NE(index.find("<a href=\"" + c.pages[i] + "\">"), std::string::npos);
        }
    }
}

TEST(Site, MyPeriodAndTheDateRuleHoldAsInTheTable) {
    site_fixture f;
    touch(f.dir.at("copy.log"), "2026-12-03 12:00:00");
    f.args = {"a_2026-12-01.log", "b_2026-12-02.log", "c_2026-12-04.log", "copy.log"};
    f.bytes["copy.log"] += "\r\n";  // no longer the same bytes as b
    write_file(f.dir.at("copy.log"), f.bytes["copy.log"]);
    touch(f.dir.at("copy.log"), "2026-12-03 12:00:00");
    time_zone zone("UTC0");
    run_result run = f.site({"--since", "2026-12-02", "--until", "2026-12-03", "--my", "W1XYZ"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string index = read_file(f.dir.at("site/index.html"));
    std::vector<cells> rows = index_rows(index, "sessions");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].substr(0, 10), "2026-12-03");
    EXPECT_EQ(rows[1][0].substr(0, 10), "2026-12-02");
    EXPECT_EQ(rows[0][14], "modification time");
    // With --my, the far end of each session is the other call.
    EXPECT_EQ(rows[1][1], "DL1ABC");
    EXPECT_NE(index.find("<h1>CLOVER link sessions of W1XYZ</h1>"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.dir.at("site/a_2026-12-01.log.html"))) << "outside the period";
    EXPECT_TRUE(fs::exists(f.dir.at("site/copy.log.html")));
}

}  // namespace
}  // namespace linkstat_test
