// Discovery pass: which station is which end is known only from the order of the first two
// reports, so nothing about the calls themselves is checked.
#include "input/station_discovery.h"

namespace linkstat {

void discover_link_stations(status_reader& reader, link_stations& stations) {
    status_record record;
    for (int end = MY; end < link_end_count;) {
        line_kind kind = read_status_record(reader, record);
        if (kind == line_kind::end_of_log) return;
        if (kind != line_kind::report) continue;
        stations.call[end] = pad_field(record.fields[secondstr]);
        stations.call_found[end] = true;
        ++end;
    }
}

}  // namespace linkstat
