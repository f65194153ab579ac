// The index page. Every number is an integer, the summary's own fixed point through
// write_estimate_value, or a mean of integer sums printed the same way; names and calls go
// through html_text. The trends and the hour grids are drawn by the page's script from one
// block of data, which also builds their tables for screen readers.
#include "output/site_index.h"

#include <algorithm>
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

void put_day(text_sink& out, civil_day day) {
    char text[day_text_size];
    put(out, std::string_view(text, static_cast<std::size_t>(format_day(day, text))));
}

std::string_view call_of(const link_stations& stations, int end) {
    return {stations.call[end].text, stations.call[end].len};
}

bool counted(const session_record& r) {
    return r.status == log_status::ok || r.status == log_status::not_enough_data;
}

}  // namespace

// The session page and the plots move the MY end only under --my, where it can.
session_span span_of_session(const session_record& r) {
    const data_file_times& my = r.times[MY];
    const data_file_times& hs = r.times[HS];
    std::int64_t offset[link_end_count] = {0, 0};
    if (my.any_counted && hs.any_counted) {
        if (starts_next_day(hs, my)) offset[HS] = seconds_per_day;
        if (starts_next_day(my, hs)) offset[MY] = seconds_per_day;
    }
    session_span span{false, 0, 0};
    for (int end = MY; end < link_end_count; ++end) {
        const data_file_times& t = r.times[end];
        if (!t.any_counted) continue;
        std::int64_t first = offset[end] + t.first;
        std::int64_t last = offset[end] + last_time_line_seconds(t);
        span.first = span.any ? std::min(span.first, first) : first;
        span.last = span.any ? std::max(span.last, last) : last;
        span.any = true;
    }
    if (span.any && span.first >= seconds_per_day) {
        span.first -= seconds_per_day;
        span.last -= seconds_per_day;
    }
    return span;
}

namespace {

// A station's and the whole site's sums, pooled from every report of its sessions.
struct pooled {
    std::int64_t sessions = 0;
    std::int64_t seconds = 0;
    link_totals totals[link_end_count];
    hour_totals hours[link_end_count];
    pooled() {
        for (link_totals& t : totals)
            reset_link_totals(t);
        for (hour_totals& h : hours)
            h = {};
    }
};

struct site_view {
    const site_index_inputs& in;
    std::vector<std::string> far;       // far calls in the order they first come
    std::map<std::string, int> far_of;  // call to its place in `far`
    std::vector<pooled> stations;       // per far call
    pooled all;
    bool any_day = false;
    civil_day first_day = 0, last_day = 0;
};

bool listed(const site_view& v, std::size_t i) {
    return v.in.shown[i] && v.in.sessions[i].same_as == no_log;
}

int far_index(site_view& v, const session_record& r) {
    std::string call(call_of(r.stations, HS));
    auto [at, added] = v.far_of.try_emplace(call, static_cast<int>(v.far.size()));
    if (added) {
        v.far.push_back(call);
        v.stations.emplace_back();
    }
    return at->second;
}

void pool_session(pooled& p, const session_record& r) {
    ++p.sessions;
    session_span span = span_of_session(r);
    if (span.any) p.seconds += span.last - span.first;
    for (int end = MY; end < link_end_count; ++end) {
        add_totals(p.totals[end], r.totals[end]);
        add_hour_totals(p.hours[end], r.hours[end]);
    }
}

void gather(site_view& v) {
    for (std::size_t i = 0; i < v.in.count; ++i) {
        const session_record& r = v.in.sessions[i];
        if (!listed(v, i) || !counted(r)) continue;
        pool_session(v.stations[static_cast<std::size_t>(far_index(v, r))], r);
        pool_session(v.all, r);
        if (r.date.source == date_source::none) continue;
        v.first_day = v.any_day ? std::min(v.first_day, r.date.day) : r.date.day;
        v.last_day = v.any_day ? std::max(v.last_day, r.date.day) : r.date.day;
        v.any_day = true;
    }
}

std::string_view my_call(const site_view& v) {
    if (v.in.my_call) return v.in.my_call;
    for (std::size_t i = 0; i < v.in.count; ++i)
        if (listed(v, i) && v.in.sessions[i].stations.call_found[MY])
            return call_of(v.in.sessions[i].stations, MY);
    return {};
}

}  // namespace

