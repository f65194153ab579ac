// The report page as a run writes it: its bytes for small logs worked out by hand (the files it
// embeds are compared on their own and stand as markers in the expected pages), hostile names
// and calls, and its size for a log made to be as large on the page as a log can be.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

// The embedded files and the markers that stand for them in the expected pages.
struct embedded_file {
    const char* marker;
    const char* source;
};

const embedded_file embedded_files[] = {
    {"@UPLOT_LICENSE@", "third_party/uplot/LICENSE"},
    {"@UPLOT_STYLE@", "third_party/uplot/uPlot.min.css"},
    {"@COMMON_STYLE@", "src/output/page_common.css"},
    {"@PAGE_STYLE@", "src/output/report_page.css"},
    {"@UPLOT_SCRIPT@", "third_party/uplot/uPlot.iife.min.js"},
    {"@COMMON_SCRIPT@", "src/output/page_common.js"},
    {"@PAGE_SCRIPT@", "src/output/report_page.js"},
};

// The page with each embedded file, found exactly once and whole, put back as its marker.
std::string unembedded(std::string page) {
    for (const embedded_file& file : embedded_files) {
        std::string bytes = read_file(source_path(file.source));
        std::size_t at = page.find(bytes);
        EXPECT_NE(at, std::string::npos) << file.source << " is not in the page as it stands";
        if (at == std::string::npos) continue;
        EXPECT_EQ(page.find(bytes, at + 1), std::string::npos) << file.source << " twice";
        page.replace(at, bytes.size(), file.marker);
    }
    return page;
}

struct page_run {
    run_result result;
    std::map<std::string, std::string> files;
    std::string page;  // undated, as the run left it
};

page_run run_with_page(const std::string& typed, const std::string& log,
                       std::vector<std::string> args = {}) {
    scratch_dir dir;
    write_file(dir.at(typed), log);
    page_run run;
    args.insert(args.end(), {"--html", typed});
    run.result = run_linkstat(dir, "", args);
    run.files = files_in(dir.run());
    std::string base = base_of(typed);
    run.page = undated(run.files[base + ".html"]);
    return run;
}

// A log of three ends' reports: XX, an unknown modulation, a time that does not count, and a
// gap of more than a minute in the far end's reports.
const std::string fixed_log = "# a short link\r\n" +
                              report("120000 DL1ABC BPSM    1  100  10  -4  10  20  50") +
                              report("120005 W1XYZ  8PSM    0   50  -2   5 -10  10  80") +
                              report("120010 DL1ABC QPSM    2  200  12  -6  20  XX  60") +
                              report("120012 K9QQQ  BPSM    9  999  99  99  99  XX  99") +
                              report("120015 W1XYZ  8P2A    0   60  -4   5 -20  30  80") +
                              report("12:00  DL1ABC QPSM    3  300  15  -8  60  40  70") +
                              report("120025 W1XYZ  bpsk    0   70  -3   5 -30  10  90") +
                              report("120235 W1XYZ  16PSM  -1   80  -5   5 -40  30  90");

// 23:59:50 to 00:00:40 +1 d: the far end's first report comes after midnight.
const std::string midnight_log = report("235950 DL1ABC 16P4A   1  150  20   2   5  10  60") +
                                 report("000005 W1XYZ  16P4A   0  140  18   1   6  12  70") +
                                 report("235955 DL1ABC 16P4A   1  152  21   2   5  11  60") +
                                 report("000010 DL1ABC 16P4A   1  155  21   2   5  12  60") +
                                 report("000020 W1XYZ  16P4A   0  130  17   1   6  14  70") +
                                 report("000040 W1XYZ  16P4A   0  120  16   1   6  XX  70");

const std::string too_few_log = report("080000 DL1ABC BPSM    1  100  10  -4  10  20  50") +
                                report("080004 W1XYZ  BPSM    0   50  -2   5 -10  10  80") +
                                report("080008 W1XYZ  BPSM    0   52  -2   5 -10  XX  80");

const std::string empty_log;

TEST(ReportPage, HasTheExpectedBytes) {
    struct test_case {
        const char* typed;
        const std::string& log;
        const char* expected;  // in tests/pages
    };
    const std::vector<test_case> cases = {
        {"LINK0911.TXT", fixed_log, "fixed.html"},
        {"night.log", midnight_log, "midnight.html"},
        {"few.log", too_few_log, "too_few.html"},
        {"empty.log", empty_log, "empty.html"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.expected);
        page_run run = run_with_page(c.typed, c.log);
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        std::string page = unembedded(run.page);
        std::filesystem::path expected = source_path(std::string("tests/pages/") + c.expected);
        // LINKSTAT_UPDATE_PAGES=1 writes what the program makes, to be read and checked by eye.
        if (std::getenv("LINKSTAT_UPDATE_PAGES")) write_file(expected, page);
        EXPECT_EQ(page, read_file(expected));
    }
}

