// Tests of the site's index page on sessions built by hand: the pages' names and links, a
// session's span across midnight, the header's period, the tables' cells, the hour grid, and
// every place where outside text shows going through the escape of that place.
#include "output/site_index.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hostile_names.h"
#include "output/html_text.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::memory_sink;
using test_support::stations_of;

TEST(SitePageName, TheOwnNameAndItsPageNumber) {
    struct test_case {
        const char* log;
        std::uint32_t page;
        const char* name;
    };
    const std::vector<test_case> cases = {
        {"a.log", 1, "a.log.html"},
        {"dir/sub/a.log", 1, "a.log.html"},  // the folders do not
                                             // count
        {"a.log", 2, "a.log-2.html"},
        {"x-2", 3, "x-2-3.html"},
        {"b", 12, "b-12.html"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_EQ(site_page_name(c.log, c.page), c.name);
    }
}

// A name that fits a folder is kept whole; a longer one is cut to fit, at a character's start,
// and marked with a digest of the whole own name, so names that differ only at their end differ.
TEST(SitePageName, ALongOwnNameIsCutToFitAFolderAndKeepsItsDifference) {
    const std::string fits(250, 'x');
    EXPECT_EQ(site_page_name("dir/" + fits, 1), fits + ".html");
    for (std::uint32_t page : {1u, 2u, 123456u}) {
        SCOPED_TRACE(page);
        std::string a = site_page_name(std::string(300, 'x') + "a", page);
        std::string b = site_page_name(std::string(300, 'x') + "b", page);
        EXPECT_LE(a.size(), max_page_name_bytes);
        EXPECT_LE(b.size(), max_page_name_bytes);
        EXPECT_NE(a, b);
        EXPECT_EQ(a.substr(a.size() - 5), ".html");
    }
    // Two-byte characters are never split.
    std::string wide;
    for (int i = 0; i < 200; ++i)
        wide += "\xc3\xa9";
    std::string name = site_page_name(wide, 1);
    std::size_t mark = name.find('~');
    ASSERT_NE(mark, std::string::npos);
    EXPECT_EQ(mark % 2, 0u);
}

TEST(SitePageHref, EveryByteButTheUnreservedIsPercentEncoded) {
    struct test_case {
        const char* log;
        const char* href;
    };
    const std::vector<test_case> cases = {
        {"A-z_0.9~", "A-z_0.9~.html"},            // the unreserved bytes as they are
        {"a b#1?.log", "a%20b%231%3F.log.html"},  // no fragment, no query
        {"100%.log", "100%25.log.html"},          // its % is no escape
        {"a=b;c,d+e", "a%3Db%3Bc%2Cd%2Be.html"},  // no parameters
        {"&\"'<>", "%26%22%27%3C%3E.html"},       // nothing that markup reads
        {"\xE2\x80\xA8", "%E2%80%A8.html"},       // U+2028
        {"\xFF\xC3", "%FF%C3.html"},              // not UTF-8
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_EQ(site_page_href(c.log, 1), c.href);
    }
    for (const linkstat_test::hostile_name& name : linkstat_test::hostile_names()) {
        SCOPED_TRACE(name.label);
        const std::string href = site_page_href(name.text, 2);
        for (std::size_t i = 0; i < href.size(); ++i) {
            unsigned char b = static_cast<unsigned char>(href[i]);
            if (b == '%') {
                ASSERT_LT(i + 2, href.size()) << href;
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(href[i + 1])) &&
                            std::isxdigit(static_cast<unsigned char>(href[i + 2])))
                    << href;
                continue;
            }
            EXPECT_TRUE(std::isalnum(b) || b == '-' || b == '.' || b == '_' || b == '~') << href;
        }
    }
}

// One end's counted times of day, in the order logged, as the data files note them.
data_file_times times_of(const std::vector<int>& times) {
    data_file_times all{};
    for (int t : times)
        append_times(all, one_counted_time(t));
    return all;
}

// Reports of one end at given times of day, all with these values; the first `xx` of them
// with an ecc of "XX".
struct end_reports {
    std::vector<int> times;
    std::int16_t snr = 10, tput = 50, ecc = 20;
    std::size_t xx = 0;
};

// An ok session of DL1ABC and `far`, dated by its log's name, on its first page.
session_record session_of(std::string_view far, civil_day day, const end_reports& my,
                          const end_reports& hs) {
    session_record r{};
    r.status = log_status::ok;
    r.date = {date_source::name, day};
    r.page = 1;
    r.same_as = no_log;
    r.stations = stations_of("DL1ABC", far);
    const end_reports* ends[link_end_count] = {&my, &hs};
    for (int end = MY; end < link_end_count; ++end) {
        reset_link_totals(r.totals[end]);
        const end_reports& reports = *ends[end];
        for (std::size_t i = 0; i < reports.times.size(); ++i) {
            report_values v{};
            v.value[SNR] = reports.snr;
            v.value[tput] = reports.tput;
            v.ecc_XX = i < reports.xx;
            v.value[ecc] = v.ecc_XX ? 0 : reports.ecc;
            add_report(r.totals[end], v);
            add_hour_report(r.hours[end], reports.times[i], v);
        }
        r.times[end] = times_of(reports.times);
    }
    return r;
}

