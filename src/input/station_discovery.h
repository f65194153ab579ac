// The first reading of the log: the first report names the MY end, the second the HS end.
#pragma once

#include "input/line_reader.h"

namespace linkstat {

enum link_end { MY, HS, link_end_count };

// The two calls and whether each was found; a call not found is empty text.
struct link_stations {
    record_field call[link_end_count];
    bool call_found[link_end_count];
};

// Clears both calls and both found flags.
void reset_link_stations(link_stations& stations);

// Reads up to the second report and takes its call and the first one's.
void discover_link_stations(status_reader& reader, link_stations& stations);

// Whether the discovery pass found both ends.
bool both_stations_found(const link_stations& stations);

}  // namespace linkstat
