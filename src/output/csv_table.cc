// The table's columns are one list, each a name and the writer of its value, that the header,
// every row (CSV or JSON) and its empty fields walk in one order.
#include "output/csv_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "output/fixed_point.h"
#include "output/html_text.h"
#include "output/summary.h"

namespace linkstat {
namespace {

// Writes the fields of one row, each after a comma but the first: a CSV line, or with `json` a
// JSON object on a line of its own, each field after the key that `column` gave last.
class row_writer {
  public:
    explicit row_writer(text_sink& out, bool json = false) : out_(out), json_(json) {}

    // The key and its colon as JSON writes them.
    void column(std::string_view json_key) { key_ = json_key; }

    void field(std::string_view text) {
        separate();
        if (!json_)
            write_csv_field(out_, text);
        else if (text.empty())
            sink_write(out_, "null");
        else
            write_json_string(out_, text);
    }

    // Outside text, which a spreadsheet must not take for a formula; JSON is no spreadsheet.
    void text(std::string_view text) {
        if (json_) return field(text);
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
        if (!json_) return write_estimate_value(out_, q, value, deviation);
        char text[fixed_text_size];
        std::string_view digits(
            text, format_fixed(text, value, 0, deviation ? q.sd_decimals : q.mean_decimals));
        // A NaN ("+NAN") is no JSON number.
        sink_write(out_, digits.empty() || digits[0] == '+' ? "null" : digits);
    }

    void empty() { field({}); }

    void end() { sink_write(out_, json_ ? "}\n" : "\r\n"); }

  private:
    void separate() {
        if (!json_) {
            if (!first_) sink_write(out_, ",");
        } else {
            sink_write(out_, first_ ? "{" : ",");
            sink_write(out_, key_);
        }
        first_ = false;
    }

    text_sink& out_;
    bool json_;
    std::string_view key_;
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

// What one row is written from: one end of a log.
struct row_facts {
    std::string_view log;
    const log_table_facts& facts;
    int end;

