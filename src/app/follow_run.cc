// The follow driver: opens the log and a staged set of the outputs for each session, reads the
// session's complete lines at each poll into running totals (app/growing_session), shows them,
// and commits the set when the session ends as a single run of its bytes would have written it.
#include "app/follow_run.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "app/failure_messages.h"
#include "app/growing_session.h"
#include "app/log_guard.h"
#include "app/name_prompt.h"
#include "app/output_files.h"
#include "app/reason_line.h"
#include "app/session_reader.h"
#include "app/staged_output.h"
#include "input/session_date.h"
#include "input/station_discovery.h"
#include "output/follow_console.h"
#include "output/report_page.h"
#include "output/summary.h"
#include "output/summary_date.h"
#include "output/text_sink.h"
#include "platform/end_requests.h"
#include "platform/interrupts.h"
#include "platform/log_watch.h"
#include "platform/paths.h"
#include "platform/terminal.h"
#include "stats/link_estimates.h"

namespace linkstat {
namespace {

using follow_clock = std::chrono::steady_clock;

// How a session came to its end, and what standard error then says of it.
enum class session_end { still, ended, cut, replaced };

struct session_note {
    session_end end;
    const char* reason;  // after "linkstat: LOG: ", or null for none
};

constexpr session_note session_notes[] = {
    {session_end::cut, "was cut; following it from its start"},
    {session_end::replaced, "was replaced; following it from its start"},
};

struct follow_state {
    std::FILE* errors;
    const options* opts;
    text_sink console;
    text_sink unseen;  // the console of a commit that is not the last: no one reads it
    text_sink rows;    // where each update's --json rows are made
    bool terminal;     // the console redraws its block in place
    int block_lines;   // lines of the block shown last
    std::string log_name;
    log_watch watch;
    bool watching = false;  // the watch was started and not yet stopped
    std::string output_names[output_file_count];
    text_sink outputs[output_file_count];
    staged_output staged[output_file_count];
    int outputs_open = 0;
    bool all_open = false;
    char summary_date[80];  // the session's, stamped once for its outputs
    growing_session session;
    std::unique_ptr<report_series[]> series;  // both ends, with the page only
    last_report last[link_end_count];
    link_estimates estimates[link_end_count];
    // The live page and its side file, each staged and put in place at once.
    std::string side_name, side_path, side_output;
    text_sink side;
    staged_output side_staged;
    follow_clock::time_point grew_at;
    bool page_shown = false;
};

// The page's row of the outputs table.
int page_output() {
    for (int i = 0; i < output_file_count; ++i)
        if (output_table[i].only_with == page_output_bit) return i;
    return output_file_count - 1;
}

bool with_page(const follow_state& run) {
    return (run.opts->optional_outputs & page_output_bit) != 0;
}

void say(follow_state& run, const std::string& text) {
    sink_write(run.console, text);
}

void explain_output(follow_state& run, const std::string& name, const staged_output& staged) {
    write_staged_reason(run.errors, name, staged);
}

void discard_outputs(follow_state& run) {
    for (int i = 0; i < run.outputs_open; ++i)
        discard_staged(run.staged[i]);
    run.outputs_open = 0;
    run.all_open = false;
}

// The local time of now as "HH:MM:SS", or with `iso` as "YYYY-MM-DDTHH:MM:SS", in a buffer of
// its own: no update takes memory for it.
struct clock_text {
    char text[32];
};

clock_text local_now(bool iso) {
    std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    clock_text out{};
    if (!t ||
        std::strftime(out.text, sizeof out.text, iso ? "%Y-%m-%dT%H:%M:%S" : "%H:%M:%S", t) == 0)
        std::snprintf(out.text, sizeof out.text, "%s", iso ? "" : "--:--:--");
    return out;
}

// Refuses an output that is the log, or whose identity is unknown, as the single run does;
// `unopened` is its console line for the latter. Whether `clash` lets the outputs be opened.
bool passes_log_check(follow_state& run, const log_clash& clash, const std::string& name,
                      const std::string& unopened) {
    if (clash.output < 0) return true;
    if (clash.rule || clash.error) {
        say(run, unopened);
        sink_flush(run.console);
        if (clash.rule)
            write_reason(run.errors, name, clash.rule);
        else
            write_errno_reason(run.errors, name, clash.error);
    } else {
        say(run, failure_message(failure::log_is_output, run.log_name, name));
    }
    return false;
}

bool open_session_outputs(follow_state& run) {
    std::FILE* log = run.session.reading.log;
    log_clash clash = output_that_is_log(log, run.log_name, run.opts->optional_outputs);
    int first = clash.output < 0 ? 0 : clash.output;
    if (!passes_log_check(run, clash, run.output_names[first], output_open_message(first)))
        return false;
    // The side file is one more output, which no log may be either.
    if (with_page(run) &&
        !passes_log_check(run, named_output_that_is_log(log, run.side_output), run.side_output,
                          failure_message(failure::cannot_open_output, run.side_output)))
        return false;
    interrupts_held held;
    int unopened = open_output_set(run.staged, run.outputs, run.output_names,
                                   run.opts->optional_outputs, run.outputs_open);
    if (unopened >= 0) {
        say(run, output_open_message(unopened));
        sink_flush(run.console);
        explain_output(run, run.output_names[unopened], run.staged[unopened]);
        return false;
    }
    run.all_open = true;
    return true;
}

// A new session from the log's first byte: a new summary date, and the outputs staged anew.
bool start_session(follow_state& run) {
    stamp_summary_date(run.summary_date, sizeof run.summary_date);
    if (!open_session_outputs(run)) return false;
    data_file files[link_end_count];
    for (int end = MY; end < link_end_count; ++end) {
        int output = my_data_output + end;
        files[end] = {run.output_names[output], &run.outputs[output], {}};
    }
    start_growing_session(run.session, starting_stations(run.opts->my_call), files,
                          run.series.get(), run.last, run.log_name, run.summary_date);
    run.grew_at = follow_clock::now();
    return true;
}

page_inputs page_of(follow_state& run, const page_live* live) {
    return {
        run.log_name, &run.session.reading.stations, run.summary_date, run.session.reading.totals,
        nullptr,      run.session.reading.ends,      run.series.get(), live};
}

// Writes one file beside the log through its own staged temporary and puts it in place at once.
template <typename Write>
bool put_side_file(follow_state& run, const std::string& name, Write write) {
    std::FILE* file = nullptr;
    {
        interrupts_held held;
        file = open_output_file(run.side_staged, name);
    }
    if (!file) {
        write_failure(run.errors, failure::cannot_write, name);
        explain_output(run, name, run.side_staged);
        return false;
    }
    open_sink(run.side, file, false);
    write(run.side);
    staged_output* staged[] = {&run.side_staged};
    const std::string* names[] = {&name};
    output_commit commit{staged, names, 1, run.opts->wait_seconds, run.errors, [&](int) {
                             say(run, failure_message(failure::cannot_open_output, name));
                             sink_flush(run.console);
                         }};
    if (!close_staged(run.side_staged, run.side)) {
        discard_staged(run.side_staged);
        write_failure(run.errors, failure::cannot_write, name);
        explain_output(run, name, run.side_staged);
        return false;
    }
    int said = 0;
    commit.notes_said = &said;
    int done = commit_output_set(commit);
    // A line on standard error (a wait for the folder) sits below the block: the next starts
    // below it, not over it.
    if (said > 0) run.block_lines = 0;
    if (done != 1) {
        if (done == commit_held) return false;
        write_failure(run.errors, failure::cannot_write, name);
        explain_output(run, name, run.side_staged);
        return false;
    }
    return true;
}

// The live page, once, at the follow's start; then its side file at each update.
bool show_page(follow_state& run, bool ended) {
    if (!with_page(run)) return true;
    page_live live{run.side_name, run.side_path};
    page_inputs in = page_of(run, &live);
    if (!run.page_shown) {
        run.page_shown = true;
        bool put = put_side_file(run, run.output_names[page_output()],
                                 [&](text_sink& out) { write_report_page(out, in); });
        if (!put) return false;
    }
    clock_text updated = local_now(false);
    return put_side_file(run, run.side_output,
                         [&](text_sink& out) { write_live_script(out, in, updated.text, ended); });
}

long long quiet_seconds(const follow_state& run) {
    auto quiet = follow_clock::now() - run.grew_at;
    return std::chrono::duration_cast<std::chrono::seconds>(quiet).count();
}

log_table_facts facts_of(follow_state& run) {
    log_table_facts facts{};
    facts.stations = run.session.reading.stations;
    for (int end = MY; end < link_end_count; ++end) {
        facts.totals[end] = run.session.reading.totals[end];
        facts.times[end] = run.session.reading.ends[end].times;
    }
    bool enough = both_stations_found(run.session.reading.stations) &&
                  estimate_links(facts.totals, facts.estimates);
    facts.status = enough ? log_status::ok : log_status::not_enough_data;
    file_state state{};
    bool has_mtime = state_of_open(run.watch.fd, state);
    facts.date =
        date_session(run.log_name.c_str(), has_mtime, static_cast<std::time_t>(state.modified_s),
                     days_crossed(facts.times));
    return facts;
}

// The console's update: the block redrawn on a terminal; elsewhere a line, or the JSON rows,
// only when the log grew.
void show_console(follow_state& run, bool grew, bool ended) {
    clock_text updated = local_now(false);
    follow_view view{run.log_name,
                     &run.session.reading.stations,
                     run.session.reading.totals,
                     run.last,
                     updated.text,
                     quiet_seconds(run),
                     ended};
    if (run.opts->json) {
        if (grew)
            write_follow_rows(run.console, run.rows, run.log_name, facts_of(run),
                              local_now(true).text);
    } else if (run.terminal) {
        run.block_lines = write_follow_block(run.console, view, run.block_lines);
    } else if (grew) {
        write_follow_line(run.console, view);
    }
    sink_flush(run.console);
}

// Renames the set into place, the summary last; says which were replaced when one fails.
bool commit_outputs(follow_state& run) {
    int order[output_file_count];
    staged_output* staged[output_file_count];
    int count = output_commit_order(run.opts->optional_outputs, run.outputs_open, order);
    const std::string* names[output_file_count];
    for (int i = 0; i < count; ++i) {
        staged[i] = &run.staged[order[i]];
        names[i] = &run.output_names[order[i]];
    }
    output_commit commit{staged, names, count, run.opts->wait_seconds, run.errors, [&](int i) {
                             say(run, output_open_message(order[i]));
                             sink_flush(run.console);
                         }};
    int done = commit_output_set(commit);
    if (done == count) return true;
    if (done == commit_held) return false;
    write_failure(run.errors, failure::cannot_write, run.output_names[order[done]]);
    explain_output(run, run.output_names[order[done]], run.staged[order[done]]);
    report_partial_commit(run.errors, run.output_names, order, done, count);
    return false;
}

// Writes what the session's end leaves to write, as the single run writes it after its passes,
// and commits the set; `console` gets the summary. False when any output failed.
bool commit_session(follow_state& run, text_sink& console) {
    growing_session& session = run.session;
    write_session_headers(session);
    write_summary_header(console, run.outputs[summary_output], run.log_name,
                         session.reading.stations, run.summary_date);
    bool enough = estimate_links(session.reading.totals, run.estimates);
    finished_run done{&console,
                      run.log_name,
                      &session.reading.stations,
                      session.reading.totals,
                      run.estimates,
                      session.reading.ends,
                      enough,
                      run.summary_date,
                      run.series.get()};
    finish_outputs(done, run.outputs, run.opts->optional_outputs);
    sync_output_set(run.staged, run.outputs, run.opts->optional_outputs, run.outputs_open);
    bool whole = true;
    for (int i = 0; i < run.outputs_open; ++i) {
        if (!output_in_run(i, run.opts->optional_outputs)) continue;
        if (!close_staged(run.staged[i], run.outputs[i])) {
            write_failure(run.errors, failure::cannot_write, run.output_names[i]);
            explain_output(run, run.output_names[i], run.staged[i]);
            whole = false;
        }
    }
    if (!whole) {
        discard_outputs(run);
        return false;
    }
    bool committed = commit_outputs(run);
    run.outputs_open = 0;
    run.all_open = false;
    return committed;
}

bool report_unread(follow_state& run, const read_failure& why) {
    report_unread_log(run.errors, run.log_name, why);
    return false;
}

// Opens the log by its name through the session reader and starts watching it.
bool open_log(follow_state& run) {
    read_failure why{};
    if (!open_session_log(run.session.reading, run.log_name, why)) {
        say(run, failure_message(failure::cannot_open_log, run.log_name));
        sink_flush(run.console);
        write_read_reason(run.errors, run.log_name, why);
        return false;
    }
    if (!start_log_watch(run.watch, run.log_name.c_str(), fileno(run.session.reading.log)))
        return report_unread(run, {run.watch.error, nullptr});
    run.watching = true;
    return true;
}

void close_log(follow_state& run) {
    if (run.watching) stop_log_watch(run.watch);
    run.watching = false;
    close_session_log(run.session.reading);
}

// The log opened again by its name, for the session that follows a cut or a replacement.
bool reopen_log(follow_state& run) {
    close_log(run);
    return open_log(run);
}

// One poll: reads what the log gained. What ended the session, or `still`; `failed` when the
// follow must end with a failure.
session_end poll_log(follow_state& run, bool& failed) {
    failed = false;
    switch (look_at_log(run.watch)) {
        case log_change::same:
            show_console(run, false, false);
            failed = !show_page(run, false);
            return session_end::still;
        case log_change::grew:
            break;
        case log_change::cut:
            return session_end::cut;
        case log_change::replaced:
            return session_end::replaced;
        case log_change::removed:
            return session_end::ended;
        case log_change::unreadable:
            failed = !report_unread(run, {run.watch.error, nullptr});
            return session_end::ended;
    }
    run.grew_at = follow_clock::now();
    if (!advance_session(run.session, run.watch.fd, run.watch.size, false)) {
        // A read that ends early met a cut that the next look will tell.
        if (run.session.reading.reader.source.why.error == 0) return session_end::cut;
        failed = !report_unread(run, run.session.reading.reader.source.why);
        return session_end::ended;
    }
    show_console(run, true, false);
    failed = !show_page(run, false);
    return session_end::still;
}

bool idle_too_long(const follow_state& run) {
    if (run.opts->idle_ms <= 0) return false;
    auto quiet = follow_clock::now() - run.grew_at;
    return std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count() >=
           run.opts->idle_ms;
}

// Follows sessions until one ends the follow; the exit status.
int follow_sessions(follow_state& run) {
    for (;;) {
        // The bytes of the log as it was opened count at once.
        if (!advance_session(run.session, run.watch.fd, run.watch.size, false))
            return report_unread(run, run.session.reading.reader.source.why), 1;
        show_console(run, true, false);
        if (!show_page(run, false)) return 1;
        session_end end = session_end::still;
        bool failed = false;
        while (end == session_end::still && !failed) {
            // A console that no one reads any more (a pipe's reader gone) ends it as Ctrl-C
            // would; the lost console then makes it a failure.
            if (end_requests() > 0 || idle_too_long(run) || run.console.failed) {
                end = session_end::ended;
                break;
            }
            wait_for_log(run.watch, run.opts->every_ms);
            if (end_requests() > 0) continue;
            end = poll_log(run, failed);
        }
        if (failed) return 1;
        if (end == session_end::ended || end == session_end::replaced) {
            // The file held open is the session's whole: read to its end, a last line too.
            file_state state{};
            std::uint64_t size = run.watch.size;
            if (state_of_open(run.watch.fd, state) && state.size > 0)
                size = static_cast<std::uint64_t>(state.size);
            if (!advance_session(run.session, run.watch.fd, size, true))
                return report_unread(run, run.session.reading.reader.source.why), 1;
        }
        if (end == session_end::ended) {
            // The summary goes to the console as a single run's does; JSON rows stay alone.
            show_console(run, true, true);
            text_sink& console = run.opts->json ? run.unseen : run.console;
            if (!commit_session(run, console)) return 1;
            return show_page(run, true) ? 0 : 1;
        }
        open_sink(run.unseen, nullptr, false);
        if (!commit_session(run, run.unseen)) return 1;
        for (const session_note& note : session_notes)
            if (note.end == end) write_reason(run.errors, run.log_name, note.reason);
        // Said now, not when the follow ends: standard error may be buffered (Windows, a file).
        std::fflush(run.errors);
        // The next block starts below that line, which a redraw in place would wipe out.
        run.block_lines = 0;
        if (!reopen_log(run) || !start_session(run)) return 1;
    }
}

// The side file's names: beside the page, BASE.live.js, and its absolute name for the policy.
bool name_side_file(follow_state& run) {
    run.side_output = base_name(run.log_name) + ".live.js";
    std::string_view own = run.side_output;
    run.side_name = std::string(own.substr(directory_length(own)));
    return absolute_name(run.side_output.c_str(), run.side_path);
}

int finish_follow(follow_state& run, int status) {
    if (status != 0) discard_outputs(run);
    if (!sink_flush(run.console)) {
        write_failure(run.errors, failure::cannot_write_stdout);
        write_sink_reason(run.errors, "standard output", run.console);
        status = 1;
    }
    release_end_requests();
    release_interrupts();
    close_log(run);
    return status;
}

int follow_log(follow_state& run) {
    if (!open_log(run)) return 1;
    for (int i = 0; i < output_file_count; ++i)
        run.output_names[i] = output_file_name(i, run.log_name);
    if (with_page(run)) {
        run.series = std::make_unique<report_series[]>(link_end_count);
        if (!name_side_file(run)) {
            write_failure(run.errors, failure::cannot_write, run.side_output);
            return 1;
        }
    }
    {
        interrupts_held held;
        // A session's set and the side file, which is staged and put in place on its own.
        guard_interrupts(output_file_count + 1);
    }
    catch_end_requests();
    if (!start_session(run)) return 1;
    return follow_sessions(run);
}

}  // namespace

int run_follow(const options& opts, std::FILE* console, std::FILE* errors) {
    // Zeroed whole, so that its fixed buffers take their pages at the start, not as the session
    // grows: the memory of the first update is the memory of the seventh day.
    std::unique_ptr<follow_state> run(new follow_state());
    run->errors = errors;
    run->opts = &opts;
    open_sink(run->console, console, false);
    open_sink(run->unseen, nullptr, false);
    run->terminal = !opts.json && terminal_with_sequences(console);
    run->block_lines = 0;
    switch (take_given_name(opts.logs.front(), run->log_name)) {
        case typed_name::missing:
            say(*run, failure_message(failure::no_log_name));
            return finish_follow(*run, 1);
        case typed_name::too_long:
            say(*run, failure_message(failure::cannot_open_log, run->log_name));
            sink_flush(run->console);
            write_read_reason(errors, run->log_name, {ENAMETOOLONG, nullptr});
            return finish_follow(*run, 1);
        case typed_name::found:
            break;
    }
    return finish_follow(*run, follow_log(*run));
}

}  // namespace linkstat
