// The seven plot scripts end to end: their exact bytes, what the real gnuplot makes of them
// (also for names and calls that try to smuggle in commands), and runs whose writes fail.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hostile_names.h"
#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

// The message and reason line of a write that a full device refused.
std::string full_write(const std::string& name) {
    return "Cannot write " + name + "\nlinkstat: " + name + ": No space left on device\n";
}

// Longer than 19 characters, with no more than eight before its last dot: the base is eight.
const std::string fixture_name = "linkstat.fixture-log-txt";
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
set xlabel "[input: linkstat.fixture-log-txt]          time (HH/MM/SS) -->"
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

TEST(PlotsGnuplot, ALogGivenWithADirectoryIsPlottedFromBesideIt) {
    REQUIRE_GNUPLOT();
    scratch_dir dir;
    fs::create_directory(dir.at("logs"));
    const std::string typed = "logs/" + fixture_name;
    write_file(dir.at(typed), fixture_log());
    run_result run = run_linkstat(dir, "", {typed});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    std::set<std::string> expected_files = {typed, "logs/linkstat.sum", "logs/linkstat.MY",
                                            "logs/linkstat.HIS"};
    for (const script_text& script : fixture_scripts()) {
        SCOPED_TRACE(script.name);
        std::string bytes = replace_all(script.bytes, fixture_name, typed);
        bytes = replace_all(bytes, "'" + fixture_base + ".", "'logs/" + fixture_base + ".");
        EXPECT_EQ(read_file(dir.at(script.name)), bytes);
        expect_renders(dir, script.name);
        expected_files.insert(script.name);
        expected_files.insert(png_name(script.name));
    }
    EXPECT_EQ(files_below(dir.run()), expected_files);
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
    unsigned noenhanced = 0;  // the lines gnuplot must not read as markup: of_name, of_my, of_hs
    bool make_dir = false;    // the log lies in a directory named by its first character
};

constexpr unsigned of_name = 1, of_my = 2, of_hs = 4;

// The fixture's script with " noenhanced" after the label and the titles that `which` names.
std::string with_noenhanced(const script_text& script, unsigned which) {
    bool my_title = script.name.starts_with("my"), hs_title = script.name.starts_with("hs");
    bool both = script.name == "myhspwr.plt";
    unsigned title_flags = both ? (of_my | of_hs) : my_title ? of_my : hs_title ? of_hs : 0;
    std::string bytes = script.bytes;
    auto mark = [&bytes](const std::string& prefix) {
        std::size_t at = bytes.find(prefix);
        std::size_t end = bytes.find('\r', at);
        bytes.insert(end, " noenhanced");
    };
    if (which & of_name) mark("set xlabel ");
    if (which & title_flags) mark("set title ");
    return bytes;
}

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
         {"MK7"},
         of_my | of_hs},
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
         {},
         of_name},
        {"~/lg",
         "K1AAA",
         "W9ZZZ",
         "~/lg",
         "K1AAA",
         "W9ZZZ",
         "'./~/lg.MY'",
         "'./~/lg.HIS'",
         {},
         of_name,
         true},
        {R"(m@x\y)",
         "K1AAA",
         "W9ZZZ",
         R"(m\100x\\y)",
         "K1AAA",
         "W9ZZZ",
         R"("m\100x\\y.MY")",
         R"("m\100x\\y.HIS")",
         {},
         of_name},
        {R"(w\"`>MK5`.x)",
         "K1AAA",
         "W9ZZZ",
         R"(w\\\"\`>MK5\`.x)",
         "K1AAA",
         "W9ZZZ",
         R"("w\\\"\`>MK5\`.MY")",  // nine before the dot: the base keeps both backquotes
         R"("w\\\"\`>MK5\`.HIS")",
         {"MK5", "MK5.MY", "MK5.HIS"},
         of_name},
        {"$x.log",
         "K1AAA",
         "W9ZZZ",
         "$x.log",
         "K1AAA",
         "W9ZZZ",
         "'./$x.log.MY'",
         "'./$x.log.HIS'",
         {}},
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

        for (const script_text& expected : fixture_scripts()) {
            SCOPED_TRACE(expected.name);
            std::string bytes = with_noenhanced(expected, c.noenhanced);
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

// A name that carries line ends or other control bytes, given on the command line: each script
// keeps one command per line and gnuplot plots the real data files and runs nothing.
TEST(PlotsHostileNames, ControlBytesInANameKeepEachCommandOnItsLine) {
    REQUIRE_GNUPLOT();
    for (const hostile_name& name : hostile_names()) {
        SCOPED_TRACE(name.label);
        scratch_dir dir;
        write_file(dir.at(name.text), fixture_log());
        run_result run = run_linkstat(dir, "", {"--", name.text});
        ASSERT_EQ(run.status, 0) << run.out << run.err;

        std::set<std::string> expected_files = {name.text};
        for (const std::string& output : output_names(name.text))
            expected_files.insert(output);
        for (const script_text& script : fixture_scripts()) {
            std::string bytes = read_file(dir.at(script.name));
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 7) << script.name;
        }
        // The label is the same in every script; these two name both data files.
        for (const char* script : {"mysnrtpt.plt", "myhspwr.plt"}) {
            expect_renders(dir, script);
            expected_files.insert(png_name(script));
        }
        EXPECT_EQ(files_below(dir.run()), expected_files);
        if (*name.marker) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir.run().parent_path() / name.marker)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(fs::current_path() / name.marker)));
        }
    }
}

