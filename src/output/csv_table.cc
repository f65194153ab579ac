// The table's columns are walked in one order by the header and by every row: the log, the
// counts and times, the quantities' means and deviations, the other totals, the modulations.
#include "output/csv_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "output/fixed_point.h"
#include "output/html_text.h"
#include "output/summary.h"

namespace linkstat {
namespace {

constexpr const char* head_columns[] = {"log",   "end",  "call",      "reports",
                                        "first", "last", "duration_s"};
constexpr const char* tail_columns[] = {"ecc_exceeded", "max_tput", "max_snr"};
// After the status, so that scripts reading the older columns by position keep working: the
// end's midnights, then the session's date.
constexpr const char* after_status_columns[] = {"days", "date", "date_source"};

// Writes the fields of one row, each after a comma but the first: a CSV line, or with `keys`
// (the header's columns) a JSON object on a line of its own.
class row_writer {
  public:
    explicit row_writer(text_sink& out, const std::vector<std::string>* keys = nullptr)
        : out_(out), keys_(keys) {}

    void field(std::string_view text) {
        separate();
        if (!keys_)
            write_csv_field(out_, text);
        else if (text.empty())
            sink_write(out_, "null");
        else
            write_json_string(out_, text);
    }

    // Outside text, which a spreadsheet must not take for a formula; JSON is no spreadsheet.
    void text(std::string_view text) {
        if (keys_) return field(text);
        separate();
        write_csv_text_field(out_, text);
    }

    void integer(long long value) {
        separate();
        sink_write_integer(out_, value);
    }

    // The summary's own digits, which never need quotes; in JSON without the summary's padding.
    void estimate(const quantity_info& q, double value, bool deviation) {
        separate();
        if (!keys_) return write_estimate_value(out_, q, value, deviation);
        char text[fixed_text_size];
        std::string_view digits(
            text, format_fixed(text, value, 0, deviation ? q.sd_decimals : q.mean_decimals));
        // A NaN ("+NAN") is no JSON number.
        sink_write(out_, digits.empty() || digits[0] == '+' ? "null" : digits);
    }

    void empty() { field({}); }

    void end() { sink_write(out_, keys_ ? "}\n" : "\r\n"); }

  private:
    void separate() {
        if (!keys_) {
            if (!first_) sink_write(out_, ",");
        } else {
            sink_write(out_, first_ ? "{" : ",");
            write_json_string(out_, (*keys_)[column_]);
            sink_write(out_, ":");
            ++column_;
        }
        first_ = false;
    }

    text_sink& out_;
    const std::vector<std::string>* keys_;
    std::size_t column_ = 0;
    bool first_ = true;
};

bool needs_quotes(std::string_view field) {
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// The first characters by which a spreadsheet starts a formula (OWASP's list).
bool starts_like_formula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

// The field, quoted if it needs it, with `prefix` inside the quotes before it.
void write_prefixed_field(text_sink& out, std::string_view prefix, std::string_view field) {
    if (!needs_quotes(field)) {
        sink_write(out, prefix);
        sink_write(out, field);
        return;
    }
    sink_write(out, "\"");
    sink_write(out, prefix);
    for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
        sink_write(out, field.substr(0, quote + 1));
        sink_write(out, "\"");
        field.remove_prefix(quote + 1);
    }
    sink_write(out, field);
    sink_write(out, "\"");
}

// "snr_mean" and the like, from the summary's name of the quantity.
std::string estimate_column(const quantity_info& q, const char* suffix) {
    std::string name;
    for (const char* c = q.name; *c; ++c)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return name + suffix;
}

// HH:MM:SS of a counted time of day; the digits may run past a clock's range as the log's did.
void clock_field(row_writer& row, int seconds) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                          seconds % 60);
    row.field(std::string_view(text, static_cast<std::size_t>(n)));
}

void times_fields(row_writer& row, const data_file_times& times) {
    if (!times.any_counted) {
        row.empty();
        row.empty();
        row.empty();
        return;
    }
    clock_field(row, times.first);
    clock_field(row, times.last);
    row.integer(time_line_span(times));
}

