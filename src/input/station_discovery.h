// The first reading of the log: the first report names the MY end, the second the HS end.
#pragma once

#include <string_view>

#include "input/line_reader.h"
#include "input/link_stations.h"

namespace linkstat {

// Whether `call` can be the MY end's call: one to nine bytes, the longest call a report keeps.
bool valid_my_call(std::string_view call);

// Cleared stations whose MY end is `call` (valid), or plainly cleared for a null `call`.
link_stations starting_stations(const char* call);

// Takes the call of `record`, a report, for the first end not yet found; returns that end, or
// link_end_count when none was named (both found already, or the given MY call again).
int note_link_station(link_stations& stations, const status_record& record);

// Reads up to the second report and takes its call and the first one's.
void discover_link_stations(status_reader& reader, link_stations& stations);

}  // namespace linkstat
