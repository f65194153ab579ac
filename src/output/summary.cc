// Summary writing. The body falls into five groups separated by empty lines: counts, means and
// deviations, "XX" counts, maxima, modulation counts.
#include "output/summary.h"

#include "output/fixed_point.h"

namespace linkstat {
namespace {

// Turns totals and estimates that are already computed into the report's text; nothing is
// calculated here. write_summary_lines fixes the order of the groups and runs once per sink, so
// console and file get their body from the same code. The header is a separate call that has to
// come before the body. No function returns a result: a failed write stays recorded in the sink,
// and the caller learns of it from sink_flush or sink_close.
void write_report_counts(text_sink& out, const link_stations& stations,
                         const link_totals totals[link_end_count]) {
    for (int end = MY; end < link_end_count; ++end) {
        sink_write(out, "Number of reports on ");
        sink_write(out, stations.call[end].text);
        sink_write(out, " = ");
        sink_write_integer(out, totals[end].no_lines);
        sink_write(out, "\n");
    }
}

// "E(MY_tput)" and the like.
void write_estimate_label(text_sink& out, const char* estimate, int end, const quantity_info& q) {
    sink_write(out, estimate);
    sink_write(out, "(");
    sink_write(out, link_end_names[end]);
    sink_write(out, "_");
    sink_write(out, q.name);
    sink_write(out, ")");
}

// "E(MY_tput) = 12.34 cps, sd(MY_tput) = 1.23 cps"
void write_estimate_line(text_sink& out, int end, const quantity_info& q, double mean, double sd) {
    write_estimate_label(out, "E", end, q);
    // The gap supplies whatever stands between the label and "=", so a gap of one blank gives
    // "E(MY_tput) = ". The deviation below uses a fixed " = " instead.
    sink_write(out, q.gap);
    sink_write(out, "= ");
    write_estimate_value(out, q, mean, false);
    sink_write(out, q.unit);
    sink_write(out, ", ");
    write_estimate_label(out, "sd", end, q);
    sink_write(out, " = ");
    write_estimate_value(out, q, sd, true);
    sink_write(out, q.unit);
    sink_write(out, "\n");
}

// Quantities form the outer loop, so the ends of one quantity stand on neighbouring lines for
// comparison. The index q is shared by quantities, avg and sd, which must therefore keep the same
// order. A new quantity adds one line per end and changes the body's line count stated in the
// header.
void write_estimates(text_sink& out, const link_estimates estimates[link_end_count]) {
    for (int q = 0; q < quantity_count; ++q) {
        for (int end = MY; end < link_end_count; ++end) {
            write_estimate_line(out, end, quantities[q], estimates[end].avg[q],
                                estimates[end].sd[q]);
        }
    }
}

void write_XX_counts(text_sink& out, const link_totals totals[link_end_count]) {
    for (int end = MY; end < link_end_count; ++end) {
        // Zero takes the plural like any count but one: "0 times on".
        long long count = totals[end].no_XX;
        // A blank for exactly one keeps the column: "1 time  on".
        const char* plural = count == 1 ? " " : "s";
        sink_write(out, "Error correcting capability exceeded ");
        sink_write_integer(out, count);
        sink_write(out, " time");
        sink_write(out, plural);
        sink_write(out, " on ");
        sink_write(out, link_end_names[end]);
        sink_write(out, " link\n");
    }
}

// Maxima come from the totals, not the estimates, and are written as plain integers without
// padding.
void write_maxima(text_sink& out, const link_totals totals[link_end_count]) {
    for (int end = MY; end < link_end_count; ++end) {
        sink_write(out, "maximum \"");
        sink_write(out, link_end_names[end]);
        sink_write(out, "\" throughput = ");
        sink_write_integer(out, totals[end].max_tput);
        sink_write(out, " cps, maximum \"");
        sink_write(out, link_end_names[end]);
        sink_write(out, "\" SNR = ");
        sink_write_integer(out, totals[end].max_SNR);
        sink_write(out, " dB\n");
    }
}

void write_modulation_counts(text_sink& out, const link_totals totals[link_end_count]) {
    sink_write(out, "Modulation counts:\n");
    for (int end = MY; end < link_end_count; ++end) {
        sink_write(out, link_end_names[end]);
        sink_write(out, ":");
        // Each modulation brings its own leading blank, so counts 3 and 0 for names A and B give
        // ": 3 A 0 B" with nothing trailing. Zero counts are written too, which keeps the same
        // names in the same order for each end.
        for (int m = 0; m < modulation_count; ++m) {
            sink_write(out, " ");
            sink_write_integer(out, totals[end].no_modulation[m]);
            sink_write(out, " ");
            sink_write(out, modulation_names[m]);
        }
        sink_write(out, "\n");
    }
}

}  // namespace

// The flag switches width and decimals together, so a deviation never gets the mean's padding with
// its own digits.
void write_estimate_value(text_sink& out, const quantity_info& q, double value, bool deviation) {
    write_fixed(out, value, deviation ? q.sd_width : q.mean_width,
                deviation ? q.sd_decimals : q.mean_decimals);
}

void write_summary_header(text_sink& console, text_sink& summary_file, std::string_view log_name,
                          const link_stations& stations, const char* summary_date) {
    sink_write(console, "Statistical Summary of CLOVER channel status data:\n\n");
    sink_write(summary_file, "Statistical Summary of CLOVER status data.\nInput file is [");
    // The log name is outside text: a line end in it would add a line to the header, so "a\nb" is
    // written as "a?b".
    sink_write_on_line(summary_file, log_name);
    sink_write(summary_file, "].\nMYcall (\"MY\") = ");
    sink_write(summary_file, stations.call[MY].text);
    sink_write(summary_file, "; HIScall (\"HS\") = ");
    sink_write(summary_file, stations.call[HS].text);
    sink_write(summary_file, ".\nSummary date: ");
    // The date must be a terminated string, not null. An empty one, as stamp_summary_date leaves
    // on failure, still keeps the header at four lines.
    sink_write(summary_file, summary_date);
    sink_write(summary_file, "\n\n");
}

// The separating empty lines are written here and not by the group writers, so none follows the
// last group.
void write_summary_lines(text_sink& out, const link_stations& stations,
                         const link_totals totals[link_end_count],
                         const link_estimates estimates[link_end_count]) {
    write_report_counts(out, stations, totals);
    sink_write(out, "\n");
    write_estimates(out, estimates);
    sink_write(out, "\n");
    write_XX_counts(out, totals);
    sink_write(out, "\n");
    write_maxima(out, totals);
    sink_write(out, "\n");
    write_modulation_counts(out, totals);
}

// The text may still sit in the sinks' buffers on return; it is sure to be out only after a flush
// or close.
void write_summary_body(text_sink& console, text_sink& summary_file, const link_stations& stations,
                        const link_totals totals[link_end_count],
                        const link_estimates estimates[link_end_count]) {
    write_summary_lines(console, stations, totals, estimates);
    write_summary_lines(summary_file, stations, totals, estimates);
}

}  // namespace linkstat
