// The table run. Each worker reads through a reader of its own (the pool's per_worker), so that
// memory grows with the workers and not with the logs; each log's facts wait in a slot until
// the calling thread writes its rows in argument order.
#include "app/csv_run.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "app/failure_messages.h"
#include "app/log_guard.h"
#include "app/name_prompt.h"
#include "app/reason_line.h"
#include "app/record_pass.h"
#include "app/worker_pool.h"
#include "input/line_reader.h"
#include "input/station_discovery.h"
#include "platform/files.h"
#include "platform/std_streams.h"

namespace linkstat {
namespace {

// A report copied out of the reader, whose bytes the next line replaces.
struct kept_report {
    char text[field_count][32];
    status_record record;

    static_assert(sizeof text[0] >= time_field_capacity && sizeof text[0] >= field_capacity &&
                      sizeof text[0] >= short_field_bytes,
                  "every field and its padding fit");

    void keep(const status_record& from) {
        for (int f = 0; f < field_count; ++f) {
            field_span field = from.fields[f];
            std::size_t n = field.len > short_field_bytes ? field.len : short_field_bytes;
            std::memcpy(text[f], field.text, n);
            record.fields[f] = {text[f], field.len};
        }
    }
};

bool is_standard_input(const char* name) {
    return std::strcmp(name, "-") == 0;
}

// The facts of a log with no report at all.
void no_reports(log_table_facts& facts, const link_stations& start) {
    facts.stations = start;
    for (link_totals& totals : facts.totals)
        reset_link_totals(totals);
    for (data_file_times& times : facts.times)
        times = {};
    facts.status = log_status::not_enough_data;
}

// The chart series and hour totals of both ends, when they are kept, emptied.
void clear_extras(report_series* series, hour_totals* hours) {
    for (int end = MY; end < link_end_count; ++end) {
        if (series) reset_report_series(series[end]);
        if (hours) hours[end] = {};
    }
}

// One log's place between its worker and the writer: its facts, why it could not be read, and
// what the calling thread needs to date it, which only one thread may do.
struct log_slot {
    log_table_facts facts;
    read_failure why;
    bool has_mtime;
    std::time_t mtime;
};

// Reads the log `name` through `reader`; standard input only where `reads_input` (its first
// "-"), a later "-" finding it already at its end.
void read_named_log(status_reader& reader, const char* name, bool reads_input,
                    const link_stations& start, log_slot& slot) {
    log_table_facts& facts = slot.facts;
    std::FILE* log = nullptr;
    slot.has_mtime = false;
    if (is_standard_input(name)) {
        if (!reads_input) return no_reports(facts, start);
        log = stdin;
        use_binary_mode(log);  // a log's CR LF are its own bytes
    } else {
        log = open_named_log(name, slot.why, slot.has_mtime, slot.mtime);
        if (!log) {
            facts.status = log_status::cannot_open;
            return;
        }
    }
    read_log_facts(reader, log, start, facts);
    slot.why = reader.source.why;
    if (log != stdin) std::fclose(log);
}

}  // namespace

void report_failed_log(std::FILE* errors, const char* name, log_status status,
                       const read_failure& why) {
    std::string fname;
    typed_name typed = take_given_name(name, fname);
    if (status == log_status::cannot_read) {
        write_failure(errors, failure::cannot_read_log, fname);
        write_read_reason(errors, fname, why);
    } else if (typed == typed_name::missing) {
        write_failure(errors, failure::no_log_name);
    } else {
        write_failure(errors, failure::cannot_open_log, fname);
        write_read_reason(errors, fname, why);
    }
}

std::FILE* open_named_log(const char* name, read_failure& why, bool& has_mtime,
                          std::time_t& mtime) {
    std::string fname;
    typed_name typed = take_given_name(name, fname);
    std::FILE* log = typed == typed_name::found ? open_regular_log(fname) : nullptr;
    if (!log) {
        why = typed == typed_name::too_long ? read_failure{ENAMETOOLONG, nullptr}
                                            : why_log_unopened();
        return nullptr;
    }
    file_state state{};
    has_mtime = state_of_open(fileno(log), state);
    mtime = static_cast<std::time_t>(state.modified_s);
    return log;
}

void read_log_facts(status_reader& reader, std::FILE* log, const link_stations& start,
                    log_table_facts& facts, const log_extras* extras) {
    report_series* series = extras ? extras->series : nullptr;
    hour_totals* hours = extras ? extras->hours : nullptr;
    no_reports(facts, start);
    clear_extras(series, hours);
    open_status_reader(reader, log);
    if (extras) keep_log_digest(reader);
    data_file ends[link_end_count] = {{{}, nullptr, {}}, {{}, nullptr, {}}};
    link_stations& stations = facts.stations;
    kept_report first;
    bool first_waits = false;
    status_record record;
    // The first report waits until the second names the HS end, then goes first: the order
    // in which two passes, one to find the ends and one from the top, would count them.
    for (line_kind kind; (kind = read_status_record(reader, record)) != line_kind::end_of_log;) {
        if (kind != line_kind::report) continue;
        int named = note_link_station(stations, record);
        if (named == MY) {
            first.keep(record);
            first_waits = true;
            continue;
        }
        if (named == HS && first_waits)
            route_report(first.record, stations, facts.totals, ends, series, nullptr, hours);
        route_report(record, stations, facts.totals, ends, series, nullptr, hours);
    }
    for (int end = MY; end < link_end_count; ++end)
        facts.times[end] = ends[end].times;
    // The single run counts nothing of a log whose HS end never reports; nor does the table,
    // though with --my the MY end's reports were routed as they came.
    if (!both_stations_found(stations)) {
        link_stations found = stations;
        no_reports(facts, start);
        clear_extras(series, hours);
        facts.stations = found;
    }
    check_log_unchanged(reader.source);
    if (reader.source.failed)
        facts.status = log_status::cannot_read;
    else if (estimate_links(facts.totals, facts.estimates))
        facts.status = log_status::ok;
}

bool log_in_period(const options& o, log_status status, const session_date& date) {
    if (log_failed(status)) return true;
    if (!o.since_given && !o.until_given) return true;
    if (date.source == date_source::none) return false;
    return (!o.since_given || date.day >= o.since) && (!o.until_given || date.day <= o.until);
}

int run_csv_table(const options& opts, std::FILE* out, std::FILE* errors) {
    const std::vector<const char*>& logs = opts.logs;
    std::size_t count = logs.size();
    std::size_t workers = pool_workers(opts.jobs, count);
    std::size_t slots = 4 * workers;
    std::vector<log_slot> in_flight(slots);
    per_worker<status_reader> readers(static_cast<int>(workers));
    const link_stations start = starting_stations(opts.my_call);
    std::size_t input_reader = count;
    for (std::size_t i = 0; i < count && input_reader == count; ++i)
        if (is_standard_input(logs[i])) input_reader = i;

    auto table = std::make_unique<text_sink>();
    // The rows end as they are written on every system: CR LF in the table, LF in JSON Lines.
    use_binary_mode(out);
    open_sink(*table, out, false);
    if (!opts.json) write_csv_header(*table);
    int status = 0;
    run_ordered(
        static_cast<int>(workers), count, slots,
        [&](std::size_t item, std::size_t slot, std::size_t worker) {
            read_named_log(readers.of(worker), logs[item], item == input_reader, start,
                           in_flight[slot]);
        },
        [&](std::size_t item, std::size_t slot) {
            log_table_facts& log = in_flight[slot].facts;
            log.date = date_session(logs[item], in_flight[slot].has_mtime, in_flight[slot].mtime,
                                    days_crossed(log.times));
            if (log_failed(log.status)) {
                report_failed_log(errors, logs[item], log.status, in_flight[slot].why);
                status = 1;
            }
            if (log_in_period(opts, log.status, log.date))
                write_table_rows(*table, logs[item], log, opts.json);
            return !table->failed;
        });
    if (!sink_flush(*table)) {
        write_failure(errors, failure::cannot_write_stdout);
        write_sink_reason(errors, "standard output", *table);
        status = 1;
    }
    return status;
}

}  // namespace linkstat
