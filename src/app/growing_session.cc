// The growing session reads each stretch of complete lines with a block reader, from the offset
// where the last stretch stopped to the last line end: the lines that begin there, read up to
// that line end and no further, so that a line still being written is never half counted.
#include "app/growing_session.h"

#include <cerrno>

#include "app/record_pass.h"
#include "input/line_reader.h"
#include "input/station_discovery.h"
#include "platform/files.h"

namespace linkstat {
namespace {

constexpr std::size_t scan_bytes = 4096;

constexpr const char* cut_meanwhile = "was cut while it was read";

// Reads the lines from `from` up to `to`, each report handed to `take`, which says whether to
// go on. Marks the session ended at a Ctrl-Z. False on a failed read.
template <typename Take>
bool read_stretch(growing_session& session, int fd, std::uint64_t from, std::uint64_t to,
                  Take take) {
    if (from >= to) return true;
    status_reader& reader = session.reading.reader;
    bool any = open_block_reader(reader, fd, to, from, to);
    status_record record;
    while (any) {
        line_kind kind = read_status_record(reader, record);
        if (kind == line_kind::end_of_log) break;
        if (kind == line_kind::report && !take(record)) break;
    }
    if (reader.source.failed) return false;
    if (reader.source.ctrl_z) session.ended = true;
    return true;
}

void begin_routing(growing_session& session) {
    session.routing = true;
    write_session_headers(session);
}

bool discover(growing_session& session, int fd, std::uint64_t to) {
    std::uint64_t from = session.discovered_to;
    bool read = read_stretch(session, fd, from, to, [&](const status_record& record) {
        note_link_station(session.reading.stations, record);
        return !both_stations_found(session.reading.stations);
    });
    if (!read) return false;
    session.discovered_to = to;
    if (both_stations_found(session.reading.stations)) {
        // The single run reads from the top again once it knows both ends; so does the session,
        // up to where the ends were looked for, a Ctrl-Z found on the way included.
        session.ended = false;
        begin_routing(session);
    }
    return true;
}

bool route(growing_session& session, int fd, std::uint64_t to) {
    bool read = read_stretch(session, fd, session.routed_to, to, [&](status_record& record) {
        session_reading& reading = session.reading;
        padded_field call = pad_field(record.fields[secondstr]);
        for (int end = MY; end < link_end_count; ++end)
            if (same_padded(call, reading.stations.call[end]))
                keep_last_report(session.last[end], record);
        route_report(record, reading.stations, reading.totals, reading.ends, reading.extras.series);
        ++session.reports;
        return true;
    });
    if (read) session.routed_to = to;
    return read;
}

}  // namespace

long long end_of_complete_lines(int fd, std::uint64_t from, std::uint64_t to) {
    unsigned char bytes[scan_bytes];
    while (to > from) {
        std::uint64_t n = to - from < scan_bytes ? to - from : scan_bytes;
        std::uint64_t at = to - n;
        std::size_t got = 0;
        while (got < n) {
            long long r = read_at(fd, bytes + got, static_cast<std::size_t>(n) - got, at + got);
            if (r < 0) return -1;
            if (r == 0) {
                errno = 0;
                return -1;
            }
            got += static_cast<std::size_t>(r);
        }
        for (std::size_t i = got; i > 0; --i)
            if (bytes[i - 1] == '\n') return static_cast<long long>(at + i);
        to = at;
    }
    return static_cast<long long>(from);
}

void start_growing_session(growing_session& session, const link_stations& start,
                           const data_file files[link_end_count], report_series* series,
                           last_report* last, std::string_view log_name, const char* summary_date) {
    session_reading& reading = session.reading;
    begin_session(reading, start, {series, nullptr});
    for (int end = MY; end < link_end_count; ++end) {
        reading.ends[end] = {files[end].name, files[end].sink, {}};
        last[end].any = false;
    }
    session.last = last;
    session.log_name = log_name;
    session.summary_date = summary_date;
    session.routing = session.headers_written = session.ended = false;
    session.discovered_to = session.routed_to = session.no_line_end_from = 0;
    session.reports = 0;
}

bool advance_session(growing_session& session, int fd, std::uint64_t size, bool final) {
    if (session.ended) return true;
    std::uint64_t read_to = session.routing ? session.routed_to : session.discovered_to;
    std::uint64_t to = size;
    if (!final) {
        // Only the bytes after those that held no line end at the last look need a scan.
        std::uint64_t scan_from =
            session.no_line_end_from > read_to ? session.no_line_end_from : read_to;
        long long end = end_of_complete_lines(fd, scan_from, size);
        if (end < 0) {
            fail_source(session.reading.reader.source, {errno, errno ? nullptr : cut_meanwhile});
            return false;
        }
        session.no_line_end_from = size;
        std::uint64_t past_line_end = static_cast<std::uint64_t>(end);
        to = past_line_end > scan_from ? past_line_end : read_to;
    }
    if (!session.routing && !discover(session, fd, to)) return false;
    if (session.routing && !session.ended && !route(session, fd, to)) return false;
    return true;
}

void write_session_headers(growing_session& session) {
    if (session.headers_written) return;
    session.headers_written = true;
    session_reading& reading = session.reading;
    if (!reading.ends[MY].sink) return;
    write_data_headers(reading.ends, reading.stations, session.log_name, session.summary_date);
}

}  // namespace linkstat
