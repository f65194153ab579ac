// Tests of the follow's console: the block stays within its lines and redraws over the last one,
// the log's bytes cannot steer the terminal, and the JSON rows carry the update's time.
#include "output/follow_console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "unit_support.h"

namespace linkstat {
namespace {

struct console_fixture {
    link_stations stations = test_support::stations_of("DL1ABC", "W1\x1b[2JXYZ");
    link_totals totals[link_end_count] = {};
    last_report last[link_end_count] = {};
    follow_view view{"LOG\x1b]0;owned\x07", &stations, totals, last, "12:34:56", 3, false};
    std::unique_ptr<text_sink> out = std::make_unique<text_sink>();

    console_fixture() {
        open_sink(*out, nullptr, false);
        totals[MY].no_lines = 4;
        totals[MY].sum[SNR] = 70;
        totals[MY].sum[tput] = 401;
        totals[MY].sum[ecc] = 30;
        totals[MY].no_XX = 1;
        keep_last_report(last[MY], test_support::record_of({"140221", "DL1ABC", "QPSM", "2", "41",
                                                            "24", "2", "6", "0", "44"}));
    }
    std::string text() const { return std::string(out->buffer, out->used); }
};

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::size_t lines_in(const std::string& text) {
    return count_of(text, "\n");
}

TEST(FollowConsole, TheBlockRedrawsOverTheLastOneWithinItsLines) {
    console_fixture c;
    int lines = write_follow_block(*c.out, c.view, 0);
    std::string first = c.text();
    EXPECT_EQ(static_cast<std::size_t>(lines), lines_in(first));
    EXPECT_LE(lines, follow_block_lines);
    EXPECT_EQ(first.rfind("\x1b[J", 0), 0u) << first;
    EXPECT_NE(first.find("live, updated 12:34:56; the log grew 3 s ago\n"), std::string::npos);
    // The means of the running totals, one decimal; an end without reports shows none.
    EXPECT_NE(first.find(
                  "MY  DL1ABC           4  140221  QPSM     24   41    17.5  100.2   10.0  25.0\n"),
              std::string::npos)
        << first;
    open_sink(*c.out, nullptr, false);
    write_follow_block(*c.out, c.view, lines);
    EXPECT_EQ(c.text().rfind("\x1b[" + std::to_string(lines) + "F\x1b[J", 0), 0u) << c.text();
}

// A line wider than the terminal would take two of its lines and the next redraw would go back
// too few: the block is drawn with the terminal's wrap off, which cuts each line at its edge,
// and on again after it.
TEST(FollowConsole, TheBlocksLinesAreCutAtTheTerminalsEdgeNotWrapped) {
    console_fixture c;
    std::string name(300, 'n');
    c.view.fname0 = name;
    int lines = write_follow_block(*c.out, c.view, 2);
    std::string text = c.text();
    std::size_t off = text.find("\x1b[?7l"), on = text.rfind("\x1b[?7h");
    ASSERT_NE(off, std::string::npos) << text;
    ASSERT_NE(on, std::string::npos) << text;
    EXPECT_LT(off, text.find(name));
    EXPECT_EQ(lines_in(text.substr(off, on - off)), static_cast<std::size_t>(lines));
    EXPECT_EQ(on + std::strlen("\x1b[?7h"), text.size()) << text;
}

TEST(FollowConsole, TheLogsBytesReachTheTerminalAsText) {
    console_fixture c;
    write_follow_block(*c.out, c.view, 0);
    write_follow_line(*c.out, c.view);
    std::string text = c.text();
    // Our own sequences alone: the one that clears below the block's start, and those that
    // turn the terminal's wrap off and on again.
    EXPECT_EQ(count_of(text, "\x1b"), 3u) << text;
    EXPECT_EQ(count_of(text, "\x1b[J") + count_of(text, "\x1b[?7l") + count_of(text, "\x1b[?7h"),
              3u);
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    EXPECT_NE(text.find("W1?[2JXYZ"), std::string::npos) << text;
}

// Whether `text` is UTF-8 in which no control character but the line end and ESC appears; an
// 8-bit CSI (raw, or U+009B) would start a sequence on many terminals.
bool tame_utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        unsigned c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        if (n == 1 && c < 0x20 && c != '\n' && c != 0x1b) return false;
        if (c == 0x7f || (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0))
            return false;
        if (c == 0xc0 || c == 0xc1) return false;
        i += n;
    }
    return true;
}

TEST(FollowConsole, EightBitControlsAndBytesThatAreNotUtf8ReachTheTerminalAsText) {
    const std::string names[] = {
        "raw CSI \x9b"
        "2J",
        "U+009B \xc2\x9b"
        "2J",
        "OSC \xc2\x9d"
        "0;x\xc2\x9c",
        "cut \xe2\x82",
        "stray \xff\xfe\x80",
        "overlong ESC \xc0\x9b",
        "a surrogate \xed\xa0\x80",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        console_fixture c;
        c.stations = test_support::stations_of("DL1ABC", name);
        c.view.fname0 = name;
        keep_last_report(c.last[MY], test_support::record_of(
                                         {name, name, name, "2", name, name, "2", "6", "0", "44"}));
        write_follow_block(*c.out, c.view, 0);
        write_follow_line(*c.out, c.view);
        EXPECT_TRUE(tame_utf8(c.text())) << c.text();
    }
    // Text that is UTF-8 stays as it is.
    console_fixture c;
    c.view.fname0 = "Z\xc3\xbcrich \xe2\x82\xac.log";
    write_follow_block(*c.out, c.view, 0);
    EXPECT_NE(c.text().find("Z\xc3\xbcrich \xe2\x82\xac.log"), std::string::npos) << c.text();
}

TEST(FollowConsole, OneLinePerUpdateAndJsonRowsWithTheirTime) {
    console_fixture c;
    c.view.ended = true;
    write_follow_line(*c.out, c.view);
    EXPECT_EQ(c.text(),
              "12:34:56 MY DL1ABC 4 reports, SNR 17.5 tp 100.2 ecc 10.0 XX 25.0%; HS W1?[2JXYZ 0 "
              "reports, SNR -- tp -- ecc -- XX --%; ended\n");
    open_sink(*c.out, nullptr, false);
    log_table_facts facts{};
    facts.status = log_status::not_enough_data;
    facts.stations = c.stations;
    // The rows' sink is the caller's, taken again at each update: none writes the last's rows.
    auto scratch = std::make_unique<text_sink>();
    for (int update = 0; update < 2; ++update) {
        open_sink(*c.out, nullptr, false);
        write_follow_rows(*c.out, *scratch, "LOG", facts, "2027-01-05T12:34:56");
        std::string rows = c.text();
        EXPECT_EQ(lines_in(rows), 2u);
        EXPECT_EQ(count_of(rows, ",\"updated\":\"2027-01-05T12:34:56\"}\n"), 2u) << rows;
    }
}

}  // namespace
}  // namespace linkstat
