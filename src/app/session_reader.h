// The one reader of a log under every mode: it opens a named log (or standard input), reads it
// in two passes (the single run's, by blocks or in turn) or in one (the table's and the site's),
// settles what it found into the session's facts, and says why a log failed. Its reading state
// lives in session_reading between calls, so that a later call can go on where one stopped.
#pragma once

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/options.h"
#include "input/line_reader.h"
#include "input/link_stations.h"
#include "input/station_discovery.h"
#include "input/status_record.h"
#include "output/data_files.h"
#include "output/report_series.h"
#include "output/session_facts.h"
#include "stats/hour_totals.h"
#include "stats/link_totals.h"

namespace linkstat {

// What a session page keeps of a log beside its facts, each null when not kept.
struct session_extras {
    report_series* series;  // both ends' chart series
    hour_totals* hours;     // both ends' reports by hour
};

// A report copied out of the reader, whose bytes the next line replaces.
struct kept_report {
    char text[field_count][32];
    status_record record;

    static_assert(sizeof text[0] >= time_field_capacity && sizeof text[0] >= field_capacity &&
                      sizeof text[0] >= short_field_bytes,
                  "every field and its padding fit");

    void keep(const status_record& from) {
        for (int f = 0; f < field_count; ++f) {
            field_span field = from.fields[f];
            std::size_t n = field.len > short_field_bytes ? field.len : short_field_bytes;
            std::memcpy(text[f], field.text, n);
            record.fields[f] = {text[f], field.len};
        }
    }
};

// The reading of one log: where the reader stands, the ends found, the sums so far, and the
// first report while it waits for the second to name the HS end. Made once and used for log
// after log; the reader's buffers, most of its size, are left unfilled until a log is begun.
struct session_reading {
    status_reader reader;
    std::FILE* log = nullptr;  // null between logs
    link_stations stations;
    link_totals totals[link_end_count];
    // Each end's data file (with no sink, only its times, for the table and the site).
    data_file ends[link_end_count];
    session_extras extras;
    kept_report first;
    bool first_waits = false;
    line_doubts doubts;  // of the lines read since the log was begun
};

// Opens the log `fname` for the single run: false, with why in `why`, when it cannot be.
bool open_session_log(session_reading& session, const std::string& fname, read_failure& why);

// Starts the sums of the open log from `start` (cleared, or with the MY call given), keeping
// the chart series and hour totals of `extras`, emptied here.
void begin_session(session_reading& session, const link_stations& start,
                   const session_extras& extras = {nullptr, nullptr});

// The single run's first pass: finds both ends, then goes back to the top. A failed read or
// rewind marks the reader failed.
void find_link_ends(session_reading& session);

// The single run's second pass, when both ends were found: every report routed into the sums
// and the data files, in blocks on `jobs` workers for a large log, else in turn. A failed read
// marks the reader failed.
void read_every_report(session_reading& session, int jobs);

// The one pass: reads from where the reader stands to the end of the log, finding the ends as
// it goes. The first report waits until the second names the HS end, then goes first.
void read_new_reports(session_reading& session);

// What the reading found so far, into `facts` (all but the date): a log whose HS end never
// reported counts nothing, and a read error or a log cut or rewritten while read is
// cannot_read. Empties the extras of a log without both ends.
void settle_session(session_reading& session, log_table_facts& facts);

// Closes the log of the session, unless it is standard input.
void close_session_log(session_reading& session);

// The whole one pass over the open `log` from `start` with `extras` (and then the digest of its
// bytes), settled into `facts`; the log stays open.
void read_session(session_reading& session, std::FILE* log, const link_stations& start,
                  const session_extras& extras, log_table_facts& facts);

// What "-" names on the command line: a file of that name, standard input, or standard input
// already read whole by an earlier "-" (a log with no report).
enum class dash_name { file, input, spent_input };

// One named log as its reading left it: its facts and, for the thread that dates it and says
// why it failed, its modification time and the reason.
struct named_session {
    log_table_facts facts;
    line_doubts doubts;
    read_failure why;
    bool has_mtime;
    std::time_t mtime;
};

// Opens the log typed as `name` (standard input as `dash` says), reads it as read_session does
// into `out` and closes it; a log that cannot be opened is cannot_open.
void read_named_session(session_reading& session, const char* name, dash_name dash,
                        const link_stations& start, const session_extras& extras,
                        named_session& out);

// Dates the session of log `name` from its name or its modification time. Uses
// std::localtime: only one thread may call it at a time.
void date_named_session(const char* name, named_session& session);

// Whether the logs typed as `a` and `b` hold the same bytes, compared whole. One thread only.
bool same_log_bytes(const char* a, const char* b);

// Says, once for the log `name`, the doubts about its lines that its reading met: lines taken
// as reports that do not read as one, and lines that read as reports passed over as short.
void report_line_doubts(std::FILE* errors, std::string_view name, const line_doubts& doubts);

// Says "Cannot read" of the log `fname`, and why.
void report_unread_log(std::FILE* errors, const std::string& fname, const read_failure& why);

// Says what the single run says of a log it cannot open or read, and why.
void report_failed_log(std::FILE* errors, const char* name, log_status status,
                       const read_failure& why);

// Whether a log of this status and date belongs to the period that `o` asks for: a log that
// could not be opened or read always does, so that its failure is seen; an undated one only
// without a period.
bool log_in_period(const options& o, log_status status, const session_date& date);

}  // namespace linkstat
