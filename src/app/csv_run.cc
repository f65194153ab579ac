// The table run. Each worker reads through a session reader of its own (the pool's
// per_worker), so that memory grows with the workers and not with the logs; each log's facts
// wait in a slot until the calling thread dates them and writes its rows in argument order.
#include "app/csv_run.h"

#include <cstring>
#include <memory>
#include <vector>

#include "app/failure_messages.h"
#include "app/log_list.h"
#include "app/reason_line.h"
#include "app/session_reader.h"
#include "app/worker_pool.h"
#include "input/station_discovery.h"
#include "output/csv_table.h"
#include "output/text_sink.h"
#include "platform/std_streams.h"

namespace linkstat {
namespace {

// The first "-" among the logs, which reads standard input: its index, or `logs.size()`.
std::size_t first_input(const std::vector<const char*>& logs) {
    for (std::size_t i = 0; i < logs.size(); ++i)
        if (std::strcmp(logs[i], "-") == 0) return i;
    return logs.size();
}

// Of logs of the same bytes one keeps its rows, the one dated by its name, else the first
// given; the others' rows say duplicate, with no numbers.
void mark_duplicates(const std::vector<const char*>& logs, std::vector<named_session>& all) {
    std::vector<copy_facts> copies;
    for (const named_session& session : all)
        copies.push_back({log_counted(session.facts.status), session.facts.size,
                          session.facts.digest, session.facts.date.source == date_source::name});
    std::vector<std::uint32_t> copy_of =
        find_kept_copies(copies, [&](std::size_t a, std::size_t b) {
            return std::strcmp(logs[a], "-") != 0 && std::strcmp(logs[b], "-") != 0 &&
                   same_log_bytes(logs[a], logs[b]);
        });
    for (std::size_t i = 0; i < all.size(); ++i)
        if (copy_of[i] != kept_copy) all[i].facts.status = log_status::duplicate;
}

}  // namespace

int run_csv_table(const options& opts, std::FILE* out, std::FILE* errors) {
    log_list list;
    int status = list_logs(opts.logs, list, errors) ? 0 : 1;
    const std::vector<const char*>& logs = list.logs;
    std::size_t count = logs.size();
    std::size_t workers = pool_workers(opts.jobs, count);
    std::size_t slots = 4 * workers;
    std::vector<named_session> in_flight(slots);
    // Every log's facts wait for the rest: which copy of the same bytes keeps its rows is known
    // only once all are read.
    std::vector<named_session> all(count);
    // One byte per log, as the workers set them side by side (vector<bool> would share words).
    std::vector<char> own_output(count, 0);
    per_worker<session_reading> readers(static_cast<int>(workers));
    const link_stations start = starting_stations(opts.my_call);
    std::size_t input_reader = first_input(logs);

    auto table = std::make_unique<text_sink>();
    // The rows end as they are written on every system: CR LF in the table, LF in JSON Lines.
    use_binary_mode(out);
    open_sink(*table, out, false);
    if (!opts.json) write_csv_header(*table);
    run_ordered(
        static_cast<int>(workers), count, slots,
        [&](std::size_t item, std::size_t slot, std::size_t worker) {
            own_output[item] = is_own_output(logs[item]);
            if (own_output[item]) return;
            dash_name dash = item == input_reader ? dash_name::input : dash_name::spent_input;
            read_named_session(readers.of(worker), logs[item], dash, start, {nullptr, nullptr},
                               in_flight[slot]);
        },
        [&](std::size_t item, std::size_t slot) {
            if (own_output[item]) return true;
            named_session& session = in_flight[slot];
            log_table_facts& log = session.facts;
            date_named_session(logs[item], session);
            report_line_doubts(errors, logs[item], session.doubts);
            if (log_failed(log.status)) {
                report_failed_log(errors, logs[item], log.status, session.why);
                status = 1;
            }
            all[item] = session;
            return true;
        });
    mark_duplicates(logs, all);
    for (std::size_t item = 0; item < count && !table->failed; ++item) {
        const log_table_facts& log = all[item].facts;
        if (!own_output[item] && log_in_period(opts, log.status, log.date))
            write_table_rows(*table, logs[item], log, opts.json);
    }
    if (!sink_flush(*table)) {
        write_failure(errors, failure::cannot_write_stdout);
        write_sink_reason(errors, "standard output", *table);
        status = 1;
    }
    return status;
}

}  // namespace linkstat
