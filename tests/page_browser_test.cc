// The report page in a real browser: headless Chromium loads it from a file and dumps the DOM
// that the page's own script leaves. The script marks the body when every chart is built and
// records any error; the numbers of the page's tables are held against the summary file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_checks.h"
#include "page_probes.h"
#include "run_helpers.h"

namespace linkstat_test {
namespace {

namespace fs = std::filesystem;

// The DOM of `page` with `script` run after the page's own.
std::string probed_dom(const scratch_dir& dir, const fs::path& page, const std::string& script,
                       const std::string& flags = "") {
    std::string text = read_file(page);
    std::size_t end = text.rfind("</body>");
    EXPECT_NE(end, std::string::npos);
    if (end == std::string::npos) return "";
    write_file(dir.at("probed.html"), text.insert(end, script));
    return dumped_dom(dir, dir.at("probed.html"), flags);
}

using rows = std::vector<std::vector<std::string>>;

// The cells of every row of the page's number tables, in page order, without blanks.
rows table_numbers(const std::string& dom) {
    rows found;
    std::regex table("<table class=\"numbers\">([\\s\\S]*?)</table>");
    std::regex row("<tr><th>[^<]*</th>((?:<td>[^<]*</td>)+)</tr>");
    std::regex cell("<td>\\s*([^<]*?)\\s*</td>");
    for (std::sregex_iterator t(dom.begin(), dom.end(), table), end; t != end; ++t) {
        std::string inside = (*t)[1];
        for (std::sregex_iterator r(inside.begin(), inside.end(), row); r != end; ++r) {
            std::string cells = (*r)[1];
            found.emplace_back();
            for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c)
                found.back().push_back((*c)[1]);
        }
    }
    return found;
}

std::vector<std::string> all_matches(const std::string& text, const std::string& pattern,
                                     int group) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (std::sregex_iterator m(text.begin(), text.end(), re), end; m != end; ++m)
        found.push_back((*m)[group]);
    return found;
}

// The same rows read from the summary file: each quantity's means and deviations of both ends,
// then the report counts, XX counts, maxima and modulation counts.
rows summary_numbers(const std::string& sum) {
    rows expected;
    std::string number = "(-?[0-9]+\\.[0-9]+)";
    std::vector<std::string> means = all_matches(sum, "E\\([A-Z]+_\\w+\\) += *" + number, 1);
    std::vector<std::string> sds = all_matches(sum, "sd\\([A-Z]+_\\w+\\) = *" + number, 1);
    for (std::size_t i = 0; i + 1 < means.size(); i += 2)
        expected.push_back({means[i], sds[i], means[i + 1], sds[i + 1]});
    auto pair_row = [&](const std::string& pattern, int group) {
        expected.push_back(all_matches(sum, pattern, group));
    };
    pair_row("Number of reports on .* = ([0-9]+)", 1);
    pair_row("exceeded ([0-9]+) time", 1);
    pair_row("throughput = ([0-9]+) cps", 1);
    pair_row("SNR = (-?[0-9]+) dB", 1);
    std::vector<std::string> modulation_lines = all_matches(sum, "(MY|HS):(( [0-9]+ \\S+)+)", 2);
    for (int m = 0; m < 6; ++m) {
        expected.emplace_back();
        for (const std::string& line : modulation_lines)
            expected.back().push_back(all_matches(line, " ([0-9]+) \\S+", 1).at(m));
    }
    return expected;
}

class PageInBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        // A cross-built program writes the same bytes (the page tests hold them); the browser
        // is the build machine's and runs once, natively.
        if (std::string(LINKSTAT_EMULATOR) != "") GTEST_SKIP() << "the native build loads pages";
        ASSERT_NE(browser(), "") << "no headless Chromium (Debian: chromium-headless-shell)";
    }
};

