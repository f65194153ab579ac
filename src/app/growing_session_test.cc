// Tests of the growing session: fed a log in stretches that end anywhere, partial lines too,
// it must count at each step what one reading of the log up to its last line end counts, and
// at the end what one reading of the whole log counts.
#include "app/growing_session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "input/station_discovery.h"
#include "unit_support.h"

namespace linkstat {
namespace {

// A report line long enough to be one.
std::string line(const std::string& fields) {
    return fields + std::string(fields.size() < 40 ? 40 - fields.size() : 0, ' ') + "\r\n";
}

// What one reading of `bytes` counts, as the table run reads a log.
log_table_facts single_reading(const std::string& bytes, const char* my_call) {
    auto reading = std::make_unique<session_reading>();
    std::FILE* file = test_support::log_file(bytes);
    log_table_facts facts{};
    read_session(*reading, file, starting_stations(my_call), {nullptr, nullptr}, facts);
    std::fclose(file);
    return facts;
}

void expect_same_counts(const growing_session& session, const log_table_facts& expected) {
    for (int end = MY; end < link_end_count; ++end) {
        SCOPED_TRACE(end);
        const session_reading& reading = session.reading;
        EXPECT_EQ(reading.totals[end], expected.totals[end]);
        EXPECT_EQ(reading.stations.call_found[end], expected.stations.call_found[end]);
        EXPECT_EQ(reading.ends[end].times.last, expected.times[end].last);
        EXPECT_EQ(time_line_span(reading.ends[end].times), time_line_span(expected.times[end]));
    }
}

// The log's bytes up to the last line end of its first `size` bytes.
std::string complete_lines(const std::string& log, std::size_t size) {
    std::size_t lf = log.rfind('\n', size == 0 ? 0 : size - 1);
    return lf == std::string::npos || size == 0 ? "" : log.substr(0, lf + 1);
}

TEST(GrowingSession, CountsAtEachStepWhatOneReadingOfTheCompleteLinesCounts) {
    const std::string a = line("235950 DL1ABC 8P2A 1 90 18 10 9 40 41");
    const std::string b = line("235955 W1XYZ 16P4A -2 120 21 -7 11 XX 52");
    const std::string a2 = line("000005 DL1ABC QPSM 0 60 15 12 8 35 39");
    const std::string b2 = line("000010 W1XYZ BPSM 3 20 9 -9 10 55 50");
    const std::string x = line("000020 K9OTHER 8PSM 1 1 1 1 1 1 1");
    const std::string comment = "# link established\n";
    // Longer than the reader's buffer: handed out in pieces, and scanned for its end in many.
    const std::string long_comment = "#" + std::string(300 * 1024, 'c') + "\n";
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += (i % 3 ? a : b) + (i % 5 ? a2 : b2);
    struct test_case {
        const char* what;
        std::string log;
        const char* my_call = nullptr;
    };
    const std::vector<test_case> cases = {
        {"both ends, across midnight", comment + a + b + a2 + b2 + many},
        {"the ends found late, after other lines", comment + comment + a + comment + x + b + many},
        {"a long line among the reports", a + b + long_comment + many + long_comment + a2},
        {"a Ctrl-Z ends the log", a + b + a2 + "\x1a" + b2 + many},
        {"a Ctrl-Z before the far end", a + a2 + "\x1a" + b + many},
        {"--my: its reports before the far end's", a + a2 + a + b + many, "DL1ABC"},
        {"--my: a call that never reports", many, "K0NONE"},
        {"a last line without its line end", many + "000030 W1XYZ BPSM 3 20 9 -9 10 55 50"},
    };
    std::mt19937 random(11);
    auto session = std::make_unique<growing_session>();
    last_report last[link_end_count];
    const data_file no_files[link_end_count] = {{{}, nullptr, {}}, {{}, nullptr, {}}};
    for (const test_case& c : cases) {
        for (std::size_t most_step : {1u, 7u, 300u, 70000u}) {
            if (c.log.size() > 100000 && most_step < 300) continue;  // the time a byte at a time
            SCOPED_TRACE(std::string(c.what) + ", steps up to " + std::to_string(most_step));
            std::FILE* file = std::tmpfile();
            ASSERT_NE(file, nullptr);
            start_growing_session(*session, starting_stations(c.my_call), no_files, nullptr, last,
                                  "LOG", "");
            std::size_t size = 0;
            while (size < c.log.size()) {
                std::size_t step = 1 + random() % most_step;
                if (step > c.log.size() - size) step = c.log.size() - size;
                ASSERT_EQ(std::fwrite(c.log.data() + size, 1, step, file), step);
                ASSERT_EQ(std::fflush(file), 0);
                size += step;
                // Checked at a few steps only: a reading of the prefix per byte would be slow.
                if (random() % 16 != 0 && size < c.log.size()) {
                    ASSERT_TRUE(advance_session(*session, fileno(file), size, false));
                    continue;
                }
                ASSERT_TRUE(advance_session(*session, fileno(file), size, false));
                expect_same_counts(*session,
                                   single_reading(complete_lines(c.log, size), c.my_call));
            }
            ASSERT_TRUE(advance_session(*session, fileno(file), size, true));
            expect_same_counts(*session, single_reading(c.log, c.my_call));
            std::fclose(file);
        }
    }
}

TEST(GrowingSession, FindsTheEndOfTheCompleteLines) {
    std::FILE* file = test_support::log_file("ab\ncd\nef");
    ASSERT_NE(file, nullptr);
    int fd = fileno(file);
    EXPECT_EQ(end_of_complete_lines(fd, 0, 8), 6);
    EXPECT_EQ(end_of_complete_lines(fd, 0, 6), 6);
    EXPECT_EQ(end_of_complete_lines(fd, 0, 5), 3);
    EXPECT_EQ(end_of_complete_lines(fd, 6, 8), 6);  // none there: its start
    EXPECT_EQ(end_of_complete_lines(fd, 0, 2), 0);
    EXPECT_EQ(end_of_complete_lines(fd, 0, 20), -1);  // past the end
    std::fclose(file);
}

}  // namespace
}  // namespace linkstat
