// The site's index page: one record of fixed size per session, kept from the reading of its log
// to the end of the run, and the page that leads to every session's page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/link_stations.h"
#include "input/session_date.h"
#include "output/data_files.h"
#include "output/session_facts.h"
#include "output/text_sink.h"
#include "stats/hour_totals.h"
#include "stats/link_totals.h"

namespace linkstat {

inline constexpr std::uint32_t no_log = 0xFFFFFFFFu;

// What the index keeps of one log: everything it shows is computed again from these sums.
struct session_record {
    log_status status;
    session_date date;
    std::uint32_t page;     // its page's number among the logs of its own name (1, 2, ...), or 0
    std::uint32_t same_as;  // passed over: the log of the same bytes that is kept; else no_log
    bool own_output;        // passed over: one of linkstat's own outputs
    link_stations stations;
    link_totals totals[link_end_count];
    data_file_times times[link_end_count];
    hour_totals hours[link_end_count];
    std::uint64_t size;    // of the log's bytes, with the digest to find the same session again
    std::uint64_t digest;  // of the log's bytes
};

// The longest name of a file within a folder, in bytes, that every system allows (NAME_MAX on
// POSIX; 255 UTF-16 units on Windows, never fewer than the bytes).
inline constexpr std::size_t max_page_name_bytes = 255;

// The page whose name the index takes: no session's page may have it, letter case folded.
inline constexpr const char* index_page_name = "index.html";

// A session page's file name in the site's folder: the log's own name, "-N" for page N of that
// own name (the Nth, or the next whose name is free), and ".html". An own name too long for
// that to fit max_page_name_bytes is cut, at a character's start, and followed by "~" and eight
// hex digits of a digest of the whole own name, so that two long names keep two pages.
std::string site_page_name(std::string_view log, std::uint32_t page);

// That page's name as a relative URL: every byte but letters, digits and - . _ ~ as %XX, so
// that no name can be read as a scheme, a query or a fragment.
std::string site_page_href(std::string_view log, std::uint32_t page);

// A session on one time line: its first and last counted report, in seconds from its first
// day's midnight; `any` is false without a counted report.
struct session_span {
    bool any;
    std::int64_t first, last;
};

// The span of a session whose either end may begin after midnight (with --my the MY end need
// not report first).
session_span span_of_session(const session_record& r);

// An hour cell's share of "XX" reports in whole percent, rounded half up.
long long xx_percent(const hour_cell& cell);

// Where a session stands in the site's time order: its date's first second (from 1970, no
// zone) plus its first report's time of day. Undated sessions come after every dated one.
struct session_start {
    bool dated;
    std::int64_t seconds;
};
session_start start_of_session(const session_record& record);

// How the index lists a log: in the sessions table (a session, or a log that failed), apart
// (no report, or with --my none of that call), or not at all (passed over, or outside the
// period).
enum class site_listing { session, no_reports, my_call_absent, passed_over, outside };
site_listing listing_of(const session_record& record, bool shown);

// The records of the sessions table, oldest first by start_of_session, in argument order among
// equals.
std::vector<std::size_t> sessions_in_time_order(const session_record* sessions, const bool* shown,
                                                std::size_t count);

struct site_index_inputs {
    const char* const* logs;         // as given, one per record
    const session_record* sessions;  // in argument order
    const bool* shown;               // per record: within the period
    std::size_t count;
    const char* my_call;  // --my, or null for the first session's MY call
    const char* run_date;
};

// What the console line of a site counts.
struct site_counts {
    std::int64_t sessions, far_stations;
    std::int64_t duplicates, own_outputs, no_reports, my_call_absent, not_enough_data;
};
site_counts count_site(const site_index_inputs& in);

// The whole index page. Its bytes depend on the inputs alone.
void write_site_index(text_sink& out, const site_index_inputs& in);

}  // namespace linkstat