std::string site_page_href(std::string_view log, std::uint32_t page) {
    static const char hex[] = "0123456789ABCDEF";
    std::string href;
    for (char c : site_page_name(log, page)) {
        unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            href += c;
        } else {
            href += '%';
            href += hex[b >> 4];
            href += hex[b & 15];
        }
    }
    return href;
}

namespace {

void put_page_link(text_sink& out, const site_view& v, std::size_t i) {
    write_html_text(out, site_page_href(v.in.logs[i], v.in.sessions[i].page));
}

void write_head(text_sink& out, const site_view& v) {
    write_page_head(out, "linkstat: sessions of ", my_call(v), site_style());
}

void put_hours(text_sink& out, std::int64_t seconds) {
    put_number(out, seconds / 3600);
    put(out, " h ");
    put_two_digits(out, seconds / 60 % 60);
    put(out, " min");
}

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
    put_number(out, v.all.totals[MY].no_lines + v.all.totals[HS].no_lines);
    put(out, "</dd>\n<dt>On the air</dt><dd>");
    put_hours(out, v.all.seconds);
    put(out, "</dd>\n<dt>Run</dt><dd>");
    put(out, v.in.run_date);
    put(out, "</dd>\n</dl>\n</header>\n");
}

constexpr const char* date_source_texts[] = {"none", "file name", "modification time"};

// The quantities whose means the sessions table shows, each for both ends.
constexpr quantity table_quantities[] = {SNR, tput, ecc};

void put_cell_estimate(text_sink& out, const link_estimates* e, int end, quantity q) {
    put(out, "<td>");
    if (e) write_estimate_value(out, quantities[q], e[end].avg[q], false);
}

void write_session_row(text_sink& out, const site_view& v, std::size_t i) {
    const session_record& r = v.in.sessions[i];
    put(out, "<tr><td>");
    if (r.page) {
        put(out, "<a href=\"");
        put_page_link(out, v, i);
        put(out, "\">");
    }
    if (r.date.source != date_source::none)
        put_day(out, r.date.day);
    else
        put(out, "undated");
    if (r.page) put(out, "</a>");
    put(out, "<td>");
    put(out, date_source_texts[static_cast<int>(r.date.source)]);
    session_span span = counted(r) ? span_of_session(r) : session_span{false, 0, 0};
    put(out, "<td>");
    if (span.any) put_clock(out, span.first);
    put(out, "<td data-v=\"");
    put_number(out, span.last);
    put(out, "\">");
    if (span.any) {
        put_clock(out, span.last);
        if (span.last / seconds_per_day > 0) {
            put(out, " +");
            put_number(out, span.last / seconds_per_day);
            put(out, " d");
        }
    }
    put(out, "<td data-v=\"");
    put_number(out, span.last - span.first);
    put(out, "\">");
    if (span.any) {
        put_number(out, (span.last - span.first) / 3600);
        put(out, ":");
        put_two_digits(out, (span.last - span.first) / 60 % 60);
        put(out, ":");
        put_two_digits(out, (span.last - span.first) % 60);
    }
    put(out, "<td>");
    if (counted(r)) write_html_text(out, call_of(r.stations, HS));
    link_estimates estimates[link_end_count];
    bool ok = r.status == log_status::ok && estimate_links(r.totals, estimates);
    for (int end = MY; end < link_end_count; ++end) {
        put(out, "<td>");
        if (counted(r)) put_number(out, r.totals[end].no_lines);
    }
    for (quantity q : table_quantities)
        for (int end = MY; end < link_end_count; ++end)
            put_cell_estimate(out, ok ? estimates : nullptr, end, q);
    for (int end = MY; end < link_end_count; ++end) {
        put(out, "<td>");
        if (counted(r)) put_number(out, r.totals[end].no_XX);
    }
    put(out, "<td>");
    put(out, log_status_names[static_cast<int>(r.status)]);
    put(out, "<td>");
    write_html_text(out, v.in.logs[i]);
    put(out, "</tr>\n");
}