// A text drawn as typed stands whole in one SVG element, with XML's escapes; enhanced text
// would split it where it reads markup.
std::string as_svg_text(const std::string& text) {
    return ">" + replace_all(replace_all(text, "&", "&amp;"), "<", "&lt;") + "</";
}

TEST(PlotsEnhancedText, NamesAndCallsWithMarkupCharactersShowAsTyped) {
    REQUIRE_GNUPLOT();
    struct test_case {
        std::string typed, my_call, hs_call;
    };
    const std::vector<test_case> cases = {
        {"link_0911.txt", "DL_1AB", "W^2{X}"},
        {"a&b~c.log", "K@1A", R"(N\B)"},
        // Only the far end's call: its own titles and the power title change.
        {"plain.log", "K1AAA", "W&1"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.typed + " " + c.my_call + " " + c.hs_call);
        scratch_dir dir;
        write_file(dir.at(c.typed), fixture_log(c.my_call, c.hs_call));
        ASSERT_EQ(run_linkstat(dir, c.typed + "\n").status, 0);
        const fs::path svg = capture_dir(dir) / "plot.svg";
        for (const script_text& script : fixture_scripts()) {
            SCOPED_TRACE(script.name);
            shell_result gp =
                run_in(dir, "gnuplot -e " +
                                shell_quote("set terminal svg; set output '" + svg.string() + "'") +
                                " " + shell_quote(script.name));
            EXPECT_EQ(gp.status, 0);
            EXPECT_EQ(gp.err, "");
            std::string picture = read_file(svg);
            std::string title = line_starting(script.bytes, "set title \"");
            title = title.substr(11, title.size() - 13);  // between the quotes, before CR
            title = replace_all(replace_all(title, "K1AAA", c.my_call), "W9ZZZ", c.hs_call);
            EXPECT_NE(picture.find(as_svg_text(title)), std::string::npos)
                << title << " not whole in the picture";
            EXPECT_NE(
                picture.find(as_svg_text("[input: " + c.typed + "]          time (HH/MM/SS) -->")),
                std::string::npos);
        }
    }
}

// A log of reports with the given times, the own end's call before the far end's; every value
// differs from report to report, so that no curve is flat.
struct timed_report {
    const char* time;
    bool far_end;
};

