// Tests of the discovery pass: which reports name the two ends, and where the pass leaves the log.
#include "input/station_discovery.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "unit_support.h"

namespace linkstat {
namespace {

// A report of at least 39 characters with its line end.
std::string report(const std::string& call, const char* sep = " ", const char* mod = "QPSM") {
    // With a six-letter call, one-space separators and the default modulation the fields come to
    // 38 characters, so the padding below adds two spaces before the line end.
    std::string line = "120000";
    for (const std::string& f :
         {call, std::string(mod), std::string("1"), std::string("20"), std::string("15"),
          std::string("-3"), std::string("10"), std::string("5"), std::string("100")}) {
        // `sep` also goes before the call, so a "," makes the whole line comma-separated,
        // beginning "120000,DL1ABC,QPSM".
        line += sep + f;
    }
    if (line.size() < 40) line.append(40 - line.size(), ' ');
    return line + "\r\n";
}

// At 62 characters it is longer than a padded report, so its length cannot be the reason it is
// skipped.
const std::string comment = "# CLOVER link status, " + std::string(40, '-') + "\r\n";
const std::string short_line = "120000 DL1ABC QPSM 1 2\r\n";
// Its 47 characters get it taken as a report, yet "Session" is no six-digit time. The second word,
// "log", lands in the call's field.
const std::string banner = "Session log DL1ABC 2026-10-05 on 7.0455 MHz USB\r\n";

class StationDiscoveryTest : public testing::Test {
  protected:
    // Each call starts from fresh stations, so the cases of a table share one fixture without
    // leaking calls. The reader stays where discovery stopped, and the tests can read on from
    // there.
    void discover(const std::string& log, const char* my_call = nullptr) {
        log_.open(log);
        stations_ = starting_stations(my_call);
        discover_link_stations(log_.reader(), stations_);
    }

    // Built from the stored length, so an end not yet named gives "", and so does a report with no
    // call. Only `call_found` tells the two apart.
    std::string call(link_end end) const {
        const padded_field& f = stations_.call[end];
        return std::string(f.text, f.len);
    }

