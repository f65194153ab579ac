// The site run, in two passes. In the first, a worker reads its log through the session reader
// as the table run does, with the hour totals besides, and the calling thread keeps each one's
// fixed-size record in argument order. Then the copies and linkstat's own outputs are passed
// over and the sessions put in time order, which every page's links to the sessions around it
// need. In the second, a worker reads each session's log again with its chart series and
// writes its page into a staged temporary, kept staged by the calling thread. Before anything
// is staged, every page and the index are checked against every log. Only when every page and
// the index were written whole are they renamed into place, in one commit under the folder's
// lock with the signals held, the index last: a failed run replaces nothing, so an index only
// ever links the pages of its own run.
#include "app/site_run.h"

#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/failure_messages.h"
#include "app/log_guard.h"
#include "app/log_list.h"
#include "app/reason_line.h"
#include "app/session_reader.h"
#include "app/staged_output.h"
#include "app/worker_pool.h"
#include "input/station_discovery.h"
#include "output/report_page.h"
#include "output/site_index.h"
#include "output/summary_date.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace linkstat {
namespace {

// What a worker needs for one log, made once per worker.
struct page_work {
    session_reading reading;
    report_series series[link_end_count];
    hour_totals hours[link_end_count];
    text_sink page;
};

// One log between its worker and the calling thread.
struct site_slot {
    bool page_staged;  // a temporary holds the whole page
    bool page_failed;  // staging or writing the page failed
    named_session session;
};

struct site_run {
    const options& opts;
    std::FILE* errors;
    std::string folder{};  // with a trailing separator
    char run_date[80]{};
    link_stations start{};
    std::vector<session_record> records{};
    std::unique_ptr<bool[]> shown{};
    std::vector<std::size_t> order{};       // the logs that get a page, oldest session first
    std::vector<staged_output> pages{};     // per entry of `order`, staged until the commit
    std::vector<page_nav> navs{};           // per log: its page's links, when it has a page
    std::vector<std::string> labels{};      // per log: how the links name its session
    std::vector<std::string> page_names{};  // per log with a page: its file name
    std::vector<site_slot> slots{};
    bool write_failed = false;
    int status = 0;
};

// A page's name as a folder that ignores letter case sees it, so that a site copied to one
// keeps every page.
std::string folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

// The page numbers: the Nth distinct path of one own name is the Nth page of that name, unless
// that page's name is taken already (by a log named "x-2", or by one that differs only in
// letter case): then the next number whose name is free.
void number_pages(site_run& run) {
    std::map<std::string, std::uint32_t> page_of_path;
    std::map<std::string, std::uint32_t> last_of_name;
    std::set<std::string> taken{index_page_name};
    for (std::size_t i = 0; i < run.opts.logs.size(); ++i) {
        const char* log = run.opts.logs[i];
        auto seen = page_of_path.find(log);
        if (seen == page_of_path.end()) {
            std::uint32_t& last = last_of_name[std::string(own_name(log))];
            do
                ++last;
            while (!taken.insert(folded(site_page_name(log, last))).second);
            seen = page_of_path.emplace(log, last).first;
        }
        run.records[i].page = seen->second;
    }
}

// A DIR that is a file is named with the index it was to hold, not as if a log of that name had
// been hit; any other failure names DIR as given.
bool make_folder(const char* given, const std::string& folder, std::FILE* errors) {
    int error = 0;
    if (make_or_find_folder(given, error)) return true;
    std::string name = error == ENOTDIR ? folder + index_page_name : std::string(given);
    write_failure(errors, failure::cannot_write, name);
    write_errno_reason(errors, name, error);
    return false;
}

// Where the page of log `item` goes, in the site's folder.
std::string page_path(const site_run& run, std::size_t item) {
    return run.folder + site_page_name(run.opts.logs[item], run.records[item].page);
}

// Of a log that could not be opened, only its status.
void keep_record(session_record& record, const log_table_facts& facts, const page_work& work) {
    record.status = facts.status;
    if (facts.status == log_status::cannot_open) return;
    record.stations = facts.stations;
    for (int end = MY; end < link_end_count; ++end) {
        record.totals[end] = facts.totals[end];
        record.times[end] = facts.times[end];
        record.hours[end] = work.hours[end];
    }
    record.size = facts.size;
    record.digest = facts.digest;
}

void write_page(site_run& run, std::size_t p, site_slot& slot, page_work& work) {
    std::size_t item = run.order[p];
    std::string name = page_path(run, item);
    staged_output& page = run.pages[p];
    std::FILE* file = stage_file(page, name.c_str());
    if (!file) {
        slot.page_failed = true;
        return;
    }
    open_sink(work.page, file, false);
    const log_table_facts& facts = slot.session.facts;
    data_file ends[link_end_count] = {{{}, nullptr, facts.times[MY]},
                                      {{}, nullptr, facts.times[HS]}};
    page_inputs inputs{run.opts.logs[item],
                       &facts.stations,
                       run.run_date,
                       facts.totals,
                       facts.status == log_status::ok ? facts.estimates : nullptr,
                       ends,
                       work.series,
                       nullptr,
                       &run.navs[item]};
    write_report_page(work.page, inputs);
    if (close_staged(page, work.page))
        slot.page_staged = true;
    else
        slot.page_failed = true;
}

// The first pass: the record of one log; "-" is a file of that name here. One of linkstat's
// own outputs is not read.
void read_record(site_run& run, std::size_t item, site_slot& slot, page_work& work) {
    session_record& record = run.records[item];
    record.own_output = is_own_output(run.opts.logs[item]);
    if (record.own_output) {
        slot.session.facts.status = log_status::not_enough_data;
        slot.session.has_mtime = false;
        record.status = log_status::not_enough_data;
        return;
    }
    read_named_session(work.reading, run.opts.logs[item], dash_name::file, run.start,
                       {nullptr, work.hours}, slot.session);
    keep_record(record, slot.session.facts, work);
}

// The second pass: the page of session `p`, its log read again with its chart series.
void read_page(site_run& run, std::size_t p, site_slot& slot, page_work& work) {
    slot.page_staged = slot.page_failed = false;
    read_named_session(work.reading, run.opts.logs[run.order[p]], dash_name::file, run.start,
                       {work.series, work.hours}, slot.session);
    if (!log_failed(slot.session.facts.status)) write_page(run, p, slot, work);
}

// Of logs of the same bytes one is kept: the one dated by its name, else the first given.
void pass_over_copies(site_run& run) {
    std::vector<copy_facts> logs;
    for (const session_record& r : run.records)
        logs.push_back({!log_failed(r.status) && !r.own_output, r.size, r.digest,
                        r.date.source == date_source::name});
    std::vector<std::uint32_t> copy_of = find_kept_copies(logs, [&](std::size_t a, std::size_t b) {
        return same_log_bytes(run.opts.logs[a], run.opts.logs[b]);
    });
    for (std::size_t i = 0; i < copy_of.size(); ++i)
        run.records[i].same_as = copy_of[i] == kept_copy ? no_log : copy_of[i];
}

void report_unwritten(site_run& run, const staged_output& page, const std::string& name) {
    write_failure(run.errors, failure::cannot_write, name);
    write_staged_reason(run.errors, name, page);
    run.write_failed = true;
    run.status = 1;
}

// A log that was opened but not read whole fails the site part-way: nothing is replaced. One
// that cannot be opened is only listed with its status.
void report_failed_read(site_run& run, std::size_t item, const named_session& session) {
    report_failed_log(run.errors, run.opts.logs[item], session.facts.status, session.why);
    run.status = 1;
    if (session.facts.status == log_status::cannot_read) run.write_failed = true;
}

// Keeps the page of session `p` staged for the commit. A log that fails on its second reading
// leaves its row without its page: the site then replaces nothing.
void settle_page(site_run& run, std::size_t p, const site_slot& slot) {
    std::size_t item = run.order[p];
    staged_output& page = run.pages[p];
    if (slot.page_failed) {
        report_unwritten(run, page, page_path(run, item));
        discard_staged(page);
    } else if (log_failed(slot.session.facts.status)) {
        report_failed_read(run, item, slot.session);
        run.write_failed = true;
    }
}

bool take_record(site_run& run, std::size_t item, site_slot& slot) {
    session_record& record = run.records[item];
    record.same_as = no_log;
    if (record.own_output) return true;
    date_named_session(run.opts.logs[item], slot.session);
    report_line_doubts(run.errors, run.opts.logs[item], slot.session.doubts);
    record.date = slot.session.facts.date;
    if (log_failed(record.status)) report_failed_read(run, item, slot.session);
    run.shown[item] = log_in_period(run.opts, record.status, record.date);
    return true;
}

// How a link names a session: its start and its far station.
std::string session_label(const session_record& r) {
    char day[day_text_size] = "undated";
    session_start start = start_of_session(r);
    if (start.dated) format_day(static_cast<civil_day>(start.seconds / seconds_per_day), day);
    std::string label = day;
    if (start.dated) {
        char clock[8];
        std::snprintf(clock, sizeof clock, " %02d:%02d",
                      static_cast<int>(start.seconds % seconds_per_day / 3600),
                      static_cast<int>(start.seconds % 3600 / 60));
        label += clock;
    }
    const padded_field& far = r.stations.call[HS];
    return label + " " + std::string(far.text, far.len);
}

// The pages in time order, and each one's links to the sessions around it: of any far station,
// and of its own.
void link_pages(site_run& run) {
    for (std::size_t item :
         sessions_in_time_order(run.records.data(), run.shown.get(), run.records.size()))
        if (!log_failed(run.records[item].status)) run.order.push_back(item);
    // Only a session in the table has a page.
    std::vector<bool> paged(run.records.size(), false);
    for (std::size_t item : run.order)
        paged[item] = true;
    for (std::size_t i = 0; i < run.records.size(); ++i)
        if (!paged[i]) run.records[i].page = 0;
    run.navs.assign(run.records.size(), page_nav{});
    run.labels.assign(run.records.size(), std::string());
    std::vector<std::string>& names = run.page_names;
    names.assign(run.records.size(), std::string());
    for (std::size_t item : run.order) {
        run.labels[item] = session_label(run.records[item]);
        names[item] = site_page_name(run.opts.logs[item], run.records[item].page);
    }
    auto link_to = [&](std::size_t item) { return page_link{names[item], run.labels[item]}; };
    for (std::size_t p = 0; p < run.order.size(); ++p) {
        std::size_t item = run.order[p];
        page_nav& nav = run.navs[item];
        std::string_view label = run.labels[item];
        if (start_of_session(run.records[item]).dated) nav.date = label.substr(0, 10);
        if (p > 0) nav.previous = link_to(run.order[p - 1]);
        if (p + 1 < run.order.size()) nav.next = link_to(run.order[p + 1]);
        const padded_field& far = run.records[item].stations.call[HS];
        auto same_far = [&](std::size_t other) {
            return same_padded(run.records[other].stations.call[HS], far);
        };
        for (std::size_t q = p; q-- > 0;)
            if (same_far(run.order[q])) {
                nav.previous_same = link_to(run.order[q]);
                break;
            }
        for (std::size_t q = p + 1; q < run.order.size(); ++q)
            if (same_far(run.order[q])) {
                nav.next_same = link_to(run.order[q]);
                break;
            }
    }
}

// "1 duplicate", "2 duplicates".
std::string counted_words(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The one line a site ends with, once its index is in place.
void report_site(site_run& run, const site_index_inputs& inputs, const std::string& name) {
    site_counts c = count_site(inputs);
    std::string line = "linkstat: wrote " + name + ": " +
                       counted_words(c.sessions, "session", "sessions") + ", " +
                       counted_words(c.far_stations, "far station", "far stations");
    std::string passed;
    if (c.duplicates) passed += counted_words(c.duplicates, "duplicate", "duplicates");
    if (c.own_outputs)
        passed += (passed.empty() ? "" : ", ") +
                  counted_words(c.own_outputs, "output of linkstat", "outputs of linkstat");
    if (!passed.empty()) line += "; passed over: " + passed;
    if (c.no_reports) line += "; " + std::to_string(c.no_reports) + " without reports";
    if (c.my_call_absent) line += "; " + std::to_string(c.my_call_absent) + " without my call";
    if (c.not_enough_data)
        line += "; " + std::to_string(c.not_enough_data) + " with not enough data";
    std::fprintf(run.errors, "%s\n", line.c_str());
}

void discard_pages(site_run& run) {
    for (staged_output& page : run.pages)
        discard_staged(page);
}

// Renames every page into place in time order, then the index, as one commit; false when it
// failed, which it has said.
bool commit_site(site_run& run, staged_output& index, const std::string& index_name) {
    std::vector<staged_output*> staged;
    std::vector<std::string> names;
    for (std::size_t p = 0; p < run.pages.size(); ++p) {
        if (!run.pages[p].temporary[0]) continue;
        staged.push_back(&run.pages[p]);
        names.push_back(page_path(run, run.order[p]));
    }
    staged.push_back(&index);
    names.push_back(index_name);
    std::vector<const std::string*> named;
    for (const std::string& name : names)
        named.push_back(&name);
    int count = static_cast<int>(staged.size());
    output_commit commit{
        staged.data(), named.data(),
        count,         run.opts.wait_seconds,
        run.errors,    [&](int i) { write_failure(run.errors, failure::cannot_write, names[i]); }};
    int done = commit_output_set(commit);
    if (done == count) return true;
    run.status = 1;
    if (done != commit_held) report_unwritten(run, *staged[done], names[done]);
    return false;
}

void write_index(site_run& run) {
    std::string name = run.folder + index_page_name;
    staged_output index;
    std::FILE* file = run.write_failed ? nullptr : stage_file(index, name.c_str());
    if (!file) {
        if (!run.write_failed) report_unwritten(run, index, name);
        discard_pages(run);
        return;
    }
    auto sink = std::make_unique<text_sink>();
    open_sink(*sink, file, false);
    std::vector<const char*> logs(run.opts.logs.begin(), run.opts.logs.end());
    site_index_inputs inputs{logs.data(),        run.records.data(), run.shown.get(),
                             run.records.size(), run.opts.my_call,   run.run_date};
    write_site_index(*sink, inputs);
    if (!close_staged(index, *sink)) {
        report_unwritten(run, index, name);
        discard_staged(index);
        discard_pages(run);
        return;
    }
    if (commit_site(run, index, name)) report_site(run, inputs, name);
}

// No log is an output: every page and the index checked against every log before anything is
// staged. A file that is one of linkstat's own outputs is not a log: the site may replace its
// own earlier pages. False, with the refusal said, when one is.
bool outputs_spare_the_logs(site_run& run) {
    std::vector<const char*> logs;
    for (std::size_t i = 0; i < run.records.size(); ++i)
        if (!run.records[i].own_output) logs.push_back(run.opts.logs[i]);
    std::vector<std::string> outputs;
    outputs.reserve(run.order.size() + 1);
    for (std::size_t item : run.order)
        outputs.push_back(page_path(run, item));
    outputs.push_back(run.folder + index_page_name);
    logs_clash clash =
        output_that_is_a_log(logs.data(), logs.size(), outputs.data(), outputs.size());
    if (clash.output < 0) return true;
    const std::string& output = outputs[static_cast<std::size_t>(clash.output)];
    if (clash.log >= 0) {
        write_failure(run.errors, failure::log_is_output, logs[static_cast<std::size_t>(clash.log)],
                      output);
    } else {
        write_failure(run.errors, failure::cannot_write, output);
        if (clash.rule)
            write_reason(run.errors, output, clash.rule);
        else
            write_errno_reason(run.errors, output, clash.error);
    }
    return false;
}

}  // namespace

int run_site(const options& given, std::FILE* errors) {
    std::string folder = given.site_dir;
    if (!ends_directory(folder.back())) folder += '/';
    if (!make_folder(given.site_dir, folder, errors)) return 1;
    log_list list;
    bool listed = list_logs(given.logs, list, errors);
    options opts = given;
    opts.logs = list.logs;
    site_run run{opts, errors};
    run.folder = folder;
    if (!listed) run.status = 1;
    stamp_summary_date(run.run_date, sizeof run.run_date);
    run.start = starting_stations(opts.my_call);
    std::size_t count = opts.logs.size();
    run.records.resize(count);
    run.shown.reset(new bool[count]());
    number_pages(run);
    std::size_t workers = pool_workers(opts.jobs, count);
    std::size_t slots = 4 * workers;
    run.slots.resize(slots);
    per_worker<page_work> work(static_cast<int>(workers));
    run_ordered(
        static_cast<int>(workers), count, slots,
        [&](std::size_t item, std::size_t slot, std::size_t worker) {
            read_record(run, item, run.slots[slot], work.of(worker));
        },
        [&](std::size_t item, std::size_t slot) {
            return take_record(run, item, run.slots[slot]);
        });
    pass_over_copies(run);
    link_pages(run);
    if (!outputs_spare_the_logs(run)) return 1;
    std::size_t paged = run.order.size();
    run.pages.resize(paged);
    for (staged_output& page : run.pages)
        clear_staged(page);
    // Every page stays staged until the commit, and the index one more; each holds its folder
    // and its lock open meanwhile.
    allow_open_files(2 * paged + 64);
    guard_interrupts(static_cast<int>(paged + 1));
    run_ordered(
        static_cast<int>(workers), paged, slots,
        [&](std::size_t p, std::size_t slot, std::size_t worker) {
            read_page(run, p, run.slots[slot], work.of(worker));
        },
        [&](std::size_t p, std::size_t slot) {
            settle_page(run, p, run.slots[slot]);
            return true;
        });
    write_index(run);
    release_interrupts();
    return run.status;
}

}  // namespace linkstat