void estimates_fields(row_writer& row, const link_estimates* estimates) {
    for (int q = 0; q < quantity_count; ++q) {
        if (!estimates) {
            row.empty();
            row.empty();
            continue;
        }
        row.estimate(quantities[q], estimates->avg[q], false);
        row.estimate(quantities[q], estimates->sd[q], true);
    }
}

void counted_fields(row_writer& row, const log_table_facts& facts, int end) {
    const link_totals& totals = facts.totals[end];
    row.text({facts.stations.call[end].text, facts.stations.call[end].len});
    row.integer(totals.no_lines);
    times_fields(row, facts.times[end]);
    estimates_fields(row, facts.status == log_status::ok ? &facts.estimates[end] : nullptr);
    row.integer(totals.no_XX);
    row.integer(totals.max_tput);
    row.integer(totals.max_SNR);
    for (int m = 0; m < modulation_count; ++m)
        row.integer(totals.no_modulation[m]);
}

// Every column after `end` but the status left empty.
void empty_fields(row_writer& row) {
    constexpr int after_end = std::size(head_columns) - 2 + 2 * quantity_count +
                              std::size(tail_columns) + modulation_count;
    for (int i = 0; i < after_end; ++i)
        row.empty();
}

// Empty where the times are: for an end without a counted time, or a log not read.
void days_field(row_writer& row, bool counted, const data_file_times& times) {
    if (counted && times.any_counted)
        row.integer(end_days_crossed(times));
    else
        row.empty();
}

void date_fields(row_writer& row, const session_date& date) {
    if (date.source == date_source::none) {
        row.empty();
        row.empty();
        return;
    }
    char text[day_text_size];
    row.field(std::string_view(text, static_cast<std::size_t>(format_day(date.day, text))));
    row.field(date_source_names[static_cast<int>(date.source)]);
}

}  // namespace

int end_days_crossed(const data_file_times& times) {
    return times.any_counted ? static_cast<int>(times.latest / seconds_per_day) : 0;
}

int days_crossed(const data_file_times times[link_end_count]) {
    int days = 0;
    for (int end = MY; end < link_end_count; ++end)
        days = std::max(days, end_days_crossed(times[end]));
    return days;
}

void write_csv_field(text_sink& out, std::string_view field) {
    write_prefixed_field(out, {}, field);
}

void write_csv_text_field(text_sink& out, std::string_view text) {
    write_prefixed_field(out, starts_like_formula(text) ? "'" : "", text);
}

const std::vector<std::string>& table_columns() {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> names(std::begin(head_columns), std::end(head_columns));
        for (const quantity_info& q : quantities) {
            names.push_back(estimate_column(q, "_mean"));
            names.push_back(estimate_column(q, "_sd"));
        }
        names.insert(names.end(), std::begin(tail_columns), std::end(tail_columns));
        names.insert(names.end(), std::begin(modulation_names), std::end(modulation_names));
        names.push_back("status");
        names.insert(names.end(), std::begin(after_status_columns), std::end(after_status_columns));
        return names;
    }();
    return columns;
}

void write_csv_header(text_sink& out) {
    row_writer row(out);
    for (const std::string& column : table_columns())
        row.field(column);
    row.end();
}

void write_csv_rows(text_sink& out, std::string_view log, const log_table_facts& facts) {
    write_table_rows(out, log, facts, false);
}

void write_table_rows(text_sink& out, std::string_view log, const log_table_facts& facts,
                      bool json) {
    bool counted = facts.status == log_status::ok || facts.status == log_status::not_enough_data;
    for (int end = MY; end < link_end_count; ++end) {
        row_writer row(out, json ? &table_columns() : nullptr);
        // Standard input's "-" is the table's own name for it, not outside text.
        if (log == "-")
            row.field(log);
        else
            row.text(log);
        row.field(link_end_names[end]);
        if (counted)
            counted_fields(row, facts, end);
        else
            empty_fields(row);
        row.field(log_status_names[static_cast<int>(facts.status)]);
        days_field(row, counted, facts.times[end]);
        date_fields(row, facts.date);
        row.end();
    }
}

}  // namespace linkstat
