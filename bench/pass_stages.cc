// bench/pass_stages.cc: where the record pass spends its time. Times the pass over one log in
// growing stages, each the best of several runs on the warm page cache: the lines alone, then
// split into records, then their values, then one end's totals, then the whole pass with its
// data lines thrown away; then the whole pass into two real data files; then the bare reading
// of the log and the bare writing of as many bytes as those files took, the kernel's share of
// any run, which no parsing can take away.
// A benchmark: it prints numbers and asserts none.
//
//   pass_stages LOG [RUNS]     RUNS defaults to 7; two scratch files are written into the
//                              current directory and removed again
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/record_pass.h"
#include "input/line_reader.h"
#include "input/station_discovery.h"
#include "output/data_files.h"
#include "output/text_sink.h"
#include "stats/link_totals.h"

namespace linkstat {
namespace {

constexpr const char* scratch_names[link_end_count] = {"pass_stages.MY", "pass_stages.HIS"};

struct bench_state {
    std::FILE* log;
    status_reader reader;
    link_stations stations;
    link_totals totals[link_end_count];
    text_sink sinks[link_end_count];
    data_file files[link_end_count];
    long long reports;                  // reports in the log, routed or not
    long long written[link_end_count];  // bytes that the last real pass put into each file
    unsigned char block[read_buffer_size];
};

// Every stage returns something that depends on all its work, so that none of it is dropped.
using stage_function = std::uint64_t (*)(bench_state&);

std::uint64_t lines_only(bench_state& b) {
    std::uint64_t bytes = 0;
    line_piece piece;
    while (next_line_piece(b.reader.source, piece))
        bytes += piece.size;
    return bytes;
}

std::uint64_t split_records(bench_state& b) {
    std::uint64_t lengths = 0;
    status_record record;
    for (line_kind kind; (kind = read_status_record(b.reader, record)) != line_kind::end_of_log;)
        lengths += record.fields[secondstr].len;
    return lengths;
}

std::uint64_t convert_values(bench_state& b) {
    std::uint64_t sum = 0;
    status_record record;
    for (line_kind kind; (kind = read_status_record(b.reader, record)) != line_kind::end_of_log;) {
        if (kind != line_kind::report) continue;
        report_values values = read_report_values(record);
        sum += static_cast<std::uint64_t>(values.value[0] + values.value[6] + values.modulation);
    }
    return sum;
}

std::uint64_t add_to_one_end(bench_state& b) {
    status_record record;
    for (line_kind kind; (kind = read_status_record(b.reader, record)) != line_kind::end_of_log;) {
        if (kind == line_kind::report) add_report(b.totals[MY], read_report_values(record));
    }
    return static_cast<std::uint64_t>(b.totals[MY].no_lines);
}

std::uint64_t run_pass(bench_state& b) {
    run_record_pass(b.reader, b.stations, b.totals, b.files);
    return static_cast<std::uint64_t>(b.totals[MY].no_lines + b.totals[HS].no_lines);
}

bool open_outputs(bench_state& b, bool real_files) {
    for (int end = MY; end < link_end_count; ++end) {
        const char* name = real_files ? scratch_names[end] : "/dev/null";
        std::FILE* file = std::fopen(name, "wb");
        if (!file) return false;
        // As the program does: the sink is the only buffer.
        std::setvbuf(file, nullptr, _IONBF, 0);
        open_sink(b.sinks[end], file, true);
        b.files[end] = data_file{name, &b.sinks[end], {}};
    }
    return true;
}

bool close_outputs(bench_state& b) {
    bool ok = true;
    for (int end = MY; end < link_end_count; ++end) {
        b.written[end] = static_cast<long long>(std::ftell(b.sinks[end].file)) +
                         static_cast<long long>(b.sinks[end].used);
        ok = sink_close(b.sinks[end]) && ok;
    }
    return ok;
}

// The log read in the program's block size, nothing done with it.
std::uint64_t bare_read(bench_state& b) {
    std::uint64_t read = 0;
    for (std::size_t n; (n = std::fread(b.block, 1, sizeof b.block, b.log)) > 0;)
        read += n;
    return read;
}

// As many bytes as the last real pass wrote into each data file, written in blocks of the
// sinks' size into fresh files.
std::uint64_t bare_write(bench_state& b) {
    static_assert(sizeof b.block == sink_buffer_size, "the blocks of the real pass");
    std::uint64_t written = 0;
    for (int end = MY; end < link_end_count; ++end) {
        std::FILE* file = std::fopen(scratch_names[end], "wb");
        if (!file) return 0;
        std::setvbuf(file, nullptr, _IONBF, 0);
        for (long long left = b.written[end]; left > 0;) {
            std::size_t n = left < static_cast<long long>(sizeof b.block)
                                ? static_cast<std::size_t>(left)
                                : sizeof b.block;
            if (std::fwrite(b.block, 1, n, file) != n) break;
            left -= static_cast<long long>(n);
            written += n;
        }
        if (std::fclose(file) != 0) return 0;
    }
    return written;
}

struct stage {
    const char* name;
    stage_function run;
    bool real_files;  // the data lines go into files in the current directory
    bool user_only;   // no output files are opened at all
};

constexpr stage stages[] = {
    {"lines from the log", lines_only, false, true},
    {"+ split into records", split_records, false, true},
    {"+ values converted", convert_values, false, true},
    {"+ totals of one end", add_to_one_end, false, true},
    {"whole pass, lines to /dev/null", run_pass, false, false},
    {"whole pass, into data files", run_pass, true, false},
    {"bare read of the log", bare_read, false, true},
    {"bare write of the data files' bytes", bare_write, true, true},
};

long long count_reports(bench_state& b) {
    long long reports = 0;
    status_record record;
    for (line_kind kind; (kind = read_status_record(b.reader, record)) != line_kind::end_of_log;)
        reports += kind == line_kind::report;
    return reports;
}

double seconds_now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// One timed run of a stage from the log's first byte; a negative time when a file failed.
double time_stage(bench_state& b, const stage& s, std::uint64_t& check) {
    std::rewind(b.log);
    rewind_status_reader(b.reader);
    for (link_totals& totals : b.totals)
        reset_link_totals(totals);
    // Freeing the last run's pages is no part of this one: every run creates its files anew.
    for (const char* name : scratch_names)
        std::remove(name);
    if (!s.user_only && !open_outputs(b, s.real_files)) return -1;
    double start = seconds_now();
    check += s.run(b);
    if (!s.user_only && !close_outputs(b)) return -1;
    return seconds_now() - start;
}

int run_stages(const char* log_name, int runs) {
    auto b = std::make_unique<bench_state>();
    b->log = std::fopen(log_name, "rb");
    if (!b->log) {
        std::fprintf(stderr, "pass_stages: cannot open %s\n", log_name);
        return 1;
    }
    open_status_reader(b->reader, b->log);
    reset_link_stations(b->stations);
    discover_link_stations(b->reader, b->stations);
    if (!both_stations_found(b->stations)) {
        std::fprintf(stderr, "pass_stages: %s holds fewer than two reports\n", log_name);
        return 1;
    }
    b->reports = count_reports(*b);
    std::uint64_t check = 0;
    std::printf("%-36s %10s %12s\n", "stage (best of runs)", "ms", "ns/report");
    for (const stage& s : stages) {
        double best = 0;
        for (int r = 0; r < runs; ++r) {
            double t = time_stage(*b, s, check);
            if (t < 0) {
                std::fprintf(stderr, "pass_stages: a scratch file failed\n");
                return 1;
            }
            if (r == 0 || t < best) best = t;
        }
        double per_report = b->reports > 0 ? best * 1e9 / static_cast<double>(b->reports) : 0;
        std::printf("%-36s %10.1f %12.1f\n", s.name, best * 1e3, per_report);
    }
    for (const char* name : scratch_names)
        std::remove(name);
    std::printf("(%lld reports; check %llu)\n", b->reports, static_cast<unsigned long long>(check));
    return 0;
}

}  // namespace
}  // namespace linkstat

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: pass_stages LOG [RUNS]\n");
        return 2;
    }
    int runs = argc == 3 ? std::atoi(argv[2]) : 7;
    return linkstat::run_stages(argv[1], runs > 0 ? runs : 1);
}
