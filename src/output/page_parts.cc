// The head, the scripts and the clock digits of every page, so that each has one source.
#include "output/page_parts.h"

#include <iterator>

#include "output/data_files.h"
#include "output/html_text.h"
#include "output/report_assets.h"

namespace linkstat {
namespace {

// uPlot's piece, the pages' common one and the page's own, each in an element `tag` of its own;
// uPlot's files end without a line end.
void write_three_elements(text_sink& out, std::string_view tag, std::string_view uplot,
                          std::string_view common, std::string_view own) {
    const std::string_view parts[] = {uplot, common, own};
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        sink_write(out, "<");
        sink_write(out, tag);
        sink_write(out, ">\n");
        sink_write(out, parts[i]);
        if (i == 0) sink_write(out, "\n");
        sink_write(out, "</");
        sink_write(out, tag);
        sink_write(out, ">\n");
    }
}

}  // namespace

void write_page_head(text_sink& out, std::string_view title, std::string_view outside,
                     std::string_view own_style, std::string_view script_file) {
    sink_write(out,
               "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
               "script-src 'unsafe-inline'");
    // Still inside the script-src directive, which the semicolon below closes, so the blank makes
    // this one more source beside 'unsafe-inline'.
    if (!script_file.empty()) {
        sink_write(out, " ");
        sink_write(out, script_file);
    }
    sink_write(out, "; style-src 'unsafe-inline'; img-src data:\">\n<title>");
    // Goes out unescaped, unlike `outside`, so it has to be HTML-safe text already.
    sink_write(out, title);
    write_html_text(out, outside);
    sink_write(out, "</title>\n<!-- The charts are drawn by uPlot:\n");
    sink_write(out, uplot_license());
    sink_write(out, "-->\n");
    write_three_elements(out, "style", uplot_style(), common_style(), own_style);
    sink_write(out, "</head>\n");
}

// Inline script elements run in document order, so `own_script` can use what the two before it
// define. It is written raw: strings put into it need write_script_string, or a "</script" in them
// would end the element.
void write_page_scripts(text_sink& out, std::string_view own_script) {
    write_three_elements(out, "script", uplot_script(), common_script(), own_script);
}

// The result points into `q.unit`, so it lives no longer than that string; a unit of blanks alone
// gives an empty string.
const char* axis_unit(const quantity_info& q) {
    const char* unit = q.unit;
    while (*unit == ' ')
        ++unit;
    return unit;
}

// Writes neither braces nor a trailing comma; the caller supplies the object around the two
// members.
void write_quantity_names(text_sink& out, const quantity_info& q) {
    sink_write(out, "\"title\":");
    write_script_string(out, q.title);
    sink_write(out, ",\"unit\":");
    write_script_string(out, axis_unit(q));
}

void put_page_date(text_sink& out, std::string_view d) {
    // A '0' stands for any digit and every other character for itself. Only the shape is checked,
    // so "99.99.99 99:99:99" passes too.
    constexpr std::string_view form = "00.00.00 00:00:00";
    bool fits = d.size() == form.size();
    // A wrong length leaves `fits` false before the loop starts, which keeps d[i] within the text.
    for (std::size_t i = 0; fits && i < form.size(); ++i)
        fits = form[i] == '0' ? d[i] >= '0' && d[i] <= '9' : d[i] == form[i];
    if (!fits) {
        sink_write(out, d);
        return;
    }
    // The summary's two-digit year is of this century, as the run's clock is.
    sink_write(out, "20");
    // For "05.01.27 01:09:33" the parts are "27", "-", "01", "-", "05" and " 01:09": the last
    // starts at the blank and stops before the seconds.
    for (std::string_view part : {d.substr(6, 2), std::string_view("-"), d.substr(3, 2),
                                  std::string_view("-"), d.substr(0, 2), d.substr(8, 6)})
        sink_write(out, part);
}

std::string page_href(std::string_view page_name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string href;
    for (char c : page_name) {
        // Unsigned, because a negative char shifted right would index before the start of `hex`.
        unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            href += c;
        } else {
            // A blank becomes %20 and a slash %2F, so the name stays a single path segment; a
            // percent sign becomes %25, so a name that already holds "%20" survives decoding.
            href += '%';
            href += hex[b >> 4];
            href += hex[b & 15];
        }
    }
    return href;
}

void write_page_href(text_sink& out, std::string_view page_name) {
    sink_write(out, page_href(page_name));
}

// Outside 0 to 99 the characters are no longer digits: 100 would begin with ':'.
void put_two_digits(text_sink& out, std::int64_t n) {
    char text[2] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    sink_write(out, std::string_view(text, 2));
}

void put_clock(text_sink& out, std::int64_t seconds) {
    // The remainder keeps the sign, so `seconds` must not be negative. 90061 leaves 3661, written
    // as 01:01:01.
    std::int64_t t = seconds % seconds_per_day;
    put_two_digits(out, t / 3600);
    sink_write(out, ":");
    put_two_digits(out, t / 60 % 60);
    sink_write(out, ":");
    put_two_digits(out, t % 60);
}

}  // namespace linkstat
