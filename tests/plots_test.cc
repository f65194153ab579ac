// The seven plot scripts end to end: their exact bytes, what the real gnuplot makes of them
// (also for names and calls that try to smuggle in commands), and runs whose writes fail.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

const std::string fixture_name = "linkstat-fixture-log.txt";  // longer than 19 characters
const std::string fixture_base = "linkstat";

// Four reports per end; every plotted column varies at both ends, so that gnuplot has no
// flat curve to warn about. Means: MY tp 41.25 SNR 13.25 df -3.25 phs 6.50 ecc 31/3 pwr 47.50;
// HS tp 39.25 SNR 12.25 df 0.50 phs 10.50 ecc 20/3 pwr 33.50.
std::string fixture_log(const std::string& my_call = "K1AAA",
                        const std::string& hs_call = "W9ZZZ") {
    std::string log =
        "# CLOVER link status, fixture for the plot scripts\n"
        "#time   call    mod     b   tp SNR    df phs  ecc  pwr\n"
        "120000  {MY}  BPSM    2   20  10    -5   8    0   40\n"
        "120005  {HS}  BPSM   -1   21   9     1  10    0   30\n"
        "120010  {MY}  QPSM    3   40  14    -2   6   11   50\n"
        "120015  {HS}  QPSM   -1   38  11    -1  12    5   35\n"
        "120020  {MY}  QPSM    1   44  12    -4   7   XX   45\n"
        "120025  {HS}  QPSM    0   42  13     2   9   XX   33\n"
        "120030  {MY}  8PSM    2   61  17    -2   5   20   55\n"
        "120035  {HS}  8PSM   -1   56  16     0  11   15   36\n";
    return crlf(replace_all(replace_all(log, "{MY}", my_call), "{HS}", hs_call));
}

struct script_text {
    std::string name;
    std::string bytes;
};

// The lines every script of the fixture starts with; only the title and the plot line differ.
const std::string script_head = R"(set pointsize 1
set rmargin 5
set timefmt "%H/%M/%S"
set xdata time
set format x "%H/%M/%S"
set xlabel "[input: linkstat-fixture-log.txt]          time (HH/MM/SS) -->"
)";

std::vector<script_text> fixture_scripts() {
    std::vector<script_text> scripts = {
        {"mysnrtpt.plt", script_head + R"(set title "K1AAA: E(tpt) = 41.25 cps E(SNR) = 13.25 dB"
plot 'linkstat.MY' using 1:4 title "tpt" with linespoints lt 1 pt 1,'linkstat.MY' using 1:5 title "SNR" with linespoints lt 3 pt 3)"},
        {"hssnrtpt.plt", script_head + R"(set title "W9ZZZ: E(tpt) = 39.25 cps E(SNR) = 12.25 dB"
plot 'linkstat.HIS' using 1:4 title "tpt" with linespoints lt 1 pt 1,'linkstat.HIS' using 1:5 title "SNR" with linespoints lt 3 pt 3)"},
        {"myphsecc.plt",
         script_head + R"(set title "K1AAA: E(phs) = 6.50 deg. E(ecc|<= 100) = 10.33%"
plot 'linkstat.MY' using 1:7 title "phs" with linespoints lt 1 pt 1,'linkstat.MY' using 1:8 title "ecc" with linespoints lt 3 pt 3)"},
        {"hsphsecc.plt",
         script_head + R"(set title "W9ZZZ: E(phs) = 10.50 deg. E(ecc|<= 100) = 6.67%"
plot 'linkstat.HIS' using 1:7 title "phs" with linespoints lt 1 pt 1,'linkstat.HIS' using 1:8 title "ecc" with linespoints lt 3 pt 3)"},
        {"mydfreq.plt", script_head + R"(set title "K1AAA: E(dfreq) = -3.25 Hz"
plot 'linkstat.MY' using 1:6 title "dfreq" with linespoints lt 1 pt 1)"},
        {"hsdfreq.plt", script_head + R"(set title "W9ZZZ: E(dfreq) = 0.50 Hz"
plot 'linkstat.HIS' using 1:6 title "dfreq" with linespoints lt 1 pt 1)"},
        {"myhspwr.plt",
         script_head + R"(set title "K1AAA: E(pwr) = 47.50%   W9ZZZ: E(pwr) = 33.50%."
plot 'linkstat.MY' using 1:9 title "mypwr" with linespoints lt 1 pt 1,'linkstat.HIS' using 1:9 title "hspwr" with linespoints lt 3 pt 3)"},
    };
    for (script_text& s : scripts)
        s.bytes = crlf(s.bytes);
    return scripts;
}