TEST_F(PageInBrowser, BuildsEveryChartAndShowsTheSummarysNumbers) {
    scratch_dir dir;
    fs::copy_file(source_path("examples/sample.log"), dir.at("sample.log"));
    run_result run = run_linkstat(dir, "", {"--html", "sample.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string dom = dumped_dom(dir, dir.at("sample.l.html"));
    expect_every_chart_without_error(dom);
    rows expected = summary_numbers(read_file(dir.at("sample.l.sum")));
    ASSERT_EQ(expected.size(), 7u + 4u + 6u) << "the summary's layout is not the one read here";
    EXPECT_EQ(table_numbers(dom), expected);
}

// A log of the cases below and its page, written in a scratch directory.
struct log_case {
    const char* what;
    std::string log;
};

fs::path page_of(const scratch_dir& dir, const log_case& c) {
    write_file(dir.at("case.log"), c.log);
    run_result run = run_linkstat(dir, "", {"--html", "case.log"});
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.at("case.log.html");
}

TEST_F(PageInBrowser, BuildsItsChartsFromFewOrNoReports) {
    const std::vector<log_case> cases = {
        {"empty log", ""},
        {"one end only", report("080000 DL1ABC BPSM 1 100 10 -4 10 20 50") +
                             report("080004 DL1ABC BPSM 1 100 10 -4 10 XX 50")},
        {"too few, no time that counts at one end",
         report("080000 DL1ABC BPSM 1 100 10 -4 10 20 50") +
             report("08:00 W1XYZ BPSM 0 50 -2 5 -10 XX 80")},
    };
    for (const log_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        expect_every_chart_without_error(dumped_dom(dir, page_of(dir, c)));
    }
}

TEST_F(PageInBrowser, RunsNoScriptFromHostileNames) {
    const std::string typed =
        "\"><img src=x onerror=\"document.body.setAttribute('data-canary','img')\">.log";
    const std::string my = "</script>", hs = "<b>&amp;";
    std::string log;
    for (int i = 0; i < 6; ++i) {
        std::string time = "1000" + std::to_string(10 + i);
        log += report(time + " " + (i % 2 ? hs : my) + " QPSM 1 100 10 -4 10 20 50");
    }
    scratch_dir dir;
    write_file(dir.at(typed), log);
    run_result run = run_linkstat(dir, "", {"--html", typed});
    ASSERT_EQ(run.status, 0) << run.err;
    // With every chart's table of numbers opened, whose headings hold the calls too.
    const std::string open_tables = R"(<script>
document.querySelectorAll("details.chart-numbers").forEach(function (d) { d.open = true; });
</script>
)";
    std::string dom = probed_dom(dir, dir.at(base_of(typed) + ".html"), open_tables);
    expect_every_chart_without_error(dom);
    EXPECT_EQ(occurrences(dom, "<caption>"), static_cast<std::size_t>(chart_count));
    EXPECT_EQ(body_tag(dom).find("data-canary"), std::string::npos);
    EXPECT_EQ(occurrences(dom, "<img"), 0u);
    EXPECT_EQ(occurrences(dom, "<b>"), 0u);
    // As text: the header, and the charts' legends, which take the calls from the page's data.
    EXPECT_NE(dom.find("<h1>CLOVER link status: \"&gt;&lt;img src=x onerror=\"document.body."
                       "setAttribute('data-canary','img')\"&gt;.log</h1>"),
              std::string::npos);
    EXPECT_GE(occurrences(dom, "&lt;/script&gt;"), static_cast<std::size_t>(chart_count));
    EXPECT_GE(occurrences(dom, "&lt;b&gt;&amp;amp;"), static_cast<std::size_t>(chart_count));
}

// A probe added to a copy of the page: zooms the first chart, moves its cursor, then
// double-clicks it, and writes down what every chart shows after each step.
const std::string probe = R"(<script>
(function () {
  var charts = window.linkstatCharts, first = charts[0], body = document.body;
  function ranges() {
    return charts.map(function (u) { return u.scales.x.min + "-" + u.scales.x.max; }).join(" ");
  }
  // uPlot draws the changes a moment later: each step waits for the one before.
  var steps = [
    function () {
      full = ranges();
      min = first.data[0][10];
      max = first.data[0][40];
      first.setScale("x", { min: min, max: max });
    },
    function () {
      body.setAttribute("data-zoomed", ranges());
      body.setAttribute("data-wanted", charts.map(function () { return min + "-" + max; }).join(" "));
      // Fired and passed on to the other charts, as a moving mouse does.
      first.setCursor({ left: first.valToPos((min + max) / 2, "x"), top: 10 }, true, true);
    },
    function () {
      body.setAttribute("data-cursor", charts.map(function (u) {
        // The ends' lines; an XX mark shows only where there is one.
        return u.legend.values.slice(1, 3).map(function (v) { return v._; }).join("|");
      }).join(" "));
      first.over.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    },
    function () { body.setAttribute("data-reset", String(ranges() === full)); }
  ];
  var full, min, max;
)" + run_steps;

std::string probed_body(const scratch_dir& dir, const fs::path& page, const std::string& script) {
    return body_tag(probed_dom(dir, page, script));
}

TEST_F(PageInBrowser, ChartsShareOneTimeLine) {
    scratch_dir dir;
    fs::copy_file(source_path("examples/sample.log"), dir.at("sample.log"));
    run_result run = run_linkstat(dir, "", {"--html", "sample.log"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string body = probed_body(dir, dir.at("sample.l.html"), probe);
    EXPECT_EQ(attribute(body, "data-errors"), "<none>");
    // Zooming one chart zooms every chart to the same range.
    EXPECT_EQ(attribute(body, "data-zoomed"), attribute(body, "data-wanted"));
    // The cursor of one shows the value of each end in every chart.
    std::string cursor = attribute(body, "data-cursor");
    EXPECT_EQ(occurrences(cursor, " ") + 1, static_cast<std::size_t>(chart_count)) << cursor;
    EXPECT_EQ(cursor.find("--"), std::string::npos) << cursor;
    // A double-click shows the whole session again, in every chart.
    EXPECT_EQ(attribute(body, "data-reset"), "true");
}

// A probe that lists every line of every chart that joins two points of a series more than a
// minute apart where the gaps that the chart library drew do not hide the stretch between them.
const std::string join_probe = R"(<script>
(function () {
  var joins = [];
  window.linkstatCharts.forEach(function (u, c) {
    var xs = u.data[0];
    u.series.forEach(function (s, si) {
      if (si === 0 || s.scale !== "y" || !s._paths) return;
      var ys = u.data[si], gaps = s._paths.gaps || [], before = -1;
      for (var i = 0; i < xs.length; ++i) {
        if (ys[i] == null) continue;
        if (before >= 0 && xs[i] - xs[before] > 60) {
          var from = u.valToPos(xs[before], "x", true), to = u.valToPos(xs[i], "x", true);
          // Give or take the line's width, by which the library moves a step's gap.
          var hidden = gaps.some(function (g) { return g[0] <= from + 2 && g[1] >= to - 2; });
          if (!hidden) joins.push(c + "/" + s.label + "/" + xs[before] + "-" + xs[i]);
        }
        before = i;
      }
    });
  });
  document.body.setAttribute("data-joins", joins.slice(0, 6).join(" ") || "none");
})();
</script>
)";

// Two ends reporting every few seconds from 10:00, with the far end silent for five minutes
// while my end goes on, then both silent for twenty; the bias moves across each outage.
// `stretch_reports` of each end make a stretch; past 166 the page's series are thinned.
std::string log_with_outages(int stretch_reports) {
    std::string log;
    auto add = [&](int seconds, const char* call, int bias) {
        char time[8];
        std::snprintf(time, sizeof time, "%02d%02d%02d", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        log += report(std::string(time) + " " + call + " QPSM " + std::to_string(bias) +
                      " 40 20 1 5 10 50");
    };
    int t = 10 * 3600;
    for (int stretch = 0; stretch < 3; ++stretch) {
        int silent_from = stretch_reports / 2, silent_to = silent_from + 75;
        for (int i = 0; i < stretch_reports; ++i, t += 4) {
            add(t, "DL1ABC", stretch * 2);
            if (stretch != 1 || i < silent_from || i >= silent_to) add(t + 2, "W1XYZ", -stretch);
        }
        if (stretch == 1) t += 20 * 60;
    }
    return log;
}

TEST_F(PageInBrowser, LinesBreakWhereAnEndIsSilentForMoreThanAMinute) {
    const std::vector<log_case> cases = {
        {"outages of 5 and 20 minutes", log_with_outages(150)},
        {"the same, thinned", log_with_outages(300)},
        {"examples/midnight.log", read_file(source_path("examples/midnight.log"))},
    };
    for (const log_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        std::string body = probed_body(dir, page_of(dir, c), join_probe);
        EXPECT_EQ(attribute(body, "data-errors"), "<none>");
        EXPECT_EQ(attribute(body, "data-joins"), "none");
    }
}

// A probe that opens every chart's table of numbers, then writes down the colour scheme, the
// paper's colour, whether the canvases took the style sheet's colours, the ends' dashes, the
// tables' rows, how far the page is wider than the window, which time labels are cut and how
// the charts are drawn for printing.
const std::string look_probe = R"js(<script>
(function () {
  var body = document.body, charts = window.linkstatCharts, root = document.documentElement;
  var details = document.querySelectorAll("details.chart-numbers");
  details.forEach(function (d) { d.open = true; });
  function css(name) { return getComputedStyle(root).getPropertyValue(name).trim(); }
  function texts(list, text) { return Array.prototype.map.call(list, text); }
  setTimeout(function () {
    body.setAttribute("data-dark", String(matchMedia("(prefers-color-scheme: dark)").matches));
    body.setAttribute("data-paper", getComputedStyle(body).backgroundColor);
    var first = charts[0], my = first.series[1], hs = first.series[2];
    body.setAttribute("data-follows", String(my.stroke(first, 1) === css("--series-0") &&
                                             hs.stroke(first, 2) === css("--series-1")));
    body.setAttribute("data-dashes", my.dash.join(",") + "/" + hs.dash.join(","));
    var tables = document.querySelectorAll("details.chart-numbers table");
    body.setAttribute("data-tables", texts(tables, function (t) {
      return t.tBodies[0].rows.length;
    }).join(","));
    var row = tables.length ? tables[0].tBodies[0].rows[0] : null;
    body.setAttribute("data-first-row", row ? texts(row.cells, function (c) {
      return c.textContent;
    }).join("|") : "");
    body.setAttribute("data-overflow", String(root.scrollWidth - root.clientWidth));
    var cut = [], measure = document.createElement("canvas").getContext("2d");
    charts.forEach(function (u, c) {
      var axis = u.axes[0], width = u.ctx.canvas.width;
      measure.font = Array.isArray(axis.font) ? axis.font[0] : axis.font;
      axis._splits.forEach(function (split, i) {
        var text = axis._values[i];
        if (text == null) return;
        var at = u.valToPos(split, "x", true), half = measure.measureText(text).width / 2;
        if (at - half < 0 || at + half > width) cut.push(c + ":" + text);
      });
    });
    body.setAttribute("data-cut", cut.join(" ") || "none");
    // Printing draws every chart again on light paper, at the paper's width, then back.
    var paper = css("--paper");
    window.dispatchEvent(new Event("beforeprint"));
    var printed = charts[0];
    body.setAttribute("data-print", css("--paper") + " " + printed.width + " " +
                      String(printed.series[1].stroke(printed, 1) === css("--series-0")));
    window.dispatchEvent(new Event("afterprint"));
    body.setAttribute("data-after-print", String(css("--paper") === paper && charts.length === 9));
  }, 100);
})();
</script>
)js";

// 0 to 765 for the paper's "rgb(r, g, b)".
int brightness(const std::string& colour) {
    int r = 0, g = 0, b = 0;
    return std::sscanf(colour.c_str(), "rgb(%d, %d, %d)", &r, &g, &b) == 3 ? r + g + b : -1;
}

TEST_F(PageInBrowser, FollowsDarkModeAndGivesEachChartsNumbersAtEveryWidth) {
    struct test_case {
        int width;
        bool dark;
    };
    const std::vector<test_case> cases = {{360, false}, {1600, true}};
    // Across midnight, so that the last time label is one of the longest, "+1 d" and all; its
    // first thousand lines, so that neither end's series is thinned.
    std::string log = read_file(source_path("examples/midnight.log"));
    std::size_t line_end = 0;
    for (int line = 0; line < 1000; ++line)
        line_end = log.find('\n', line_end) + 1;
    log.resize(line_end);
    // One table row for each time at which either end reported.
    std::set<std::string> times;
    for (const std::string& time : all_matches(log, "\n([0-9]{6}) ", 1))
        times.insert(time);
    std::string row_count = std::to_string(times.size());
    for (const test_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.dark ? " px, dark" : " px, light"));
        scratch_dir dir;
        // Taller than the page above its charts: its scroll bar comes with the charts.
        std::string flags = " --window-size=" + std::to_string(c.width) + ",2000";
        // Blink's own setting for the colour scheme that the system prefers: 0 is dark.
        if (c.dark) flags += " --blink-settings=preferredColorScheme=0";
        std::string dom = probed_dom(dir, page_of(dir, {"midnight", log}), look_probe, flags);
        expect_every_chart_without_error(dom);
        std::string body = body_tag(dom);
        EXPECT_EQ(attribute(body, "data-dark"), c.dark ? "true" : "false");
        int paper = brightness(attribute(body, "data-paper"));
        if (c.dark)
            EXPECT_LT(paper, 150) << body;
        else
            EXPECT_GT(paper, 600) << body;
        EXPECT_EQ(attribute(body, "data-follows"), "true");
        // My end solid, the far end dashed.
        EXPECT_EQ(attribute(body, "data-dashes"), "/7,4");
        // The seven quantities, then each end's modulation, which has only that end's times.
        std::vector<std::string> counts =
            all_matches(attribute(body, "data-tables") + ",", "([0-9]+),", 1);
        ASSERT_EQ(counts.size(), static_cast<std::size_t>(chart_count)) << body;
        for (int q = 0; q < 7; ++q)
            EXPECT_EQ(counts[q], row_count) << q;
        EXPECT_EQ(std::stoi(counts[7]) + std::stoi(counts[8]), static_cast<int>(times.size()));
        EXPECT_EQ(attribute(body, "data-first-row"), "23:30:00|2|");
        EXPECT_EQ(attribute(body, "data-overflow"), "0") << body;
        EXPECT_EQ(attribute(body, "data-cut"), "none");
        EXPECT_EQ(attribute(body, "data-print"), "#fff 680 true");
        EXPECT_EQ(attribute(body, "data-after-print"), "true");
        EXPECT_EQ(attribute(body, "data-errors"), "<none>");
    }
}

// ---- The site's index ----

// A probe of the index: sorts the sessions by a column twice, filters them, zooms one trend,
// clicks a point, and writes down what the page shows after each step.
const std::string site_probe = R"(<script>
(function () {
  var body = document.body, charts = window.linkstatCharts, site = window.linkstatSite;
  function column(c) {
    return Array.prototype.filter.call(document.getElementById("sessions").tBodies[0].rows,
      function (r) { return !r.hidden; }).map(function (r) { return r.cells[c].textContent; }).join(",");
  }
  var heads = document.getElementById("sessions").tHead.rows[0].cells;
  heads[3].click();
  body.setAttribute("data-up", column(3));
  heads[3].click();
  body.setAttribute("data-down", column(3));
  var first, x, opened = [];
  // uPlot draws the changes a moment later: each step waits for the one before; a choice of
  // far station draws the charts anew.
  var steps = [
    function () {
      var far = document.getElementById("far-filter");
      far.value = "K9ZZZ";
      far.dispatchEvent(new Event("change"));
      body.setAttribute("data-far", column(1));
      far.value = "";
      far.dispatchEvent(new Event("change"));
      var since = document.getElementById("since-filter");
      since.value = "2026-12-02";
      since.dispatchEvent(new Event("change"));
      body.setAttribute("data-since", column(0));
    },
    function () {
      first = charts[0];
      x = first.data[0];
      first.setScale("x", { min: x[1], max: x[2] });
    },
    function () {
      body.setAttribute("data-zoomed", charts.map(function (u) { return u.scales.x.min + "-" + u.scales.x.max; }).join(" "));
      body.setAttribute("data-wanted", charts.map(function () { return x[1] + "-" + x[2]; }).join(" "));
      site.resetZoom();
    },
    function () {
      // The SNR chart's point of the second session's MY end (SNR is the third quantity).
      site.open = function (href) { opened.push(href); };
      var u = charts[1], s = site.sessions[1];
      var rect = u.over.getBoundingClientRect();
      u.over.dispatchEvent(new MouseEvent("click", { bubbles: true,
        clientX: rect.left + u.valToPos(s[0], "x"), clientY: rect.top + u.valToPos(s[3 + 4 * 2], "y") }));
      body.setAttribute("data-opened", opened.join(" "));
      body.setAttribute("data-links", Array.prototype.map.call(
        document.querySelectorAll("#sessions a"), function (a) { return a.getAttribute("href"); }).join(" "));
      body.setAttribute("data-paper", getComputedStyle(body).backgroundColor);
      body.setAttribute("data-tables", String(document.querySelectorAll("details.chart-numbers").length));
      // Wide tables scroll in their own box; the page itself never scrolls sideways.
      body.setAttribute("data-overflow", String(document.documentElement.scrollWidth - document.documentElement.clientWidth));
      // On paper: light, and the charts drawn again at the paper's width.
      window.dispatchEvent(new Event("beforeprint"));
      body.setAttribute("data-print", getComputedStyle(body).backgroundColor + " " +
                        charts.map(function (u) { return u.width; }).join(","));
      window.dispatchEvent(new Event("afterprint"));
    }
  ];
)" + run_steps;

// A site of four sessions with two far stations.
fs::path site_index(const scratch_dir& dir, const std::vector<std::string>& names,
                    const std::vector<std::string>& logs) {
    std::vector<std::string> args = {"--site", "site"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        fs::create_directories(dir.at(names[i]).parent_path());
        write_file(dir.at(names[i]), logs[i]);
        args.push_back(names[i]);
    }
    run_result run = run_linkstat(dir, "", args);
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.at("site/index.html");
}

TEST_F(PageInBrowser, SiteIndexSortsFiltersZoomsAndLeadsToEachSession) {
    std::vector<std::string> names = {"s_2026-12-01.log", "s_2026-12-02.log", "s_2026-12-04.log",
                                      "s_2026-12-05.log"};
    std::vector<std::string> logs;
    for (int i = 0; i < 4; ++i) {
        std::string log = numbered_reports(200 + 50 * i, 3600 * (8 + i) + 8 * i);
        logs.push_back(i % 2 ? replace_all(log, "W1XYZ ", "K9ZZZ ") : log);
    }
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        scratch_dir dir;
        fs::path index = site_index(dir, names, logs);
        std::string flags = " --window-size=" + std::string(dark ? "360" : "1600") + ",2000";
        if (dark) flags += " --blink-settings=preferredColorScheme=0";
        std::string dom = probed_dom(dir, index, site_probe, flags);
        std::string body = body_tag(dom);
        EXPECT_NE(body.find("data-ready=\"yes\""), std::string::npos) << body;
        EXPECT_NE(body.find("data-charts=\"7\""), std::string::npos) << body;
        EXPECT_NE(body.find("data-requests=\"0\""), std::string::npos) << body;
        EXPECT_EQ(attribute(body, "data-errors"), "<none>");
        EXPECT_EQ(occurrences(dom, "<canvas"), 7u);
        EXPECT_EQ(attribute(body, "data-tables"), "7");
        EXPECT_EQ(attribute(body, "data-overflow"), "0") << body;
        EXPECT_EQ(attribute(body, "data-print"), "rgb(255, 255, 255) 680,680,680,680,680,680,680");
        std::vector<std::string> up = all_matches(attribute(body, "data-up") + ",", "([^,]*),", 1);
        ASSERT_EQ(up.size(), 4u) << body;
        std::vector<std::string> sorted = up;
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return std::stod(a) < std::stod(b);
        });
        EXPECT_EQ(up, sorted);
        std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(attribute(body, "data-down") + ",",
                  sorted[0] + "," + sorted[1] + "," + sorted[2] + "," + sorted[3] + ",");
        EXPECT_EQ(attribute(body, "data-far"), "K9ZZZ,K9ZZZ");
        std::string since = attribute(body, "data-since");
        EXPECT_EQ(occurrences(since, ","), 2u) << since;
        EXPECT_EQ(since.find("2026-12-01"), std::string::npos) << since;
        EXPECT_EQ(attribute(body, "data-zoomed"), attribute(body, "data-wanted"));
        EXPECT_EQ(attribute(body, "data-opened"), "s_2026-12-02.log.html");
        EXPECT_NE(attribute(body, "data-links").find("s_2026-12-02.log.html"), std::string::npos);
        int paper = brightness(attribute(body, "data-paper"));
        if (dark)
            EXPECT_LT(paper, 150) << body;
        else
            EXPECT_GT(paper, 600) << body;
    }
}

