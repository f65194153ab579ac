// Discovery pass: which station is which end is known only from the order of the first two
// reports, so nothing about the calls themselves is checked.
#include "input/station_discovery.h"

namespace linkstat {

int note_link_station(link_stations& stations, const status_record& record) {
    int end = MY;
    while (end < link_end_count && stations.call_found[end])
        ++end;
    if (end == link_end_count) return end;
    stations.call[end] = pad_field(record.fields[secondstr]);
    stations.call_found[end] = true;
    return end;
}

void discover_link_stations(status_reader& reader, link_stations& stations) {
    status_record record;
    while (!both_stations_found(stations)) {
        line_kind kind = read_status_record(reader, record);
        if (kind == line_kind::end_of_log) return;
        if (kind == line_kind::report) note_link_station(stations, record);
    }
}

}  // namespace linkstat
