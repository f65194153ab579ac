// The index page. Every number is an integer, the summary's own fixed point through
// write_estimate_value, or a mean of integer sums printed the same way; names and calls go
// through html_text. The trends and the hour grids are drawn by the page's script from one
// block of data, which also builds their tables for screen readers.
#include "output/site_index.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "output/html_text.h"
#include "output/page_parts.h"
#include "output/report_assets.h"
#include "output/summary.h"
#include "stats/link_estimates.h"
#include "stats/quantity.h"

namespace linkstat {
namespace {

void put(text_sink& out, std::string_view text) {
    sink_write(out, text);
}

void put_number(text_sink& out, long long value) {
    sink_write_integer(out, value);
}

// format_day returns the length of the text it wrote, and the view is cut to that length, so
// nothing here relies on a terminating zero in the buffer.
void put_day(text_sink& out, civil_day day) {
    char text[day_text_size];
    put(out, std::string_view(text, static_cast<std::size_t>(format_day(day, text))));
}

// Gives a view by pointer and length and copies nothing, so a caller that keeps the call beyond
// the record must make a string of it, as far_index does.
std::string_view call_of(const link_stations& stations, int end) {
    return {stations.call[end].text, stations.call[end].len};
}

// Narrower than log_counted: a log whose status is my_call_absent is left out here. This test
// decides whether a record enters the pools and whether write_session_row reads its stations,
// times and totals.
bool counted(const session_record& r) {
    return r.status == log_status::ok || r.status == log_status::not_enough_data;
}

}  // namespace

// Puts both ends on one time line and returns the earliest first and the latest last second. An
// end that began after the other's midnight is moved up a day first: an HS first of 60 s moved
// this way counts as 86460, so with an MY first of 86340 the span starts at 86340 and not at 60.
// When neither end has a counted time, any stays false and the zeros mean nothing, so callers test
// any first.
session_span span_of_session(const session_record& r) {    const data_file_times& my = r.times[MY];
    const data_file_times& hs = r.times[HS];
    std::int64_t offset[link_end_count] = {0, 0};
    // The day rule compares the two ends' times, so it is asked only when both have some. A lone
    // end keeps offset 0, having nothing to be lined up with.
    if (my.any_counted && hs.any_counted) {
        if (starts_next_day(hs, my)) offset[HS] = seconds_per_day;
        if (starts_next_day(my, hs)) offset[MY] = seconds_per_day;
    }
    session_span span{false, 0, 0};
    for (int end = MY; end < link_end_count; ++end) {
        const data_file_times& t = r.times[end];
        if (!t.any_counted) continue;
        std::int64_t first = offset[end] + t.first;
        // last_time_line_seconds already holds the days this end ran through, while the offset
        // adds the day between the two ends. Both are needed for a session that passes midnight.
        std::int64_t last = offset[end] + last_time_line_seconds(t);
        span.first = span.any ? std::min(span.first, first) : first;
        span.last = span.any ? std::max(span.last, last) : last;
        span.any = true;
    }
    // Takes the same day off both limits, so the length is unchanged and the start falls back
    // towards day 0, as start_of_session adds the date's own day to it. The last second may still
    // be 86400 or more, which put_end_cell shows as days.
    if (span.any && span.first >= seconds_per_day) {
        span.first -= seconds_per_day;
        span.last -= seconds_per_day;
    }
    return span;
}

namespace {

// A station's and the whole site's sums, pooled from every report of its sessions.
struct pooled {
    // Sessions pooled, with or without a known span; the seconds below grow only for those whose
    // span is known.
    std::int64_t sessions = 0;
    std::int64_t seconds = 0;
    link_totals totals[link_end_count];
    hour_totals hours[link_end_count];
    // Totals must go through reset_link_totals and the hour cells through zero before the first
    // add_totals and add_hour_totals, which add to what is there.
    pooled() {
        for (link_totals& t : totals)
            reset_link_totals(t);
        for (hour_totals& h : hours)
            h = {};
    }
};

// What the writers share, filled once by gather. The same number picks a far station in far, in
// stations and in the page's data, so these must keep one order and one length. The inputs are
// held by reference and must outlive the view.
struct site_view {
    const site_index_inputs& in;
    std::vector<std::string> far;       // far calls in the order they first come
    std::map<std::string, int> far_of;  // call to its place in `far`
    std::vector<pooled> stations;       // per far call
    std::vector<std::size_t> order;     // the listed records, oldest first
    pooled all;
    bool any_day = false;
    civil_day first_day = 0, last_day = 0;
};

// Gives the call's place, adding the station at its first appearance. The size passed to
// try_emplace is taken before anything is pushed, so it is the place the new call gets. A call
// already known keeps its place. Growing stations may move its elements, so no reference into it
// may be held across a call that can add one. After gather, every counted session's call is known,
// and later calls just look it up.
int far_index(site_view& v, const session_record& r) {
    std::string call(call_of(r.stations, HS));
    auto [at, added] = v.far_of.try_emplace(call, static_cast<int>(v.far.size()));
    if (added) {
        v.far.push_back(call);
        v.stations.emplace_back();
    }
    return at->second;
}

// Adds raw sums rather than means, so a session of 1000 reports weighs ten times one of 100 in the
// pooled estimates.
void pool_session(pooled& p, const session_record& r) {
    ++p.sessions;
    session_span span = span_of_session(r);
    // A session without a counted time still counts as a session and brings its reports, but no
    // time on the air.
    if (span.any) p.seconds += span.last - span.first;
    for (int end = MY; end < link_end_count; ++end) {
        add_totals(p.totals[end], r.totals[end]);
        add_hour_totals(p.hours[end], r.hours[end]);
    }
}

// Has to run before any writer or count reads the view, and once per view, as a second run would
// add every session again.
void gather(site_view& v) {
    v.order = sessions_in_time_order(v.in.sessions, v.in.shown, v.in.count);
    for (std::size_t i : v.order) {
        const session_record& r = v.in.sessions[i];
        // A log that could not be read stays in the order, and so gets a table row, but adds
        // nothing to any pool and opens no far station.
        if (!counted(r)) continue;
        // far_index may grow the vector, and it finishes before the element is picked, so the
        // reference handed to pool_session is to the grown vector.
        pool_session(v.stations[static_cast<std::size_t>(far_index(v, r))], r);
        pool_session(v.all, r);
        // An undated session is already pooled at this point; it just leaves the period in the
        // header alone.
        if (r.date.source == date_source::none) continue;
        v.first_day = v.any_day ? std::min(v.first_day, r.date.day) : r.date.day;
        v.last_day = v.any_day ? std::max(v.last_day, r.date.day) : r.date.day;
        v.any_day = true;
    }
}

// The MY call as the logs spell it: a given --my matches in any letter case.
std::string_view my_call(const site_view& v) {
    // Takes the first listed session, oldest first, that has a MY call, and with --my given only
    // one in which that call was seen. Without such a session the text of --my itself stands in,
    // and without that the result is empty.
    for (std::size_t i : v.order)
        if (v.in.sessions[i].stations.call_found[MY] &&
            (!v.in.my_call || v.in.sessions[i].stations.my_seen))
            return call_of(v.in.sessions[i].stations, MY);
    if (v.in.my_call) return v.in.my_call;
    return {};
}

void put_page_link(text_sink& out, const site_view& v, std::size_t i) {
    write_html_text(out, site_page_href(v.in.logs[i], v.in.sessions[i].page));
}

// "2027-01-05 01:09" of seconds from 1970, no zone.
void put_start(text_sink& out, std::int64_t seconds) {
    // Splits the seconds by whole days first: 1799111340 is day 20823 with 4140 s left, hence
    // 01:09. The remainder rules assume a value of zero or more.
    put_day(out, static_cast<civil_day>(seconds / seconds_per_day));
    put(out, " ");
    put_two_digits(out, seconds % seconds_per_day / 3600);
    put(out, ":");
    put_two_digits(out, seconds % 3600 / 60);
}

void write_head(text_sink& out, const site_view& v) {
    write_page_head(out, "linkstat: sessions of ", my_call(v), site_style());
}

// Drops the odd seconds and lets hours run past a day: 93784 s gives 26 h 03 min.
void put_hours(text_sink& out, std::int64_t seconds) {
    put_number(out, seconds / 3600);
    put(out, " h ");
    put_two_digits(out, seconds / 60 % 60);
    put(out, " min");
}

// Opens the body, which write_site_index closes after the scripts.
void write_header(text_sink& out, const site_view& v) {
    put(out, "<body>\n<header>\n<h1>CLOVER link sessions of ");
    write_html_text(out, my_call(v));
    put(out, "</h1>\n<dl class=\"header\">\n<dt>My station</dt><dd>");
    write_html_text(out, my_call(v));
    put(out, "</dd>\n<dt>Sessions</dt><dd>");
    put_number(out, v.all.sessions);
    put(out, "</dd>\n<dt>Far stations</dt><dd>");
    put_number(out, static_cast<long long>(v.far.size()));
    put(out, "</dd>\n<dt>Period</dt><dd>");
    if (v.any_day) {
        put_day(out, v.first_day);
        put(out, " to ");
        put_day(out, v.last_day);
    } else {
        put(out, "no dated session");
    }
    put(out, "</dd>\n<dt>Reports</dt><dd>");
    // Counts the report lines of both ends together, from counted sessions alone.
    put_number(out, v.all.totals[MY].no_lines + v.all.totals[HS].no_lines);
    put(out, "</dd>\n<dt>On the air</dt><dd>");
    put_hours(out, v.all.seconds);
    put(out, "</dd>\n<dt>Run</dt><dd>");
    put_page_date(out, v.in.run_date);
    put(out, "</dd>\n</dl>\n</header>\n");
}

// Sorts a copy. The order of v.far itself is what stations and the page's data are numbered by,
// and sorting it in place would pair calls with other stations' sums.
void put_station_options(text_sink& out, const site_view& v) {
    std::vector<std::string> sorted = v.far;
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& call : sorted) {
        put(out, "<option value=\"");
        write_html_text(out, call);
        put(out, "\">");
        write_html_text(out, call);
        put(out, "</option>");
    }
}

// The bar of contents, which stays at the top of the window, with the far-station choice that
// every section follows.
void write_contents(text_sink& out, const site_view& v) {
    // The four links point to heading ids written by write_sessions_table, write_trends,
    // write_hour_grids and write_stations_table, so an id changed there must change here too. The
    // first choice has an empty value and stands for all stations.
    put(out,
        "<nav class=\"contents\" id=\"contents\" aria-label=\"Contents\"><a "
        "href=\"#sessions-part\">Sessions</a> <a href=\"#trends-part\">Trends</a> <a "
        "href=\"#hours-part\">Hours</a> <a href=\"#stations-part\">Far stations</a> "
        "<label>Far station <select id=\"far-filter\"><option value=\"\">all</option>");
    put_station_options(out, v);
    put(out, "</select></label></nav>\n");
}

// Indexed by the number of the date_source, so the texts must stay in that enum's order.
constexpr const char* date_source_texts[] = {"none", "file name", "modification time"};

// The quantities whose means the sessions table shows, each for both ends.
constexpr quantity table_quantities[] = {SNR, tput, ecc};

// The sessions table's rows as written: the dated sessions newest first, then the undated ones
// in the order given.
std::vector<std::size_t> table_order(const site_view& v) {
    // Walks the time order backwards for the dated rows and forwards for the undated. With order
    // 3, 0, 2 and 2 undated, the rows are 0, 3, 2. Two dated sessions of the same start therefore
    // come out in reverse of the order given. write_trend_data numbers its rows by calling this
    // again, so the result must depend on the view alone.
    std::vector<std::size_t> rows;
    for (auto at = v.order.rbegin(); at != v.order.rend(); ++at)
        if (start_of_session(v.in.sessions[*at]).dated) rows.push_back(*at);
    for (std::size_t i : v.order)
        if (!start_of_session(v.in.sessions[i]).dated) rows.push_back(i);
    return rows;
}

// The duration as H:MM:SS, and the end's time of day with its day after the first: the page's
// script sorts them by these texts, which a ten-year table cannot spare room to repeat.
void put_span_cells(text_sink& out, const session_span& span) {
    // The cell is opened even without a span, so the columns after it stay in place; HTML lets the
    // next cell or the row's end close it. 3725 s is written 1:02:05.
    put(out, "<td>");
    if (span.any) {
        put_number(out, (span.last - span.first) / 3600);
        put(out, ":");
        put_two_digits(out, (span.last - span.first) / 60 % 60);
        put(out, ":");
        put_two_digits(out, (span.last - span.first) % 60);
    }
}

// Days are counted from the day of the session's first report: a last second of 90000 gets +1 d
// after the clock time, one of 80000 gets nothing.
void put_end_cell(text_sink& out, const session_span& span) {
    put(out, "<td>");
    if (!span.any) return;
    put_clock(out, span.last);
    if (span.last / seconds_per_day > 0) {
        put(out, " +");
        put_number(out, span.last / seconds_per_day);
        put(out, " d");
    }
}

// The start cell: the date and first report's time, a link to the session's page.
void put_start_cell(text_sink& out, const site_view& v, std::size_t i, const session_span& span) {
    const session_record& r = v.in.sessions[i];
    session_start start = start_of_session(r);
    put(out, "<td");
    if (start.dated) {
        put(out, " data-v=\"");
        put_number(out, start.seconds);
        put(out, "\"");
    }
    put(out, ">");
    // Page 0 means the log has no page, and the cell is then plain text. The closing tag below
    // hangs on the same test.
    if (r.page) {
        put(out, "<a href=\"");
        put_page_link(out, v, i);
        put(out, "\">");
    }
    // A dated session without a counted time shows its day alone, because its start in seconds is
    // just that day's midnight and 00:00 would look like a report's time.
    if (!start.dated)
        put(out, "undated");
    else if (span.any)
        put_start(out, start.seconds);
    else
        put_day(out, r.date.day);
    if (r.page) put(out, "</a>");
}

// Opens a cell for each end whether or not the callback writes into it, which keeps a row's cells
// under their headings when there is no value.
template <typename Cell>
void put_both_ends(text_sink& out, Cell cell) {
    for (int end = MY; end < link_end_count; ++end) {
        put(out, "<td>");
        cell(end);
    }
}

// Writes 17 cells in the order of the headings in write_sessions_table: start, station, duration,
// six means, two report counts, two XX counts, end, date source, status and log. A column added in
// one place must be added in the other.
void write_session_row(text_sink& out, const site_view& v, std::size_t i) {
    const session_record& r = v.in.sessions[i];
    bool count = counted(r);
    // For a record that is not counted the times are not read, and the empty span leaves its
    // duration and end cells blank.
    session_span span = count ? span_of_session(r) : session_span{false, 0, 0};
    put(out, "<tr>");
    put_start_cell(out, v, i, span);
    put(out, "<td>");
    if (count) write_html_text(out, call_of(r.stations, HS));
    put_span_cells(out, span);
    link_estimates estimates[link_end_count];
    // The status is tested first, so totals of other logs are not estimated. The estimates hold
    // values only when this is true, and every read of them below is guarded by it.
    bool ok = r.status == log_status::ok && estimate_links(r.totals, estimates);
    for (quantity q : table_quantities)
        put_both_ends(out, [&](int end) {
            if (ok) write_estimate_value(out, quantities[q], estimates[end].avg[q], false);
        });
    put_both_ends(out, [&](int end) {
        if (count) put_number(out, r.totals[end].no_lines);
    });
    put_both_ends(out, [&](int end) {
        if (count) put_number(out, r.totals[end].no_XX);
    });
    put_end_cell(out, span);
    put(out, "<td>");
    put(out, date_source_texts[static_cast<int>(r.date.source)]);
    put(out, "<td>");
    // The status number picks the text, which relies on log_status_names keeping the enum's order.
    put(out, log_status_names[static_cast<int>(r.status)]);
    put(out, "<td>");
    write_html_text(out, v.in.logs[i]);
    put(out, "</tr>\n");
}

void put_quantity_heading(text_sink& out, quantity q, int end) {
    put(out, "<th title=\"");
    put(out, quantities[q].title);
    put(out, " ");
    put(out, link_end_names[end]);
    put(out, "\">");
    put(out, quantities[q].name);
    put(out, " ");
    put(out, link_end_names[end]);
}

void write_sessions_table(text_sink& out, const site_view& v) {
    // The style inside noscript makes every row visible when no script runs, overriding a rule
    // that hides rows for paging. The start heading is marked as descending because table_order
    // writes the dated rows newest first; the mark must follow if that order changes.
    put(out,
        "<h2 id=\"sessions-part\">Sessions</h2>\n<form class=\"filters\" id=\"filters\">"
        "<label>From <input type=\"date\" id=\"since-filter\"></label> "
        "<label>to <input type=\"date\" id=\"until-filter\"></label> <output id=\"shown\">"
        "</output></form>\n<noscript><style>table.sessions tbody tr { display: table-row "
        "!important; }</style></noscript>\n<div class=\"wide\"><table class=\"numbers sessions\" "
        "id=\"sessions\">\n<thead><tr><th aria-sort=\"descending\">start<th>far station"
        "<th>duration");
    for (quantity q : table_quantities)
        for (int end = MY; end < link_end_count; ++end)
            put_quantity_heading(out, q, end);
    put(out,
        "<th>reports MY<th>reports HS<th>XX MY<th>XX HS<th>end<th>dated by<th>status<th>log"
        "</tr></thead>\n<tbody>\n");
    for (std::size_t i : table_order(v))
        write_session_row(out, v, i);
    put(out,
        "</tbody></table></div>\n<nav class=\"pager\" id=\"pager\" aria-label=\"Pages "
        "of the sessions table\"></nav>\n");
}

// The logs listed apart from the sessions: those with no report, and those without the given MY
// call; linkstat's own outputs only by their number, as a folder may hold many of them.
void write_listed_apart(text_sink& out, const site_view& v) {
    struct apart {
        site_listing listing;
        const char* id;
        const char* words;
    };
    constexpr apart kinds[] = {
        {site_listing::no_reports, "no-reports", "No reports: "},
        {site_listing::my_call_absent, "my-call-absent", "My call absent: "}};
    // One pass over all logs per kind. The paragraph is opened at the first match and closed only
    // if there was one, so a kind without logs leaves no empty note on the page.
    for (const apart& kind : kinds) {
        bool any = false;
        for (std::size_t i = 0; i < v.in.count; ++i) {
            if (listing_of(v.in.sessions[i], v.in.shown[i]) != kind.listing) continue;
            if (!any) {
                put(out, "<p class=\"note\" id=\"");
                put(out, kind.id);
                put(out, "\">");
                put(out, kind.words);
            } else {
                put(out, ", ");
            }
            any = true;
            put(out, "<span class=\"log\">");
            write_html_text(out, v.in.logs[i]);
            put(out, "</span>");
        }
        if (any) put(out, ".</p>\n");
    }
    long long outputs = 0;
    // Counts own outputs whether or not they are shown, as count_site does, so the page and the
    // counts agree.
    for (std::size_t i = 0; i < v.in.count; ++i)
        outputs += v.in.sessions[i].own_output ? 1 : 0;
    if (outputs == 0) return;
    put(out, "<p class=\"note\" id=\"own-outputs\">Passed over: ");
    put_number(out, outputs);
    put(out, outputs == 1 ? " output of linkstat.</p>\n" : " outputs of linkstat.</p>\n");
}

void write_passed_over(text_sink& out, const site_view& v) {
    bool any = false;
    for (std::size_t i = 0; i < v.in.count; ++i) {
        const session_record& r = v.in.sessions[i];
        // Own outputs are skipped here because write_listed_apart gives their number. The test for
        // no_log must come before same_as is used below as an index into the logs.
        if (!v.in.shown[i] || r.same_as == no_log || r.own_output) continue;
        if (!any)
            put(out,
                "<p class=\"note\" id=\"passed-over\">Passed over, the same bytes as the log "
                "kept: ");
        else
            put(out, "; ");
        any = true;
        put(out, "<span class=\"log\">");
        write_html_text(out, v.in.logs[i]);
        put(out, "</span> (as <span class=\"log\">");
        write_html_text(out, v.in.logs[r.same_as]);
        put(out, "</span>)");
    }
    if (any) put(out, ".</p>\n");
}

// A mean of a cell's sums, in the summary's digits of the quantity.
void put_cell_mean(text_sink& out, quantity q, std::int64_t sum, std::int64_t reports) {
    // Divides by the number of reports, so the cell must not be empty; write_hour_rows passes over
    // empty cells before it gets here.
    write_estimate_value(out, quantities[q],
                         static_cast<double>(sum) / static_cast<double>(reports), false);
}

}  // namespace

