// Tests of the status line reader over real log files: which lines are reports, how they split,
// where the log ends, and lines far longer than the read buffer.
#include "input/line_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "far_file.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using namespace std::string_literals;

// What one read delivered: the kind, and for a report its ten fields.
using got_line = test_support::line_result;

const got_line passed{line_kind::passed_over, {}};

std::vector<std::string> standard_fields(const std::string& call = "DL1ABC") {
    return {"120000", call, "QPSM", "1", "20", "15", "-3", "10", "5", "100"};
}

got_line report_of(const std::string& call = "DL1ABC") {
    return {line_kind::report, standard_fields(call)};
}

// A report of exactly `length` characters (no line end) with the standard fields; blanks
// after the time make up the length.
std::string report_line(std::size_t length, const std::string& call = "DL1ABC") {
    std::string tail = " " + call + " QPSM 1 20 15 -3 10 5 100";
    std::string line = "120000";
    if (line.size() + tail.size() < length) line.append(length - line.size() - tail.size(), ' ');
    line += tail;
    EXPECT_EQ(line.size(), length) << "call too long for the length";
    return line;
}

// Seven of the standard fields in 37 characters.
const std::string short_by_one = "120000 DL1ABC QPSM 1 20 15 -3 10 5 10";

class LineReaderTest : public testing::Test {
  protected:
    void open(const std::string& bytes) { log_.open(bytes); }

    // One read; a report's fields must be cut as the record promises, and a short field's
    // padded form must hold its text and zero bytes behind it, since calls compare as words.
    got_line read_one() {
        line_kind kind = read_status_record(reader(), record_);
        if (kind != line_kind::report) return test_support::result_of(kind, record_);
        for (int i = 0; i < field_count; ++i) {
            field_span f = record_.fields[i];
            SCOPED_TRACE("field " + std::to_string(i));
            EXPECT_LE(f.len, capacity_of(i));
            if (i != firststr) {
                padded_field padded = pad_field(f);
                EXPECT_EQ(std::string(padded.text, f.len), std::string(f.text, f.len));
                for (std::size_t b = f.len; b < short_field_bytes; ++b)
                    EXPECT_EQ(padded.text[b], 0);
            }
        }
        return test_support::result_of(kind, record_);
    }

    // Every line up to the end of the log; the end must then stay the end.
    std::vector<got_line> read_all() {
        std::vector<got_line> lines;
        for (int guard = 0; guard < 100000; ++guard) {
            got_line got = read_one();
            if (got.kind == line_kind::end_of_log) {
                EXPECT_EQ(read_one().kind, line_kind::end_of_log) << "the end did not stay";
                return lines;
            }
            lines.push_back(got);
        }
        ADD_FAILURE() << "no end of log";
        return lines;
    }

    status_reader& reader() { return log_.reader(); }

    test_support::log_reader log_;
    status_record record_;
};

struct log_case {
    const char* name;
    std::string log;
    std::vector<got_line> lines;
};

