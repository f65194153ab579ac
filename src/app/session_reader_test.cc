// Tests of the session reader: its one pass (the table's and the site's) must count what its
// two passes (the single run's: find the ends, then route every report from the top) count,
// and a log that cannot be opened or read must say so.
#include "app/session_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "input/station_discovery.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::log_file;

// What the single run learns of the log: the reader's two passes, in turn.
log_table_facts two_pass_facts(session_reading& session, std::FILE* log, const char* my_call) {
    // The log comes in already open, so it is set here by hand, where the single run would go
    // through open_session_log.
    session.log = log;
    open_status_reader(session.reader, log);
    // Sums, doubts and extras must be emptied here because the same session serves case after
    // case. This leaves the sinks of the data files alone, hence the loop below.
    begin_session(session, starting_stations(my_call));
    for (data_file& end : session.ends)
        end = {{}, nullptr, {}};
    find_link_ends(session);
    // With only one end found the second pass is skipped, and settle_session then counts nothing.
    // One job routes the reports in turn, not in blocks.
    if (both_stations_found(session.stations)) read_every_report(session, 1);
    log_table_facts facts{};
    settle_session(session, facts);
    // The caller closes the file, so the session must not keep a pointer to it: the log is null
    // between logs.
    session.log = nullptr;
    return facts;
}

// Pads the fields to 40 characters, so that no report is passed over as too short: the 37
// characters of `a` get 3 spaces and, with CR LF, make 42 bytes. The size is tested first because
// 40 minus a longer size would wrap around.
std::string line(const std::string& fields) {
    return fields + std::string(fields.size() < 40 ? 40 - fields.size() : 0, ' ') + "\r\n";
}

// The two passes supply the expected values, so a new case needs only a log and no totals worked
// out by hand.
TEST(SessionReader, OnePassCountsWhatTheTwoPassesCount) {
    const std::string a = line("235950 DL1ABC 8P2A 1 90 18 10 9 40 41");
    const std::string b = line("235955 W1XYZ 16P4A -2 120 21 -7 11 XX 52");
    const std::string a2 = line("000005 DL1ABC QPSM 0 60 15 12 8 35 39");
    const std::string b2 = line("000010 W1XYZ BPSM 3 20 9 -9 10 55 50");
    const std::string x = line("000020 K9OTHER 8PSM 1 1 1 1 1 1 1");
    const std::string comment = "# link established\r\n";
    struct test_case {
        const char* what;
        std::string log;
        const char* my_call = nullptr;  // --my
    };
    // Without --my the second report names the HS end, whatever its call. In a + x + b that is
    // K9OTHER, so W1XYZ is the third call there; in a + a2 both ends are DL1ABC. Lines between the
    // first two reports overwrite the reader's bytes, which the waiting first report must survive
    // as a copy.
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
    // Each way of reading has its own session, kept through all the cases, so that sums left over
    // from one log would show up in the next. They live on the heap because the reader's buffers
    // make them large.
    auto two_passes = std::make_unique<session_reading>();
    auto one_pass = std::make_unique<session_reading>();
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::FILE* reference = log_file(c.log);
        std::FILE* file = log_file(c.log);
        ASSERT_NE(reference, nullptr);
        ASSERT_NE(file, nullptr);
        log_table_facts expected = two_pass_facts(*two_passes, reference, c.my_call);
        log_table_facts got{};
        read_session(*one_pass, file, starting_stations(c.my_call), {nullptr, nullptr}, got);
        std::fclose(reference);
        std::fclose(file);

        EXPECT_EQ(got.status, expected.status);
        // The size is the one noted at opening, not the bytes read: the Ctrl-Z case has 7 lines of
        // 42 bytes and the mark, 295 in all, though its reports end after 168.
        EXPECT_EQ(got.size, c.log.size());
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

// settle_session looks at the reader's failure before it estimates anything, so the empty sums do
// not turn this into not_enough_data.
TEST(SessionReader, AReadErrorIsCannotRead) {
    test_support::unreadable_file log;
    ASSERT_NE(log.file(), nullptr);
    auto session = std::make_unique<session_reading>();
    log_table_facts facts{};
    read_session(*session, log.file(), starting_stations(nullptr), {nullptr, nullptr}, facts);
    EXPECT_EQ(facts.status, log_status::cannot_read);
}

TEST(SessionReader, ANamedLogThatCannotBeOpenedSaysWhy) {
    struct test_case {
        const char* what;
        std::string name;
        int error;
        dash_name dash = dash_name::file;
    };
    // An overlong name gets its error without an attempt to open it. The dash setting matters only
    // for the name "-" itself, so the third case is still looked up as a file, and the last one is
    // too, because its setting is `file`.
    const std::vector<test_case> cases = {
        {"missing", "no-such-folder/no-such.log", ENOENT},
        {"a name longer than its room", std::string(5000, 'n'), ENAMETOOLONG},
        {"missing, after standard input was read", "no-such.log", ENOENT, dash_name::spent_input},
        {"a file named -, for the site", "-", ENOENT},
    };
    auto session = std::make_unique<session_reading>();
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.what);
        named_session out{};
        read_named_session(*session, c.name.c_str(), c.dash, starting_stations(nullptr),
                           {nullptr, nullptr}, out);
        EXPECT_EQ(out.facts.status, log_status::cannot_open);
        EXPECT_EQ(out.why.error, c.error);
        EXPECT_FALSE(out.has_mtime);
    }
}

TEST(SessionReader, ALaterDashFindsStandardInputReadWhole) {
    auto session = std::make_unique<session_reading>();
    named_session out{};
    // Set to a different status beforehand, so that the check below proves the call wrote its own.
    out.facts.status = log_status::ok;
    read_named_session(*session, "-", dash_name::spent_input, starting_stations("W1XYZ"),
                       {nullptr, nullptr}, out);
    EXPECT_EQ(out.facts.status, log_status::not_enough_data);
    // The call given with --my reaches the facts even though nothing is read.
    EXPECT_STREQ(out.facts.stations.call[MY].text, "W1XYZ");
    EXPECT_EQ(out.facts.totals[MY], out.facts.totals[HS]);
}

}  // namespace
}  // namespace linkstat
