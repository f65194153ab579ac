// The run driver: owns every piece of run state and calls the other operations in their one
// fixed order. Every way out goes through finish_run, which checks what was written and only
// then puts the outputs in place.
#include "app/run.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "app/failure_messages.h"
#include "app/log_guard.h"
#include "app/name_prompt.h"
#include "app/output_files.h"
#include "app/reason_line.h"
#include "app/session_reader.h"
#include "app/staged_output.h"
#include "input/station_discovery.h"
#include "output/data_files.h"
#include "output/report_series.h"
#include "output/summary.h"
#include "output/summary_date.h"
#include "output/text_sink.h"

namespace linkstat {
namespace {

// A link end's data file is output my_data_output + end.
static_assert(int{my_data_output} + int{HS} == int{his_data_output});

struct run_state {
    std::FILE* errors;
    const options* opts;  // what the command line asked for; the run reads it there
    int name_error = 0;   // the errno of a failed read of the typed name
    text_sink console;
    std::string log_name;  // the log's name as typed or given, its outputs' names made from it
    session_reading session;
    log_table_facts facts;
    std::string output_names[output_file_count];
    text_sink outputs[output_file_count];
    staged_output staged[output_file_count];
    int outputs_open = 0;
    bool all_open = false;                    // every output of the run was opened
    char summary_date[80];                    // the run's date, stamped once for every output
    std::unique_ptr<report_series[]> series;  // both ends, with the page only
};

void say(run_state& run, const std::string& text) {
    sink_write(run.console, text);
}

// The reason line after an output's message: the rule that refused it, or its failed call's.
void explain_output(run_state& run, int output) {
    write_staged_reason(run.errors, run.output_names[output], run.staged[output]);
}

void report_unwritten(run_state& run, int output) {
    write_failure(run.errors, failure::cannot_write, run.output_names[output]);
}

void report_unopened_message(run_state& run, int output) {
    say(run, output_open_message(output));
    sink_flush(run.console);
}

// The console message first, so that the reason follows it on a shared terminal.
void report_unopened(run_state& run, int output) {
    report_unopened_message(run, output);
    explain_output(run, output);
}

void discard_outputs(run_state& run) {
    for (int i = 0; i < run.outputs_open; ++i)
        discard_staged(run.staged[i]);
}

// Renames the outputs into place; the first that fails stops the others, and standard error
// then says which were replaced and which were kept.
bool commit_outputs(run_state& run) {
    int order[output_file_count];
    staged_output* staged[output_file_count];
    const std::string* names[output_file_count];
    int count = output_commit_order(run.opts->optional_outputs, run.outputs_open, order);
    for (int i = 0; i < count; ++i) {
        staged[i] = &run.staged[order[i]];
        names[i] = &run.output_names[order[i]];
    }
    output_commit commit{staged,     names,
                         count,      run.opts->wait_seconds,
                         run.errors, [&](int i) { report_unopened_message(run, order[i]); }};
    int done = commit_output_set(commit);
    if (done == count) return true;
    if (done == commit_held) return false;
    report_unwritten(run, order[done]);
    explain_output(run, order[done]);
    report_partial_commit(run.errors, run.output_names, order, done, count);
    return false;
}

// Flushes the console, then closes the outputs in their order, reporting each failure. Only a
// run whose every output was written whole replaces the earlier outputs; a lost console costs
// none of them.
int finish_run(run_state& run, int status) {
    bool outputs_whole = status == 0 && run.all_open;
    // Dropped before they are closed, so that what a failed run wrote is never synced.
    if (!outputs_whole) discard_outputs(run);
    if (!sink_flush(run.console)) {
        write_failure(run.errors, failure::cannot_write_stdout);
        write_sink_reason(run.errors, "standard output", run.console);
        status = 1;
    }
    sync_output_set(run.staged, run.outputs, run.opts->optional_outputs, run.outputs_open);
    for (int i = 0; i < run.outputs_open; ++i) {
        if (!output_in_run(i, run.opts->optional_outputs)) continue;
        if (!close_staged(run.staged[i], run.outputs[i])) {
            report_unwritten(run, i);
            explain_output(run, i);
            status = 1;
            outputs_whole = false;
        }
    }
    if (!outputs_whole) {
        discard_outputs(run);
    } else if (!commit_outputs(run)) {
        status = 1;
    }
    release_interrupts();
    close_session_log(run.session);
    return status;
}

// The console message first, so that the reason follows it on a shared terminal.
void refuse_log(run_state& run, const read_failure& why) {
    say(run, failure_message(failure::cannot_open_log, run.log_name));
    sink_flush(run.console);
    write_read_reason(run.errors, run.log_name, why);
}

bool open_log(run_state& run) {
    read_failure why{};
    if (open_session_log(run.session, run.log_name, why)) return true;
    refuse_log(run, why);
    return false;
}

bool open_outputs(run_state& run) {
    for (int i = 0; i < output_file_count; ++i)
        run.output_names[i] = output_file_name(i, run.log_name);
    log_clash clash = output_that_is_log(run.session.log, run.log_name, run.opts->optional_outputs);
    if (clash.output >= 0 && (clash.rule || clash.error)) {
        report_unopened_message(run, clash.output);
        if (clash.rule)
            write_reason(run.errors, run.output_names[clash.output], clash.rule);
        else
            write_errno_reason(run.errors, run.output_names[clash.output], clash.error);
        return false;
    }
    if (clash.output >= 0) {
        say(run,
            failure_message(failure::log_is_output, run.log_name, run.output_names[clash.output]));
        return false;
    }
    // One hold for every output's staging: the signal mask is changed once, not per temporary.
    interrupts_held held;
    guard_interrupts(output_file_count);
    int unopened = open_output_set(run.staged, run.outputs, run.output_names,
                                   run.opts->optional_outputs, run.outputs_open);
    if (unopened >= 0) {
        report_unopened(run, unopened);
        return false;
    }
    run.all_open = true;
    return true;
}

// A read error, a failed rewind or a log cut or rewritten while it was read would pass for the
// end of the log and give a wrong summary.
bool log_read_well(run_state& run) {
    const line_source& source = run.session.reader.source;
    if (!source.failed) return true;
    report_unread_log(run.errors, run.log_name, source.why);
    return false;
}

// A name from the command line is used whole; only the dialogue prompts.
typed_name take_log_name(run_state& run, std::FILE* name_input, const char* given) {
    if (given) return take_given_name(given, run.log_name);
    say(run, "Enter name of CLOVER input file: ");
    sink_flush(run.console);
    typed_name typed = read_log_name(name_input, run.log_name);
    run.name_error = std::ferror(name_input) ? errno : 0;
    return typed;
}

// The two passes between the outputs' headers and their ends: find the ends, then route every
// report from the top into the sums and the data files.
int run_passes(run_state& run) {
    session_reading& session = run.session;
    if (run.opts->optional_outputs & page_output_bit)
        run.series = std::make_unique<report_series[]>(link_end_count);
    begin_session(session, starting_stations(run.opts->my_call), {run.series.get(), nullptr});
    for (int end = MY; end < link_end_count; ++end) {
        int output = my_data_output + end;
        session.ends[end] = {run.output_names[output], &run.outputs[output], {}};
    }
    const char* date = run.summary_date;
    stamp_summary_date(run.summary_date, sizeof run.summary_date);

    find_link_ends(session);
    if (!log_read_well(run)) return 1;
    write_summary_header(run.console, run.outputs[summary_output], run.log_name, session.stations,
                         date);
    write_data_headers(session.ends, session.stations, run.log_name, date);
    if (both_stations_found(session.stations)) read_every_report(session, run.opts->jobs);
    log_table_facts& facts = run.facts;
    settle_session(session, facts);
    if (!log_read_well(run)) return 1;
    report_line_doubts(run.errors, run.log_name, session.doubts);

    finished_run done{&run.console,
                      run.log_name,
                      &facts.stations,
                      facts.totals,
                      facts.estimates,
                      session.ends,
                      facts.status == log_status::ok,
                      date,
                      run.series.get()};
    finish_outputs(done, run.outputs, run.opts->optional_outputs);
    return 0;
}

// The run whose temporaries a failed allocation must remove, and where it says so.
std::atomic<run_state*> staged_run{nullptr};

// Makes `run` the one end_out_of_memory cleans up after, for as long as it lives.
class run_in_progress {
  public:
    explicit run_in_progress(run_state& run) { staged_run = &run; }
    ~run_in_progress() { staged_run = nullptr; }
    run_in_progress(const run_in_progress&) = delete;
    run_in_progress& operator=(const run_in_progress&) = delete;
};

}  // namespace

void end_out_of_memory() {
    // Only the first thread to run out speaks; any other waits for the exit.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set())
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    // Every staged file of the process, the site's pages in flight on other threads too.
    remove_watched_temporaries();
    run_state* run = staged_run;
    write_failure(run ? run->errors : stderr, failure::out_of_memory);
    std::_Exit(1);
}

int run_linkstat(std::FILE* name_input, std::FILE* console, std::FILE* errors,
                 const options& opts) {
    const char* given = opts.logs.empty() ? nullptr : opts.logs.front();
    // Close to a megabyte and a half of buffers, allocated once for the whole run and left
    // unfilled: zeroing them cost more than a small log's whole reading.
    std::unique_ptr<run_state> run(new run_state);
    run->errors = errors;
    run->opts = &opts;
    open_sink(run->console, console, false);

    switch (take_log_name(*run, name_input, given)) {
        case typed_name::missing:
            say(*run, failure_message(failure::no_log_name));
            sink_flush(run->console);
            if (run->name_error) write_errno_reason(errors, "standard input", run->name_error);
            return finish_run(*run, 1);
        case typed_name::too_long:
            refuse_log(*run, {ENAMETOOLONG, nullptr});
            return finish_run(*run, 1);
        case typed_name::found:
            break;
    }
    run_in_progress cleaned_up_on_failed_new(*run);
    try {
        if (!open_log(*run) || !open_outputs(*run)) return finish_run(*run, 1);
        return finish_run(*run, run_passes(*run));
    } catch (const std::bad_alloc&) {
        end_out_of_memory();
    }
}

}  // namespace linkstat
