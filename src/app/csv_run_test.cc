// Tests of the table run's one reading of a log: it must count what the single run's two
// passes (find the ends, then route every report from the top) count.
#include "app/csv_run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/record_pass.h"
#include "input/station_discovery.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::log_file;
using test_support::log_reader;

// What the single run learns of the log: its two passes over the same reader.
log_table_facts two_pass_facts(status_reader& reader, const char* my_call) {
    log_table_facts facts{};
    // The same empty ends that read_log_facts starts from, so that both ways begin alike.
    data_file ends[link_end_count] = {{{}, nullptr, {}}, {{}, nullptr, {}}};
    for (link_totals& totals : facts.totals)
        reset_link_totals(totals);
    facts.stations = starting_stations(my_call);
    // The first pass only finds the two calls and counts nothing.
    discover_link_stations(reader, facts.stations);
    // Discovery has moved the reader on; without going back, the second pass would miss the
    // reports already read.
    rewind_status_reader(reader);
    // With an end missing, the totals stay as reset while the stations found are kept.
    // read_log_facts must reach the same result by discarding what it has routed.
    if (both_stations_found(facts.stations))
        run_record_pass(reader, facts.stations, facts.totals, ends);
    for (int end = MY; end < link_end_count; ++end)
        facts.times[end] = ends[end].times;
    // The estimates are filled by this call, and its result alone picks the status; a read error
    // is not told apart here.
    facts.status = estimate_links(facts.totals, facts.estimates) ? log_status::ok
                                                                 : log_status::not_enough_data;
    return facts;
}

// Pads the fields to 40 characters and ends the line with CR LF. The 37 characters of report a get
// 3 spaces, the 40 of b none. The size test keeps the unsigned subtraction from wrapping on longer
// fields.
std::string line(const std::string& fields) {
    return fields + std::string(fields.size() < 40 ? 40 - fields.size() : 0, ' ') + "\r\n";
}

// Gives the same bytes to both ways of reading and compares the facts part by part. The date is
// left out, since read_log_facts leaves it to its caller.
TEST(ReadLogFacts, CountsWhatTheTwoPassesCount) {
    const std::string a = line("235950 DL1ABC 8P2A 1 90 18 10 9 40 41");
    const std::string b = line("235955 W1XYZ 16P4A -2 120 21 -7 11 XX 52");
    // Earlier in the day than the two reports above, so a log that goes on from them crosses
    // midnight.
    const std::string a2 = line("000005 DL1ABC QPSM 0 60 15 12 8 35 39");
    const std::string b2 = line("000010 W1XYZ BPSM 3 20 9 -9 10 55 50");
    const std::string x = line("000020 K9OTHER 8PSM 1 1 1 1 1 1 1");
    const std::string comment = "# link established\r\n";
    struct test_case {
        const char* what;
        std::string log;
        const char* my_call = nullptr;  // --my
    };
    // The rows aim at the report that read_log_facts holds back until the second end is named.
    // With one report it is never counted; with comments between the first two it must survive the
    // lines read meanwhile. In the last row W1XYZ is given and its reports are routed at once,
    // then must be dropped because no other end appears.
    const std::vector<test_case> cases = {
        {"empty", ""},
        {"one report", a},
        {"two reports", a + b},
        {"both ends, several each", a + b + a2 + b2 + a + b + a2 + b2},
        {"lines between the first two reports", comment + a + comment + comment + b + a2 + b2 + a2},
        {"the first two from one call: both ends are it", a + a2 + a + b + a2 + b2},
        {"a third call counts nowhere", a + x + b + x + a2 + b2 + a + b},
        {"the first call again second", a + a + b + b + a2},
        {"times past midnight", a + b + a2 + b2 + a2 + b2},
        {"a Ctrl-Z ends the log", a + b + a2 + b2 + "\x1a" + a + a + a},
        {"--my: the far end reports first", a + b + a2 + b2, "W1XYZ"},
        {"--my: the given call's reports before any other", b + b + x + a + b2 + a2, "W1XYZ"},
        {"--my: a call that never reports", a + b + a2 + b2, "K0NONE"},
        {"--my: only the given call reports", b + b2, "W1XYZ"},
    };
    log_reader reference;
    // One reader serves all rows, as a worker's does in the table run, so anything left over from
    // the log before would show as a difference.
    auto reader = std::make_unique<status_reader>();
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.what);
        log_table_facts expected = two_pass_facts(reference.open(c.log), c.my_call);
        std::FILE* file = log_file(c.log);
        ASSERT_NE(file, nullptr);
        log_table_facts got{};
        read_log_facts(*reader, file, starting_stations(c.my_call), got);
        // read_log_facts leaves the file open, so closing it falls to the caller.
        std::fclose(file);

        EXPECT_EQ(got.status, expected.status);
        for (int end = MY; end < link_end_count; ++end) {
            SCOPED_TRACE(end);
            EXPECT_EQ(got.stations.call_found[end], expected.stations.call_found[end]);
            EXPECT_STREQ(got.stations.call[end].text, expected.stations.call[end].text);
            EXPECT_EQ(got.totals[end], expected.totals[end]);
            EXPECT_EQ(got.times[end].any_counted, expected.times[end].any_counted);
            EXPECT_EQ(got.times[end].first, expected.times[end].first);
            EXPECT_EQ(got.times[end].last, expected.times[end].last);
            EXPECT_EQ(time_line_span(got.times[end]), time_line_span(expected.times[end]));
        }
    }
}

// The status starts as not_enough_data, and the reader's failure is tested before any estimate, so
// a log that breaks off is not passed off as a short one.
TEST(ReadLogFacts, AReadErrorIsCannotRead) {
    test_support::unreadable_file log;
    ASSERT_NE(log.file(), nullptr);
    auto reader = std::make_unique<status_reader>();
    log_table_facts facts{};
    read_log_facts(*reader, log.file(), starting_stations(nullptr), facts);
    EXPECT_EQ(facts.status, log_status::cannot_read);
}

}  // namespace
}  // namespace linkstat
