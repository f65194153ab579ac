// Blocks of the record pass: each block owns the lines that begin in it and reads past its end
// for the last one; its result is merged in block order, and the first block that a Ctrl-Z
// ends is the last one merged. The chart series are fed the merged blocks' notes beside the
// writer, on a thread of their own, in the same order.
#include "app/block_pass.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "app/record_pass.h"
#include "app/worker_pool.h"
#include "input/line_reader.h"
#include "platform/interrupts.h"

namespace linkstat {
namespace {

// A range's data lines never fill their sink, so it needs no file: a report's line gives at
// most data_line_growth bytes more than its own, and a report's line has at least
// shortest_report_bytes, so the lines that lie within the range give at most 4/3 of its bytes,
// and the last one one line more; each write reserves max_data_line. The log is read only up to
// its size when it was opened, so the last block's lines end there too. Should the bound ever
// fail, the sink drops the bytes and the block fails.
constexpr std::size_t range_bytes_most = record_block_bytes / ranges_per_block;
constexpr std::size_t min_report_bytes = static_cast<std::size_t>(shortest_report_bytes);
static_assert(data_line_growth * 3 <= min_report_bytes,
              "a data line is at most 4/3 of its report's line");
static_assert(range_bytes_most / 3 * 4 + 3 * max_data_line <= sink_buffer_size,
              "a range's data lines fit the sink");

// Slots per worker: a worker may run a block ahead of the writer, which rides out the spells
// when either side is kept off its processor. Each slot holds some 170 KiB of results at
// most; four per worker measured no faster than two, within the noise of a busy machine.
constexpr std::size_t slots_per_worker = 2;

constexpr int workers_most = 64;

// Aligned to a cache line: neighbouring slots are written by different workers at once, and
// one slot's totals sharing a line with the next one's sink took a third of the speed.
struct alignas(64) block_result {
    text_sink lines[ranges_per_block][link_end_count];  // each range's data lines of each end
    std::size_t ranges;                                 // the ranges read
    data_file files[link_end_count];
    link_totals totals[link_end_count];
    series_notes notes;  // the block's reports for the chart series, in its item's room
    line_doubts doubts;  // of the lines that begin in the block, numbered from its first
    bool failed;         // a read failed, or the block outgrew its room
    read_failure why;
    bool ended_log;  // a Ctrl-Z ended the log within the block
};

// Where the lines of a block went beyond the room that the bounds above give them.
constexpr read_failure outgrew_block = {0, "gave a block more lines than its bound"};

// Whether some range of the block filled its sink, or its notes their room.
bool block_overran(const block_result& block) {
    for (std::size_t r = 0; r < block.ranges; ++r)
        for (int end = MY; end < link_end_count; ++end)
            if (block.lines[r][end].failed) return true;
    return block.notes.overran;
}

// Routes the reports of one block, range by range, reading no further than the log's size
// when it was opened.
void route_block(block_result& block, status_reader& reader, int fd, std::uint64_t log_bytes,
                 std::uint64_t start, std::size_t block_bytes, const link_stations& stations,
                 bool noted) {
    for (int end = MY; end < link_end_count; ++end) {
        block.files[end] = {{}, nullptr, {}};
        reset_link_totals(block.totals[end]);
    }
    block.notes.count = 0;
    block.notes.overran = false;
    reset_line_doubts(block.doubts);
    std::size_t range = (block_bytes + ranges_per_block - 1) / ranges_per_block;
    block.ranges = 0;
    for (std::size_t r = 0; r < ranges_per_block; ++r) {
        std::uint64_t limit = start + std::min(block_bytes, (r + 1) * range);
        bool begun = r == 0 ? open_block_reader(reader, fd, log_bytes, start, limit)
                            : extend_block_reader(reader, limit);
        for (int end = MY; end < link_end_count; ++end) {
            open_sink(block.lines[r][end], nullptr, true);
            block.files[end].sink = &block.lines[r][end];
        }
        block.ranges = r + 1;
        if (begun)
            run_record_pass(reader, stations, block.totals, block.files, nullptr,
                            noted ? &block.notes : nullptr, &block.doubts);
        if (!reader.source.at_limit) break;
    }
    block.failed = reader.source.failed;
    block.why = reader.source.why;
    if (!block.failed && block_overran(block)) {
        block.failed = true;
        block.why = outgrew_block;
    }
    block.ended_log = block_ended_log(reader.source);
}

// Adds one block's result to the pass's; false when the log ends with it.
bool merge_block(const block_result& block, link_totals totals[link_end_count],
                 data_file data_files[link_end_count], line_doubts& doubts) {
    add_line_doubts(doubts, block.doubts);
    for (int end = MY; end < link_end_count; ++end) {
        for (std::size_t r = 0; r < block.ranges; ++r) {
            const text_sink& lines = block.lines[r][end];
            sink_write_bytes(*data_files[end].sink, lines.buffer, lines.used);
        }
        append_times(data_files[end].times, block.files[end].times);
        add_totals(totals[end], block.totals[end]);
    }
    return !block.ended_log;
}

// A block's notes place their reports on the block's own time line, a day more for each of its
// midnights: at most one a report.
static_assert((record_block_bytes / min_report_bytes + 2) * seconds_per_day < INT32_MAX,
              "a block's own time line fits a note");

// Blocks that the series may lag behind the writer: the room for the notes is reused only
// once they are fed, so the writer waits when the series fall this far behind.
constexpr std::size_t series_lag_blocks = 4;

// Feeds the chart series on a thread of its own: the writer hands over each merged block's
// notes and goes on to the next block, and the series take the blocks in their order, each
// shifted by the days that the data files had counted before it, so the page's bytes are those of
// the pass in turn.
class series_feeder {
  public:
    // `rooms` hold the notes of the blocks in flight, item i in room i % rooms.
    series_feeder(report_series* series, std::size_t rooms) : series_(series), handed_(rooms) {
        // A system that refuses the thread (a tight ulimit -v) costs only the overlap: the
        // writer then feeds the series itself.
        try {
            interrupts_kept_from_new_threads kept;
            thread_ = std::thread([this] { feed(); });
        } catch (const std::system_error&) {
        }
    }