TEST_F(LineReaderTest, JudgesAndSplitsEachLine) {
    const std::vector<log_case> cases = {
        {"38 characters and CR LF are a report", report_line(38) + "\r\n", {report_of()}},
        {"37 characters and CR LF are passed over", short_by_one + "\r\n", {passed}},
        {"LF alone ends lines",
         report_line(38) + "\n" + short_by_one + "\n" + report_line(45, "K1ABC") + "\n",
         {report_of(), passed, report_of("K1ABC")}},
        {"38 characters as the last line without a line end", report_line(38), {passed}},
        {"39 characters as the last line without a line end", report_line(39), {report_of()}},
        {"last line without a line end after others",
         "# comment\r\n" + report_line(40) + "\r\n" + report_line(50, "K1ABC"),
         {passed, report_of(), report_of("K1ABC")}},
        {"empty lines and lone line ends", "\n\r\n\n", {passed, passed, passed}},
        {"CR inside a field joins its sides",
         "120000 DL1\rABC QPSM 1 20 15 -3 10 5 100\r\n",
         {report_of()}},
        {"CR is no separator",
         "120000 DL1\rQPSM 1 20 15 -3 10 5 100 5 5\n",
         {{line_kind::report,
           {"120000", "DL1QPSM", "1", "20", "15", "-3", "10", "5", "100", "5"}}}},
        {"CR bytes are not counted", "120000 DL1\r\rABC QPSM 1 20 15 -3 10 5 10\r\n", {passed}},
        {"CR bytes around the line", "\r\r" + report_line(38) + "\r\r\r\n", {report_of()}},
        {"blank then # is no comment",
         " #20000 DL1ABC QPSM 1 20 15 -3 10 5 100\n",
         {{line_kind::report,
           {"#20000", "DL1ABC", "QPSM", "1", "20", "15", "-3", "10", "5", "100"}}}},
        {"# first is a comment", "#" + report_line(60) + "\r\n", {passed}},
        {"CR then # is a comment", "\r#" + report_line(60) + "\r\n", {passed}},
        {"fewer than ten runs leave later fields empty",
         "120000 DL1ABC" + std::string(30, ' ') + "\n",
         {{line_kind::report, {"120000", "DL1ABC", "", "", "", "", "", "", "", ""}}}},
        {"a single run of characters",
         std::string(45, '7') + "\n",
         {{line_kind::report, {std::string(29, '7'), "", "", "", "", "", "", "", "", ""}}}},
        {"runs after the tenth are ignored", report_line(38) + " 77 88 99\r\n", {report_of()}},
        {"overlong runs are cut and the line stays a report",
         "123456789012345678901234567890123 DL1ABCDEFGHIJ 16P4AXXXXXXX 1234567890 20 15 -3 10 5 "
         "100\r\n",
         {{line_kind::report,
           {"12345678901234567890123456789", "DL1ABCDEF", "16P4AXXXX", "123456789", "20", "15",
            "-3", "10", "5", "100"}}}},
        {"runs of exactly the capacity stay whole",
         "12345678901234567890123456789 DL1ABCDEF QPSM 1 20 15 -3 10 5 100\n",
         {{line_kind::report,
           {"12345678901234567890123456789", "DL1ABCDEF", "QPSM", "1", "20", "15", "-3", "10", "5",
            "100"}}}},
        {"a long call then a short one",
         report_line(50, "DL1ABCDEFGH") + "\n" + report_line(50, "K1A") + "\n",
         {report_of("DL1ABCDEF"), report_of("K1A")}},
        {"bytes above 0x7F belong to fields",
         report_line(40, "DL\xC4\xD6\xA0\xFF") + "\n" + report_line(40, "\x80\x85") + "\n",
         {report_of("DL\xC4\xD6\xA0\xFF"), report_of("\x80\x85")}},
        {"NUL after 20 characters: not a report however long",
         report_line(60).substr(0, 20) + "\0"s + report_line(60).substr(20) + "\r\n",
         {passed}},
        {"NUL ends the text of a report",
         "120000 DL1ABC" + std::string(27, ' ') + "\0 QPSM 1 2 3 4 5 6 7 8\r\n"s,
         {{line_kind::report, {"120000", "DL1ABC", "", "", "", "", "", "", "", ""}}}},
        {"NUL after 38 characters: its line end no longer counts",
         report_line(38) + "\0"s + "\r\n" + report_line(39) + "\0"s + "\n",
         {passed, report_of()}},
        {"NUL inside a field", "120000 DL1\0ABC QPSM 1 20 15 -3 10 5 100 100\n"s, {passed}},
        {"Ctrl-Z ends the log; the piece before it is judged",
         report_line(40, "AA1AA") + "\r\n" + report_line(40, "BB2BB") + "\x1A" +
             report_line(40, "CC3CC") + "\r\n",
         {report_of("AA1AA"), report_of("BB2BB")}},
        {"a short piece before Ctrl-Z",
         report_line(40) + "\n" + report_line(38) + "\x1A\n\n",
         {report_of(), passed}},
        {"Ctrl-Z inside a line",
         report_line(60).substr(0, 30) + "\x1A" + report_line(60) + "\n",
         {passed}},
        {"Ctrl-Z first", "\x1A" + report_line(40) + "\n", {}},
        {"empty log", "", {}},
        {"only CR bytes", "\r\r\r\r", {}},
        {"CR bytes after the last line", report_line(40) + "\n\r\r", {report_of()}},
    };
    for (const log_case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.log);
        EXPECT_EQ(read_all(), c.lines);
    }
}