// Each end's time line starts a day on when its reports begin after the other's midnight: the
// far end's, and with --my the named end's too, which need not report first.
TEST(ReportPage, AnEndThatBeginsAfterMidnightStartsADayOn) {
    struct test_case {
        std::vector<std::string> args;
        const char* starts;  // both ends' data as the page's script holds it
    };
    const std::vector<test_case> cases = {
        {{}, R"({"call":"DL1ABC","start":0,)"},
        {{}, R"({"call":"W1XYZ","start":86400,)"},
        {{"--my", "W1XYZ"}, R"({"call":"W1XYZ","start":86400,)"},
        {{"--my", "W1XYZ"}, R"({"call":"DL1ABC","start":0,)"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args.size() << " options, " << c.starts);
        page_run run = run_with_page("night.log", midnight_log, c.args);
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_NE(run.page.find(c.starts), std::string::npos);
    }
}

TEST(ReportPage, OnlyWithHtmlAndBesideTheSummary) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.at("logs"));
    write_file(dir.at("logs/a.txt"), fixed_log);
    run_result plain = run_linkstat(dir, "logs/a.txt\n");
    EXPECT_EQ(files_in(dir.at("logs")).count("a.txt.html"), 0u);
    run_result dialogue = run_linkstat(dir, "logs/a.txt\n", {"--html"});
    EXPECT_EQ(dialogue.out, plain.out);
    EXPECT_EQ(files_in(dir.at("logs")).count("a.txt.html"), 1u);
}

TEST(ReportPage, ShowsHostileNamesAndCallsAsText) {
    struct test_case {
        std::string typed;
        std::string my, hs;
        std::vector<std::string> shown;  // in the page as escaped text
    };
    const std::vector<test_case> cases = {
        {"\"><img src=x onerror=alert(1)>.log",
         "<script>",
         "</script>",
         {"&quot;&gt;&lt;img src=x onerror=alert(1)&gt;.log", "&lt;script&gt;", "&lt;/script&gt;",
          "\"\\u003c/script\\u003e\""}},
        {"&amp;<!--x",
         "&amp;",
         "a\xE2\x80\xA8z",
         {"&amp;amp;&lt;!--x", "&amp;amp;", "\"\\u0026amp;\"", "a\xE2\x80\xA8z", "\"a\\u2028z\""}},
        {"D\xFCsseldorf",
         "\xC4"
         "BC",
         "'q'",
         {"D\xC3\xBCsseldorf",
          "\xC3\x84"
          "BC",
          "&#39;q&#39;", "\"\\u0027q\\u0027\""}},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string log = report("100000 " + c.my + " BPSM 1 100 10 -4 10 20 50") +
                          report("100005 " + c.hs + " BPSM 0 50 -2 5 -10 10 80") +
                          report("100010 " + c.my + " BPSM 1 100 10 -4 10 20 50") +
                          report("100015 " + c.hs + " BPSM 0 50 -2 5 -10 10 80") +
                          report("100020 " + c.my + " BPSM 1 100 10 -4 10 20 50") +
                          report("100025 " + c.hs + " BPSM 0 50 -2 5 -10 10 80");
        page_run run = run_with_page(c.typed, log);
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        std::string own = unembedded(run.page);
        for (const std::string& text : c.shown)
            EXPECT_NE(own.find(text), std::string::npos) << text;
        // Only the page's own elements: its four scripts and the licence's comment.
        const std::vector<std::pair<std::string, std::size_t>> markup = {
            {"<script", 4}, {"</script", 4}, {"<img", 0}, {"<!--", 1}, {"-->", 1}};
        for (const auto& [text, count] : markup)
            EXPECT_EQ(occurrences(own, text), count) << text;
    }
}

// Values at both ends of the 16 bits, a midnight every other report and an XX in every
// bucket: as many bytes per point as a log can give.
TEST(ReportPage, StaysUnderAMegabyteForTheLargestPoints) {
    std::string log;
    for (int i = 0; i < 16000; ++i) {
        const char* time = i % 4 < 2 ? "235959" : "000000";
        const char* call = i % 2 ? "W1XYZ" : "DL1ABC";
        const char* value = i % 8 < 4 ? "-32768" : "32767";
        std::string v(value);
        log += report(std::string(time) + " " + call + " 16P4A " + v + " " + v + " " + v + " " + v +
                      " " + v + " " + (i % 16 < 8 ? "XX" : v) + " " + v);
    }
    page_run run = run_with_page("big.log", log);
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_LE(run.page.size(), 1000000u);
    EXPECT_GT(run.page.size(), 120000u) << "the log no longer makes a page of its largest kind";
    // Its series are thinned, which the page says above the charts, not after all of them.
    std::size_t note = run.page.find(" are thinned: ");
    EXPECT_NE(note, std::string::npos);
    EXPECT_LT(note, run.page.find("<div id=\"charts\">"));
}

}  // namespace
}  // namespace linkstat_test