// The share in whole percent, rounded half up in integers: adding half the divisor before dividing
// does the rounding. With 1 XX in 8 reports it is 208 / 16 = 13, for 12.5; with 1 in 3 it is 203 /
// 6 = 33. The cell must hold at least one report.
long long xx_percent(const hour_cell& cell) {
    return (200 * cell.xx + cell.reports) / (2 * cell.reports);
}

namespace {

void write_hour_rows(text_sink& out, const pooled& p) {
    struct row_kind {
        const char* title;
        int kind;  // 0 SNR, 1 throughput, 2 XX share
    };
    constexpr row_kind kinds[] = {{"SNR (dB)", 0}, {"Throughput (cps)", 1}, {"XX (%)", 2}};
    for (const row_kind& k : kinds) {
        for (int end = MY; end < link_end_count; ++end) {
            put(out, "<tr data-kind=\"");
            put_number(out, k.kind);
            put(out, "\"><th scope=\"row\">");
            put(out, k.title);
            put(out, " ");
            put(out, link_end_names[end]);
            for (int h = 0; h < hours_per_day; ++h) {
                const hour_cell& cell = p.hours[end].hour[h];
                // The count is written for every hour, 0 included, before the empty case is
                // tested.
                put(out, "<td data-n=\"");
                put_number(out, cell.reports);
                put(out, "\">");
                // Leaves the cell open and blank: the hour keeps its column, and no mean is
                // divided by zero.
                if (cell.reports == 0) continue;
                if (k.kind == 0) put_cell_mean(out, SNR, cell.snr_sum, cell.reports);
                if (k.kind == 1) put_cell_mean(out, tput, cell.tput_sum, cell.reports);
                if (k.kind == 2) put_number(out, xx_percent(cell));
            }
            put(out, "</tr>\n");
        }
    }
}

void write_hour_grids(text_sink& out, const site_view& v) {
    put(out,
        "<h2 id=\"hours-part\">Hour of day</h2>\n<p class=\"note\">Hours of the report times as "
        "logged; each "
        "cell pools the reports of that hour over every session (its report count on "
        "hover).</p>\n");
    // Each station has a grid of its own, marked with its call in the same spelling as the value
    // of its choice in the contents bar, so that the choice can be matched to it.
    for (std::size_t s = 0; s < v.far.size(); ++s) {
        put(out, "<section class=\"station-hours\" data-station=\"");
        write_html_text(out, v.far[s]);
        put(out, "\"><h3 class=\"call\">");
        write_html_text(out, v.far[s]);
        put(out, "</h3>\n<div class=\"wide\"><table class=\"numbers hours\"><thead><tr><th>hour");
        for (int h = 0; h < hours_per_day; ++h) {
            put(out, "<th>");
            put_two_digits(out, h);
        }
        put(out, "</tr></thead>\n<tbody>\n");
        write_hour_rows(out, v.stations[s]);
        put(out, "</tbody></table></div></section>\n");
    }
}

void write_station_row(text_sink& out, std::string_view call, const pooled& p) {
    put(out, "<tr data-station=\"");
    write_html_text(out, call);
    put(out, "\"><th scope=\"row\" class=\"call\">");
    write_html_text(out, call);
    put(out, "<td>");
    put_number(out, p.sessions);
    for (int end = MY; end < link_end_count; ++end) {
        put(out, "<td>");
        put_number(out, p.totals[end].no_lines);
    }
    put(out, "<td>");
    put_hours(out, p.seconds);
    link_estimates e[link_end_count];
    // Estimates from the pooled sums and not from the sessions' estimates. A station with too few
    // reports keeps its row, with the estimate cells blank.
    bool enough = estimate_links(p.totals, e);
    for (int q = 0; q < quantity_count; ++q) {
        for (int end = MY; end < link_end_count; ++end) {
            // Mean first, then deviation, within MY and then HS: this is the order of the four
            // subheadings that write_stations_table puts under each quantity.
            for (bool deviation : {false, true}) {
                put(out, "<td>");
                if (enough)
                    write_estimate_value(out, quantities[q],
                                         deviation ? e[end].sd[q] : e[end].avg[q], deviation);
            }
        }
    }
    put(out, "</tr>\n");
}

void write_stations_table(text_sink& out, const site_view& v) {
    put(out,
        "<h2 id=\"stations-part\">Far stations</h2>\n<p class=\"note\">Pooled from every report of "
        "the station's "
        "sessions, as one summary of them all would print.</p>\n<div class=\"wide\"><table "
        "class=\"numbers\" id=\"stations\">\n<thead><tr><th rowspan=\"2\">far station"
        "<th rowspan=\"2\">sessions<th rowspan=\"2\">reports MY<th rowspan=\"2\">reports HS"
        "<th rowspan=\"2\">on the air");
    // Each quantity spans four columns, a mean and a deviation for two ends. The five headings
    // before it span both header rows, so the second row begins directly with these subheadings.
    for (const quantity_info& q : quantities) {
        put(out, "<th colspan=\"4\">");
        put(out, q.title);
    }
    put(out, "</tr>\n<tr>");
    for (int q = 0; q < quantity_count; ++q)
        put(out, "<th>MY mean<th>MY sd<th>HS mean<th>HS sd");
    put(out, "</tr></thead>\n<tbody>\n");
    for (std::size_t s = 0; s < v.far.size(); ++s)
        write_station_row(out, v.far[s], v.stations[s]);
    put(out, "</tbody></table></div>\n");
}

// The trends' quantities in the order they are drawn: the first `trend_lead` open, the rest
// folded.
constexpr quantity trend_order[] = {tput, SNR, ecc, pwr, bias, phs, dfrq};
// With 4, tput, SNR, ecc and pwr are open, and bias, phs and dfrq are folded.
constexpr int trend_lead = 4;

// The trends' data: per session shown and ok, oldest first, its start as seconds from 1970 (its
// date with the time of its first report, no zone), its far station, its row in the sessions table,
// and each quantity's mean and deviation for both ends in the summary's digits.
void write_trend_data(text_sink& out, site_view& v) {
    put(out, "<script type=\"application/json\" id=\"site-data\">{\"quantities\":[");
    for (int q = 0; q < quantity_count; ++q) {
        if (q > 0) put(out, ",");
        put(out, "{");
        write_quantity_names(out, quantities[q]);
        put(out, "}");
    }
    put(out, "],\n\"order\":[");
    for (std::size_t k = 0; k < std::size(trend_order); ++k) {
        if (k > 0) put(out, ",");
        // Writes the quantity's number, which is also its place in the quantities list written
        // just before.
        put_number(out, trend_order[k]);
    }
    put(out, "],\"lead\":");
    put_number(out, trend_lead);
    put(out, ",\n\"far\":[");
    // Written in the order of far_index, as each session below names its station by that place in
    // this list.
    for (std::size_t s = 0; s < v.far.size(); ++s) {
        if (s > 0) put(out, ",");
        write_script_string(out, v.far[s]);
    }
    put(out, "],\n\"sessions\":[");
    bool first = true;
    // Each session's row in the sessions table as written, whose link leads to its page.
    std::map<std::size_t, long long> row_of;
    // The size is read before the entry goes in, so the first row is 0 and the numbers run without
    // a gap. Sessions that get no trend point are numbered too, since they have a row in the
    // table.
    for (std::size_t i : table_order(v))
        row_of.emplace(i, static_cast<long long>(row_of.size()));
    for (std::size_t i : v.order) {
        const session_record& r = v.in.sessions[i];
        link_estimates e[link_end_count];
        long long row = row_of[i];
        // Status and date are tested before the estimates are made, and e is read only past this
        // point, where estimate_links has filled it.
        if (r.status != log_status::ok || r.date.source == date_source::none ||
            !estimate_links(r.totals, e))
            continue;
        // A flag and not the loop's position decides on the comma, as sessions before this one may
        // have been skipped.
        put(out, first ? "\n[" : ",\n[");
        first = false;
        session_span span = span_of_session(r);
        // The day is widened before the product, which no longer fits 32 bits from day 24856 on. A
        // session without a counted time is placed at its day's midnight.
        put_number(out, static_cast<long long>(r.date.day) * seconds_per_day + span.first);
        put(out, ",");
        put_number(out, far_index(v, r));
        put(out, ",");
        put_number(out, row);
        // After start, station and row come four numbers per quantity: MY mean, MY deviation, HS
        // mean, HS deviation. Quantity q thus begins at element 3 + 4q, the second one at 7, and a
        // reader of this data depends on that layout.
        for (int q = 0; q < quantity_count; ++q)
            for (int end = MY; end < link_end_count; ++end) {
                put(out, ",");
                write_estimate_value(out, quantities[q], e[end].avg[q], false);
                put(out, ",");
                write_estimate_value(out, quantities[q], e[end].sd[q], true);
            }
        put(out, "]");
    }
    put(out, "]}</script>\n");
}

void write_trends(text_sink& out, site_view& v) {
    put(out,
        "<h2 id=\"trends-part\">Trends</h2>\n<p class=\"note\">A line through the median of the "
        "sessions' means in each day, week or month (as the span shown asks), in a band from "
        "their lower to their upper quartile; each session a faint point. Drag across a chart "
        "to zoom all of them; double-click or <button type=\"button\" id=\"reset-zoom\">reset"
        "</button> to see every session again; click a point to open its session.</p>\n"
        "<form class=\"filters\" id=\"trend-choices\"><label>End <select id=\"end-choice\">"
        "<option value=\"0\">MY</option><option value=\"1\">HS</option><option value=\"2\" "
        "disabled>both</option></select></label> <label><input type=\"checkbox\" "
        "id=\"whiskers\"> whiskers of one standard deviation</label></form>\n"
        "<div id=\"trends\"></div>\n");
    // The data follows the empty place for the charts, and write_site_index writes the scripts
    // later still, so both are on the page when a script runs.
    write_trend_data(out, v);
}

// ---- The answer first: one line per far station ----

// What the answer lines read of one session with enough data: its start, the hour of its first
// report, and the MY end's mean throughput and SNR.
struct answer_session {
    // Seconds from 1970, as start_of_session gives them; put_recent_change sorts sessions into its
    // two windows by this.
    std::int64_t start;
    int hour;
    double tput, snr;
};

// The p-quantile of sorted values, interpolated linearly between the two nearest ranks.
double quantile(const std::vector<double>& sorted, double p) {
    // The values must be sorted and not empty. For 10, 20, 40, 80 and p = 0.25 the place is 0.75,
    // so the result is 10 + (20 - 10) * 0.75 = 17.5.
    double at = p * static_cast<double>(sorted.size() - 1);
    std::size_t low = static_cast<std::size_t>(at);
    // Covers a single value and p = 1, where there is no next value to interpolate towards.
    if (low + 1 >= sorted.size()) return sorted.back();
    double part = at - static_cast<double>(low);
    return sorted[low] + (sorted[low + 1] - sorted[low]) * part;
}

// Picks one number per session into a new sorted vector, which meets the order quantile needs and
// leaves the sessions as they were.
template <typename Pick>
std::vector<double> sorted_values(const std::vector<answer_session>& all, Pick pick) {
    std::vector<double> values;
    for (const answer_session& a : all)
        values.push_back(pick(a));
    std::sort(values.begin(), values.end());
    return values;
}

double median_tput(const std::vector<answer_session>& all) {
    return quantile(sorted_values(all, [](const answer_session& a) { return a.tput; }), 0.5);
}

// The sign is decided after rounding, so 0.4 prints as 0 and not as +0. Halves go away from zero:
// 2.5 with a sign prints +3.
void put_rounded(text_sink& out, double value, bool sign) {
    long long n = std::llround(value);
    if (sign && n > 0) put(out, "+");
    put_number(out, n);
}

// The hours of day whose sessions did best: the hour of the highest median throughput, and the
// hours next to it whose median reaches nine tenths of that.
struct best_hours {
    int first, last;  // last included
};

// Needs at least one session, or there is no best hour to start from. With medians of 80 at 10 h,
// 100 at 11 h, 92 at 12 h and 70 at 13 h, the limit is 90 and the result is 11 to 12.
best_hours find_best_hours(const std::vector<answer_session>& sessions) {
    std::vector<answer_session> by_hour[hours_per_day];
    for (const answer_session& a : sessions)
        by_hour[a.hour].push_back(a);
    double median[hours_per_day];
    int best = -1;
    for (int h = 0; h < hours_per_day; ++h) {
        // An hour without sessions gets no median, and its place in the array stays unset, so each
        // later read must test for an empty hour first.
        if (by_hour[h].empty()) continue;
        median[h] = median_tput(by_hour[h]);
        // Strictly greater, so of two equally good hours the earlier is kept.
        if (best < 0 || median[h] > median[best]) best = h;
    }
    // The tests run from left to right: the range guards the array, and the emptiness test guards
    // the unset median. The limit is nine tenths of the best hour, not of the neighbour, so a slow
    // decline cannot stretch the range step by step.
    auto good = [&](int h) {
        return h >= 0 && h < hours_per_day && !by_hour[h].empty() &&
               median[h] >= 0.9 * median[best];
    };
    best_hours hours{best, best};
    // Grows outwards and stops at the first hour that fails, so a good hour beyond a poor one is
    // left out. The range does not wrap round midnight: 23 and 0 are not neighbours here.
    while (good(hours.first - 1))
        --hours.first;
    while (good(hours.last + 1))
        ++hours.last;
    return hours;
}

// The change of the median from the 30 days before to the last 30, and whether the newer median
// lies outside the older sessions' interquartile range.
template <typename Pick>
void put_change(text_sink& out, const std::vector<answer_session>& before,
                const std::vector<answer_session>& recent, Pick pick, const char* what,
                const char* unit) {
    // Both lists must hold values. If the older ones are 10, 20, 30, 40, 50 and the newer median
    // is 42, it prints +12 and calls it outside, as the quartiles are 20 and 40. A newer median
    // equal to a quartile counts as within.
    std::vector<double> old_values = sorted_values(before, pick);
    double newer = quantile(sorted_values(recent, pick), 0.5);
    put(out, what);
    put_rounded(out, newer - quantile(old_values, 0.5), true);
    put(out, unit);
    bool outside = newer < quantile(old_values, 0.25) || newer > quantile(old_values, 0.75);
    put(out, outside ? " (outside the sessions' spread)" : " (within it)");
}

constexpr std::int64_t answer_window = 30 * seconds_per_day;
// Both windows need this many sessions, or the line says nothing of a change.
constexpr std::size_t fewest_compared = 5;

void put_recent_change(text_sink& out, const std::vector<answer_session>& sessions,
                       std::int64_t last) {
    std::vector<answer_session> recent, before;
    for (const answer_session& a : sessions) {
        // A session exactly 30 days before the last one falls into the older window, and one
        // exactly 60 days before into neither, so no session is in both.
        if (a.start > last - answer_window)
            recent.push_back(a);
        else if (a.start > last - 2 * answer_window)
            before.push_back(a);
    }
    if (recent.size() < fewest_compared || before.size() < fewest_compared) return;
    put(out, "; last 30 days against the 30 before: ");
    put_change(
        out, before, recent, [](const answer_session& a) { return a.tput; }, "throughput ", " cps");
    put_change(
        out, before, recent, [](const answer_session& a) { return a.snr; }, ", SNR ", " dB");
}

void write_answer_line(text_sink& out, const std::string& call, const pooled& station,
                       const std::vector<answer_session>& sessions, std::int64_t last) {
    put(out, "<li data-station=\"");
    write_html_text(out, call);
    put(out, "\"><span class=\"call\">");
    write_html_text(out, call);
    put(out, "</span>: ");
    // Must come before find_best_hours, which needs a session. The station exists because a
    // session of it was pooled, but all of them lacked either a date or enough data for estimates.
    if (sessions.empty()) {
        put_number(out, station.sessions);
        put(out, station.sessions == 1 ? " session" : " sessions");
        put(out, ", none with enough data</li>\n");
        return;
    }
    best_hours hours = find_best_hours(sessions);
    // Holds at least the best hour's sessions, so the medians below have values. They are taken
    // over all sessions of the range together, not as a mean of the hours' medians.
    std::vector<answer_session> in_best;
    for (const answer_session& a : sessions)
        if (a.hour >= hours.first && a.hour <= hours.last) in_best.push_back(a);
    put(out, "best ");
    put_two_digits(out, hours.first);
    put(out, "-");
    // The last hour is included, so its end is printed: hours 11 to 12 read 11-13, and a range up
    // to hour 23 ends in 24.
    put_two_digits(out, hours.last + 1);
    put(out, " UTC, ");
    put_rounded(out, median_tput(in_best), false);
    put(out, " cps and ");
    put_rounded(
        out, quantile(sorted_values(in_best, [](const answer_session& a) { return a.snr; }), 0.5),
        false);
    put(out, " dB median, ");
    // Counts every pooled session of the station, also those without a date or enough data, so it
    // can exceed the number behind the medians.
    put_number(out, station.sessions);
    put(out, station.sessions == 1 ? " session" : " sessions");
    put_recent_change(out, sessions, last);
    put(out, "</li>\n");
}

void write_answers(text_sink& out, site_view& v) {
    // One list per far station, sized once. far_index adds no station below, as gather has already
    // met every session that gets that far.
    std::vector<std::vector<answer_session>> of(v.far.size());
    bool any = false;
    std::int64_t last = 0;
    for (std::size_t i : v.order) {
        const session_record& r = v.in.sessions[i];
        link_estimates e[link_end_count];
        if (r.status != log_status::ok || r.date.source == date_source::none ||
            !estimate_links(r.totals, e))
            continue;
        session_start start = start_of_session(r);
        // The hour of the earliest counted report of either end, taken within its day: 4140 s is
        // hour 1. Without a counted time it is hour 0.
        int hour = static_cast<int>(span_of_session(r).first / 3600 % hours_per_day);
        of[static_cast<std::size_t>(far_index(v, r))].push_back(
            {start.seconds, hour, e[MY].avg[tput], e[MY].avg[SNR]});
        // The latest start over the whole site. A station not heard for a month then has an empty
        // recent window and shows no comparison, instead of having its old sessions called recent.
        last = any ? std::max(last, start.seconds) : start.seconds;
        any = true;
    }
    put(out,
        "<section id=\"answers\"><h2>At a glance</h2>\n<p class=\"note\">Per far station: the "
        "hours of day whose sessions began with the best median throughput of the MY end, that "
        "median and the SNR's, and the last 30 days of the site against the 30 before.</p>\n"
        "<ul class=\"answers\">\n");
    for (std::size_t s = 0; s < v.far.size(); ++s)
        write_answer_line(out, v.far[s], v.stations[s], of[s], last);
    put(out, "</ul></section>\n");
}

}  // namespace

