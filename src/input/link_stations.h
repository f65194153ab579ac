// The two ends of a link and their calls, as the discovery pass leaves them; kept apart from the
// reader so that whatever names a link end does not pull in the line reading.
#pragma once

#include "input/status_record.h"

namespace linkstat {

enum link_end { MY, HS, link_end_count };

// Each end's name as the outputs print it.
inline constexpr const char* link_end_names[link_end_count] = {"MY", "HS"};

// The two calls and whether each was found; a call not found is empty text. With `my_given`
// (--my), the MY call was given before the log was read (matched in any letter case, and
// `my_seen` once a report of it gave the log's own spelling), and the HS end is the first other
// call of a line that reads as a report.
struct link_stations {
    padded_field call[link_end_count];
    bool call_found[link_end_count];
    bool my_given;
    bool my_seen;
};

// Clears both calls and both found flags.
inline void reset_link_stations(link_stations& stations) {
    stations = link_stations{};
}

// Whether the discovery pass found both ends.
inline bool both_stations_found(const link_stations& stations) {
    return stations.call_found[MY] && stations.call_found[HS];
}

}  // namespace linkstat