    test_support::log_reader log_;
    link_stations stations_;
};

struct discovery_case {
    const char* name;
    std::string log;
    // True in every case with a given call, even if the log never carries it, because
    // starting_stations marks that end as found.
    bool my_found;
    std::string my;
    bool hs_found;
    std::string hs;
    // Null runs discovery without a given call; the default lets those rows leave it out.
    const char* my_call = nullptr;  // --my
};

TEST_F(StationDiscoveryTest, TakesTheCallsOfTheFirstTwoReports) {
    // Without a given call the calls are not compared, so one call twice fills both ends, and
    // "DL1ABCDEFGH" is cut to its first nine characters. With one, a line must read as a report to
    // name HS: the banner fails on its time, QPSK on its modulation.
    const std::vector<discovery_case> cases = {
        {"two stations", report("DL1ABC") + report("K1XYZ") + report("W9QQQ"), true, "DL1ABC", true,
         "K1XYZ"},
        {"comments and short lines first",
         comment + "\r\n" + short_line + "\n" + report("DL1ABC") + comment + short_line +
             report("K1XYZ"),
         true, "DL1ABC", true, "K1XYZ"},
        {"exactly one report", comment + report("DL1ABC") + short_line, true, "DL1ABC", false, ""},
        {"no report", comment + short_line + "\r\n", false, "", false, ""},
        {"empty log", "", false, "", false, ""},
        {"the same call twice", report("DL1ABC") + report("DL1ABC"), true, "DL1ABC", true,
         "DL1ABC"},
        {"a report of a single run", "120000" + std::string(40, ' ') + "\r\n" + report("K1XYZ"),
         true, "", true, "K1XYZ"},
        {"commas as separators", report("DL1ABC", ",") + report("K1XYZ", ", "), true, "DL1ABC",
         true, "K1XYZ"},
        {"overlong calls are cut", report("DL1ABCDEFGH") + report("K1XYZ"), true, "DL1ABCDEF", true,
         "K1XYZ"},
        {"calls differing only in case", report("dl1abc") + report("DL1ABC"), true, "dl1abc", true,
         "DL1ABC"},
        {"--my: the far end first", report("K1XYZ") + report("DL1ABC"), true, "DL1ABC", true,
         "K1XYZ", "DL1ABC"},
        {"--my: the given call first, more than once",
         report("DL1ABC") + report("DL1ABC") + report("K1XYZ"), true, "DL1ABC", true, "K1XYZ",
         "DL1ABC"},
        {"--my: a call that never reports", report("K1XYZ") + report("W9QQQ"), true, "N0NE", true,
         "K1XYZ", "N0NE"},
        {"--my: only the given call", report("DL1ABC") + report("DL1ABC"), true, "DL1ABC", false,
         "", "DL1ABC"},
        {"--my in another letter case takes the log's spelling",
         report("K1XYZ") + report("Dl1Abc") + report("DL1ABC"), true, "Dl1Abc", true, "K1XYZ",
         "dl1abc"},
        {"--my: a banner taken as a report does not name the far end",
         banner + report("K1XYZ") + report("DL1ABC"), true, "DL1ABC", true, "K1XYZ", "DL1ABC"},
        {"without --my the banner names MY as before", banner + report("DL1ABC"), true, "log", true,
         "DL1ABC"},
        {"--my: an unknown modulation is no report", report("K1XYZ", " ", "QPSK") + report("W9QQQ"),
         true, "DL1ABC", true, "W9QQQ", "DL1ABC"},
        {"--my: a time of five digits is no report",
         "12000 K1XYZ QPSM 1 20 15 -3 10 5 100        \r\n" + report("W9QQQ"), true, "DL1ABC", true,
         "W9QQQ", "DL1ABC"},
    };
    for (const discovery_case& c : cases) {
        SCOPED_TRACE(c.name);
        discover(c.log, c.my_call);
        EXPECT_EQ(stations_.call_found[MY], c.my_found);
        EXPECT_EQ(call(MY), c.my);
        EXPECT_EQ(stations_.call_found[HS], c.hs_found);
        EXPECT_EQ(call(HS), c.hs);
        EXPECT_EQ(both_stations_found(stations_), c.my_found && c.hs_found);
    }
}

TEST_F(StationDiscoveryTest, StopsRightAfterTheSecondReport) {
    // The second report is K1XYZ, so the next read must give W9QQQ; a pass that read one report
    // too many would give N0AAA.
    discover(report("DL1ABC") + comment + report("K1XYZ") + report("W9QQQ") + report("N0AAA"));
    ASSERT_TRUE(both_stations_found(stations_));
    status_record record;
    ASSERT_EQ(read_status_record(log_.reader(), record), line_kind::report);
    EXPECT_EQ(std::string(record.fields[secondstr].text, record.fields[secondstr].len), "W9QQQ");
}

TEST_F(StationDiscoveryTest, AGivenCallReadsOnUntilTheLogSpellsIt) {
    // K1XYZ already fills the second end, but `my_seen` is still false, so the loop goes on
    // through W9QQQ, which does not replace it, to the third report. There "dl1abc" replaces the
    // given spelling.
    discover(report("K1XYZ") + report("W9QQQ") + report("dl1abc") + report("N0AAA"), "DL1ABC");
    EXPECT_EQ(call(MY), "dl1abc");
    status_record record;
    ASSERT_EQ(read_status_record(log_.reader(), record), line_kind::report);
    EXPECT_EQ(std::string(record.fields[secondstr].text, record.fields[secondstr].len), "N0AAA");
}

struct doubt_case {
    const char* name;
    std::string log;
    // Indexed by line_doubt: first the lines taken as reports that do not read as one, then the
    // passed-over lines that do. A kind with no lines keeps a first line of 0.
    std::int64_t count[line_doubt_count];
    std::int64_t first_line[line_doubt_count];
    std::string excerpt[line_doubt_count];
};

TEST_F(StationDiscoveryTest, NotesLinesTakenAsReportsOrPassedOverThatReadOtherwise) {
    // Its 36 characters are too few to be taken as a report, but its time, call and modulation all
    // read as one.
    const std::string short_report = "120000 DL1ABC QPSM 1 20 15 -3 10 5 1\n";
    const std::vector<doubt_case> cases = {
        {"a clean log",
         comment + report("DL1ABC") + short_line.substr(0, 6) + "\r\n" + report("K1XYZ"),
         {0, 0},
         {0, 0},
         {"", ""}},
        {"a banner first",
         banner + report("DL1ABC") + banner,
         {2, 0},
         {1, 0},
         {"Session log DL1ABC ...", ""}},
        {"a short report",
         report("DL1ABC") + short_report + short_line,
         {0, 2},
         {0, 2},
         {"", "120000 DL1ABC QPSM ..."}},
        {"a comment that reads as a report", "#" + report("DL1ABC"), {0, 0}, {0, 0}, {"", ""}},
        {"control bytes are not echoed",
         "Ses\x1b[2J log DL1ABC " + std::string(30, 'x') + "\n",
         {1, 0},
         {1, 0},
         {"Ses?[2J log DL1ABC ...", ""}},
    };
    for (const doubt_case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.open(c.log);
        line_doubts doubts;
        // `doubts` starts with indeterminate values, and note_line_doubt only increments its
        // counters, so the reset has to come first.
        reset_line_doubts(doubts);
        status_record record;
        // Every line goes to note_line_doubt, comments and blank ones too, since its own line
        // count supplies the first-line numbers. The end of the log must not, or it would count as
        // a line.
        for (line_kind kind;
             (kind = read_status_record(log_.reader(), record)) != line_kind::end_of_log;)
            note_line_doubt(doubts, kind, record);
        for (int d = 0; d < line_doubt_count; ++d) {
            EXPECT_EQ(doubts.count[d], c.count[d]);
            EXPECT_EQ(doubts.first_line[d], c.first_line[d]);
            // The excerpt has no terminating zero, so its stored length bounds the text.
            EXPECT_EQ(std::string(doubts.excerpt[d], doubts.excerpt_len[d]), c.excerpt[d]);
        }
    }
}

TEST_F(StationDiscoveryTest, ResetForgetsAnEarlierDiscovery) {
    // Both ends are filled first, so the checks below can pass only if the reset clears the flags
    // and the call lengths.
    discover(report("DL1ABC") + report("K1XYZ"));
    reset_link_stations(stations_);
    EXPECT_FALSE(stations_.call_found[MY]);
    EXPECT_FALSE(stations_.call_found[HS]);
    EXPECT_EQ(call(MY), "");
    EXPECT_EQ(call(HS), "");
}

}  // namespace
}  // namespace linkstat
