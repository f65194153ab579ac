// What the page tests look for in a page that a browser loaded, and the sites they load.
#include "page_checks.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace linkstat_test {

namespace fs = std::filesystem;

namespace {

// The addresses that a session page's links lead to, in page order.
std::vector<std::string> session_links(const std::string& dom) {
    std::vector<std::string> found;
    // The optional parts fix the attribute order as rel, then id, then href, straight after the
    // tag's name, so an anchor written in another order is left out of the list.
    std::regex link("<a (?:rel=\"[a-z]+\" )?(?:id=\"to-index\" )?href=\"([^\"]*)\"");
    for (std::sregex_iterator m(dom.begin(), dom.end(), link), end; m != end; ++m)
        found.push_back((*m)[1]);
    return found;
}

}  // namespace

// Gives "" when there is no body tag. Checks that an attribute is absent pass on that, so callers
// also need one that must be present, such as data-ready. The match ends at the first >, so
// attribute values must not hold a bare one.
std::string body_tag(const std::string& dom) {
    std::smatch m;
    return std::regex_search(dom, m, std::regex("<body[^>]*>")) ? m.str() : "";
}

void expect_every_chart_without_error(const std::string& dom) {
    std::string body = body_tag(dom);
    EXPECT_NE(body.find("data-ready=\"yes\""), std::string::npos) << body;
    // The closing quote is part of the search, so that 9 does not match 90.
    EXPECT_NE(body.find("data-charts=\"" + std::to_string(chart_count) + "\""), std::string::npos)
        << body;
    EXPECT_NE(body.find("data-requests=\"0\""), std::string::npos) << body;
    EXPECT_NE(body.find("data-drawn-ms=\""), std::string::npos) << body;
    EXPECT_EQ(body.find("data-errors"), std::string::npos) << body;
    // Counts in the whole page, so the number the script noted on the body is held against the
    // canvases really there.
    EXPECT_EQ(occurrences(dom, "<canvas"), static_cast<std::size_t>(chart_count));
}

std::string attribute(const std::string& tag, const std::string& name) {
    std::smatch m;
    std::regex re(" " + name + "=\"([^\"]*)\"");
    return std::regex_search(tag, m, re) ? m[1].str() : "<none>";
}

void expect_one_station_and_pages_of_fifty(const std::string& body) {
    const std::vector<std::pair<const char*, const char*>> shown = {
        {"data-errors", "<none>"},
        {"data-choice", "K9ZZZ"},
        {"data-rows", "40"},
        {"data-row-calls", "K9ZZZ"},
        {"data-answers", "K9ZZZ"},
        {"data-hours", "K9ZZZ"},
        {"data-stations", "K9ZZZ"},
        {"data-lines", "K9ZZZ MY"},
        {"data-all-hash", ""},
        // Newest first, 50 a page.
        {"data-all-rows", "50"},
        {"data-pages", "1,2,3,all"},
        {"data-every", "120"},
        {"data-all-lines", "3"},
        {"data-hash", "#station=W1XYZ"},
        // The bar of contents stays at the top of the window.
        {"data-scrolled", "yes"},
        {"data-bar-top", "0"},
    };
    for (const auto& [name, value] : shown)
        EXPECT_EQ(attribute(body, name), value) << name;
    // Session 120 from 2026-01-01 falls on 2026-04-30. Page 2 starts after the 50 newest, at
    // session 70, which is 2026-03-11. The probe adds the row count after that date, so only ten
    // characters are compared.
    EXPECT_EQ(attribute(body, "data-first").substr(0, 10), "2026-04-30");
    EXPECT_EQ(attribute(body, "data-page-2").substr(0, 10), "2026-03-11");
}

void expect_the_third_of_six_sessions(const std::string& dom) {
    std::string body = body_tag(dom);
    EXPECT_NE(body.find("data-ready=\"yes\""), std::string::npos) << body;
    EXPECT_EQ(attribute(body, "data-errors"), "<none>");
    EXPECT_NE(dom.find("<title>linkstat: 2026-01-03 s_2026-01-03.log</title>"), std::string::npos);
    EXPECT_EQ(
        session_links(dom),
        (std::vector<std::string>{"index.html", "s_2026-01-02.log.html", "s_2026-01-04.log.html",
                                  "s_2026-01-01.log.html", "s_2026-01-05.log.html"}));
}

std::vector<std::string> dated_logs(const scratch_dir& dir, int count,
                                    const std::vector<std::string>& calls, int reports) {
    std::vector<std::string> names;
    for (int d = 0; d < count; ++d) {
        std::time_t t = static_cast<std::time_t>(1767225600) + d * 86400;  // 2026-01-01
        std::tm day{};
        gmtime_r(&t, &day);
        char name[40];
        std::strftime(name, sizeof name, "s_%Y-%m-%d.log", &day);
        // Each log starts five hours on from the last, round the 24: d = 1 gives 2 * (5 * 1800 +
        // 1) = 18002, and d = 5 gives 3610. As 5 and 24 share no factor, 24 logs in a row get
        // different hours.
        std::string log = numbered_reports(reports, 2 * ((d * 5 % 24) * 1800 + d));
        // The calls repeat in turn, so the list must not be empty.
        std::string call = calls[static_cast<std::size_t>(d) % calls.size()];
        // Six characters, as in the text replaced, keep the columns in place; a longer call is
        // cut.
        call.resize(6, ' ');
        write_file(dir.at(name), replace_all(log, "W1XYZ ", call));
        names.push_back(name);
    }
    return names;
}

fs::path site_of(const scratch_dir& dir, const std::vector<std::string>& names) {
    std::vector<std::string> args = {"--site", "site"};
    args.insert(args.end(), names.begin(), names.end());
    run_result run = run_linkstat(dir, "", args);
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.at("site/index.html");
}

}  // namespace linkstat_test