TEST_F(PageInBrowser, SiteIndexRunsNoScriptFromHostileNames) {
    const std::string typed =
        "<b>dir/\"><img src=x onerror=\"document.body.setAttribute('data-canary','img')\">.log";
    std::string log;
    for (int i = 0; i < 6; ++i) {
        std::string time = "1000" + std::to_string(10 + i);
        log +=
            report(time + " " + (i % 2 ? "<b>&amp;" : "</script>") + " QPSM 1 100 10 -4 10 20 50");
    }
    scratch_dir dir;
    // A second session, whose page links the first by its name and far station.
    fs::path index = site_index(dir, {typed, "b.log"}, {log, log + "# another\r\n"});
    for (const fs::path& page : {index, dir.at("site/b.log.html")}) {
        SCOPED_TRACE(page.filename().string());
        std::string dom = dumped_dom(dir, page);
        std::string body = body_tag(dom);
        EXPECT_NE(body.find("data-ready=\"yes\""), std::string::npos) << body;
        EXPECT_EQ(attribute(body, "data-errors"), "<none>");
        EXPECT_EQ(body.find("data-canary"), std::string::npos);
        EXPECT_EQ(occurrences(dom, "<img"), 0u);
        EXPECT_EQ(occurrences(dom, "<b>"), 0u);
        EXPECT_NE(dom.find("&lt;/script&gt;"), std::string::npos);
    }
    EXPECT_NE(read_file(dir.at("site/b.log.html")).find("href=\"%22%3E%3Cimg%20src%3Dx"),
              std::string::npos);
}