session_record session_of(std::string_view far, civil_day day, const std::vector<int>& times) {
    return session_of(far, day, {times}, {times});
}

TEST(SiteSessionSpan, EitherEndMayBeginAfterMidnight) {
    struct test_case {
        const char* label;
        std::vector<int> my, hs;
        bool any;
        std::int64_t first, last;
    };
    const std::vector<test_case> cases = {
        {"within the day", {3600, 3700}, {3650}, true, 3600, 3700},
        {"past midnight", {86000, 86300, 100}, {86100}, true, 86000, 86500},
        {"the far end's first report after midnight",
         {80000, 86000},
         {600, 900},
         true,
         80000,
         87300},
        {"the MY end's first report after midnight", {600}, {80000, 81000}, true, 80000, 87000},
        {"one end alone", {}, {5000, 5060}, true, 5000, 5060},
        {"no counted report", {}, {}, false, 0, 0},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.label);
        session_span span = span_of_session(session_of("W1XYZ", 0, {c.my}, {c.hs}));
        EXPECT_EQ(span.any, c.any);
        if (!c.any) continue;
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
    }
}

TEST(SiteHourCell, TheXXShareRoundsHalfUp) {
    struct test_case {
        std::int64_t reports, xx;
        long long percent;
    };
    const std::vector<test_case> cases = {
        {8, 1, 13}, {3, 1, 33}, {3, 2, 67}, {200, 1, 1}, {201, 1, 0}, {5, 0, 0}, {5, 5, 100},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.xx) + " of " + std::to_string(c.reports));
        EXPECT_EQ(xx_percent(hour_cell{c.reports, 0, 0, c.xx}), c.percent);
    }
}

// The index of sessions added one by one, each with its log's name and whether it lies within
// the period.
struct index_page {
    std::vector<std::string> logs;
    std::vector<session_record> sessions;
    std::vector<bool> shown;
    const char* my_call = nullptr;

    void add(const std::string& log, const session_record& r, bool within = true) {
        logs.push_back(log);
        sessions.push_back(r);
        shown.push_back(within);
    }

    std::string text() const {
        std::vector<const char*> names;
        for (const std::string& log : logs)
            names.push_back(log.c_str());
        // A vector of bool has no array to point at.
        std::unique_ptr<bool[]> within(new bool[shown.size()]);
        for (std::size_t i = 0; i < shown.size(); ++i)
            within[i] = shown[i];
        memory_sink page(false);
        write_site_index(page.sink(), {names.data(), sessions.data(), within.get(), sessions.size(),
                                       my_call, "05.01.27 02:00:00"});
        return page.text();
    }
};

// The text between `from` and the next `to` after it, both left out; "" when either is missing.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    std::size_t begin = text.find(from);
    if (begin == std::string::npos) return "";
    begin += from.size();
    std::size_t end = text.find(to, begin);
    return end == std::string::npos ? "" : text.substr(begin, end - begin);
}

// The rows of a table's body, each as it stands.
std::vector<std::string> body_rows(const std::string& page, const std::string& id) {
    std::string body =
        between(between(page, "id=\"" + id + "\">", "</table>"), "<tbody>\n", "</tbody>");
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = body.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(body.substr(at, end - at));
    return rows;
}

const civil_day dec_1 = day_of(2026, 12, 1);

