// Civil dates as day counts, so that a day before or after is plain arithmetic; the conversion
// is the usual one through 400-year eras, exact for every year a log can have.
#include "input/session_date.h"

#include <cstdio>

#include "platform/paths.h"

namespace linkstat {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table, so it must be 1 to 12; real_date tests that range before it calls
// here.
int month_days(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// The number of `count` digits at `text`, or -1 when one is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    // A text that ends too soon gives the same -1 as a character that is no digit, so callers may
    // ask for digits past the end.
    if (at + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool real_date(int year, int month, int day) {
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= month_days(year, month);
}

// The date written at `at` in one of the two forms, ending at `end`, or false.
bool date_at(std::string_view text, std::size_t at, bool dashed, civil_day& day, std::size_t& end) {
    int year = digits(text, at, 4);
    std::size_t m = at + 4;
    if (dashed) {
        // Each length test stands before the read it guards. The two digits after the second dash
        // are left to digits, which checks the length itself.
        if (m >= text.size() || text[m] != '-' || m + 3 >= text.size() || text[m + 3] != '-')
            return false;
        ++m;
    }
    int month = digits(text, m, 2);
    std::size_t d = m + 2 + (dashed ? 1 : 0);
    int dd = digits(text, d, 2);
    // `day` and `end` are written only after every check has passed, so a failed try leaves the
    // caller's values as they were.
    if (year < 0 || month < 0 || dd < 0 || !real_date(year, month, dd)) return false;
    day = day_of(year, month, dd);
    end = d + 2;
    return true;
}

}  // namespace

civil_day day_of(int year, int month, int day) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before, so 2024-02-29 falls in year 2023.
    year -= month <= 2;
    // Division truncates toward zero, so a negative year is first lowered by 399 to round down:
    // year -1 gives era -1 and year_of_era 399.
    int era = (year >= 0 ? year : year - 399) / 400;
    int year_of_era = year - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
    // March, 31 for April, 61 for May.
    int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01,
    // which thus becomes day 0.
    return era * 146097 + day_of_era - 719468;
}

int format_day(civil_day day, char* text) {
    int z = day + 719468;
    int era = (z >= 0 ? z : z - 146096) / 146097;
    int day_of_era = z - era * 146097;
    // The leap days are taken out before dividing by 365. On the era's last day, 146096 - 100 + 4
    // - 1 = 145999 gives year 399; undivided by this correction it would give 400.
    int year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int mp = (5 * day_of_year + 2) / 153;
    int d = day_of_year - (153 * mp + 2) / 5 + 1;
    int m = mp < 10 ? mp + 3 : mp - 9;
    int y = year_of_era + era * 400 + (m <= 2);
    // The remainder keeps a year past 9999 to four digits, so that the text still fits: 10000
    // prints as 0000.
    std::snprintf(text, day_text_size, "%04d-%02d-%02d", y % 10000, m, d);
    return 10;
}

bool read_date_argument(std::string_view text, civil_day& day) {
    std::size_t end = 0;
    return text.size() == 10 && date_at(text, 0, true, day, end);
}

bool date_in_name(std::string_view name, civil_day& day) {
    for (std::size_t at = 0; at < name.size(); ++at) {
        // A date may start only at the first digit of a run, so 1202612011 is not searched from
        // its second digit.
        if (!is_digit(name[at]) || (at > 0 && is_digit(name[at - 1]))) continue;
        for (bool dashed : {true, false}) {
            std::size_t end = 0;
            if (date_at(name, at, dashed, day, end) && (end == name.size() || !is_digit(name[end])))
                return true;
        }
    }
    return false;
}

std::string_view own_name(std::string_view path) {
    return path.substr(directory_length(path));
}

session_date date_session(std::string_view path, bool has_mtime, std::time_t mtime,
                          int days_crossed) {
    session_date date{date_source::none, 0};
    if (date_in_name(own_name(path), date.day)) {
        date.source = date_source::name;
        return date;
    }
    // A null from std::localtime is handled like a missing time: the source stays none.
    const std::tm* local = has_mtime ? std::localtime(&mtime) : nullptr;
    if (!local) return date;
    date.source = date_source::mtime;
    // tm_year counts from 1900 and tm_mon from 0. A log last written on 2 December whose times
    // passed one midnight is dated 1 December.
    date.day = day_of(local->tm_year + 1900, local->tm_mon + 1, local->tm_mday) - days_crossed;
    return date;
}

}  // namespace linkstat
