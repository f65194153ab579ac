// The site run. A worker reads its log through the session reader as the table run does, with
// the chart series and hour totals besides, and writes the session page into a staged
// temporary; the calling thread takes the logs in argument order, keeps each one's fixed-size
// record, puts its page in place (or drops it: a log passed over, outside the period, or
// unread), and writes the index last, so that an index only ever links pages that are in place.
#include "app/site_run.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/failure_messages.h"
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
    staged_output page;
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
    std::vector<site_slot> slots{};
    std::unordered_multimap<std::uint64_t, std::uint32_t> by_digest{};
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
    std::set<std::string> taken;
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

bool make_folder(const char* folder, std::FILE* errors) {
    int error = 0;
    if (make_or_find_folder(folder, error)) return true;
    write_failure(errors, failure::cannot_write, folder);
    write_errno_reason(errors, folder, error);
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

void write_page(site_run& run, std::size_t item, site_slot& slot, page_work& work) {
    std::string name = page_path(run, item);
    std::FILE* file = stage_file(slot.page, name.c_str());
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
                       work.series};
    write_report_page(work.page, inputs);
    if (close_staged(slot.page, work.page))
        slot.page_staged = true;
    else
        slot.page_failed = true;
}

// A page only for a log that was read whole; "-" is a file of that name here.
void read_session(site_run& run, std::size_t item, site_slot& slot, page_work& work) {
    slot.page_staged = slot.page_failed = false;
    read_named_session(work.reading, run.opts.logs[item], dash_name::file, run.start,
                       {work.series, work.hours}, slot.session);
    const log_table_facts& facts = slot.session.facts;
    keep_record(run.records[item], facts, work);
    if (!log_failed(facts.status)) write_page(run, item, slot, work);
}

// The earlier log of the same bytes as log `item`, or no_log: digests only point at the
// candidates, compared whole.
std::uint32_t earlier_same(site_run& run, std::size_t item) {
    const session_record& record = run.records[item];
    auto [from, to] = run.by_digest.equal_range(record.digest);
    for (auto at = from; at != to; ++at) {
        const session_record& earlier = run.records[at->second];
        if (earlier.size == record.size &&
            same_log_bytes(run.opts.logs[at->second], run.opts.logs[item]))
            return at->second;
    }
    return no_log;
}

void report_unwritten(site_run& run, const staged_output& page, const std::string& name) {
    write_failure(run.errors, failure::cannot_write, name);
    write_staged_reason(run.errors, name, page);
    run.write_failed = true;
    run.status = 1;
}

// Puts the page of log `item` in place, or drops it.
void settle_page(site_run& run, std::size_t item, site_slot& slot, bool wanted) {
    session_record& record = run.records[item];
    std::string name = page_path(run, item);
    if (slot.page_failed) {
        report_unwritten(run, slot.page, name);
        discard_staged(slot.page);
    } else if (slot.page_staged && !wanted) {
        discard_staged(slot.page);
    } else if (slot.page_staged && !commit_staged(slot.page)) {
        report_unwritten(run, slot.page, name);
    }
    if (!wanted || slot.page_failed) record.page = 0;
}

bool take_session(site_run& run, std::size_t item, site_slot& slot) {
    session_record& record = run.records[item];
    date_named_session(run.opts.logs[item], slot.session);
    record.date = slot.session.facts.date;
    record.same_as = no_log;
    bool failed = log_failed(record.status);
    if (failed) {
        report_failed_log(run.errors, run.opts.logs[item], record.status, slot.session.why);
        run.status = 1;
    } else {
        record.same_as = earlier_same(run, item);
        if (record.same_as == no_log)
            run.by_digest.emplace(record.digest, static_cast<std::uint32_t>(item));
    }
    run.shown[item] = log_in_period(run.opts, record.status, record.date);
    settle_page(run, item, slot, !failed && run.shown[item] && record.same_as == no_log);
    return true;
}

void write_index(site_run& run) {
    std::string name = run.folder + "index.html";
    staged_output index;
    std::FILE* file = stage_file(index, name.c_str());
    if (!file) {
        report_unwritten(run, index, name);
        return;
    }
    auto sink = std::make_unique<text_sink>();
    open_sink(*sink, file, false);
    std::vector<const char*> logs(run.opts.logs.begin(), run.opts.logs.end());
    site_index_inputs inputs{logs.data(),        run.records.data(), run.shown.get(),
                             run.records.size(), run.opts.my_call,   run.run_date};
    write_site_index(*sink, inputs);
    if (!close_staged(index, *sink) || run.write_failed) {
        if (!run.write_failed) report_unwritten(run, index, name);
        discard_staged(index);
        return;
    }
    if (!commit_staged(index)) report_unwritten(run, index, name);
}

}  // namespace

int run_site(const options& opts, std::FILE* errors) {
    if (!make_folder(opts.site_dir, errors)) return 1;
    site_run run{opts, errors};
    run.folder = opts.site_dir;
    if (!ends_directory(run.folder.back())) run.folder += '/';
    stamp_summary_date(run.run_date, sizeof run.run_date);
    run.start = starting_stations(opts.my_call);
    std::size_t count = opts.logs.size();
    run.records.resize(count);
    run.shown.reset(new bool[count]());
    number_pages(run);
    std::size_t workers = pool_workers(opts.jobs, count);
    // Every page in flight holds a staged temporary, and the index one more.
    std::size_t slots = std::min<std::size_t>(4 * workers, max_staged_outputs - 1);
    if (workers > slots) workers = slots;
    run.slots.resize(slots);
    per_worker<page_work> work(static_cast<int>(workers));
    guard_interrupts();
    run_ordered(
        static_cast<int>(workers), count, slots,
        [&](std::size_t item, std::size_t slot, std::size_t worker) {
            read_session(run, item, run.slots[slot], work.of(worker));
        },
        [&](std::size_t item, std::size_t slot) {
            return take_session(run, item, run.slots[slot]);
        });
    write_index(run);
    release_interrupts();
    return run.status;
}

}  // namespace linkstat