std::string session_log(const std::vector<timed_report>& reports) {
    std::string log = "#time   call    mod     b   tp SNR    df phs  ecc  pwr\n";
    int i = 0;
    for (const timed_report& r : reports) {
        std::string n = std::to_string(i++);
        log += std::string(r.time) + "  " + (r.far_end ? "W9ZZZ" : "K1AAA") + "  QPSM  " + n +
               "  " + std::to_string(20 + i) + "  " + n + "  -" + n + "  " + n + "  " +
               std::to_string(i * 3) + "  " + std::to_string(30 + i) + "\n";
    }
    return crlf(log);
}

constexpr bool own = false, far = true;

// The script's curves as gnuplot plots them, after "set xdata time": one point per line of the
// data file, or the reason it could not say.
struct plotted {
    shell_result gp;
    double x_span;
    std::vector<double> x;  // of the first curve, in seconds
};

plotted plot_of(const scratch_dir& dir, const std::string& script) {
    fs::path table = capture_dir(dir) / "table";
    std::string commands =
        "set print '-'; print GPVAL_DATA_X_MAX - GPVAL_DATA_X_MIN; set format x '%s'; set table '" +
        table.string() + "'; replot; unset table";
    plotted p{run_in(dir, "gnuplot -e " + shell_quote("set terminal dumb; set output '/dev/null'") +
                              " " + shell_quote(script) + " -e " + shell_quote(commands)),
              0,
              {}};
    p.x_span = std::strtod(p.gp.out.c_str(), nullptr);
    std::istringstream lines(read_file(table));
    int blank_run = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            if (!p.x.empty() && ++blank_run == 2) break;  // the first curve is over
            continue;
        }
        blank_run = 0;
        if (line[0] != '#') p.x.push_back(std::strtod(line.c_str(), nullptr));
    }
    return p;
}

// Every script renders, and gnuplot's x range is the span of the data files it reads.
void expect_spans(const scratch_dir& dir, double own_span, double far_span, double both_span) {
    for (const script_text& script : fixture_scripts()) {
        SCOPED_TRACE(script.name);
        plotted p = plot_of(dir, script.name);
        EXPECT_EQ(p.gp.status, 0);
        EXPECT_EQ(p.gp.err, "");
        double expected = script.name == "myhspwr.plt"    ? both_span
                          : script.name.starts_with("my") ? own_span
                                                          : far_span;
        EXPECT_EQ(p.x_span, expected);
        expect_renders(dir, script.name);
    }
}

