// The console of a follow. The means are the summary's own, from the running totals, with one
// decimal; a name or field from the log is kept on its line, its control characters (C1 too)
// and bytes that are not UTF-8 shown as '?', so that no byte of the log can steer the terminal.
#include "output/follow_console.h"

#include <algorithm>
#include <cstring>

#include "output/fixed_point.h"
#include "stats/link_estimates.h"

namespace linkstat {
namespace {

// The fields that the console shows of a last report, in the order of last_report::text.
constexpr int shown_fields[4] = {firststr, thirdstr, sixthstr, fifthstr};

constexpr const char* clear_below = "\x1b[J";
// The terminal's wrap off and on again: a line wider than the terminal is cut at its edge, so
// that each line of the block takes one line of the screen and the redraw goes back to its start.
constexpr const char* wrap_off = "\x1b[?7l";
constexpr const char* wrap_on = "\x1b[?7h";

void put(text_sink& out, std::string_view text) {
    sink_write(out, text);
}

// The text padded on the right (or with `right`, on the left) to `width` columns.
void put_padded(text_sink& out, std::string_view text, std::size_t width, bool right = false) {
    std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (right) put(out, std::string(pad, ' '));
    sink_write_for_terminal(out, text);
    if (!right) put(out, std::string(pad, ' '));
}

void put_count(text_sink& out, long long n, std::size_t width) {
    put_padded(out, std::to_string(n), width, true);
}

// A mean with one decimal, or "--" without reports to take it of.
void put_mean(text_sink& out, std::int64_t sum, std::int64_t n, int width) {
    if (n <= 0) {
        put_padded(out, "--", static_cast<std::size_t>(width), true);
        return;
    }
    write_fixed(out, link_mean(sum, n), width, 1);
}

std::int64_t numeric_eccs(const link_totals& t) {
    return t.no_lines - t.no_XX;
}

// The share of XX in percent, one decimal.
void put_XX_share(text_sink& out, const link_totals& t, int width) {
    if (t.no_lines <= 0) {
        put_padded(out, "--", static_cast<std::size_t>(width), true);
        return;
    }
    write_fixed(out, 100.0 * static_cast<double>(t.no_XX) / static_cast<double>(t.no_lines), width,
                1);
}

std::string_view call_of(const follow_view& view, int end) {
    return view.stations->call_found[end] ? std::string_view(view.stations->call[end].text)
                                          : std::string_view("--");
}

std::string_view last_field(const last_report& last, int i) {
    if (!last.any) return "--";
    return {last.text[i], last.length[i]};
}

void put_state(text_sink& out, const follow_view& view) {
    if (view.ended) {
        put(out, "ended, updated ");
    } else {
        put(out, "live, updated ");
    }
    put(out, view.updated);
    put(out, "; the log grew ");
    sink_write_integer(out, view.quiet_seconds);
    put(out, " s ago");
}

void put_block_end(text_sink& out, const follow_view& view, int end) {
    const link_totals& t = view.totals[end];
    const last_report& last = view.last[end];
    put(out, link_end_names[end]);
    put(out, "  ");
    put_padded(out, call_of(view, end), 10);
    put_count(out, t.no_lines, 8);
    put(out, "  ");
    put_padded(out, last_field(last, 0), 8);
    put_padded(out, last_field(last, 1), 6);
    put_padded(out, last_field(last, 2), 5, true);
    put_padded(out, last_field(last, 3), 5, true);
    put(out, "  ");
    put_mean(out, t.sum[SNR], t.no_lines, 6);
    put_mean(out, t.sum[tput], t.no_lines, 7);
    put_mean(out, t.sum[ecc], numeric_eccs(t), 7);
    put_XX_share(out, t, 6);
    put(out, "\n");
}

}  // namespace

void keep_last_report(last_report& last, const status_record& record) {
    last.any = true;
    for (int i = 0; i < 4; ++i) {
        field_span field = record.fields[shown_fields[i]];
        std::size_t n = std::min<std::size_t>(field.len, sizeof last.text[i]);
        std::memcpy(last.text[i], field.text, n);
        last.length[i] = static_cast<unsigned char>(n);
    }
}

int write_follow_block(text_sink& out, const follow_view& view, int lines_before) {
    // Back to the first line of the last block, which is then cleared to the screen's end.
    if (lines_before > 0) {
        put(out, "\x1b[");
        sink_write_integer(out, lines_before);
        put(out, "F");
    }
    put(out, clear_below);
    put(out, wrap_off);
    put(out, "linkstat --follow ");
    sink_write_for_terminal(out, view.fname0);
    put(out, "\n");
    put_state(out, view);
    put(out, "\n");
    put(out, "end call       reports  last    mod     SNR   tp  SNRavg  tpavg eccavg   XX%\n");
    for (int end = MY; end < link_end_count; ++end)
        put_block_end(out, view, end);
    put(out, wrap_on);
    return 5;
}

void write_follow_line(text_sink& out, const follow_view& view) {
    put(out, view.updated);
    for (int end = MY; end < link_end_count; ++end) {
        const link_totals& t = view.totals[end];
        put(out, end == MY ? " " : "; ");
        put(out, link_end_names[end]);
        put(out, " ");
        sink_write_for_terminal(out, call_of(view, end));
        put(out, " ");
        sink_write_integer(out, t.no_lines);
        put(out, " reports, SNR ");
        put_mean(out, t.sum[SNR], t.no_lines, 0);
        put(out, " tp ");
        put_mean(out, t.sum[tput], t.no_lines, 0);
        put(out, " ecc ");
        put_mean(out, t.sum[ecc], numeric_eccs(t), 0);
        put(out, " XX ");
        put_XX_share(out, t, 0);
        put(out, "%");
    }
    put(out, view.ended ? "; ended\n" : "\n");
}

void write_follow_rows(text_sink& out, text_sink& rows, std::string_view log,
                       const log_table_facts& facts, std::string_view updated_iso) {
    // The rows are made apart and given their last key on the way out.
    open_sink(rows, nullptr, false);
    write_table_rows(rows, log, facts, true);
    std::string_view bytes(rows.buffer, rows.used);
    for (std::size_t end; (end = bytes.find("}\n")) != std::string_view::npos;) {
        sink_write_bytes(out, bytes.data(), end);
        put(out, ",\"updated\":\"");
        put(out, updated_iso);
        put(out, "\"}\n");
        bytes.remove_prefix(end + 2);
    }
}

}  // namespace linkstat