// An undated session gives 0 seconds, which is no time at all, so dated must be tested first. The
// times are read just for a counted record; a dated session without them starts at its day's
// midnight.
session_start start_of_session(const session_record& r) {
    if (r.date.source == date_source::none) return {false, 0};
    session_span span = counted(r) ? span_of_session(r) : session_span{false, 0, 0};
    return {true,
            static_cast<std::int64_t>(r.date.day) * seconds_per_day + (span.any ? span.first : 0)};
}

// The order of the tests decides. A copy or an own output is passed over even when it is not
// shown, so callers who care test shown themselves. A log that could not be read falls through to
// the end and is listed as a session, which keeps the failure visible in the table.
site_listing listing_of(const session_record& r, bool shown) {
    if (r.own_output || r.same_as != no_log) return site_listing::passed_over;
    if (!shown) return site_listing::outside;
    if (r.status == log_status::my_call_absent) return site_listing::my_call_absent;
    if (counted(r) && !r.stations.call_found[HS]) return site_listing::no_reports;
    return site_listing::session;
}

std::vector<std::size_t> sessions_in_time_order(const session_record* sessions, const bool* shown,
                                                std::size_t count) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < count; ++i)
        if (listing_of(sessions[i], shown[i]) == site_listing::session) order.push_back(i);
    // Dated sessions come first, by start. Undated ones all have 0 seconds and compare equal, so
    // it is the stable sort that keeps them, and dated ones of the same start, in the order given.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        session_start sa = start_of_session(sessions[a]), sb = start_of_session(sessions[b]);
        if (sa.dated != sb.dated) return sa.dated;
        return sa.seconds < sb.seconds;
    });
    return order;
}