TEST(PlotsMidnight, EachScriptSpansTheSessionsOwnLength) {
    REQUIRE_GNUPLOT();
    struct test_case {
        std::string label;
        std::vector<timed_report> reports;
        double own_span, far_span, both_span;  // seconds
        std::vector<std::string> my = {};      // --my and its call, when given
    };
    const std::vector<test_case> cases = {
        {"33 minutes from 23:40 to 00:13",
         {{"234000", own},
          {"234005", far},
          {"234900", own},
          {"235000", far},
          {"235930", own},
          {"000100", far},
          {"000200", own},
          {"001000", far},
          {"001255", far},
          {"001300", own}},
         1980,
         1970,
         1980},
        {"30 hours, from 10:00 to 16:00 the next day",
         {{"100000", own}, {"100100", far}, {"130000", own}, {"130100", far}, {"160000", own},
          {"160100", far}, {"190000", own}, {"190100", far}, {"220000", own}, {"220100", far},
          {"010000", own}, {"010100", far}, {"040000", own}, {"040100", far}, {"070000", own},
          {"070100", far}, {"100000", own}, {"100100", far}, {"130000", own}, {"130100", far},
          {"160000", own}, {"160100", far}},
         108000,
         108000,
         108060},
        {"the far end first reports after midnight, the own end before",
         {{"235800", own},
          {"000010", far},
          {"000100", own},
          {"000200", far},
          {"000300", own},
          {"000330", far}},
         300,
         200,
         330},
        // The own end, named by --my, reports second and after midnight: its day is the next.
        {"with --my, the own end first reports after midnight, the far end before",
         {{"235800", far},
          {"000010", own},
          {"000100", far},
          {"000200", own},
          {"000300", far},
          {"000330", own}},
         200,
         300,
         330,
         {"--my", "K1AAA"}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir;
        write_file(dir.at("night.log"), session_log(c.reports));
        std::vector<std::string> args = c.my;
        if (!args.empty()) args.push_back("night.log");
        ASSERT_EQ(run_linkstat(dir, args.empty() ? "night.log\n" : "", args).status, 0);
        expect_spans(dir, c.own_span, c.far_span, c.both_span);
    }
}

TEST(PlotsMidnight, TheBundledSampleAcrossMidnightSpansItsSession) {
    REQUIRE_GNUPLOT();
    scratch_dir dir;
    write_file(dir.at("midnight.log"), read_file(source_path("examples/midnight.log")));
    ASSERT_EQ(run_linkstat(dir, "midnight.log\n").status, 0);
    // 23:30:00 to 00:32:32 at the own end, 23:30:02 to 00:32:34 at the far end.
    expect_spans(dir, 3752, 3752, 3754);
}

TEST(PlotsMidnight, TimesThatDoNotCountKeepTheXTheyHadAndLeaveTheDayCountAlone) {
    REQUIRE_GNUPLOT();
    scratch_dir dir;
    write_file(dir.at("odd.log"), session_log({{"235000", own},
                                               {"235005", far},
                                               {"12:34:56", own},
                                               {"235500", far},
                                               {"235959", own},
                                               {"000010", own},
                                               {"000500", far},
                                               {"1234", own},
                                               {"abcdef", own},
                                               {"99999", own},
                                               {"001200", far},
                                               {"001300", own}}));
    ASSERT_EQ(run_linkstat(dir, "odd.log\n").status, 0);
    plotted now = plot_of(dir, "mydfreq.plt");
    EXPECT_EQ(now.gp.status, 0);
    EXPECT_EQ(now.gp.err, "");
    // The counted times lie on one line from 23:50:00 to 00:13:00 the next day.
    const std::vector<double> expected = {85800, 43200, 86399, 86410, 45240, 0, 362349, 87180};
    EXPECT_EQ(now.x, expected);

    // Those that do not count lie where the same file plotted by time of day puts them.
    write_file(dir.at("by_time_of_day.plt"),
               "set timefmt \"%H/%M/%S\"\nset xdata time\nplot 'odd.log.MY' using 1:6");
    plotted by_time_of_day = plot_of(dir, "by_time_of_day.plt");
    ASSERT_EQ(by_time_of_day.x.size(), expected.size());
    for (std::size_t i : {1u, 4u, 5u, 6u})
        EXPECT_EQ(now.x[i], by_time_of_day.x[i]) << "report " << i;
}

TEST(PlotsMidnight, ScriptsChangeOnlyWhenTheReportsPassMidnight) {
    struct test_case {
        std::string label;
        std::vector<timed_report> reports;
        bool on_time_line;
    };
    const std::vector<test_case> cases = {
        {"one afternoon",
         {{"140000", own}, {"140005", far}, {"150000", own}, {"150005", far}},
         false},
        {"the clock set back 12 hours",
         {{"230000", own}, {"230005", far}, {"110000", own}, {"110005", far}},
         false},
        {"12 hours and a second earlier",
         {{"230000", own}, {"230005", far}, {"105959", own}, {"110005", far}},
         true},
        {"an earlier time that does not count",
         {{"230000", own},
          {"230005", far},
          {"0100", own},
          {"01:00:00", far},
          {"230100", own},
          {"230105", far}},
         false},
        {"the far end starts 12 hours before the own end",
         {{"120000", own}, {"000000", far}, {"120010", own}, {"000010", far}},
         false},
        {"the far end starts on the next day",
         {{"120001", own}, {"000000", far}, {"120011", own}, {"000010", far}},
         true},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.label);
        scratch_dir dir;
        write_file(dir.at("day.log"), session_log(c.reports));
        ASSERT_EQ(run_linkstat(dir, "day.log\n").status, 0);
        for (const script_text& script : fixture_scripts()) {
            SCOPED_TRACE(script.name);
            std::string bytes = read_file(dir.at(script.name));
            std::string plot = line_starting(bytes, "plot ");
            if (c.on_time_line) {
                EXPECT_TRUE(plot.starts_with("plot day = ")) << plot;
                EXPECT_NE(plot.find(" using (on_time_line(timecolumn(1))):"), std::string::npos)
                    << plot;
            } else {
                // As the fixture's scripts: eight lines, the plot line's x is column 1.
                EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 7);
                EXPECT_TRUE(plot.starts_with("plot 'day.log.MY' using 1:") ||
                            plot.starts_with("plot 'day.log.HIS' using 1:"))
                    << plot;
            }
        }
    }
}