void put_quantity_heading(text_sink& out, quantity q, int end) {
    put(out, "<th>");
    put(out, quantities[q].title);
    put(out, " ");
    put(out, link_end_names[end]);
}

void write_sessions_table(text_sink& out, const site_view& v) {
    put(out,
        "<h2>Sessions</h2>\n<form class=\"filters\" id=\"filters\"><label>Far station "
        "<select id=\"far-filter\"><option value=\"\">all</option>");
    std::vector<std::string> sorted = v.far;
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& call : sorted) {
        put(out, "<option value=\"");
        write_html_text(out, call);
        put(out, "\">");
        write_html_text(out, call);
        put(out, "</option>");
    }
    put(out,
        "</select></label> <label>From <input type=\"date\" id=\"since-filter\"></label> "
        "<label>to <input type=\"date\" id=\"until-filter\"></label> <output id=\"shown\">"
        "</output></form>\n<div class=\"wide\"><table class=\"numbers sessions\" id=\"sessions\">\n"
        "<thead><tr><th>date<th>dated by<th>start<th>end<th>duration<th>far station"
        "<th>reports MY<th>reports HS");
    for (quantity q : table_quantities)
        for (int end = MY; end < link_end_count; ++end)
            put_quantity_heading(out, q, end);
    put(out, "<th>XX MY<th>XX HS<th>status<th>log</tr></thead>\n<tbody>\n");
    for (std::size_t i = 0; i < v.in.count; ++i)
        if (listed(v, i)) write_session_row(out, v, i);
    put(out, "</tbody></table></div>\n");
}

void write_passed_over(text_sink& out, const site_view& v) {
    bool any = false;
    for (std::size_t i = 0; i < v.in.count; ++i) {
        const session_record& r = v.in.sessions[i];
        if (!v.in.shown[i] || r.same_as == no_log) continue;
        if (!any)
            put(out,
                "<p class=\"note\" id=\"passed-over\">Passed over, the same bytes as an "
                "earlier log: ");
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
    write_estimate_value(out, quantities[q],
                         static_cast<double>(sum) / static_cast<double>(reports), false);
}

}  // namespace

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
                put(out, "<td data-n=\"");
                put_number(out, cell.reports);
                put(out, "\">");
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
        "<h2>Hour of day</h2>\n<p class=\"note\">Hours of the report times as logged; each "
        "cell pools the reports of that hour over every session (its report count on "
        "hover).</p>\n");
    for (std::size_t s = 0; s < v.far.size(); ++s) {
        put(out, "<h3 class=\"call\">");
        write_html_text(out, v.far[s]);
        put(out, "</h3>\n<div class=\"wide\"><table class=\"numbers hours\"><thead><tr><th>hour");
        for (int h = 0; h < hours_per_day; ++h) {
            put(out, "<th>");
            put_two_digits(out, h);
        }
        put(out, "</tr></thead>\n<tbody>\n");
        write_hour_rows(out, v.stations[s]);
        put(out, "</tbody></table></div>\n");
    }
}

