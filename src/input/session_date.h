// The date of a session: a report holds only the time of day, so the date comes from the log's
// own file name, or else from its modification time taken as the session's end.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

namespace linkstat {

// Where a session's date came from; `none` for a log with neither (standard input).
enum class date_source { none, name, mtime };

// Each source's name as the table and the index print it.
inline constexpr const char* date_source_names[] = {"", "name", "mtime"};

// A day counted from 1970-01-01 in the proleptic Gregorian calendar.
using civil_day = std::int32_t;

struct session_date {
    date_source source;
    civil_day day;  // the day the session started; read only when source is not none
};

// The day of year-month-day (month and day already checked).
civil_day day_of(int year, int month, int day);

// The room format_day needs: the ten characters and the terminating zero.
constexpr int day_text_size = 11;

// "YYYY-MM-DD" of `day` into `text`, which holds day_text_size bytes; returns 10.
int format_day(civil_day day, char* text);

// The day of a "YYYY-MM-DD" text that names a real date, or false.
bool read_date_argument(std::string_view text, civil_day& day);

// The day of the first real date in `own_name` written as YYYY-MM-DD or YYYYMMDD with no digit
// next to it, or false.
bool date_in_name(std::string_view own_name, civil_day& day);

// The part of `path` after its last folder separator.
std::string_view own_name(std::string_view path);

// The session's date: the name's when it has one, else the local date (TZ) of `mtime` less the
// `days_crossed` midnights that its times passed, else none. Uses std::localtime: one thread.
session_date date_session(std::string_view path, bool has_mtime, std::time_t mtime,
                          int days_crossed);

}  // namespace linkstat