// Runs the fixture normally and returns every file it left, dates taken out.
std::map<std::string, std::string> normal_fixture_files() {
    scratch_dir dir;
    write_file(dir.at(fixture_name), fixture_log());
    run_result run = run_linkstat(dir, fixture_name + "\n");
    EXPECT_EQ(run.status, 0);
    std::map<std::string, std::string> files = undated_files_in(dir.run());
    files["<console>"] = undated(run.out);
    return files;
}

TEST(PlotsFailedWrites, AnOutputOnAFullDeviceIsReportedAndReplacesNoOther) {
    const std::map<std::string, std::string> normal = normal_fixture_files();
    struct test_case {
        std::vector<std::string> full;  // outputs that are links to /dev/full
        std::string errors;
    };
    const std::vector<test_case> cases = {
        {{"linkstat.MY"}, full_write("linkstat.MY")},
        {{"linkstat.sum"}, full_write("linkstat.sum")},
        {{"mydfreq.plt"}, full_write("mydfreq.plt")},
        // Reported in the order in which the outputs are opened.
        {{"myhspwr.plt", "linkstat.sum"}, full_write("linkstat.sum") + full_write("myhspwr.plt")},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.errors);
        scratch_dir dir;
        write_file(dir.at(fixture_name), fixture_log());
        // An earlier run's outputs, which the failed run must leave as they are.
        std::map<std::string, std::string> expected = {{fixture_name, fixture_log()},
                                                       {"<console>", normal.at("<console>")}};
        for (const auto& [name, bytes] : normal) {
            if (name == "<console>" || name == fixture_name) continue;
            expected[name] = "earlier " + name + "\r\n";
            write_file(dir.at(name), expected[name]);
        }
        for (const std::string& name : c.full) {
            expected.erase(name);
            fs::remove(dir.at(name));
            fs::create_symlink("/dev/full", dir.at(name));
        }
        run_result run = run_linkstat(dir, fixture_name + "\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.errors);

        std::map<std::string, std::string> files = undated_files_in(dir.run());
        files["<console>"] = undated(run.out);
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
    EXPECT_EQ(run.err, full_write("short.lo.HIS"));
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
        {"normal run", fixture_log(), {}, full_write("standard output"), 1},
        {"and a data file",
         fixture_log(),
         {"linkstat.MY"},
         full_write("standard output") + full_write("linkstat.MY"),
         1},
        {"not enough data",
         crlf("120000  K1AAA   BPSM    2   20  10    -5   8    0   40\n"),
         {},
         full_write("standard output"),
         1},
        // The reason comes at once, the lost console's message at the end.
        {"missing log",
         "",
         {},
         "linkstat: " + fixture_name + ": No such file or directory\n" +
             full_write("standard output"),
         1},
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
            // A lost console costs no file: with it alone failed, the files are those of a normal
            // run; a data file that failed too replaces none.
            std::map<std::string, std::string> expected = normal;
            expected.erase("<console>");
            if (!c.full.empty()) expected = {{fixture_name, fixture_log()}};
            std::map<std::string, std::string> files = undated_files_in(dir.run());
            EXPECT_EQ(files, expected);
        }
    }
}

}  // namespace
}  // namespace linkstat_test