    const link_totals& totals() const { return facts.totals[end]; }
    const data_file_times& times() const { return facts.times[end]; }
};

// Writes one field: the value of the column at `index` of its group (0 for a column alone).
using column_writer = void (*)(row_writer& row, const row_facts& in, int index);

// Whether a column's value comes from reading the log, and so stays empty for one not read.
enum class column_source { any_log, read_log };

// A column, or a group of them named after another table's entries (the quantities, the
// modulations): `count` columns, the one at `index` named `group_name(index)`.
struct column_entry {
    const char* name;
    column_source source;
    column_writer write;
    int count = 1;
    std::string (*group_name)(int index) = nullptr;
};

// "snr_mean" and the like, from the summary's name of the quantity.
std::string estimate_column(const quantity_info& q, const char* suffix) {
    std::string name;
    for (const char* c = q.name; *c; ++c)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return name + suffix;
}

// Each quantity's mean, then its deviation.
std::string estimate_name(int index) {
    return estimate_column(quantities[index / 2], index % 2 ? "_sd" : "_mean");
}

std::string modulation_name(int index) {
    return modulation_names[index];
}

// HH:MM:SS of a counted time of day; the digits may run past a clock's range as the log's did.
void clock_field(row_writer& row, int seconds) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                          seconds % 60);
    row.field(std::string_view(text, static_cast<std::size_t>(n)));
}

void log_field(row_writer& row, const row_facts& in, int) {
    // Standard input's "-" is the table's own name for it, not outside text.
    if (in.log == "-")
        row.field(in.log);
    else
        row.text(in.log);
}

void end_field(row_writer& row, const row_facts& in, int) {
    row.field(link_end_names[in.end]);
}

void call_field(row_writer& row, const row_facts& in, int) {
    const padded_field& call = in.facts.stations.call[in.end];
    row.text({call.text, call.len});
}

// A count or maximum of the end's totals.
template <auto member>
void total_field(row_writer& row, const row_facts& in, int) {
    row.integer(in.totals().*member);
}

// A column of the end's times: empty for an end without a counted time.
template <void (*write)(row_writer& row, const data_file_times& times)>
void timed_field(row_writer& row, const row_facts& in, int) {
    if (in.times().any_counted)
        write(row, in.times());
    else
        row.empty();
}

void first_time(row_writer& row, const data_file_times& times) {
    clock_field(row, times.first);
}

void last_time(row_writer& row, const data_file_times& times) {
    clock_field(row, times.last);
}

void time_span(row_writer& row, const data_file_times& times) {
    row.integer(time_line_span(times));
}

void midnights(row_writer& row, const data_file_times& times) {
    row.integer(end_days_crossed(times));
}

// Only an ok log has estimates.
void estimate_field(row_writer& row, const row_facts& in, int index) {
    if (in.facts.status != log_status::ok) return row.empty();
    const link_estimates& e = in.facts.estimates[in.end];
    int q = index / 2;
    bool deviation = index % 2;
    row.estimate(quantities[q], deviation ? e.sd[q] : e.avg[q], deviation);
}

void modulation_field(row_writer& row, const row_facts& in, int index) {
    row.integer(in.totals().no_modulation[index]);
}

void status_field(row_writer& row, const row_facts& in, int) {
    row.field(log_status_names[static_cast<int>(in.facts.status)]);
}

void date_field(row_writer& row, const row_facts& in, int) {
    const session_date& date = in.facts.date;
    if (date.source == date_source::none) return row.empty();
    char text[day_text_size];
    row.field(std::string_view(text, static_cast<std::size_t>(format_day(date.day, text))));
}

void date_source_field(row_writer& row, const row_facts& in, int) {
    const session_date& date = in.facts.date;
    if (date.source == date_source::none) return row.empty();
    row.field(date_source_names[static_cast<int>(date.source)]);
}

constexpr column_source any_log = column_source::any_log;
constexpr column_source read_log = column_source::read_log;

// Every column in the table's order: the header, each row and each JSON key walk this list.
constexpr column_entry column_list[] = {
    {"log", any_log, log_field},
    {"end", any_log, end_field},
    {"call", read_log, call_field},
    {"reports", read_log, total_field<&link_totals::no_lines>},
    {"first", read_log, timed_field<first_time>},
    {"last", read_log, timed_field<last_time>},
    {"duration_s", read_log, timed_field<time_span>},
    {nullptr, read_log, estimate_field, 2 * quantity_count, estimate_name},
    {"ecc_exceeded", read_log, total_field<&link_totals::no_XX>},
    {"max_tput", read_log, total_field<&link_totals::max_tput>},
    {"max_snr", read_log, total_field<&link_totals::max_SNR>},
    {nullptr, read_log, modulation_field, modulation_count, modulation_name},
    {"status", any_log, status_field},
    // After the status, so that scripts reading the older columns by position keep working:
    // the end's midnights, then the session's date.
    {"days", read_log, timed_field<midnights>},
    {"date", any_log, date_field},
    {"date_source", any_log, date_source_field},
};

// One column of the table, its group spread out.
struct table_column {
    std::string name;
    std::string json_key;  // quoted once here: the names are ours and need no escapes
    const column_entry* entry;
    int index;
};

const std::vector<table_column>& spread_columns() {
    static const std::vector<table_column> columns = [] {
        std::vector<table_column> spread;
        for (const column_entry& entry : column_list)
            for (int index = 0; index < entry.count; ++index) {
                std::string name = entry.group_name ? entry.group_name(index) : entry.name;
                spread.push_back({name, "\"" + name + "\":", &entry, index});
            }
        return spread;
    }();
    return columns;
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
    static const std::vector<std::string> names = [] {
        std::vector<std::string> spread;
        for (const table_column& column : spread_columns())
            spread.push_back(column.name);
        return spread;
    }();
    return names;
}

void write_csv_header(text_sink& out) {
    row_writer row(out);
    for (const table_column& column : spread_columns())
        row.field(column.name);
    row.end();
}

void write_csv_rows(text_sink& out, std::string_view log, const log_table_facts& facts) {
    write_table_rows(out, log, facts, false);
}

void write_table_rows(text_sink& out, std::string_view log, const log_table_facts& facts,
                      bool json) {
    bool read = log_counted(facts.status);
    for (int end = MY; end < link_end_count; ++end) {
        row_writer row(out, json);
        row_facts in{log, facts, end};
        for (const table_column& column : spread_columns()) {
            row.column(column.json_key);
            if (read || column.entry->source == column_source::any_log)
                column.entry->write(row, in, column.index);
            else
                row.empty();
        }
        row.end();
    }
}

}  // namespace linkstat