TEST_F(LineReaderTest, AnyMixOfSeparatorsSplitsAlike) {
    const std::vector<std::string> separators = {",",  " ",      ", ",   " , ", ",,",
                                                 "\t", "\t,\t ", " \v ", "\f"};
    for (const std::string& sep : separators) {
        std::string line = "120000";
        for (const char* f : {"DL1ABC", "QPSM", "1", "20", "15", "-3", "10", "5", "100"}) {
            line += sep + f;
        }
        SCOPED_TRACE("separator \"" + sep + "\"");
        // Separators in front and behind make no fields either.
        open(line + "\r\n" + sep + line + sep + "\r\n");
        EXPECT_EQ(read_all(), (std::vector<got_line>{report_of(), report_of()}));
    }
}

// Every length from the shortest report to well past a machine word or two, with either line end.
TEST_F(LineReaderTest, ReportsOfEveryLengthSplitAlike) {
    for (std::size_t length = 38; length <= 140; ++length) {
        for (const char* end : {"\n", "\r\n"}) {
            SCOPED_TRACE("length " + std::to_string(length) + (end[0] == '\r' ? " CR LF" : " LF"));
            open(report_line(length) + end + report_line(length, "K1ABC") + end);
            EXPECT_EQ(read_all(), (std::vector<got_line>{report_of(), report_of("K1ABC")}));
        }
    }
}

// A log of typical reports, long enough to refill the buffer a few times, reaches the splitter
// line by line whole and takes its fast path throughout; only the last line, with no line end,
// is split byte by byte.
TEST_F(LineReaderTest, TypicalReportsTakeTheFastPath) {
    const std::string lines[] = {"140210  DL1ABC  BPSM    2   20  22     2   8    0   39\r\n",
                                 "140312  W1XYZ   16P4A  -1    2  23    -3   7   XX   58\n"};
    std::string log;
    for (std::size_t n = 0; log.size() < 3 * read_buffer_size; ++n)
        log += lines[n % 2];
    open(log + report_line(40));
    int reports = 0, in_place = 0;
    while (read_status_record(reader(), record_) == line_kind::report) {
        ++reports;
        in_place += reader().splitter.in_place;
    }
    EXPECT_GT(reports, 7000);
    EXPECT_EQ(in_place, reports - 1);
}

TEST_F(LineReaderTest, RewindReadsAgainFromTheStartAndStopsAtTheSameCtrlZ) {
    open(report_line(40, "AA1AA") + "\r\n# note\r\n" + report_line(40, "BB2BB") + "\x1A" +
         report_line(40, "CC3CC") + "\r\n");
    const std::vector<got_line> expected = {report_of("AA1AA"), passed, report_of("BB2BB")};
    EXPECT_EQ(read_all(), expected);
    rewind_status_reader(reader());
    EXPECT_EQ(read_all(), expected);

    // A rewind part way through starts over too.
    rewind_status_reader(reader());
    EXPECT_EQ(read_one(), report_of("AA1AA"));
    rewind_status_reader(reader());
    EXPECT_EQ(read_all(), expected);
}

TEST_F(LineReaderTest, LongCommentIsPassedOverWhole) {
    // Its tail looks like reports; none of it may come out as one.
    std::string comment = "#";
    while (comment.size() < 100000)
        comment += report_line(60, "XX9XX") + " ";
    open(comment + "\r\n" + report_line(40) + "\r\n");
    EXPECT_EQ(read_all(), (std::vector<got_line>{passed, report_of()}));
}

TEST_F(LineReaderTest, MillionCharacterReportIsOneReport) {
    std::string line = report_line(40);
    while (line.size() < 1000000)
        line += " filler";
    open(line + "\r\n" + report_line(40, "K1ABC") + "\r\n" + line);
    EXPECT_EQ(read_all(), (std::vector<got_line>{report_of(), report_of("K1ABC"), report_of()}));
}

TEST_F(LineReaderTest, LongLinesWithNulOrCtrlZ) {
    const std::string filler(3 * read_buffer_size / 2, 'x');
    const std::vector<log_case> cases = {
        {"NUL after a report, then far more",
         report_line(40) + "\0"s + filler + "\n" + report_line(40, "K1ABC") + "\n",
         {report_of(), report_of("K1ABC")}},
        {"NUL after 20 characters, then far more",
         report_line(40).substr(0, 20) + "\0"s + filler + " " + report_line(40) + "\n",
         {passed}},
        {"blanks past the buffer, then NUL",
         std::string(read_buffer_size + 10, ' ') + "\0\n"s,
         {{line_kind::report, std::vector<std::string>(field_count)}}},
        {"Ctrl-Z past the first buffer",
         std::string(read_buffer_size + 100, ' ') + report_line(40) + "\x1A" + report_line(40),
         {report_of()}},
        {"Ctrl-Z far into a comment", "#" + filler + "\x1A\n" + report_line(40) + "\n", {passed}},
    };
    for (const log_case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.log);
        EXPECT_EQ(read_all(), c.lines);
    }
}