// The first line of `text` that starts with `prefix`, without its LF.
std::string line_starting(const std::string& text, const std::string& prefix) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) == 0) return line;
    }
    return "<no line " + prefix + ">";
}

std::string shell_quote(const std::string& s) {
    std::string quoted = "'";
    for (char c : s)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Where this file's own runs keep their captured streams: beside the run directory, so that
// they never appear among the program's files.
fs::path capture_dir(const scratch_dir& dir) {
    fs::path captured = dir.run().parent_path() / "captured";
    fs::create_directories(captured);
    return captured;
}

struct shell_result {
    int status;
    std::string out, err;
};

// Runs a shell command in the run directory with nothing on standard input.
shell_result run_in(const scratch_dir& dir, const std::string& command) {
    fs::path io = capture_dir(dir);
    std::string line = "cd " + shell_quote(dir.run().string()) + " && " + command +
                       " </dev/null >" + shell_quote((io / "out").string()) + " 2>" +
                       shell_quote((io / "err").string());
    int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(io / "out"), read_file(io / "err")};
}

// The program with its standard output on a full device.
shell_result run_linkstat_into_full_stdout(const scratch_dir& dir, const std::string& typed) {
    fs::path io = capture_dir(dir);
    write_file(io / "typed", typed);
    std::string line = "cd " + shell_quote(dir.run().string()) + " && " + program_command() + " <" +
                       shell_quote((io / "typed").string()) + " >/dev/full 2>" +
                       shell_quote((io / "err").string());
    int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", read_file(io / "err")};
}

bool gnuplot_installed() {
    return std::system("command -v gnuplot >/dev/null 2>&1") == 0;
}

// Without gnuplot the plot tests are skipped on a workstation, but CI must have it.
#define REQUIRE_GNUPLOT()                                                   \
    do {                                                                    \
        if (!gnuplot_installed()) {                                         \
            const char* ci = std::getenv("CI");                             \
            if (ci != nullptr && std::string(ci) == "true") {               \
                FAIL() << "gnuplot is not installed (package gnuplot-nox)"; \
            }                                                               \
            GTEST_SKIP() << "gnuplot is not installed";                     \
        }                                                                   \
    } while (false)

std::string png_name(const std::string& script) {
    return script.substr(0, script.size() - 4) + ".png";
}

// Renders a script to PNG in the run directory and checks everything gnuplot could get wrong
// silently: its status, its error stream and the picture itself.
void expect_renders(const scratch_dir& dir, const std::string& script) {
    SCOPED_TRACE(script);
    std::string png = png_name(script);
    shell_result gp =
        run_in(dir, "gnuplot -e " + shell_quote("set terminal pngcairo; set output '" + png + "'") +
                        " " + shell_quote(script));
    EXPECT_EQ(gp.status, 0);
    EXPECT_EQ(gp.err, "");
    std::string picture = read_file(dir.at(png));
    EXPECT_GT(picture.size(), 8u);
    EXPECT_EQ(picture.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The title and the x-axis label as gnuplot draws them, from a plain-text rendering.
void expect_shows(const scratch_dir& dir, const std::string& script, const std::string& title,
                  const std::string& xlabel) {
    SCOPED_TRACE(script);
    shell_result gp =
        run_in(dir, "gnuplot -e " + shell_quote("set terminal dumb noenhanced size 200,40") + " " +
                        shell_quote(script));
    EXPECT_EQ(gp.status, 0);
    EXPECT_EQ(gp.err, "");
    std::set<std::string> shown;
    std::istringstream lines(gp.out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        shown.insert(line.substr(first, line.find_last_not_of(' ') + 1 - first));
    }
    EXPECT_TRUE(shown.count(title)) << "title " << title << " not in\n" << gp.out;
    EXPECT_TRUE(shown.count(xlabel)) << "label " << xlabel << " not in\n" << gp.out;
}

// Every regular file below `dir`, by its path relative to it.
std::set<std::string> files_below(const fs::path& dir) {
    std::set<std::string> files;
    for (auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), dir).generic_string());
    }
    return files;
}