// Built from site_page_name, so that a link and the file it leads to get their name from one
// place.
std::string site_page_href(std::string_view log, std::uint32_t page) {
    return page_href(site_page_name(log, page));
}

std::string site_page_name(std::string_view log, std::uint32_t page) {
    std::string_view own = own_name(log);
    // Pages 0 and 1 share the plain ending; page 3 ends in -3.html. The tail is made first because
    // a long name is shortened by its length.
    std::string tail = page > 1 ? "-" + std::to_string(page) + ".html" : std::string(".html");
    if (own.size() + tail.size() <= max_page_name_bytes) return std::string(own) + tail;
    // FNV-1a over the whole own name: the same digits on every system.
    std::uint64_t digest = 0xcbf29ce484222325ull;
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // give another digest. The product wraps at 64 bits by the rules of unsigned arithmetic.
    for (char c : own)
        digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    static const char hex[] = "0123456789abcdef";
    char mark[10] = "~";
    // Takes the digest's upper 32 bits, the highest four first, with shifts from 60 down to 32.
    // The digest covers the whole name, so a difference in the part cut off still enters the mark.
    for (int i = 0; i < 8; ++i)
        mark[1 + i] = hex[(digest >> (60 - 4 * i)) & 15];
    // Leaves room for the tail and the mark's nine bytes, a tilde and eight digits. The name is
    // longer than this here, so reading the byte at the cut stays within it. If that byte
    // continues a character, the cut moves back to where the character starts: one begun at byte
    // 100 and cut at 102 is dropped whole.
    std::size_t kept = max_page_name_bytes - tail.size() - 9;
    // A character's continuation bytes stay with it.
    while (kept > 0 && (static_cast<unsigned char>(own[kept]) & 0xC0) == 0x80)
        --kept;
    return std::string(own.substr(0, kept)) + std::string(mark, 9) + tail;
}

