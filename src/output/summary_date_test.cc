// Tests of the summary date: its form, its clock, and a room too small for it.
#include "output/summary_date.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <string>

namespace linkstat {
namespace {

// The stamp's form: digits, with "." and ":" and one space where "DD.MM.YY HH:MM:SS" has them.
bool has_stamp_form(const std::string& text) {
    const std::string form = "00.00.00 00:00:00";
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (form[i] == '0' ? !digit : text[i] != form[i]) return false;
    }
    return true;
}

TEST(SummaryDate, IsTheLocalTimeOfTheRun) {
    char text[80];
    std::time_t before = std::time(nullptr);
    stamp_summary_date(text, sizeof text);
    std::time_t after = std::time(nullptr);
    ASSERT_TRUE(has_stamp_form(text)) << text;
    // The stamp is the local time of a second between the two reads of the clock.
    bool matched = false;
    for (std::time_t t = before; t <= after && !matched; ++t) {
        char expected[80];
        std::strftime(expected, sizeof expected, "%d.%m.%y %H:%M:%S", std::localtime(&t));
        matched = std::strcmp(text, expected) == 0;
    }
    EXPECT_TRUE(matched) << text;
}

TEST(SummaryDate, FitsItsRoomAndNoLess) {
    char text[summary_date_room];
    stamp_summary_date(text, sizeof text);
    EXPECT_TRUE(has_stamp_form(text)) << text;
    char small[summary_date_room - 1];
    std::memset(small, 'x', sizeof small);
    stamp_summary_date(small, sizeof small);
    EXPECT_STREQ(small, "");
}

}  // namespace
}  // namespace linkstat
