// The run driver: owns every piece of run state and calls the other operations in their one
// fixed order. Every way out goes through finish_run, which checks what was written and only
// then puts the outputs in place.
#include "app/run.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "app/block_pass.h"
#include "app/failure_messages.h"
#include "app/log_guard.h"
#include "app/name_prompt.h"
#include "app/output_files.h"
#include "app/reason_line.h"
#include "app/record_pass.h"
#include "app/staged_output.h"
#include "input/line_reader.h"
#include "input/station_discovery.h"
#include "output/data_files.h"
#include "output/report_series.h"
#include "output/summary.h"
#include "output/text_sink.h"
#include "stats/link_estimates.h"
#include "stats/link_totals.h"

namespace linkstat {
namespace {

// A link end's data file is output my_data_output + end.
static_assert(int{my_data_output} + int{HS} == int{his_data_output});

struct run_state {
    std::FILE* errors;
    const options* opts;  // what the command line asked for; the run reads it there
    int name_error = 0;   // the errno of a failed read of the typed name
    text_sink console;
    std::string fname0;
    std::FILE* input = nullptr;
    status_reader reader;
    std::string output_names[output_file_count];
    text_sink outputs[output_file_count];
    staged_output staged[output_file_count];
    int outputs_open = 0;
    bool all_open = false;  // every output of the run was opened
    char s[80];             // the summary date
    link_stations stations;
    link_totals totals[link_end_count];
    link_estimates estimates[link_end_count];
    data_file data_files[link_end_count];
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

// The console message first, so that the reason follows it on a shared terminal.
void report_unopened(run_state& run, int output) {
    say(run, output_open_message(output));
    sink_flush(run.console);
    explain_output(run, output);
}

void discard_outputs(run_state& run) {
    for (int i = 0; i < run.outputs_open; ++i)
        discard_staged(run.staged[i]);
}

// The run's outputs in the order of their renames: the summary last, so that it is never newer
// than the data files it sums up. Their number.
int commit_order(const run_state& run, int order[output_file_count]) {
    int n = 0;
    for (int i = 0; i < run.outputs_open; ++i)
        if (i != summary_output && output_in_run(i, run.opts->optional_outputs)) order[n++] = i;
    order[n++] = summary_output;
    return n;
}

// The outputs of `order` from `from` to `to`, by name, or "none".
std::string output_list(const run_state& run, const int order[], int from, int to) {
    std::string list = from < to ? "" : "none";
    for (int i = from; i < to; ++i)
        list += (i > from ? ", " : "") + run.output_names[order[i]];
    return list;
}

// Renames the outputs into place; the first that fails stops the others, and standard error
// then says which were replaced and which were kept.
bool commit_outputs(run_state& run) {
    int order[output_file_count];
    staged_output* staged[output_file_count];
    int count = commit_order(run, order);
    for (int i = 0; i < count; ++i)
        staged[i] = &run.staged[order[i]];
    int done = commit_staged_set(staged, count);
    if (done == count) return true;
    report_unwritten(run, order[done]);
    explain_output(run, order[done]);
    std::fprintf(run.errors, "linkstat: replaced: %s; kept: %s\n",
                 output_list(run, order, 0, done).c_str(),
                 output_list(run, order, done, count).c_str());
    return false;
}

// Makes every replacing output durable at once, before any is closed.
void sync_outputs(run_state& run) {
    staged_output* staged[output_file_count];
    text_sink* sinks[output_file_count];
    int count = 0;
    for (int i = 0; i < run.outputs_open; ++i) {
        if (!output_in_run(i, run.opts->optional_outputs)) continue;
        staged[count] = &run.staged[i];
        sinks[count++] = &run.outputs[i];
    }
    sync_staged_set(staged, sinks, count);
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
    sync_outputs(run);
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
    if (run.input) std::fclose(run.input);
    return status;
}

// The console message first, so that the reason follows it on a shared terminal.
void refuse_log(run_state& run, const read_failure& why) {
    say(run, failure_message(failure::cannot_open_log, run.fname0));
    sink_flush(run.console);
    write_read_reason(run.errors, run.fname0, why);
}

bool open_log(run_state& run) {
    run.input = open_regular_log(run.fname0);
    if (!run.input) {
        refuse_log(run, why_log_unopened());
        return false;
    }
    open_status_reader(run.reader, run.input);
    return true;
}

bool open_outputs(run_state& run) {
    for (int i = 0; i < output_file_count; ++i)
        run.output_names[i] = output_file_name(i, run.fname0);
    log_clash clash = output_that_is_log(run.input, run.fname0, run.opts->optional_outputs);
    if (clash.output >= 0 && clash.rule) {
        say(run, output_open_message(clash.output));
        sink_flush(run.console);
        write_reason(run.errors, run.output_names[clash.output], clash.rule);
        return false;
    }
    if (clash.output >= 0) {
        say(run,
            failure_message(failure::log_is_output, run.fname0, run.output_names[clash.output]));
        return false;
    }
    // One hold for every output's staging: the signal mask is changed once, not per temporary.
    interrupts_held held;
    guard_interrupts();
    for (int i = 0; i < output_file_count; ++i) {
        if (!output_in_run(i, run.opts->optional_outputs)) continue;
        std::FILE* file = open_output_file(run.staged[i], run.output_names[i]);
        if (!file) {
            report_unopened(run, i);
            return false;
        }
        open_sink(run.outputs[i], file, output_table[i].crlf);
        run.outputs_open = i + 1;
    }
    run.all_open = true;
    return true;
}

// A read error, a failed rewind or a log cut or rewritten while it was read would pass for the
// end of the log and give a wrong summary.
bool log_read_well(run_state& run) {
    const line_source& source = run.reader.source;
    if (!source.failed) return true;
    write_failure(run.errors, failure::cannot_read_log, run.fname0);
    write_read_reason(run.errors, run.fname0, source.why);
    return false;
}

// The pass in turn on one thread, or in blocks; a failed read marks the run's reader failed.
void route_all_reports(run_state& run) {
    // The size noted when the log was opened: every block reads up to it and no further.
    long long noted = run.reader.source.size_at_open;
    std::uint64_t size = noted > 0 ? static_cast<std::uint64_t>(noted) : 0;
    record_pass_plan plan = plan_record_pass(run.opts->jobs, size);
    if (plan.workers > 1) {
        read_failure why{};
        if (!run_block_pass(plan, fileno(run.input), size, run.stations, run.totals, run.data_files,
                            run.series.get(), why))
            fail_source(run.reader.source, why);
        return;
    }
    run_record_pass(run.reader, run.stations, run.totals, run.data_files, run.series.get());
}

// A name from the command line is used whole; only the dialogue prompts.
typed_name take_log_name(run_state& run, std::FILE* name_input, const char* log_name) {
    if (log_name) return take_given_name(log_name, run.fname0);
    say(run, "Enter name of CLOVER input file: ");
    sink_flush(run.console);
    typed_name typed = read_log_name(name_input, run.fname0);
    run.name_error = std::ferror(name_input) ? errno : 0;
    return typed;
}

int run_passes(run_state& run) {
    for (int end = MY; end < link_end_count; ++end) {
        int output = my_data_output + end;
        run.data_files[end] = {run.output_names[output], &run.outputs[output], {}};
    }
    for (link_totals& totals : run.totals)
        reset_link_totals(totals);
    run.stations = starting_stations(run.opts->my_call);
    if (run.opts->optional_outputs & page_output_bit) {
        run.series = std::make_unique<report_series[]>(link_end_count);
        for (int end = MY; end < link_end_count; ++end)
            reset_report_series(run.series[end]);
    }
    stamp_summary_date(run.s, sizeof run.s);

    discover_link_stations(run.reader, run.stations);
    rewind_status_reader(run.reader);
    if (!log_read_well(run)) return 1;

    write_summary_header(run.console, run.outputs[summary_output], run.fname0, run.stations, run.s);
    write_data_headers(run.data_files, run.stations, run.fname0, run.s);
    if (both_stations_found(run.stations)) route_all_reports(run);
    check_log_unchanged(run.reader.source);
    if (!log_read_well(run)) return 1;

    bool enough = estimate_links(run.totals, run.estimates);
    finished_run done{&run.console,   run.fname0, &run.stations, run.totals,      run.estimates,
                      run.data_files, enough,     run.s,         run.series.get()};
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

void stamp_summary_date(char* text, std::size_t size) {
    std::time_t now = std::time(nullptr);
    const std::tm* date = std::localtime(&now);
    if (!date || std::strftime(text, size, "%d.%m.%y %H:%M:%S", date) == 0) text[0] = '\0';
}

int run_linkstat(std::FILE* name_input, std::FILE* console, std::FILE* errors,
                 const options& opts) {
    const char* log_name = opts.logs.empty() ? nullptr : opts.logs.front();
    // Close to a megabyte and a half of buffers, allocated once for the whole run and left
    // unfilled: zeroing them cost more than a small log's whole reading.
    std::unique_ptr<run_state> run(new run_state);
    run->errors = errors;
    run->opts = &opts;
    open_sink(run->console, console, false);

    switch (take_log_name(*run, name_input, log_name)) {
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