// Lines longer than the buffer, with the report's fields moved along so that each of them
// in turn (and a CR in a call) stands across a buffer boundary; before the line there is
// nothing, a short report, or a line that itself streamed through.
TEST_F(LineReaderTest, FieldsAcrossTheBufferBoundary) {
    const std::string fields =
        "123456789012345678901234567890123 DL1ABC\rXYZW QPSM 1 20 15 -3 10 5 100";
    const std::vector<std::string> expected = {"12345678901234567890123456789",
                                               "DL1ABCXYZ",
                                               "QPSM",
                                               "1",
                                               "20",
                                               "15",
                                               "-3",
                                               "10",
                                               "5",
                                               "100"};
    const std::vector<std::string> befores = {
        "", report_line(40, "K1ABC") + "\r\n",
        "# " + std::string(read_buffer_size + 500, 'c') + "\r\n"};
    for (std::size_t boundary : {read_buffer_size, 2 * read_buffer_size}) {
        for (std::size_t back = 0; back <= fields.size() + 1; ++back) {
            for (std::size_t b = 0; b < befores.size(); ++b) {
                SCOPED_TRACE("boundary " + std::to_string(boundary) + ", fields start " +
                             std::to_string(back) +
                             " before it, lines before: " + std::to_string(b));
                std::string line = std::string(boundary - back, ' ') + fields;
                open(befores[b] + line + " tail\r\n" + report_line(40, "K2XYZ") + "\r\n");
                std::vector<got_line> want;
                if (b == 1) want.push_back(report_of("K1ABC"));
                if (b == 2) want.push_back(passed);
                want.push_back({line_kind::report, expected});
                want.push_back(report_of("K2XYZ"));
                ASSERT_EQ(read_all(), want);
            }
        }
    }
}

TEST_F(LineReaderTest, LongLastLineWithoutLineEnd) {
    std::string line = std::string(2 * read_buffer_size + 7, ' ') + report_line(40);
    open(report_line(40, "K1ABC") + "\n" + line);
    EXPECT_EQ(read_all(), (std::vector<got_line>{report_of("K1ABC"), report_of()}));
}

// The block reader against the reader in turn: the lines of the blocks, taken in block order up
// to the first block that a Ctrl-Z ends, are the log's lines, wherever the block edges fall,
// and whether a block is read whole or with its limit moved on in stretches.
class BlockReaderTest : public LineReaderTest {
  protected:
    std::vector<got_line> lines_in_turn(const std::string& log) {
        open(log);
        return read_all();
    }

    // The lines of every block, each block read in `ranges` stretches, the limit moved on from
    // one to the next.
    std::vector<got_line> lines_in_blocks(const std::string& log, std::size_t block,
                                          std::size_t ranges) {
        std::vector<got_line> lines;
        std::FILE* file = test_support::log_file(log);
        auto blocks = std::make_unique<status_reader>();
        std::size_t range = (block + ranges - 1) / ranges;
        for (std::uint64_t start = 0; start < log.size(); start += block) {
            for (std::size_t r = 0; r < ranges; ++r) {
                std::uint64_t limit =
                    std::min<std::uint64_t>(start + (r + 1) * range, start + block);
                bool begun =
                    r == 0 ? open_block_reader(*blocks, fileno(file), log.size(), start, limit)
                           : extend_block_reader(*blocks, limit);
                if (!begun) continue;
                for (line_kind kind;
                     (kind = read_status_record(*blocks, record_)) != line_kind::end_of_log;)
                    lines.push_back(test_support::result_of(kind, record_));
                if (!blocks->source.at_limit) break;
            }
            EXPECT_FALSE(blocks->source.failed);
            if (block_ended_log(blocks->source)) break;
        }
        std::fclose(file);
        return lines;
    }