std::string without_dates(const std::string& text) {
    static const std::regex date(R"(\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, date, "<date>");
}

TEST(PlotsScripts, FixtureRunWritesEveryScriptByteForByte) {
    scratch_dir dir;
    write_file(dir.at(fixture_name), fixture_log());
    run_result run = run_linkstat(dir, fixture_name + "\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    for (const script_text& expected : fixture_scripts()) {
        SCOPED_TRACE(expected.name);
        std::string bytes = read_file(dir.at(expected.name));
        EXPECT_EQ(bytes, expected.bytes);
        // Independent of the expectation above: seven CR LF ends and nothing after line 8.
        std::size_t lf = 0, crlf_ends = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\n') continue;
            ++lf;
            if (i > 0 && bytes[i - 1] == '\r') ++crlf_ends;
        }
        EXPECT_EQ(lf, 7u);
        EXPECT_EQ(crlf_ends, 7u);
        ASSERT_FALSE(bytes.empty());
        EXPECT_NE(bytes.back(), '\n');
        EXPECT_NE(bytes.back(), '\r');
    }
}

TEST(PlotsScripts, MeansJustBelowZeroPrintWithoutMinusUnlessTheyRoundAway) {
    // 250 reports per end: a df sum of -2 gives -0.008 (prints -0.01), one of -1 gives
    // -0.004 (prints 0.00).
    std::string log;
    for (int i = 0; i < 250; ++i) {
        const char* my_df = i == 7 ? "-2" : "0";
        const char* hs_df = i == 9 ? "-1" : "0";
        log += "120000  K1AAA   BPSM    2   20  10   " + std::string(my_df) + "   8    0   40\n";
        log += "120001  W9ZZZ   BPSM    1   21  11   " + std::string(hs_df) + "   9    5   41\n";
    }
    scratch_dir dir;
    write_file(dir.at("zero.log"), crlf(log));
    run_result run = run_linkstat(dir, "zero.log\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(line_starting(read_file(dir.at("mydfreq.plt")), "set title"),
              "set title \"K1AAA: E(dfreq) = -0.01 Hz\"\r");
    EXPECT_EQ(line_starting(read_file(dir.at("hsdfreq.plt")), "set title"),
              "set title \"W9ZZZ: E(dfreq) = 0.00 Hz\"\r");
}

TEST(PlotsGnuplot, RendersEveryScriptOfTheFixtureRun) {
    REQUIRE_GNUPLOT();
    scratch_dir dir;
    write_file(dir.at(fixture_name), fixture_log());
    ASSERT_EQ(run_linkstat(dir, fixture_name + "\n").status, 0);
    for (const script_text& script : fixture_scripts())
        expect_renders(dir, script.name);
}

// A name or call that would run a command, expand a macro, open a pipe or find the home
// directory if written carelessly. Markers are files that an executed command would create.
struct hostile_case {
    std::string typed;             // the log's name
    std::string my_call, hs_call;  // as they stand in the log
    std::string shown_name;        // the name as written in line 6
    std::string shown_my, shown_hs;
    std::string my_file, his_file;  // the data file names with their quotes, as in line 8
    std::vector<std::string> markers;
    bool make_dir = false;  // the log lies in a directory named by its first character
};