TEST(SiteIndex, TheHeaderCountsTheListedSessionsAndTheirPeriod) {
    index_page index;
    index.add("a", session_of("W1XYZ", dec_1 + 2, {3600, 3660}));
    index.add("b", session_of("K9ZZZ", dec_1, {7200, 7320, 7380}));
    session_record undated = session_of("W1XYZ", 0, {60, 120});
    undated.date.source = date_source::none;
    index.add("undated", undated);
    index.add("outside the period", session_of("W1XYZ", dec_1 - 30, {60, 120}), false);
    session_record copy = session_of("N0PE", dec_1 + 20, {60, 120});
    copy.same_as = 0;
    index.add("copy of a", copy);
    index.add("copy outside the period", copy, false);
    session_record failed{};
    failed.status = log_status::cannot_open;
    failed.date = {date_source::name, dec_1 + 40};
    failed.same_as = no_log;
    index.add("cannot open", failed);
    const std::string page = index.text();
    EXPECT_EQ(between(page, "<dl class=\"header\">\n", "</dl>"),
              "<dt>My station</dt><dd>DL1ABC</dd>\n"
              "<dt>Sessions</dt><dd>3</dd>\n"
              "<dt>Far stations</dt><dd>2</dd>\n"
              "<dt>Period</dt><dd>2026-12-01 to 2026-12-03</dd>\n"
              "<dt>Reports</dt><dd>14</dd>\n"
              "<dt>On the air</dt><dd>0 h 05 min</dd>\n"
              "<dt>Run</dt><dd>2027-01-05 02:00</dd>\n");
    EXPECT_EQ(between(page, "<p class=\"note\" id=\"passed-over\">", "</p>"),
              "Passed over, the same bytes as the log kept: <span class=\"log\">copy of a</span> "
              "(as <span class=\"log\">a</span>).");

    index_page none;
    none.add("undated", undated);
    none.my_call = "W1AW";
    const std::string undated_page = none.text();
    EXPECT_NE(undated_page.find("<dt>Period</dt><dd>no dated session</dd>"), std::string::npos);
    EXPECT_NE(undated_page.find("<h1>CLOVER link sessions of W1AW</h1>"), std::string::npos);
}

TEST(SiteIndex, EachSessionsRowShowsWhatItsStatusAllows) {
    index_page index;
    // Past midnight; the far end's first report XX.
    end_reports hs{{86000, 86100, 86200, 600}};
    hs.xx = 1;
    index.add("dir/late.log", session_of("W1XYZ", dec_1, {{86000, 86340, 120}}, hs));
    session_record few = session_of("W1XYZ", dec_1 + 1, {3600});
    few.status = log_status::not_enough_data;
    few.page = 2;
    index.add("late.log", few);
    session_record unread{};
    unread.status = log_status::cannot_read;
    unread.same_as = no_log;
    index.add("<unread>", unread);
    const std::vector<std::string> rows = body_rows(index.text(), "sessions");
    ASSERT_EQ(rows.size(), 3u);
    // Newest first, the undated last: start (its second for sorting), far station, duration,
    // SNR, throughput and ecc of both ends, reports, XX, end, the date's source, status, log.
    EXPECT_EQ(rows[0],
              "<tr><td data-v=\"1796173200\"><a href=\"late.log-2.html\">2026-12-02 01:00</a>"
              "<td>W1XYZ<td>0:00:00<td><td><td><td><td><td><td>1<td>1<td>0<td>0<td>01:00:00"
              "<td>file name<td>not enough data<td>late.log</tr>");
    EXPECT_EQ(rows[1],
              "<tr><td data-v=\"1796169200\"><a href=\"late.log.html\">2026-12-01 23:53</a>"
              "<td>W1XYZ<td>0:16:40<td>10.00<td>10.00<td>50.00<td>50.00<td>20.00<td>20.00<td>3"
              "<td>4<td>0<td>1<td>00:10:00 +1 d<td>file name<td>ok<td>dir/late.log</tr>");
    EXPECT_EQ(rows[2],
              "<tr><td>undated<td><td><td><td><td><td><td><td><td><td><td><td><td><td>none"
              "<td>cannot read<td>&lt;unread&gt;</tr>");
}

TEST(SiteIndex, AStationPoolsTheReportsOfItsSessionsNotTheirMeans) {
    index_page index;
    end_reports low{{3600, 3660}};
    low.snr = 10;
    end_reports high{{7200, 7260, 7320, 7380, 7440, 7500}};
    high.snr = 20;
    index.add("low", session_of("W1XYZ", dec_1, low, low));
    index.add("high", session_of("W1XYZ", dec_1 + 1, high, high));
    index.add("other", session_of("K9ZZZ", dec_1 + 2, {60, 120}));
    const std::vector<std::string> rows = body_rows(index.text(), "stations");
    ASSERT_EQ(rows.size(), 2u);
    // SNR: (2 * 10 + 6 * 20) / 8 = 17.5, not the sessions' 15.
    EXPECT_EQ(rows[0].substr(0, rows[0].find("<td>", rows[0].find("0 h"))),
              "<tr data-station=\"W1XYZ\"><th scope=\"row\" class=\"call\">W1XYZ<td>2<td>8<td>8"
              "<td>0 h 06 min");
    EXPECT_NE(rows[0].find("<td>17.50<td>"), std::string::npos) << rows[0];
    EXPECT_EQ(
        rows[1].find(
            "<tr data-station=\"K9ZZZ\"><th scope=\"row\" class=\"call\">K9ZZZ<td>1<td>2<td>2"),
        0u);
}