    void expect_same_lines(const std::string& name, const std::string& log,
                           const std::vector<std::size_t>& block_sizes) {
        std::vector<got_line> want = lines_in_turn(log);
        for (std::size_t block : block_sizes) {
            for (std::size_t ranges : {1, 3}) {
                SCOPED_TRACE(name + ", blocks of " + std::to_string(block) + " in " +
                             std::to_string(ranges) + " stretches");
                ASSERT_EQ(lines_in_blocks(log, block, ranges), want);
            }
        }
    }
};

std::vector<std::size_t> every_size_up_to(std::size_t n) {
    std::vector<std::size_t> sizes;
    for (std::size_t s = 1; s <= n; ++s)
        sizes.push_back(s);
    return sizes;
}

TEST_F(BlockReaderTest, BlocksGiveTheLinesInTurnWhereverTheirEdgesFall) {
    const std::string a = report_line(40, "K1ABC"), b = report_line(38, "K2XYZ");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"reports, comments and short lines",
         a + "\n# note\n" + b + "\r\n\n" + short_by_one + "\n" + a + "\r\n"},
        {"CR bytes at line ends, inside lines and alone",
         "\r\r" + a + "\r\r\n\r\n\r" + b + "\r\n" + "120000 K1\rABC QPSM 1 20 15 -3 10 5 100\n"},
        {"the last line without a line end", a + "\n" + b},
        {"CR bytes alone at the end of the log", a + "\n" + b + "\n\r\r"},
        {"a NUL inside a line", a + "\n" + b.substr(0, 20) + '\0' + b.substr(20) + "\n" + a + "\n"},
        {"a Ctrl-Z inside a middle line",
         a + "\n" + b + "\n" + b.substr(0, 25) + "\x1a" + b.substr(25) + "\n" + a + "\n"},
        {"a Ctrl-Z at the start of a line", a + "\n" + b + "\n\x1a" + a + "\n" + b + "\n"},
        {"a Ctrl-Z after CR bytes", a + "\n\r\r\x1a\n" + b + "\n"},
        {"a Ctrl-Z as the first byte", "\x1a" + a + "\n"},
        {"39 characters without a line end after a Ctrl-Z is cut short",
         a + "\n" + report_line(39) + "\x1a\n"},
    };
    for (const auto& [name, log] : cases)
        expect_same_lines(name, log, every_size_up_to(log.size() + 1));
}

TEST_F(BlockReaderTest, LinesLongerThanTheBufferSpanManyBlocks) {
    const std::string a = report_line(40, "K1ABC");
    const std::string long_report = std::string(read_buffer_size + 100, ' ') + a;
    const std::string log = a + "\n" + std::string(2 * read_buffer_size + 5, 'x') + "\r\n" +
                            long_report + "\n" + a + "\n" + long_report;
    expect_same_lines("long lines", log, {1000, 4096, 65536, read_buffer_size + 1, log.size()});
}

// A block that lies inside a long line reads no further than its own end: else every block of
// a 100 MB line would read the rest of it.
TEST(BlockReader, ABlockInsideALongLineReadsOnlyItsOwnBytes) {
    const std::string log = std::string(4 * read_buffer_size, 'x') + "\n";
    std::FILE* file = test_support::log_file(log);
    auto reader = std::make_unique<status_reader>();
    std::uint64_t start = read_buffer_size, limit = start + 1000;
    EXPECT_FALSE(open_block_reader(*reader, fileno(file), log.size(), start, limit));
    EXPECT_LE(reader->source.read_offset, limit + 2 * 1024);
    EXPECT_FALSE(block_ended_log(reader->source));
    std::fclose(file);
}

// A log still being written is read as it was when reading began, in turn and in blocks; after
// the last read, only growth is accepted.
class SnapshotTest : public testing::Test {
  protected:
    void SetUp() override {
        file_ = test_support::log_file(log_);
        // An old modification time, so that any later write shows in it.
        ASSERT_TRUE(test_support::make_old(file_));
        open_status_reader(*reader_, file_);
    }
    void TearDown() override { std::fclose(file_); }

    void write_at(long offset, const std::string& bytes) {
        ASSERT_TRUE(test_support::write_at(file_, offset, bytes));
    }

