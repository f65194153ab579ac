// Report page writing. Text from the log goes through html_text; every number is an integer or
// the summary's own fixed-point text, so the page has the same bytes on every machine.
#include "output/report_page.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "output/html_text.h"
#include "output/page_parts.h"
#include "output/report_assets.h"
#include "output/summary.h"
#include "stats/modulation.h"

namespace linkstat {
namespace {

// A chart value of a bucket as three characters of six bits (value + 32768), "~~~" for none.
constexpr const char* value_codes =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// While `any` is false, `first` and `last` are only placeholders and must not be shown.
struct time_span {
    bool any;
    std::int64_t first, last;  // time line seconds
};

void put(text_sink& out, std::string_view text) {
    sink_write(out, text);
}

void put_number(text_sink& out, long long value) {
    sink_write_integer(out, value);
}

// HH:MM:SS of the day, then " +N d" after the first day.
void put_time_of_day(text_sink& out, std::int64_t x) {
    // The clock drops whole days, so they are counted here: 90000 gives "01:00:00 +1 d".
    std::int64_t day = x / seconds_per_day;
    put_clock(out, x);
    if (day > 0) {
        put(out, " +");
        put_number(out, day);
        put(out, " d");
    }
}

// The largest unit is written without padding and the smaller ones with two digits: 3725 gives "1
// h 02 min 05 s", 125 gives "2 min 05 s". Below a minute the seconds are themselves the largest
// unit, hence the early return past the shared ending.
void put_duration(text_sink& out, std::int64_t seconds) {
    if (seconds >= 3600) {
        put_number(out, seconds / 3600);
        put(out, " h ");
        put_two_digits(out, seconds / 60 % 60);
        put(out, " min ");
    } else if (seconds >= 60) {
        put_number(out, seconds / 60);
        put(out, " min ");
    } else {
        put_number(out, seconds);
        put(out, " s");
        return;
    }
    put_two_digits(out, seconds % 60);
    put(out, " s");
}

// Where an end's time line starts: a day later when its reports begin after midnight.
std::int64_t start_of(const page_inputs& in, int end) {
    // The plot scripts take their first day from the same test, so the page and the plots put an
    // end's reports on the same day.
    bool next_day = starts_day_after(in.data_files, end, in.stations->my_given);
    return next_day ? seconds_per_day : 0;
}

// Each end's times count from its own first day; adding start_of puts both ends on one time line
// before they are compared. With MY at 23:50:00 (85800) and HS starting after midnight at 00:10:00
// (600 + 86400 = 87000), the span begins at 85800 rather than at 600.
time_span session_span(const page_inputs& in) {
    time_span span{false, 0, 0};
    for (int end = MY; end < link_end_count; ++end) {
        const data_file_times& times = in.data_files[end].times;
        if (!times.any_counted) continue;
        std::int64_t start = start_of(in, end);
        std::int64_t first = start + times.first;
        std::int64_t last = start + last_time_line_seconds(times);
        // The first end with times sets both limits outright; otherwise the initial 0 would win
        // the minimum.
        span.first = span.any ? std::min(span.first, first) : first;
        span.last = span.any ? std::max(span.last, last) : last;
        span.any = true;
    }
    return span;
}

// Whether the log named the end: an end without reports has no call.
bool has_call(const page_inputs& in, int end) {
    return in.stations->call_found[end];
}

// The call comes from the log, so it is escaped here for HTML. Script data needs
// write_script_string instead, as in write_end_data.
void put_call(text_sink& out, const page_inputs& in, int end) {
    write_html_text(out, in.stations->call[end].text);
}

// The end as the page's sentences name it: its call, or "MY" or "HS" when it has none.
void put_end_label(text_sink& out, const page_inputs& in, int end) {
    if (has_call(in, end))
        put_call(out, in, end);
    else
        put(out, link_end_names[end]);
}

// "MY (W1AW)" as a table heading, "MY" for an end without a call.
void put_end_heading(text_sink& out, const page_inputs& in, int end, const char* attributes) {
    // `attributes` goes out as it stands directly after the tag name, so it must be empty or begin
    // with a blank.
    put(out, "<th");
    put(out, attributes);
    put(out, " class=\"call\">");
    put(out, link_end_names[end]);
    if (has_call(in, end)) {
        put(out, " (");
        put_call(out, in, end);
        put(out, ")");
    }
    put(out, "</th>");
}

// A byte that a file: URL's path, and a policy's source expression, keep as it is.
bool unreserved_path_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~/:").find(static_cast<char>(c)) != std::string_view::npos;
}

// "file://*" and the side file's path, every other byte percent-encoded: the one script file
// that the live page's policy allows, on any host of a file: URL.
std::string side_file_source(std::string_view path) {
    constexpr const char* hex = "0123456789ABCDEF";
    std::string source = "file://*";
    if (path.empty() || path.front() != '/') source += '/';
    for (unsigned char c : path) {
        if (unreserved_path_byte(c)) {
            source += static_cast<char>(c);
        } else {
            source += '%';
            source += hex[c >> 4];
            source += hex[c & 15];
        }
    }
    return source;
}

void write_head(text_sink& out, const page_inputs& in) {
    std::string title = "linkstat: ";
    if (in.nav && !in.nav->date.empty()) title.append(in.nav->date).append(" ");
    std::string source = in.live ? side_file_source(in.live->side_path) : std::string();
    write_page_head(out, title, in.log_name, page_style(), source);
}

void put_nav_link(text_sink& out, const char* rel, const char* words, const page_link& link) {
    put(out, "<li>");
    put(out, words);
    put(out, ": ");
    if (link.page.empty()) {
        put(out, "none</li>\n");
        return;
    }
    put(out, "<a rel=\"");
    put(out, rel);
    put(out, "\" href=\"");
    write_page_href(out, link.page);
    put(out, "\">");
    write_html_text(out, link.label);
    put(out, "</a></li>\n");
}

// A site's page: the way back to the index and on to the sessions around this one.
void write_nav(text_sink& out, const page_nav& nav) {
    put(out,
        "<nav class=\"site\" id=\"site-nav\" aria-label=\"Sessions of the site\"><ul>\n"
        "<li><a id=\"to-index\" href=\"index.html\">All sessions</a></li>\n");
    put_nav_link(out, "prev", "Previous", nav.previous);
    put_nav_link(out, "next", "Next", nav.next);
    put_nav_link(out, "prev", "Previous of this far station", nav.previous_same);
    put_nav_link(out, "next", "Next of this far station", nav.next_same);
    put(out, "</ul></nav>\n");
}

// The live page's line that its script keeps current, naming the side file it loads.
void write_live_status(text_sink& out, const page_inputs& in) {
    if (!in.live) return;
    put(out, "<dt>Follow</dt><dd id=\"live\" data-live=\"");
    write_html_text(out, in.live->side_name);
    put(out, "\">live</dd>\n");
}

void write_session(text_sink& out, const page_inputs& in) {
    time_span span = session_span(in);
    put(out, "<dt>Session</dt><dd>");
    if (!span.any) {
        put(out, "no report time of day");
    } else {
        put_time_of_day(out, span.first);
        put(out, " to ");
        put_time_of_day(out, span.last);
        // Compares day numbers, not clock times: 85800 and 87000 fall on days 0 and 1, so the
        // session crossed midnight although it lasted only 20 minutes.
        if (span.last / seconds_per_day > span.first / seconds_per_day)
            put(out, ", across midnight");
    }
    put(out, "</dd>\n<dt>Duration</dt><dd>");
    // A session with a single counted time has the duration "0 s"; "none" is kept for a log
    // without any.
    if (span.any)
        put_duration(out, span.last - span.first);
    else
        put(out, "none");
    put(out, "</dd>\n");
}

void put_header_call(text_sink& out, const page_inputs& in, int end) {
    if (has_call(in, end))
        put_call(out, in, end);
    else
        put(out, "none");
}

void write_header(text_sink& out, const page_inputs& in) {
    put(out, "<body>\n");
    if (in.nav) write_nav(out, *in.nav);
    put(out, "<header>\n<h1>CLOVER link status: ");
    write_html_text(out, in.log_name);
    if (in.nav && !in.nav->date.empty()) {
        put(out, ", ");
        write_html_text(out, in.nav->date);
    }
    put(out, "</h1>\n<dl class=\"header\">\n");
    if (in.nav) {
        put(out, "<dt>Date</dt><dd>");
        write_html_text(out, in.nav->date.empty() ? "none" : in.nav->date);
        put(out, "</dd>\n");
    }
    put(out, "<dt>Input file</dt><dd>");
    write_html_text(out, in.log_name);
    put(out, "</dd>\n<dt>MYcall (\"MY\")</dt><dd>");
    put_header_call(out, in, MY);
    put(out, "</dd>\n<dt>HIScall (\"HS\")</dt><dd>");
    put_header_call(out, in, HS);
    put(out, "</dd>\n");
    write_session(out, in);
    put(out, in.live ? "<dt>Reports</dt><dd id=\"reports\">" : "<dt>Reports</dt><dd>");
    for (int end = MY; end < link_end_count; ++end) {
        if (end > MY) put(out, ", ");
        put_number(out, in.totals[end].no_lines);
        put(out, " from ");
        put_end_label(out, in, end);
    }
    put(out, "</dd>\n<dt>Run</dt><dd>");
    put_page_date(out, in.summary_date);
    put(out, "</dd>\n");
    write_live_status(out, in);
    put(out, "</dl>\n</header>\n");
}

void put_estimate_cell(text_sink& out, const quantity_info& q, double value, bool deviation) {
    put(out, "<td>");
    write_estimate_value(out, q, value, deviation);
    put(out, "</td>");
}

void write_estimates_table(text_sink& out, const page_inputs& in) {
    put(out, "<h2>Means and standard deviations</h2>\n");
    // A null `estimates` means that there are no statistics. The note then takes the table's
    // place, and the counts and charts are still written since they do not read the estimates.
    if (!in.estimates) {
        put(out, "<p class=\"note\">Not enough data for statistics.</p>\n");
        return;
    }
    put(out,
        "<div class=\"wide\"><table class=\"numbers\">\n<thead><tr><th rowspan=\"2\">"
        "quantity</th>");
    for (int end = MY; end < link_end_count; ++end)
        put_end_heading(out, in, end, " colspan=\"2\"");
    // This row is spelled out for two ends, and its mean and sd pairs must match the order of the
    // cells written below.
    put(out, "</tr>\n<tr><th>mean</th><th>sd</th><th>mean</th><th>sd</th></tr></thead>\n<tbody>\n");
    // q indexes the quantities' descriptions as well as avg and sd, so all three must keep the
    // same order.
    for (int q = 0; q < quantity_count; ++q) {
        put(out, "<tr><th>");
        put(out, quantities[q].title);
        if (*axis_unit(quantities[q])) {
            put(out, " (");
            put(out, axis_unit(quantities[q]));
            put(out, ")");
        }
        put(out, "</th>");
        for (int end = MY; end < link_end_count; ++end) {
            put_estimate_cell(out, quantities[q], in.estimates[end].avg[q], false);
            put_estimate_cell(out, quantities[q], in.estimates[end].sd[q], true);
        }
        put(out, "</tr>\n");
    }
    put(out, "</tbody></table></div>\n");
}

// One row of the counts table: a count of each end.
template <typename Count>
void write_count_row(text_sink& out, const page_inputs& in, const char* label, Count count) {
    put(out, "<tr><th>");
    put(out, label);
    put(out, "</th>");
    for (int end = MY; end < link_end_count; ++end) {
        put(out, "<td>");
        put_number(out, count(in.totals[end]));
        put(out, "</td>");
    }
    put(out, "</tr>\n");
}

void write_counts_table(text_sink& out, const page_inputs& in) {
    put(out,
        "<h2>Counts and maxima</h2>\n<div class=\"wide\"><table class=\"numbers\">\n"
        "<thead><tr><th></th>");
    for (int end = MY; end < link_end_count; ++end)
        put_end_heading(out, in, end, "");
    put(out, "</tr></thead>\n<tbody>\n");
    write_count_row(out, in, "Reports", [](const link_totals& t) { return t.no_lines; });
    write_count_row(out, in, "Error correction exceeded (XX)",
                    [](const link_totals& t) { return t.no_XX; });
    write_count_row(out, in, "Maximum throughput (cps)",
                    [](const link_totals& t) { return t.max_tput; });
    write_count_row(out, in, "Maximum SNR (dB)", [](const link_totals& t) { return t.max_SNR; });
    for (int m = 0; m < modulation_count; ++m) {
        // The string lives to the end of the loop body, so the pointer from c_str() stays valid
        // during the call.
        std::string label = std::string("Reports in ") + modulation_names[m];
        write_count_row(out, in, label.c_str(),
                        [m](const link_totals& t) { return t.no_modulation[m]; });
    }
    put(out, "</tbody></table></div>\n");
}

// Adding 32768 maps -32768..32767 to 0..65535, which is then split into 4, 6 and 6 bits. For 25
// the sum is 32793, giving the indexes 8, 0 and 25, so "IAZ". The first index is not masked, so a
// value far above the range would read past the table. No terminator is written; the result points
// just after the three characters.
char* put_value_code(char* out, int value) {
    unsigned v = static_cast<unsigned>(value + 32768);
    *out++ = value_codes[v >> 12];
    *out++ = value_codes[(v >> 6) & 63];
    *out++ = value_codes[v & 63];
    return out;
}

// Each value's string assembled whole, then written at once: the strings are most of the page.
void write_value_strings(text_sink& out, const report_series& series, bool greatest) {
    // Bucket i sits at offset 3 * i in every string, so the strings line up with each other and
    // with the list of x. An empty series gives empty strings. '~' is not among value_codes, so a
    // bucket without a value cannot be mistaken for a number.
    std::string codes(3 * static_cast<std::size_t>(series.count), '~');
    put(out, "[");
    for (int v = 0; v < series_value_count; ++v) {
        if (v > 0) put(out, ",");
        char* at = codes.data();
        for (int i = 0; i < series.count; ++i, at += 3) {
            const series_bucket& b = series.buckets[i];
            // A least value above the greatest marks a bucket that holds no value for v.
            if (b.min[v] <= b.max[v])
                put_value_code(at, greatest ? b.max[v] : b.min[v]);
            else
                at[0] = at[1] = at[2] = '~';
        }
        put(out, "\"");
        put(out, codes);
        put(out, "\"");
    }
    put(out, "]");
}

// Writes one end as parallel sequences: entry i of x, of the flags and of each value string all
// describe bucket i. A change to the loop over the buckets in one of them has to be made in the
// others too.
void write_end_data(text_sink& out, const page_inputs& in, int end) {
    const report_series& series = in.series[end];
    put(out, "{\"call\":");
    write_script_string(out, has_call(in, end) ? in.stations->call[end].text : link_end_names[end]);
    put(out, ",\"start\":");
    put_number(out, start_of(in, end));
    put(out, ",\"x\":\"");
    // Each x is written as its distance from the one before, which keeps the numbers short: 600,
    // 630, 675 become "600,30,45". The first is measured from 0, so a running sum restores them
    // all.
    std::int64_t before = 0;
    for (int i = 0; i < series.count; ++i) {
        if (i > 0) put(out, ",");
        put_number(out, series.buckets[i].x - before);
        before = series.buckets[i].x;
    }
    put(out, "\",\"flags\":\"");
    for (int i = 0; i < series.count; ++i) {
        const series_bucket& b = series.buckets[i];
        // One digit from '0' to '3' per bucket: 1 for XX plus 2 for a gap, so a bucket with both
        // gets '3'.
        char flags = static_cast<char>('0' + (b.XX ? 1 : 0) + (b.gap ? 2 : 0));
        put(out, std::string_view(&flags, 1));
    }
    put(out, "\",\"min\":");
    write_value_strings(out, series, false);
    put(out, ",\"max\":");
    // The greatest values are written only for a thinned series; otherwise null stands in their
    // place and "min" carries the values alone.
    if (series_thinned(series)) {
        write_value_strings(out, series, true);
    } else {
        put(out, "null");
    }
    put(out, "}");
}

// Both ends' data, as the page's script reads them.
void write_ends_data(text_sink& out, const page_inputs& in) {
    put(out, "[");
    for (int end = MY; end < link_end_count; ++end) {
        if (end > MY) put(out, ",\n");
        write_end_data(out, in, end);
    }
    put(out, "]");
}

void write_chart_data(text_sink& out, const page_inputs& in) {
    put(out, "<script type=\"application/json\" id=\"linkstat-data\">{\"values\":");
    put_number(out, series_value_count);
    put(out, ",\"gap_seconds\":");
    put_number(out, series_gap_seconds);
    put(out, ",\"modulation_value\":");
    put_number(out, modulation_value);
    put(out, ",\"modulations\":[\"other\"");
    for (const char* name : modulation_names) {
        put(out, ",");
        write_script_string(out, name);
    }
    put(out, "],\n\"charts\":[");
    for (int q = 0; q < quantity_count; ++q) {
        if (q > 0) put(out, ",");
        put(out, "{");
        write_quantity_names(out, quantities[q]);
        put(out, ",\"value\":");
        put_number(out, q);
        if (q == ecc) put(out, ",\"xx\":true");
        put(out, "}");
    }
    put(out, "],\n\"ends\":");
    write_ends_data(out, in);
    put(out, "}</script>\n");
}

// An end can get both notes, one or neither. Each note speaks of reports the end has sent, so its
// call is written without the fallback to "MY" or "HS".
void write_chart_notes(text_sink& out, const page_inputs& in) {
    for (int end = MY; end < link_end_count; ++end) {
        const report_series& series = in.series[end];
        if (series.left_out > 0) {
            put(out, "<p class=\"note\">");
            put_number(out, series.left_out);
            // The noun and the verb both follow the number: "1 report ... is", "2 reports ...
            // are".
            put(out, series.left_out == 1 ? " report" : " reports");
            put(out, " of ");
            put_call(out, in, end);
            put(out, " with a time that does not begin with six digits ");
            put(out, series.left_out == 1 ? "is" : "are");
            put(out, " left out of the charts.</p>\n");
        }
        if (series_thinned(series)) {
            put(out, "<p class=\"note\">The charts of ");
            put_call(out, in, end);
            put(out, " are thinned: each point stands for up to ");
            put_number(out, series.width);
            put(out,
                " reports, and the band between its two lines spans their least and "
                "greatest values.</p>\n");
        }
    }
}

void write_charts(text_sink& out, const page_inputs& in) {
    put(out,
        "<h2>Charts</h2>\n<p class=\"note\">Drag across a chart to zoom all of them; "
        "double-click to see the whole session again.</p>\n");
    write_chart_notes(out, in);
    // The container and the data must precede the scripts: an inline script runs as soon as it is
    // parsed and cannot find elements that come after it.
    put(out, "<div id=\"charts\"></div>\n");
    write_chart_data(out, in);
    write_page_scripts(out, page_script());
}

}  // namespace

// The parts are written straight to the sink in page order, and nothing is revised later. The
// section tags belong here, not to the table writers, so that they stay balanced when
// write_estimates_table returns early.
void write_report_page(text_sink& out, const page_inputs& in) {
    write_head(out, in);
    write_header(out, in);
    // Side by side where the page is wide enough, one below the other where it is not.
    put(out, "<div class=\"tables\">\n<section>\n");
    write_estimates_table(out, in);
    put(out, "</section>\n<section>\n");
    write_counts_table(out, in);
    put(out, "</section>\n</div>\n");
    write_charts(out, in);
    put(out, "</body>\n</html>\n");
}

void write_live_script(text_sink& out, const page_inputs& in, const char* updated, bool ended) {
    put(out, "window.linkstatLive && window.linkstatLive({\"updated\":\"");
    put(out, updated);
    put(out, ended ? "\",\"ended\":true,\"reports\":[" : "\",\"ended\":false,\"reports\":[");
    for (int end = MY; end < link_end_count; ++end) {
        if (end > MY) put(out, ",");
        put_number(out, in.totals[end].no_lines);
    }
    put(out, "],\n\"ends\":");
    write_ends_data(out, in);
    put(out, "});\n");
}

}  // namespace linkstat