// ---- A site of many sessions ----

TEST_F(PageInBrowser, SiteIndexShowsOneStationEverywhereAndItsTableInPages) {
    scratch_dir dir;
    std::vector<std::string> names = dated_logs(dir, 120, {"W1XYZ", "K9ZZZ", "VK2DEF/P"});
    fs::path index = site_of(dir, names);
    std::string page = read_file(index);
    write_file(dir.at("site/probed.html"), page.insert(page.rfind("</body>"), station_probe));
    for (bool narrow : {true, false}) {
        SCOPED_TRACE(narrow ? "360 px, dark" : "1,600 px");
        std::string flags = narrow
                                ? " --window-size=360,2000 --blink-settings=preferredColorScheme=0"
                                : " --window-size=1600,2000";
        // The choice comes from the address.
        std::string dom = dumped_dom_of_url(
            dir, "file://" + fs::absolute(dir.at("site/probed.html")).string() + "#station=K9ZZZ",
            flags);
        std::string body = body_tag(dom);
        expect_one_station_and_pages_of_fifty(body);
        // The date, far station, duration, SNR and throughput of both ends at 360 px; status
        // and log at 1,600 px.
        if (narrow)
            EXPECT_EQ(attribute(body, "data-narrow"), "yes");
        else
            EXPECT_EQ(attribute(body, "data-wide"), "yes");
    }
}

