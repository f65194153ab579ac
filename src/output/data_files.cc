// Data file writing; a data line is assembled straight into the output buffer.
#include "output/data_files.h"

#include <cstring>

#include "input/word_bytes.h"

namespace linkstat {
namespace {

char* put_field(char* out, field_span field) {
    std::memcpy(out, field.text, short_field_bytes);
    return out + field.len;
}

// Two characters of the time, fewer where the time field is shorter.
char* put_time_pair(char* out, field_span time, int at) {
    for (int i = at; i < at + 2 && i < time.len; ++i)
        *out++ = time.text[i];
    return out;
}

// HH/MM/SS from a time of six characters or more: eight fixed stores instead of three loops
// that test the time's length at every character.
char* put_full_time(char* out, const char* t) {
    const char slashed[8] = {t[0], t[1], '/', t[2], t[3], '/', t[4], t[5]};
    std::memcpy(out, slashed, sizeof slashed);
    return out + sizeof slashed;
}

char* put_time(char* out, field_span time) {
    if (time.len >= 6) return put_full_time(out, time.text);
    out = put_time_pair(out, time, 0);
    *out++ = '/';
    out = put_time_pair(out, time, 2);
    *out++ = '/';
    return put_time_pair(out, time, 4);
}

bool note_time(data_file_times& times, field_span time) {
    int t = counted_seconds(time);
    if (t < 0) return false;
    append_times(times, one_counted_time(t));
    return true;
}

// "#H/M/S   mod  b tp SNR df phs ecc pwr": the quantities' labels. The HS header has one
// blank more before "phs"; old batch files expect both as they are.
void write_column_header(text_sink& file, link_end end) {
    sink_write(file, "#H/M/S   mod ");
    for (int q = 0; q < quantity_count; ++q) {
        sink_write(file, end == HS && q == phs ? "  " : " ");
        sink_write(file, quantities[q].label);
    }
    sink_write(file, "\n");
}

}  // namespace

int counted_seconds(field_span time) {
    if (time.len < 6) return -1;
    // The six characters as the low bytes of one word, the first lowest on either byte order,
    // each as its digit's value: one test for all six, which cost a loop's six before.
    std::uint64_t w = load_word(time.text);
    if constexpr (!words_are_little_endian) w = __builtin_bswap64(w);
    constexpr std::uint64_t six = 0x0000FFFFFFFFFFFFull;
    constexpr std::uint64_t highs = 0x0000808080808080ull;
    std::uint64_t d = (w ^ (byte_ones * '0')) & six;
    if (bytes_above_nine(d, highs) != 0) return -1;
    std::uint64_t pairs = digit_pairs(d);
    return static_cast<int>((pairs & 0xFF) * 3600 + ((pairs >> 16) & 0xFF) * 60 +
                            ((pairs >> 32) & 0xFF));
}

void write_data_header(text_sink& file, link_end end, const link_stations& stations,
                       std::string_view log_name, const char* summary_date) {
    sink_write(file, "#Status data for ");
    sink_write(file, stations.call[end].text);
    sink_write(file, ".\n#Input file is [");
    // A line end in the name would start a line that gnuplot plots as data.
    sink_write_on_line(file, log_name);
    sink_write(file, "].\n#Summary date: ");
    sink_write(file, summary_date);
    sink_write(file, "\n#(ecc = \"XX\" written as \"110\")\n\n");
    write_column_header(file, end);
}

void write_data_headers(const data_file files[link_end_count], const link_stations& stations,
                        std::string_view log_name, const char* summary_date) {
    for (int end = MY; end < link_end_count; ++end) {
        write_data_header(*files[end].sink, static_cast<link_end>(end), stations, log_name,
                          summary_date);
    }
}

bool write_data_line(data_file& file, const status_record& record) {
    field_span time = record.fields[firststr];
    if (!file.sink) return note_time(file.times, time);
    text_sink& sink = *file.sink;
    char* out = put_time(sink_reserve(sink, max_data_line), time);
    *out++ = ' ';
    out = put_field(out, record.fields[thirdstr]);
    for (const quantity_info& q : quantities) {
        *out++ = ' ';
        out = put_field(out, record.fields[q.field]);
    }
    if (sink.crlf) *out++ = '\r';
    *out++ = '\n';
    sink_commit(sink, out);
    return note_time(file.times, time);
}

int days_before(const data_file_times& times, const data_file_times& later) {
    if (!times.any_counted || !later.any_counted) return 0;
    return times.midnights + (is_next_day(times.last, later.first) ? 1 : 0);
}

void append_times(data_file_times& times, const data_file_times& later) {
    if (!later.any_counted) return;
    if (!times.any_counted) {
        times = later;
        return;
    }
    int days = days_before(times, later);
    std::int64_t shift = std::int64_t{seconds_per_day} * days;
    if (later.earliest + shift < times.earliest) times.earliest = later.earliest + shift;
    if (later.latest + shift > times.latest) times.latest = later.latest + shift;
    times.midnights = days + later.midnights;
    times.last = later.last;
}

std::int64_t time_line_span(const data_file_times& times) {
    return times.any_counted ? times.latest - times.earliest : 0;
}

bool passes_midnight(const data_file_times& times) {
    return times.midnights > 0;
}

bool starts_next_day(const data_file_times& end, const data_file_times& other) {
    return end.any_counted && other.any_counted && end.first < other.first - seconds_per_day / 2;
}

bool starts_day_after(const data_file files[link_end_count], int end, bool my_given) {
    if (end == MY && !my_given) return false;
    return starts_next_day(files[end].times, files[end == MY ? HS : MY].times);
}

}  // namespace linkstat