    ~series_feeder() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard guard(lock_);
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    series_feeder(const series_feeder&) = delete;
    series_feeder& operator=(const series_feeder&) = delete;

    // Hands over the notes of `item`, merged next, with the days before it; first waits until
    // the block whose room the workers write next is fed.
    void hand_over(std::size_t item, const block_result& block,
                   const data_file files[link_end_count]) {
        handed_block handed{block.notes, {}};
        for (int end = MY; end < link_end_count; ++end)
            handed.days[end] = days_before(files[end].times, block.files[end].times);
        if (!thread_.joinable()) return replay_series_notes(handed.notes, series_, handed.days);
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return fed_ + series_lag_blocks > item; });
        handed_[item % handed_.size()] = handed;
        handed_count_ = item + 1;
        changed_.notify_all();
    }

  private:
    struct handed_block {
        series_notes notes;
        int days[link_end_count];  // each end's, before the block
    };

    void feed() {
        std::unique_lock guard(lock_);
        for (std::size_t item = 0;; ++item) {
            changed_.wait(guard, [&] { return closed_ || handed_count_ > item; });
            if (handed_count_ <= item) return;
            handed_block& block = handed_[item % handed_.size()];
            guard.unlock();
            replay_series_notes(block.notes, series_, block.days);
            guard.lock();
            fed_ = item + 1;
            changed_.notify_all();
        }
    }

    report_series* series_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<handed_block> handed_;  // guarded by lock_, as are the counts
    std::size_t handed_count_ = 0;
    std::size_t fed_ = 0;
    bool closed_ = false;
    std::thread thread_;  // last: it starts once the rest is built
};

// Room that the passes of a process share, grown to the largest one's need and never freed:
// unmapping the results' megabytes as a pass ended cost 3 to 6 % of a run at 10^6 reports with
// 8 workers, while the process's end frees them at no cost. Memory stays bounded by the largest
// pass's workers. One pass at a time uses it, as a run has one pass. Left unfilled: zeroing it
// made that run 44 % slower.
template <class T>
T* kept_room(std::size_t count) {
    static T* room = nullptr;
    static std::size_t held = 0;
    if (count > held) {
        delete[] room;
        room = new T[count];
        held = count;
    }
    return room;
}

// The block size that the test build of the program reads from LINKSTAT_BLOCK_BYTES, so that
// short logs span many blocks; 0 for the real one, and always 0 in the program that ships.
std::size_t test_block_bytes() {
#ifndef LINKSTAT_TEST_KNOBS
    return 0;
#else
    const char* text = std::getenv("LINKSTAT_BLOCK_BYTES");
    if (!text || !*text) return 0;
    char* rest;
    unsigned long long n = std::strtoull(text, &rest, 10);
    if (*rest || n == 0) return 0;
    return n < record_block_bytes ? static_cast<std::size_t>(n) : record_block_bytes;
#endif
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
                    data_file data_files[link_end_count], report_series* series,
                    line_doubts& doubts, read_failure& why) {
    std::size_t count =
        static_cast<std::size_t>((log_bytes + plan.block_bytes - 1) / plan.block_bytes);
    if (count == 0) return true;
    std::size_t slots = slots_per_worker * static_cast<std::size_t>(plan.workers);
    // A block's buffers are written before they are read.
    block_result* results = kept_room<block_result>(slots);
    // Room for each block's notes: every report line but the last lies within the block, and
    // each goes to two ends at most. A block's room stays the series' until they are fed, and
    // the workers run at most `slots` blocks ahead of the writer.
    std::size_t notes_per_block = 2 * (plan.block_bytes / min_report_bytes + 1);
    std::size_t rooms = slots + series_lag_blocks;
    series_note* notes = series ? kept_room<series_note>(rooms * notes_per_block) : nullptr;
    std::unique_ptr<series_feeder> feeder(series ? new series_feeder(series, rooms) : nullptr);
    // Each worker's buffer stays in its processor's cache; only results pass between threads.
    status_reader* readers = kept_room<status_reader>(static_cast<std::size_t>(plan.workers));
    bool failed = false;
    run_ordered(
        plan.workers, count, slots,
        [&](std::size_t item, std::size_t slot, std::size_t worker) {
            std::uint64_t start = std::uint64_t{item} * plan.block_bytes;
            block_result& block = results[slot];
            block.notes = {series ? &notes[item % rooms * notes_per_block] : nullptr, 0,
                           series ? notes_per_block : 0, false};
            route_block(block, readers[worker], fd, log_bytes, start, plan.block_bytes, stations,
                        series != nullptr);
        },
        [&](std::size_t item, std::size_t slot) {
            const block_result& block = results[slot];
            if (block.failed) {
                failed = true;
                why = block.why;
                return false;
            }
            if (feeder) feeder->hand_over(item, block, data_files);
            return merge_block(block, totals, data_files, doubts);
        });
    // The series are whole once the feeder has fed every block handed over.
    feeder.reset();
    return !failed;
}

}  // namespace linkstat