// The trends of 656 sessions of fifteen far stations: eleven lines of their own and "others",
// each with a median, no two alike; one session's site spans its day.
const std::string trend_probe = R"(<script>
(function () {
  var body = document.body, charts = window.linkstatCharts, site = window.linkstatSite;
  function note(name, value) { body.setAttribute("data-" + name, String(value)); }
  var steps = [
    function () {
      note("most-lines", Math.max.apply(null, charts.map(function (u) { return u.series.length - 1; })));
      note("legend", Math.max.apply(null, charts.map(function (u) {
        return u.root.querySelectorAll(".u-legend .u-series").length - 1;
      })));
      var u = charts[0], looks = {}, medians = 0;
      u.series.slice(1).forEach(function (s, k) {
        looks[s._colour + " " + JSON.stringify(s.dash)] = true;
        if (u.data[k + 1].some(function (v) { return v !== null; })) ++medians;
      });
      note("looks", Object.keys(looks).length);
      note("medians", medians);
      note("labels", u.series.slice(1).map(function (s) { return s.label; }).join(","));
      note("span", u.scales.x.min + " " + u.scales.x.max);
      note("period", site.period());
      // The first four open, the rest folded; whiskers off until asked for.
      note("open", Array.prototype.map.call(document.querySelectorAll("#trends > .chart h3"),
                                           function (h) { return h.textContent; }).join(","));
      note("folded", document.querySelectorAll("#trends details.more-trends:not([open]) .chart").length);
      note("whiskers", document.getElementById("whiskers").checked);
      // Zoomed in to ten days, the medians are of days.
      u.setScale("x", { min: u.scales.x.min, max: u.scales.x.min + 10 * 86400 });
    },
    function () { note("zoomed-period", site.period()); }
  ];
)" + run_steps;

TEST_F(PageInBrowser, SiteTrendsStayReadableFromOneSessionToHundreds) {
    std::vector<std::string> calls;
    for (int c = 0; c < 15; ++c)
        calls.push_back("K" + std::to_string(c) + "ABC");
    scratch_dir dir;
    std::vector<std::string> names = dated_logs(dir, 656, calls, 12);
    std::string dom = probed_dom(dir, site_of(dir, names), trend_probe, " --window-size=1600,2000");
    std::string body = body_tag(dom);
    EXPECT_EQ(attribute(body, "data-errors"), "<none>");
    // Lines, legend entries, looks (colour and dash) and lines with a median: twelve each.
    for (const char* name : {"data-most-lines", "data-legend", "data-looks", "data-medians"})
        EXPECT_EQ(attribute(body, name), "12") << name;
    EXPECT_EQ(attribute(body, "data-period"), "week");
    EXPECT_NE(attribute(body, "data-labels").find("others MY"), std::string::npos);
    EXPECT_EQ(attribute(body, "data-open"),
              "Throughput (cps),SNR (dB),Error-correction load (%),Power (%)");
    EXPECT_EQ(attribute(body, "data-folded"), "3");
    EXPECT_EQ(attribute(body, "data-whiskers"), "false");
    EXPECT_EQ(attribute(body, "data-zoomed-period"), "day");

    scratch_dir one;
    std::string single = probed_dom(one, site_of(one, dated_logs(one, 1, {"W1XYZ"})), trend_probe);
    body = body_tag(single);
    EXPECT_EQ(attribute(body, "data-errors"), "<none>");
    EXPECT_EQ(attribute(body, "data-span"), "1767225600 1767312000") << "2026-01-01, whole";
    EXPECT_EQ(attribute(body, "data-period"), "day");
}

TEST_F(PageInBrowser, ASessionPageLeadsBackAndToTheSessionsAroundIt) {
    scratch_dir dir;
    std::vector<std::string> names = dated_logs(dir, 6, {"W1XYZ", "K9ZZZ"});
    site_of(dir, names);
    std::string dom = dumped_dom(dir, dir.at("site/s_2026-01-03.log.html"));
    expect_the_third_of_six_sessions(dom);
}

}  // namespace
}  // namespace linkstat_test
