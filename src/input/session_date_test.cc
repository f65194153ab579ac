// Tests of a session's date: the date written in a log's own name, the period's dates, and the
// modification time as the session's end in the local time zone.
#include "input/session_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace linkstat {
namespace {

// TZ for the std::localtime of this process, or TZ removed for a null `tz`.
void set_time_zone(const char* tz) {
#ifdef _WIN32
    _putenv_s("TZ", tz ? tz : "");
    _tzset();
#else
    if (tz)
        setenv("TZ", tz, 1);
    else
        unsetenv("TZ");
    tzset();
#endif
}

std::string text_of(civil_day day) {
    char text[11];
    return std::string(text, static_cast<std::size_t>(format_day(day, text)));
}

TEST(SessionDate, DaysCountFromTheEpochBothWays) {
    EXPECT_EQ(day_of(1970, 1, 1), 0);
    EXPECT_EQ(day_of(2000, 3, 1), 11017);
    EXPECT_EQ(day_of(1969, 12, 31), -1);
    for (civil_day day : {-1, 0, 59, 11016, 11017, 20818, 2932896})
        EXPECT_EQ(day_of(std::stoi(text_of(day).substr(0, 4)), std::stoi(text_of(day).substr(5, 2)),
                         std::stoi(text_of(day).substr(8, 2))),
                  day)
            << text_of(day);
    EXPECT_EQ(text_of(day_of(2024, 2, 29)), "2024-02-29");
}

TEST(SessionDate, TheFirstRealDateOfTheOwnName) {
    struct test_case {
        const char* path;
        const char* date;  // null: none
    };
    const std::vector<test_case> cases = {
        {"station_2026-12-01.log", "2026-12-01"},
        {"20261201.log", "2026-12-01"},
        {"dir2026-11-30/log_20261202_2026-12-03", "2026-12-02"},  // the folder does not count
        {"a2026-13-01b20261204", "2026-12-04"},                   // no 13th month
        {"2026-02-29 then 2028-02-29", "2028-02-29"},             // 2026 has no leap day
        {"1202612011", nullptr},                                  // digits on either side
        {"12026-12-01", nullptr},                                 // a digit before alone
        {"12026-12-01 2026-12-05", "2026-12-05"},                 // the next date then
        {"202612015", nullptr},                                   // a digit after alone
        {"2026-12-1.log", nullptr},
        {"2026121.log", nullptr},
        {"2026_12_01.log", nullptr},
        {"", nullptr},
        {"x-2026-12-31", "2026-12-31"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.path);
        civil_day day = -5;
        bool found = date_in_name(own_name(c.path), day);
        EXPECT_EQ(found, c.date != nullptr);
        if (found && c.date) {
            EXPECT_EQ(text_of(day), c.date);
        }
    }
}

TEST(SessionDate, ThePeriodsDatesAreRealDates) {
    civil_day day = 0;
    EXPECT_TRUE(read_date_argument("2026-12-01", day));
    EXPECT_EQ(text_of(day), "2026-12-01");
    for (const char* wrong :
         {"20261201", "2026-12-32", "2026-02-29", "2026-12-01x", "", "2026-1-01"})
        EXPECT_FALSE(read_date_argument(wrong, day)) << wrong;
}

TEST(SessionDate, TheModificationTimeIsTheEndInTheLocalZone) {
    // 2026-12-01 23:30 UTC: already the 2nd east of Greenwich, still the 1st west of it.
    const std::time_t end =
        static_cast<std::time_t>(day_of(2026, 12, 1)) * 86400 + 23 * 3600 + 1800;
    struct test_case {
        const char* tz;
        int days_crossed;
        const char* date;
    };
    const std::vector<test_case> cases = {
        {"UTC0", 0, "2026-12-01"},
        {"EST+5", 0, "2026-12-01"},
        {"CET-1", 0, "2026-12-02"},
        {"CET-1", 1, "2026-12-01"},
    };
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.tz);
        set_time_zone(c.tz);
        session_date date = date_session("dir/station.log", true, end, c.days_crossed);
        EXPECT_EQ(date.source, date_source::mtime);
        EXPECT_EQ(text_of(date.day), c.date);
        EXPECT_EQ(date_session("dir/s_2026-11-05.log", true, end, 1).source, date_source::name);
    }
    set_time_zone(old ? saved.c_str() : nullptr);
    EXPECT_EQ(date_session("-", false, 0, 0).source, date_source::none);
}

}  // namespace
}  // namespace linkstat