// Runs the same gather as write_site_index, so the sessions and far stations it reports are those
// on the page.
site_counts count_site(const site_index_inputs& in) {
    site_view v{in, {}, {}, {}, {}, {}, false, 0, 0};
    gather(v);
    site_counts counts{v.all.sessions, static_cast<std::int64_t>(v.far.size()), 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < in.count; ++i) {
        const session_record& r = in.sessions[i];
        site_listing listing = listing_of(r, in.shown[i]);
        if (r.own_output) ++counts.own_outputs;
        // Duplicates count only when shown, which matches the list in write_passed_over.
        if (!r.own_output && r.same_as != no_log && in.shown[i]) ++counts.duplicates;
        if (listing == site_listing::no_reports) ++counts.no_reports;
        if (listing == site_listing::my_call_absent) ++counts.my_call_absent;
        // These are a part of the sessions counted above, not an addition to them.
        if (listing == site_listing::session && r.status == log_status::not_enough_data)
            ++counts.not_enough_data;
    }
    return counts;
}

void write_site_index(text_sink& out, const site_index_inputs& in) {
    site_view v{in, {}, {}, {}, {}, {}, false, 0, 0};
    // Everything below reads the order, stations and sums that this fills.
    gather(v);
    write_head(out, v);
    write_header(out, v);
    write_contents(out, v);
    write_answers(out, v);
    write_sessions_table(out, v);
    write_passed_over(out, v);
    write_listed_apart(out, v);
    write_trends(out, v);
    write_hour_grids(out, v);
    write_stations_table(out, v);
    write_page_scripts(out, site_script());
    put(out, "</body>\n</html>\n");
}

}  // namespace linkstat
