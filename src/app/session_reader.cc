// The session reader. The single run reads a log twice (find the ends, then route every report
// from the top); the table and the site once, keeping the first report until the second names
// the HS end, so that both count the same reports in the same order.
#include "app/session_reader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/block_pass.h"
#include "app/failure_messages.h"
#include "app/log_guard.h"
#include "app/name_prompt.h"
#include "app/reason_line.h"
#include "app/record_pass.h"
#include "input/station_discovery.h"
#include "output/csv_table.h"
#include "output/text_sink.h"
#include "platform/files.h"
#include "platform/std_streams.h"

namespace linkstat {
namespace {

// The sums of a log with no report at all, the ends as `start` gives them.
void clear_sums(session_reading& session, const link_stations& start) {
    session.stations = start;
    for (link_totals& totals : session.totals)
        reset_link_totals(totals);
    for (data_file& end : session.ends)
        end.times = {};
    session.first_waits = false;
}

// The facts' sums of a log that counts no report.
void count_nothing(log_table_facts& facts) {
    for (int end = MY; end < link_end_count; ++end) {
        reset_link_totals(facts.totals[end]);
        facts.times[end] = {};
    }
}

// The chart series and hour totals of both ends, when they are kept, emptied.
void clear_extras(const session_extras& extras) {
    for (int end = MY; end < link_end_count; ++end) {
        if (extras.series) reset_report_series(extras.series[end]);
        if (extras.hours) extras.hours[end] = {};
    }
}

// The log typed as `name` opened, with its modification time in `mtime` when `has_mtime`; null
// when it cannot be opened, with why in `why`, read on the thread that tried.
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

// Whether `name` is a "-" that reads standard input, now or earlier.
bool names_input(const char* name, dash_name dash) {
    return dash != dash_name::file && std::strcmp(name, "-") == 0;
}

// Standard input as a log, its CR LF its own bytes.
std::FILE* input_log() {
    use_binary_mode(stdin);
    return stdin;
}

// The sink-less data files of the table and the site, which keep only their times.
void use_times_only(session_reading& session) {
    for (data_file& end : session.ends)
        end = {{}, nullptr, {}};
}

}  // namespace

bool open_session_log(session_reading& session, const std::string& fname, read_failure& why) {
    session.log = open_regular_log(fname);
    if (!session.log) {
        why = why_log_unopened();
        return false;
    }
    open_status_reader(session.reader, session.log);
    return true;
}

void begin_session(session_reading& session, const link_stations& start,
                   const session_extras& extras) {
    clear_sums(session, start);
    reset_line_doubts(session.doubts);
    session.extras = extras;
    clear_extras(extras);
}

void find_link_ends(session_reading& session) {
    discover_link_stations(session.reader, session.stations);
    rewind_status_reader(session.reader);
}

void read_every_report(session_reading& session, int jobs) {
    // The size noted when the log was opened: every block reads up to it and no further.
    long long noted = session.reader.source.size_at_open;
    std::uint64_t size = noted > 0 ? static_cast<std::uint64_t>(noted) : 0;
    record_pass_plan plan = plan_record_pass(jobs, size);
    if (plan.workers > 1) {
        read_failure why{};
        if (!run_block_pass(plan, fileno(session.log), size, session.stations, session.totals,
                            session.ends, session.extras.series, session.doubts, why))
            fail_source(session.reader.source, why);
        return;
    }
    run_record_pass(session.reader, session.stations, session.totals, session.ends,
                    session.extras.series, nullptr, &session.doubts);
}

void read_new_reports(session_reading& session) {
    link_stations& stations = session.stations;
    report_series* series = session.extras.series;
    hour_totals* hours = session.extras.hours;
    status_record record;
    // The order in which two passes, one to find the ends and one from the top, would count.
    for (line_kind kind;
         (kind = read_status_record(session.reader, record)) != line_kind::end_of_log;) {
        note_line_doubt(session.doubts, kind, record);
        if (kind != line_kind::report) continue;
        int named = note_link_station(stations, record);
        if (named == MY) {
            session.first.keep(record);
            session.first_waits = true;
            continue;
        }
        if (named == HS && session.first_waits)
            route_report(session.first.record, stations, session.totals, session.ends, series,
                         nullptr, hours);
        route_report(record, stations, session.totals, session.ends, series, nullptr, hours);
    }
}

void settle_session(session_reading& session, log_table_facts& facts) {
    line_source& source = session.reader.source;
    check_log_unchanged(source);
    facts.stations = session.stations;
    bool both = both_stations_found(session.stations);
    // The single run counts nothing of a log whose HS end never reports; nor does the table,
    // though with --my the MY end's reports were routed as they came.
    for (int end = MY; end < link_end_count && both; ++end) {
        facts.totals[end] = session.totals[end];
        facts.times[end] = session.ends[end].times;
    }
    if (!both) {
        count_nothing(facts);
        clear_extras(session.extras);
    }
    facts.size = source.size_at_open > 0 ? static_cast<std::uint64_t>(source.size_at_open) : 0;
    facts.digest = source.digesting ? source.digest : 0;
    if (source.failed)
        facts.status = log_status::cannot_read;
    else if (session.stations.my_given && !session.stations.my_seen &&
             session.stations.call_found[HS])
        facts.status = log_status::my_call_absent;
    else if (estimate_links(facts.totals, facts.estimates))
        facts.status = log_status::ok;
    else
        facts.status = log_status::not_enough_data;
}

void close_session_log(session_reading& session) {
    if (session.log && session.log != stdin) std::fclose(session.log);
    session.log = nullptr;
}

void read_session(session_reading& session, std::FILE* log, const link_stations& start,
                  const session_extras& extras, log_table_facts& facts) {
    session.log = log;
    open_status_reader(session.reader, log);
    // The table and the site tell logs of the same bytes apart by their digest.
    keep_log_digest(session.reader);
    begin_session(session, start, extras);
    read_new_reports(session);
    settle_session(session, facts);
}

void read_named_session(session_reading& session, const char* name, dash_name dash,
                        const link_stations& start, const session_extras& extras,
                        named_session& out) {
    log_table_facts& facts = out.facts;
    reset_line_doubts(out.doubts);
    out.has_mtime = false;
    out.why = {0, nullptr};
    use_times_only(session);
    bool input = names_input(name, dash);
    if (input && dash == dash_name::spent_input) {
        facts.stations = start;
        count_nothing(facts);
        facts.status = log_status::not_enough_data;
        return;
    }
    session.log = input ? input_log() : open_named_log(name, out.why, out.has_mtime, out.mtime);
    if (!session.log) {
        count_nothing(facts);
        facts.status = log_status::cannot_open;
        return;
    }
    read_session(session, session.log, start, extras, facts);
    out.doubts = session.doubts;
    out.why = session.reader.source.why;
    close_session_log(session);
}

void date_named_session(const char* name, named_session& session) {
    log_table_facts& facts = session.facts;
    facts.date = date_session(name, session.has_mtime, session.mtime, days_crossed(facts.times));
}

bool same_log_bytes(const char* a, const char* b) {
    std::string name_a, name_b;
    if (take_given_name(a, name_a) != typed_name::found ||
        take_given_name(b, name_b) != typed_name::found)
        return false;
    std::FILE* fa = open_regular_log(name_a);
    std::FILE* fb = open_regular_log(name_b);
    bool same = fa && fb;
    // Only one thread compares, as it takes the sessions in order.
    static char buffer_a[65536], buffer_b[65536];
    while (same) {
        std::size_t na = std::fread(buffer_a, 1, sizeof buffer_a, fa);
        std::size_t nb = std::fread(buffer_b, 1, sizeof buffer_b, fb);
        same = na == nb && std::memcmp(buffer_a, buffer_b, na) == 0 && !std::ferror(fa) &&
               !std::ferror(fb);
        if (na == 0) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

void report_line_doubts(std::FILE* errors, std::string_view name, const line_doubts& doubts) {
    struct wording {
        const char* one;
        const char* many;
    };
    // A line's length as the user counts it: its characters without the line end.
    static const std::string shortest = std::to_string(shortest_report_bytes - 1);
    static const std::string short_words =
        " passed over for being shorter than " + shortest + " characters";
    static const std::string short_one = " line that reads as a report was" + short_words;
    static const std::string short_many = " lines that read as reports were" + short_words;
    const wording words[line_doubt_count] = {{" line taken as a report does not read as one",
                                              " lines taken as reports do not read as one"},
                                             {short_one.c_str(), short_many.c_str()}};
    for (int kind = 0; kind < line_doubt_count; ++kind) {
        long long n = doubts.count[kind];
        if (n == 0) continue;
        // The excerpt is the log's own bytes, for a terminal: none of them may steer it.
        char shown[doubt_excerpt_capacity];
        std::size_t shown_len = 0;
        for_terminal(std::string_view(doubts.excerpt[kind], doubts.excerpt_len[kind]),
                     [&](const char* bytes, std::size_t k) {
                         std::memcpy(shown + shown_len, bytes, k);
                         shown_len += k;
                     });
        std::fprintf(
            errors, "linkstat: %.*s: %lld%s (line %lld: \"%.*s\")\n", static_cast<int>(name.size()),
            name.data(), n, n == 1 ? words[kind].one : words[kind].many,
            static_cast<long long>(doubts.first_line[kind]), static_cast<int>(shown_len), shown);
    }
}

void report_unread_log(std::FILE* errors, const std::string& fname, const read_failure& why) {
    write_failure(errors, failure::cannot_read_log, fname);
    write_read_reason(errors, fname, why);
}

void report_failed_log(std::FILE* errors, const char* name, log_status status,
                       const read_failure& why) {
    std::string fname;
    typed_name typed = take_given_name(name, fname);
    if (status == log_status::cannot_read) {
        report_unread_log(errors, fname, why);
    } else if (typed == typed_name::missing) {
        write_failure(errors, failure::no_log_name);
    } else {
        write_failure(errors, failure::cannot_open_log, fname);
        write_read_reason(errors, fname, why);
    }
}

bool log_in_period(const options& o, log_status status, const session_date& date) {
    if (log_failed(status)) return true;
    if (!o.since_given && !o.until_given) return true;
    if (date.source == date_source::none) return false;
    return (!o.since_given || date.day >= o.since) && (!o.until_given || date.day <= o.until);
}

}  // namespace linkstat
