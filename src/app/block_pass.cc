// Blocks of the record pass: each block owns the lines that begin in it and reads past its end
// for the last one; its result is merged in block order, and the first block that a Ctrl-Z
// ends is the last one merged.
#include "app/block_pass.h"

#include <cstdlib>
#include <memory>

#include "app/record_pass.h"
#include "app/worker_pool.h"
#include "input/line_reader.h"

namespace linkstat {
namespace {

// A block's data lines never fill their sink, so it needs no file: a report's line gives at
// most data_line_growth bytes more than its own, and a report's line has at least 39 bytes,
// so the lines that lie within the block give at most 4/3 of its bytes, and the last one one
// line more; each write reserves max_data_line.
static_assert(data_line_growth * 3 <= 39, "a data line is at most 4/3 of its report's line");
static_assert(record_block_bytes / 3 * 4 + 3 * max_data_line <= sink_buffer_size,
              "a block's data lines fit the sink");

// Slots per worker: a worker may run blocks ahead of the writer, which rides out the spells
// when either side is kept off its processor (measured: with 8 workers on a busy machine, 4 per
// worker took 106 ms where 2 took 123; each slot adds some 120 KiB to the peak).
constexpr std::size_t slots_per_worker = 4;

constexpr int workers_most = 64;

// Aligned to a cache line: neighbouring slots are written by different workers at once, and
// one slot's totals sharing a line with the next one's sink took a third of the speed.
struct alignas(64) block_result {
    text_sink lines[link_end_count];  // the block's data lines of each end
    data_file files[link_end_count];
    link_totals totals[link_end_count];
    bool failed;     // a read failed
    bool ended_log;  // a Ctrl-Z ended the log within the block
};

// Each worker reads through a buffer of its own, which stays in its processor's cache; only
// the results pass from one thread to another. Freed when the worker ends.
status_reader& worker_reader() {
    thread_local std::unique_ptr<status_reader> reader;
    if (!reader) reader.reset(new status_reader);
    return *reader;
}

void route_block(block_result& block, int fd, std::uint64_t start, std::uint64_t limit,
                 const link_stations& stations) {
    for (int end = MY; end < link_end_count; ++end) {
        open_sink(block.lines[end], nullptr, true);
        block.files[end] = {{}, &block.lines[end], {}};
        reset_link_totals(block.totals[end]);
    }
    status_reader& reader = worker_reader();
    if (open_block_reader(reader, fd, start, limit))
        run_record_pass(reader, stations, block.totals, block.files);
    block.failed = reader.source.failed;
    block.ended_log = block_ended_log(reader.source);
}

// Adds one block's result to the pass's; false when the log ends with it.
bool merge_block(const block_result& block, link_totals totals[link_end_count],
                 data_file data_files[link_end_count]) {
    for (int end = MY; end < link_end_count; ++end) {
        const text_sink& lines = block.lines[end];
        sink_write_bytes(*data_files[end].sink, lines.buffer, lines.used);
        append_times(data_files[end].times, block.files[end].times);
        add_totals(totals[end], block.totals[end]);
    }
    return !block.ended_log;
}

std::size_t test_block_bytes() {
    const char* text = std::getenv("LINKSTAT_BLOCK_BYTES");
    if (!text || !*text) return 0;
    char* rest;
    unsigned long long n = std::strtoull(text, &rest, 10);
    if (*rest || n == 0) return 0;
    return n < record_block_bytes ? static_cast<std::size_t>(n) : record_block_bytes;
}

}  // namespace

record_pass_plan plan_record_pass(int jobs, std::uint64_t log_bytes) {
    int workers = jobs > 0 ? jobs : std::min(available_processors(), default_workers_most);
    workers = std::min(workers, workers_most);
    std::size_t block = record_block_bytes;
    std::uint64_t threaded = threaded_log_bytes;
    if (std::size_t small = test_block_bytes()) {
        block = small;
        threaded = small + 1;
    }
    if (log_bytes < threaded) workers = 1;
    return {workers, block};
}

bool run_block_pass(const record_pass_plan& plan, int fd, std::uint64_t log_bytes,
                    const link_stations& stations, link_totals totals[link_end_count],
                    data_file data_files[link_end_count]) {
    std::size_t count =
        static_cast<std::size_t>((log_bytes + plan.block_bytes - 1) / plan.block_bytes);
    if (count == 0) return true;
    std::size_t slots = slots_per_worker * static_cast<std::size_t>(plan.workers);
    // Left unfilled: a block's buffers are written before they are read.
    std::unique_ptr<block_result[]> results(new block_result[slots]);
    bool failed = false;
    run_ordered(
        plan.workers, count, slots,
        [&](std::size_t item, std::size_t slot) {
            std::uint64_t start = std::uint64_t{item} * plan.block_bytes;
            // The last block reads to the log's end, wherever that is by now.
            std::uint64_t limit = item + 1 == count ? UINT64_MAX : start + plan.block_bytes;
            route_block(results[slot], fd, start, limit, stations);
        },
        [&](std::size_t, std::size_t slot) {
            const block_result& block = results[slot];
            if (block.failed) {
                failed = true;
                return false;
            }
            return merge_block(block, totals, data_files);
        });
    return !failed;
}

}  // namespace linkstat
