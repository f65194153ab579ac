// The follow's console: on a terminal a block of a few lines redrawn in place at each update,
// elsewhere one line per update, and for other programs one JSON row per link end and update.
#pragma once

#include <cstdint>
#include <string_view>

#include "input/link_stations.h"
#include "input/status_record.h"
#include "output/csv_table.h"
#include "output/text_sink.h"
#include "stats/link_totals.h"

namespace linkstat {

// The fields of an end's last report that the console shows, copied out of the reader: its
// time, modulation, SNR and throughput as the log wrote them (cut to 8 bytes).
struct last_report {
    bool any;
    char text[4][8];
    unsigned char length[4];
};

// Keeps the shown fields of `record`.
void keep_last_report(last_report& last, const status_record& record);

// What one update shows.
struct follow_view {
    std::string_view fname0;
    const link_stations* stations;
    const link_totals* totals;  // both ends
    const last_report* last;    // both ends
    const char* updated;        // the update's local time, "HH:MM:SS"
    long long quiet_seconds;    // since the log last grew
    bool ended;                 // the follow has ended
};

// Most lines the block takes on the terminal.
inline constexpr int follow_block_lines = 12;

// Writes the block, over the `lines_before` lines that the last one took (0 at first), with the
// terminal's own control sequences; returns the lines it took.
int write_follow_block(text_sink& out, const follow_view& view, int lines_before);

// Writes the update as one line, for a console that is not a terminal.
void write_follow_line(text_sink& out, const follow_view& view);

// Writes the --json rows of the session so far, each with "updated" (`updated_iso`, the update's
// local date and time) as its last key; `rows` is a memory sink of the caller's to make them in,
// kept from update to update so that none takes memory of its own.
void write_follow_rows(text_sink& out, text_sink& rows, std::string_view log,
                       const log_table_facts& facts, std::string_view updated_iso);

}  // namespace linkstat