TEST(PlotsHostileNames, GnuplotShowsTheNamesAndRunsNothing) {
    REQUIRE_GNUPLOT();
    const std::vector<hostile_case> cases = {
        {"x`>MK1`y.log",
         "K1AAA",
         "W9ZZZ",
         R"(x\`>MK1\`y.log)",
         "K1AAA",
         "W9ZZZ",
         R"("x\`>MK1\`y.MY")",
         R"("x\`>MK1\`y.HIS")",
         {"MK1"}},
        {"calls.log",
         "`>MK2`",
         "Q\"`>MK3`",
         "calls.log",
         R"(\`>MK2\`)",
         R"(Q\"\`>MK3\`)",
         "'calls.lo.MY'",
         "'calls.lo.HIS'",
         {"MK2", "MK3"}},
        // A backslash before a quote must not turn the quote's escape into a backslash.
        {"calls2.log",
         "m@c",
         R"(\"`>MK7`)",
         "calls2.log",
         R"(m\100c)",
         R"(\\\"\`>MK7\`)",
         "'calls2.l.MY'",
         "'calls2.l.HIS'",
         {"MK7"}},
        {"<>MK4",
         "K1AAA",
         "W9ZZZ",
         "<>MK4",
         "K1AAA",
         "W9ZZZ",
         "'./<>MK4.MY'",
         "'./<>MK4.HIS'",
         {"MK4", "MK4.MY", "MK4.HIS"}},
        {"<@k",
         "K1AAA",
         "W9ZZZ",
         R"(<\100k)",
         "K1AAA",
         "W9ZZZ",
         R"("./<\100k.MY")",
         R"("./<\100k.HIS")",
         {}},
        {"~/lg",
         "K1AAA",
         "W9ZZZ",
         "~/lg",
         "K1AAA",
         "W9ZZZ",
         "'./~/lg.MY'",
         "'./~/lg.HIS'",
         {},
         true},
        {R"(m@x\y)",
         "K1AAA",
         "W9ZZZ",
         R"(m\100x\\y)",
         "K1AAA",
         "W9ZZZ",
         R"("m\100x\\y.MY")",
         R"("m\100x\\y.HIS")",
         {}},
        {R"(w\"`>MK5`.x)",
         "K1AAA",
         "W9ZZZ",
         R"(w\\\"\`>MK5\`.x)",
         "K1AAA",
         "W9ZZZ",
         R"("w\\\"\`>MK5.MY")",
         R"("w\\\"\`>MK5.HIS")",
         {"MK5", "MK5.MY", "MK5.HIS"}},
        {"it's", "K1AAA", "W9ZZZ", "it's", "K1AAA", "W9ZZZ", R"("it's.MY")", R"("it's.HIS")", {}},
        {"'q", "K1AAA", "W9ZZZ", "'q", "K1AAA", "W9ZZZ", R"("'q.MY")", R"("'q.HIS")", {}},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE("log " + c.typed + ", calls " + c.my_call + " " + c.hs_call);
        scratch_dir dir;
        if (c.make_dir) fs::create_directory(dir.at(c.typed.substr(0, 1)));
        write_file(dir.at(c.typed), fixture_log(c.my_call, c.hs_call));
        run_result run = run_linkstat(dir, c.typed + "\n");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");

        for (script_text expected : fixture_scripts()) {
            SCOPED_TRACE(expected.name);
            std::string bytes = expected.bytes;
            bytes = replace_all(bytes, "'" + fixture_base + ".MY'", c.my_file);
            bytes = replace_all(bytes, "'" + fixture_base + ".HIS'", c.his_file);
            bytes = replace_all(bytes, fixture_name, c.shown_name);
            bytes = replace_all(bytes, "K1AAA", c.shown_my);
            bytes = replace_all(bytes, "W9ZZZ", c.shown_hs);
            EXPECT_EQ(read_file(dir.at(expected.name)), bytes);
        }

        std::set<std::string> expected_files = {c.typed};
        for (const std::string& name : output_names(c.typed))
            expected_files.insert(name);
        for (const script_text& script : fixture_scripts()) {
            expect_renders(dir, script.name);
            expected_files.insert(png_name(script.name));
        }

        // gnuplot's title shows the raw calls; recover them from the fixture's titles.
        const std::string xlabel = "[input: " + c.typed + "]          time (HH/MM/SS) -->";
        for (const script_text& script : fixture_scripts()) {
            std::string title = line_starting(script.bytes, "set title \"");
            title = title.substr(11, title.size() - 13);  // between the quotes, before CR
            title = replace_all(replace_all(title, "K1AAA", c.my_call), "W9ZZZ", c.hs_call);
            expect_shows(dir, script.name, title, xlabel);
        }

        // Whatever a smuggled command made would stand beside the scripts or the log.
        EXPECT_EQ(files_below(dir.run()), expected_files);
        for (const std::string& marker : c.markers) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir.run().parent_path() / marker)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(fs::current_path() / marker)));
        }
    }
}

// Runs the fixture normally and returns every file it left, dates taken out.
std::map<std::string, std::string> normal_fixture_files() {
    scratch_dir dir;
    write_file(dir.at(fixture_name), fixture_log());
    run_result run = run_linkstat(dir, fixture_name + "\n");
    EXPECT_EQ(run.status, 0);
    std::map<std::string, std::string> files = files_in(dir.run());
    for (auto& [name, bytes] : files)
        bytes = without_dates(bytes);
    files["<console>"] = without_dates(run.out);
    return files;
}

TEST(PlotsFailedWrites, AnOutputOnAFullDeviceIsReportedAndTheOthersAreComplete) {
    const std::map<std::string, std::string> normal = normal_fixture_files();
    struct test_case {
        std::vector<std::string> full;  // outputs that are links to /dev/full
        std::string errors;
    };
    const std::vector<test_case> cases = {
        {{"linkstat.MY"}, "Cannot write linkstat.MY\n"},
        {{"linkstat.sum"}, "Cannot write linkstat.sum\n"},
        {{"mydfreq.plt"}, "Cannot write mydfreq.plt\n"},
        // Reported in the order in which the outputs are opened.
        {{"myhspwr.plt", "linkstat.sum"}, "Cannot write linkstat.sum\nCannot write myhspwr.plt\n"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.errors);
        scratch_dir dir;
        write_file(dir.at(fixture_name), fixture_log());
        for (const std::string& name : c.full)
            fs::create_symlink("/dev/full", dir.at(name));
        run_result run = run_linkstat(dir, fixture_name + "\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.errors);

        std::map<std::string, std::string> expected = normal;
        for (const std::string& name : c.full)
            expected.erase(name);
        std::map<std::string, std::string> files = files_in(dir.run());
        for (auto& [name, bytes] : files)
            bytes = without_dates(bytes);
        files["<console>"] = without_dates(run.out);
        EXPECT_EQ(files, expected);
        for (const std::string& name : c.full)
            EXPECT_TRUE(fs::is_symlink(dir.at(name)));
    }
}

TEST(PlotsFailedWrites, AFailedOutputIsReportedAlsoWhenTheRunStopsEarly) {
    scratch_dir dir;
    // One report per end is not enough data; the data file headers are written all the same.
    write_file(dir.at("short.log"),
               crlf("120000  K1AAA   BPSM    2   20  10    -5   8    0   40\n"
                    "120005  W9ZZZ   BPSM   -1   21   9     1  10    0   30\n"));
    fs::create_symlink("/dev/full", dir.at("short.lo.HIS"));
    run_result run = run_linkstat(dir, "short.log\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot write short.lo.HIS\n");
    EXPECT_TRUE(run.out.ends_with("Not enough data for statistics.\n")) << run.out;
}

TEST(PlotsFailedWrites, AFullStandardOutputIsReported) {
    const std::map<std::string, std::string> normal = normal_fixture_files();
    struct test_case {
        std::string label;
        std::string log;  // empty: no log at all
        std::vector<std::string> full;
        std::string errors;
        int status;
    };
    const std::vector<test_case> cases = {
        {"normal run", fixture_log(), {}, "Cannot write standard output\n", 1},
        {"and a data file",
         fixture_log(),
         {"linkstat.MY"},
         "Cannot write standard output\nCannot write linkstat.MY\n",
         1},
        {"not enough data",
         crlf("120000  K1AAA   BPSM    2   20  10    -5   8    0   40\n"),
         {},
         "Cannot write standard output\n",
         1},
        {"missing log", "", {}, "Cannot write standard output\n", 1},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir;
        if (!c.log.empty()) write_file(dir.at(fixture_name), c.log);
        for (const std::string& name : c.full)
            fs::create_symlink("/dev/full", dir.at(name));
        shell_result run = run_linkstat_into_full_stdout(dir, fixture_name + "\n");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.errors);
        if (c.log == fixture_log()) {
            // Only the console failed: the files are those of a normal run.
            std::map<std::string, std::string> expected = normal;
            expected.erase("<console>");
            for (const std::string& name : c.full)
                expected.erase(name);
            std::map<std::string, std::string> files = files_in(dir.run());
            for (auto& [name, bytes] : files)
                bytes = without_dates(bytes);
            EXPECT_EQ(files, expected);
        }
    }
}

}  // namespace
}  // namespace linkstat_test