    std::size_t reports_in_turn() {
        std::size_t reports = 0;
        status_record record;
        for (line_kind kind;
             (kind = read_status_record(*reader_, record)) != line_kind::end_of_log;)
            reports += kind == line_kind::report;
        return reports;
    }

    std::size_t reports_in_one_block() {
        auto block = std::make_unique<status_reader>();
        std::uint64_t size = static_cast<std::uint64_t>(reader_->source.size_at_open);
        EXPECT_TRUE(open_block_reader(*block, fileno(file_), size, 0, size));
        std::size_t reports = 0;
        status_record record;
        for (line_kind kind; (kind = read_status_record(*block, record)) != line_kind::end_of_log;)
            reports += kind == line_kind::report;
        EXPECT_FALSE(block->source.failed);
        return reports;
    }

    const std::string line_ = report_line(40) + "\n";
    const std::string log_ = line_ + line_ + line_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<status_reader> reader_ = std::make_unique<status_reader>();
};

TEST_F(SnapshotTest, BytesAppendedAfterOpeningAreNotRead) {
    write_at(static_cast<long>(log_.size()), line_ + line_);
    EXPECT_EQ(reports_in_one_block(), 3u);
    EXPECT_EQ(reports_in_turn(), 3u);
    check_log_unchanged(reader_->source);
    EXPECT_FALSE(reader_->source.failed);
}

TEST_F(SnapshotTest, ALogCutOrRewrittenAtItsSizeIsAFailedRead) {
    struct test_case {
        const char* label;
        std::size_t size;      // the log's size after the change
        const char* rule;      // what the reason line says
        bool before_the_read;  // the change comes before the pass reads, or after
        bool same_second;      // the rewrite's time is put back into the opening's second
    };
    const std::vector<test_case> cases = {
        {"cut before the read", line_.size(), "ended before the size it had when it was opened",
         true, false},
        {"cut after the read", line_.size(), "was cut while it was read", false, false},
        {"rewritten at its size after the read", log_.size(), "changed while it was read", false,
         false},
        // A clock that counts seconds alone would miss it.
        {"rewritten at its size within the second", log_.size(), "changed while it was read", false,
         true},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        if (!c.before_the_read) reports_in_turn();
        if (c.size < log_.size()) {
            ASSERT_EQ(ftruncate(fileno(file_), static_cast<off_t>(c.size)), 0);
        } else {
            write_at(0, report_line(40, "K1ABC"));
        }
        if (c.same_second) {
            ASSERT_TRUE(test_support::make_old(file_, 500000000));
        }
        if (c.before_the_read) reports_in_turn();
        check_log_unchanged(reader_->source);
        EXPECT_TRUE(reader_->source.failed);
        EXPECT_EQ(reader_->source.why.error, 0);
        ASSERT_NE(reader_->source.why.rule, nullptr);
        EXPECT_STREQ(reader_->source.why.rule, c.rule);
    }
}

// A read error must not pass for the end of the log unnoticed: the run would report a
// summary of half a log as a success.
TEST(LineReaderFailure, ReadErrorEndsTheLogAndIsKept) {
    test_support::unreadable_file log;
    ASSERT_NE(log.file(), nullptr);
    auto reader = std::make_unique<status_reader>();
    open_status_reader(*reader, log.file());
    status_record record;
    EXPECT_EQ(read_status_record(*reader, record), line_kind::end_of_log);
    EXPECT_TRUE(reader->source.failed);
    rewind_status_reader(*reader);
    EXPECT_TRUE(reader->source.failed);
    EXPECT_NE(reader->source.why.error, 0);
}

// The reader's offsets are 64-bit on every system: a block far into a log past 4 GiB.
using test_support::far_offset;
using test_support::FarFile;

TEST_F(FarFile, ABlockFarIntoTheLogReadsItsLine) {
    std::FILE* log = std::fopen(path_.string().c_str(), "rb");
    ASSERT_NE(log, nullptr);
    auto reader = std::make_unique<status_reader>();
    ASSERT_TRUE(
        open_block_reader(*reader, fileno(log), far_offset + tail.size(), far_offset, UINT64_MAX));
    status_record record;
    EXPECT_EQ(read_status_record(*reader, record), line_kind::report);
    EXPECT_EQ(std::string(record.fields[1].text, record.fields[1].len), "DL1ABC");
    EXPECT_FALSE(reader->source.failed);
    std::fclose(log);
}

}  // namespace
}  // namespace linkstat