void write_station_row(text_sink& out, std::string_view call, const pooled& p) {
    put(out, "<tr><th scope=\"row\" class=\"call\">");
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
    bool enough = estimate_links(p.totals, e);
    for (int q = 0; q < quantity_count; ++q) {
        for (int end = MY; end < link_end_count; ++end) {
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
        "<h2>Far stations</h2>\n<p class=\"note\">Pooled from every report of the station's "
        "sessions, as one summary of them all would print.</p>\n<div class=\"wide\"><table "
        "class=\"numbers\" id=\"stations\">\n<thead><tr><th rowspan=\"2\">far station"
        "<th rowspan=\"2\">sessions<th rowspan=\"2\">reports MY<th rowspan=\"2\">reports HS"
        "<th rowspan=\"2\">on the air");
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

// The trends' data: per session shown and ok, its start as seconds from 1970 (its date with the
// time of its first report, no zone), its far station, its row in the sessions table, and each
// quantity's mean and deviation for both ends in the summary's digits.
void write_trend_data(text_sink& out, site_view& v) {
    put(out, "<script type=\"application/json\" id=\"site-data\">{\"quantities\":[");
    for (int q = 0; q < quantity_count; ++q) {
        if (q > 0) put(out, ",");
        put(out, "{");
        write_quantity_names(out, quantities[q]);
        put(out, "}");
    }
    put(out, "],\n\"far\":[");
    for (std::size_t s = 0; s < v.far.size(); ++s) {
        if (s > 0) put(out, ",");
        write_script_string(out, v.far[s]);
    }
    put(out, "],\n\"sessions\":[");
    bool first = true;
    long long row = -1;  // the session's row in the sessions table, whose link leads to its page
    for (std::size_t i = 0; i < v.in.count; ++i) {
        const session_record& r = v.in.sessions[i];
        link_estimates e[link_end_count];
        if (listed(v, i)) ++row;
        if (!listed(v, i) || r.status != log_status::ok || r.date.source == date_source::none ||
            !estimate_links(r.totals, e))
            continue;
        put(out, first ? "\n[" : ",\n[");
        first = false;
        session_span span = span_of_session(r);
        put_number(out, static_cast<long long>(r.date.day) * seconds_per_day + span.first);
        put(out, ",");
        put_number(out, far_index(v, r));
        put(out, ",");
        put_number(out, row);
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
        "<h2>Trends</h2>\n<p class=\"note\">A point per session and end: its mean, and a whisker "
        "of one standard deviation. Drag across a chart to zoom all of them; double-click or "
        "<button type=\"button\" id=\"reset-zoom\">reset</button> to see every session again; "
        "click a point to open its session.</p>\n<div id=\"trends\"></div>\n");
    write_trend_data(out, v);
}

}  // namespace

std::string site_page_name(std::string_view log, std::uint32_t page) {
    std::string_view own = own_name(log);
    std::string tail = page > 1 ? "-" + std::to_string(page) + ".html" : std::string(".html");
    if (own.size() + tail.size() <= max_page_name_bytes) return std::string(own) + tail;
    // FNV-1a over the whole own name: the same digits on every system.
    std::uint64_t digest = 0xcbf29ce484222325ull;
    for (char c : own)
        digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    static const char hex[] = "0123456789abcdef";
    char mark[10] = "~";
    for (int i = 0; i < 8; ++i)
        mark[1 + i] = hex[(digest >> (60 - 4 * i)) & 15];
    std::size_t kept = max_page_name_bytes - tail.size() - 9;
    // A character's continuation bytes stay with it.
    while (kept > 0 && (static_cast<unsigned char>(own[kept]) & 0xC0) == 0x80)
        --kept;
    return std::string(own.substr(0, kept)) + std::string(mark, 9) + tail;
}

void write_site_index(text_sink& out, const site_index_inputs& in) {
    site_view v{in, {}, {}, {}, {}, false, 0, 0};
    gather(v);
    write_head(out, v);
    write_header(out, v);
    write_sessions_table(out, v);
    write_passed_over(out, v);
    write_trends(out, v);
    write_hour_grids(out, v);
    write_stations_table(out, v);
    write_page_scripts(out, site_script());
    put(out, "</body>\n</html>\n");
}

}  // namespace linkstat
