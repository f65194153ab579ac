// Discovery pass: which station is which end is known only from the order of the first two
// reports, so nothing about the calls themselves is checked.
#include "input/station_discovery.h"

#include <cstring>

namespace linkstat {

bool valid_my_call(std::string_view call) {
    return !call.empty() && call.size() <= field_capacity;
}

link_stations starting_stations(const char* call) {
    link_stations stations{};
    if (!call) return stations;
    char text[short_field_bytes] = {};
    std::size_t len = std::strlen(call);
    // A longer call is cut to field_capacity, which bounds the copy below.
    if (len > field_capacity) len = field_capacity;
    std::memcpy(text, call, len);
    // The given call is padded just as note_link_station pads a report's, so same_padded compares
    // like with like.
    stations.call[MY] = pad_field({text, static_cast<unsigned char>(len)});
    stations.call_found[MY] = true;
    stations.my_given = true;
    return stations;
}

int note_link_station(link_stations& stations, const status_record& record) {
    int end = MY;
    // With a given MY call this search starts out at the HS end, since call_found[MY] is already
    // set.
    while (end < link_end_count && stations.call_found[end])
        ++end;
    if (end == link_end_count) return end;
    padded_field call = pad_field(record.fields[secondstr]);
    // Only a given MY call is skipped when it comes again. Without one, two reports with the same
    // call fill both ends.
    if (stations.my_given && same_padded(call, stations.call[MY])) return link_end_count;
    stations.call[end] = call;
    stations.call_found[end] = true;
    return end;
}

void discover_link_stations(status_reader& reader, link_stations& stations) {
    status_record record;
    // The test comes before each read, so nothing after the report that names the last end is
    // consumed. A log that ends sooner leaves an end not found.
    while (!both_stations_found(stations)) {
        line_kind kind = read_status_record(reader, record);
        if (kind == line_kind::end_of_log) return;
        if (kind == line_kind::report) note_link_station(stations, record);
    }
}

}  // namespace linkstat
