// The first reading of the log: the first report names the MY end, the second the HS end.
#pragma once

#include "input/line_reader.h"
#include "input/link_stations.h"

namespace linkstat {

// Takes the call of `record`, a report, for the first end not yet found; returns that end, or
// link_end_count when both were found already.
int note_link_station(link_stations& stations, const status_record& record);

// Reads up to the second report and takes its call and the first one's.
void discover_link_stations(status_reader& reader, link_stations& stations);

}  // namespace linkstat