TEST(SiteIndex, AnHourCellPoolsItsHourOfEverySession) {
    index_page index;
    end_reports first{{0, 60, 86399}};
    first.xx = 3;
    end_reports second{{30, 3599, 90}};
    index.add("first", session_of("W1XYZ", dec_1, first, {{100, 200}}));
    index.add("second", session_of("W1XYZ", dec_1 + 1, second, {{100, 200}}));
    const std::string page = index.text();
    const std::string grid = between(page, "<h3 class=\"call\">W1XYZ</h3>", "</table>");
    const std::string xx = between(grid, "<th scope=\"row\">XX (%) MY", "</tr>");
    std::string expected = "<td data-n=\"5\">40";  // 2 of the 5 reports of hour 0
    for (int h = 1; h < 23; ++h)
        expected += "<td data-n=\"0\">";
    expected += "<td data-n=\"1\">100";
    EXPECT_EQ(xx, expected);
    EXPECT_NE(grid.find("<th scope=\"row\">XX (%) HS<td data-n=\"4\">0<td data-n=\"0\">"),
              std::string::npos);
}

TEST(SiteIndex, TheTrendsLeadEachDatedOkSessionToItsRow) {
    index_page index;
    session_record few = session_of("K9ZZZ", dec_1, {3600});
    few.status = log_status::not_enough_data;
    index.add("few", few);
    index.add("outside", session_of("K9ZZZ", dec_1, {60, 120}), false);
    index.add("a", session_of("W1XYZ", dec_1 + 1, {3600, 3700}));
    session_record undated = session_of("W1XYZ", 0, {60, 120});
    undated.date.source = date_source::none;
    index.add("undated", undated);
    index.add("b", session_of("K9ZZZ", dec_1 + 2, {7200, 7300}));
    const std::string data = between(index.text(), "\"sessions\":[", "]}</script>");
    // Oldest first: its start from 1970, its far station (in the order they first come), its
    // row in the table, newest first: "b" is row 0, "a" row 1, "few" row 2, "undated" row 3.
    EXPECT_EQ(data.find("\n[" + std::to_string((dec_1 + 1) * 86400LL + 3600) + ",1,1,"), 0u)
        << data;
    EXPECT_NE(data.find(",\n[" + std::to_string((dec_1 + 2) * 86400LL + 7200) + ",0,0,"),
              std::string::npos)
        << data;
    EXPECT_EQ(data.find(",\n[", data.find(",\n[") + 1), std::string::npos) << "two sessions";
}

// The forms that a text takes on the page, the longest first: in the script data's list of
// far calls, in a link, as markup.
std::vector<std::pair<std::string, std::string>> forms_of(const std::string& text) {
    memory_sink script(false), html(false), link(false);
    write_script_string(script.sink(), text);
    write_html_text(html.sink(), text);
    write_html_text(link.sink(), site_page_href(text, 1));
    return {{"[" + script.text() + "]", "[@script@]"},
            {link.text(), "@link@"},
            {html.text(), "@html@"}};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The page of a session and its passed-over copy, of a log and a call: its own parts (the
// title, and the body up to the embedded scripts), with each form of both texts replaced by its
// mark.
std::string marked_page(const std::string& log, const std::string& call) {
    index_page index;
    index.my_call = call.c_str();
    index.add(log, session_of(call, dec_1, {60, 120}));
    session_record copy = session_of(call, dec_1, {60, 120});
    copy.same_as = 0;
    index.add("dir/" + log, copy);
    const std::string page = index.text();
    std::string own = between(page, "<title>", "</title>") + "\n" +
                      between(page, "<body>", "id=\"stations\"") +
                      between(page, "id=\"stations\"", "</table>");
    for (const std::string& text : {log, call})
        for (const auto& [form, mark] : forms_of(text))
            own = replaced(own, form, mark);
    return own;
}

TEST(SiteIndex, OutsideTextGoesThroughTheEscapeOfItsPlace) {
    // A name or a call of these bytes gives the page of a plain one, each form in its place.
    std::vector<linkstat_test::hostile_name> texts = linkstat_test::hostile_names();
    for (const char* more : {"</script>", "<!--", "a\"b'c", "&amp;", "x\xE2\x80\xA8y\xE2\x80\xA9",
                             "\xFF\xC3(", "\xC0\xBC"})
        texts.push_back({more, more, ""});
    const std::string plain_log = marked_page("a b&.log", "K9ZZZ");
    const std::string plain_call = marked_page("a.log", "K9 Z&");
    for (const linkstat_test::hostile_name& text : texts) {
        SCOPED_TRACE(text.label);
        EXPECT_EQ(marked_page(text.text, "K9ZZZ"), plain_log);
        // A call fits in its field.
        std::string call = text.text.substr(0, short_field_bytes);
        EXPECT_EQ(marked_page("a.log", call), plain_call);
    }
}

}  // namespace
}  // namespace linkstat
