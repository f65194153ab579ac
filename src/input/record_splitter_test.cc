// Tests of the record splitter: a line in several pieces (fields, CR bytes, comments, NUL
// bytes and the length count across piece boundaries), and the fast path held against the
// byte-wise reference on every short line that can tell them apart.
#include "input/record_splitter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "unit_support.h"

namespace linkstat {
namespace {

using namespace std::string_literals;

// What a split gave.
using split_result = test_support::line_result;
using test_support::result_of;

using split_function = line_kind (*)(line_splitter&, status_record&, const line_piece&);

// Feeds `spans` as the pieces of one line, each from its own buffer with readable bytes behind.
split_result split_pieces(const std::vector<std::string>& spans, bool had_lf,
                          split_function split = split_line) {
    auto splitter = std::make_unique<line_splitter>();
    status_record record;
    line_kind kind = line_kind::passed_over;
    std::vector<std::vector<unsigned char>> buffers;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        std::vector<unsigned char>& bytes = buffers.emplace_back(spans[i].begin(), spans[i].end());
        bytes.resize(spans[i].size() + split_overread, 0xEE);
        bool last = i + 1 == spans.size();
        kind = split(*splitter, record,
                     line_piece{bytes.data(), spans[i].size(), i == 0, last, last && had_lf});
    }
    return result_of(kind, record);
}

const std::vector<std::string> standard = {"120000", "DL1ABC", "QPSM", "1", "20",
                                           "15",     "-3",     "10",   "5", "100"};

struct span_case {
    const char* name;
    std::vector<std::string> spans;
    bool had_lf;
    bool accepted;
    std::vector<std::string> fields;  // checked for reports only
};

TEST(RecordSplitter, SpanBoundaries) {
    const std::vector<span_case> cases = {
        {"a field across two spans",
         {"120000 DL1", "ABC QPSM 1 20 15 -3 10 5 100"},
         true,
         true,
         standard},
        {"a blank ends the first span",
         {"120000 DL1ABC ", "QPSM 1 20 15 -3 10 5 100"},
         true,
         true,
         standard},
        {"a blank starts the second span",
         {"120000 DL1ABC", " QPSM 1 20 15 -3 10 5 100"},
         true,
         true,
         standard},
        {"a comma at the boundary",
         {"120000,DL1ABC", ",QPSM,1,20,15,-3,10,5,100"},
         true,
         true,
         standard},
        {"CR ends the first span",
         {"120000 DL1\r", "ABC QPSM 1 20 15 -3 10 5 100"},
         true,
         true,
         standard},
        {"CR starts the second span and is not counted",
         {"120000 DL1", "\rABC QPSM 1 20 15 -3 10 5 10"},
         true,
         false,
         {}},
        {"a span of CR bytes alone",
         {"120000 DL1", "\r\r", "ABC QPSM 1 20 15 -3 10 5 100"},
         true,
         true,
         standard},
        {"CR bytes, then # in the next span",
         {"\r\r", "#120000 DL1ABC QPSM 1 20 15 -3 10 5 100"},
         true,
         false,
         {}},
        {"an empty span, then #", {"", "#120000 DL1ABC QPSM 1 20 15 -3 10 5 100"}, true, false, {}},
        {"CR bytes, then blank and #",
         {"\r", " #20000 DL1ABC QPSM 1 20 15 -3 10 5 100"},
         true,
         true,
         {"#20000", "DL1ABC", "QPSM", "1", "20", "15", "-3", "10", "5", "100"}},
        {"a call cut across spans",
         {"120000 DL1ABC", "DEFGH QPSM 1 20 15 -3 10 5 100"},
         true,
         true,
         {"120000", "DL1ABCDEF", "QPSM", "1", "20", "15", "-3", "10", "5", "100"}},
        {"a time cut across spans",
         {"1234567890123456789012345", "67890123 DL1ABC QPSM 1 20 15 -3 10 5 100"},
         true,
         true,
         {"12345678901234567890123456789", "DL1ABC", "QPSM", "1", "20", "15", "-3", "10", "5",
          "100"}},
        {"38 characters in two spans with LF",
         {"120000 DL1ABC QPSM", " 1 20 15 -3 10 5 100"},
         true,
         true,
         standard},
        {"38 characters in two spans without LF",
         {"120000 DL1ABC QPSM", " 1 20 15 -3 10 5 100"},
         false,
         false,
         {}},
        {"NUL in the first span hides the second",
         {"120000 DL1ABC" + std::string(27, ' ') + "\0xx"s, " QPSM 1 2 3 4 5 6 7 8"},
         true,
         true,
         {"120000", "DL1ABC", "", "", "", "", "", "", "", ""}},
        {"NUL after 38 characters: the LF does not count",
         {"120000 DL1ABC QPSM 1 20 15 -3 10 5 100", "\0"s, " more text"},
         true,
         false,
         {}},
    };
    for (const span_case& c : cases) {
        SCOPED_TRACE(c.name);
        split_result got = split_pieces(c.spans, c.had_lf);
        EXPECT_EQ(got.kind, c.accepted ? line_kind::report : line_kind::passed_over);
        if (c.accepted) {
            EXPECT_EQ(got.fields, c.fields);
        }
    }
}

// The lines a log is made of take the fast path: with it lost, every test above still passes
// on the byte-wise path, and only the run time would tell.
TEST(RecordSplitter, TypicalReportLinesTakeTheFastPath) {
    const std::vector<std::string> lines = {
        "140210  DL1ABC  BPSM    2   20  22     2   8    0   39\r",
        "140312  DL1ABC  8P2A    3    1  17     0   8   XX   57",
        "140320  W1XYZ   16P4A  -1    2  23    -3   7   XX   58\r",
        "235959\tDL1ABC\t16PSM\t-12\t100\t-5\t-125\t180\t100\t100",
        "000001,W1XYZ,QPSM,+0,-0,0000,00,00,000,0000",
        "120000 DL1ABCDEF 8PSM +1 9999 -99 +999 -180 110 100 and more",
    };
    auto splitter = std::make_unique<line_splitter>();
    auto reference = std::make_unique<line_splitter>();
    for (const std::string& line : lines) {
        SCOPED_TRACE("line \"" + line + "\"");
        std::vector<unsigned char> bytes(line.begin(), line.end());
        bytes.resize(line.size() + split_overread, '\n');
        line_piece piece{bytes.data(), line.size(), true, true, true};
        status_record fast, slow;
        split_result got = result_of(split_line(*splitter, fast, piece), fast);
        EXPECT_TRUE(splitter->in_place);
        EXPECT_EQ(got.kind, line_kind::report);
        EXPECT_EQ(got, result_of(split_line_bytewise(*reference, slow, piece), slow));
    }
}

// Wherever a line is cut into spans, and even byte by byte, it is judged and split as it is
// whole. (A line passed over has no fields to compare.) The whole short lines take the fast
// path and the pieces the byte-wise one, so this also holds the two paths to each other.
TEST(RecordSplitter, EveryCutGivesTheWholeLineRecord) {
    const std::vector<std::string> lines = {
        "120000 DL1ABC QPSM 1 20 15 -3 10 5 100",
        "120000,DL1ABC,,QPSM, 1 ,20\t15\v-3\f10 5 100 extra",
        "123456789012345678901234567890123 DL1ABCDEFGHIJ 16P4AXXXXXXX 1 2 3 4 5 6 7",
        "120000 DL1\rABC QPSM 1 20 15 -3 10 5 100\r",
        "120000 DL\xC4\xD6\xFF QPSM 1 20 15 -3 10 5 100",
        "120000 DL1ABC" + std::string(27, ' ') + "\0 QPSM 1 2 3 4 5 6 7 8"s,
        " #20000 DL1ABC QPSM 1 20 15 -3 10 5 100",
        "#120000 DL1ABC QPSM 1 20 15 -3 10 5 100",
        "120000 DL1ABC QPSM 1 20 15 -3 10 5 10",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE("line \"" + line + "\"");
        split_result whole = split_pieces({line}, true);
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            EXPECT_EQ(split_pieces({line.substr(0, cut), line.substr(cut)}, true), whole);
        }
        std::vector<std::string> bytes;
        for (char c : line)
            bytes.emplace_back(1, c);
        EXPECT_EQ(split_pieces(bytes, true), whole);
    }
}

// Lines of every length from 0 to 130, each with one separator, CR, NUL, LF, "#" or high byte
// put at every position, split by split_line and by the byte-wise reference; both must give the
// same kind and the same fields. A LF ends the line there, as the line source would cut it, and
// the bytes after it stay in the buffer where the fast path may look at them.
TEST(RecordSplitter, FastPathAgreesWithTheByteWiseReference) {
    const std::vector<std::string> patterns = {
        "120000 DL1ABC QPSM 1 20 15 -3 10 5 100 ",
        "123456789012345678901234567890123 DL1ABCDEFGHIJ 16P4AXXXXXXX 1234567890 ",
        ",a,bb,ccc,dddd,eeeee,ffffff,ggggggg,hhhhhhhh,iiiiiiiii,jjjjjjjjjj",
    };
    const std::string specials = " ,\t\v\f\r\0\n#\x80"s;
    auto splitter = std::make_unique<line_splitter>();
    auto reference = std::make_unique<line_splitter>();
    int compared = 0;
    for (const std::string& pattern : patterns) {
        std::string text;
        while (text.size() < 140)
            text += pattern;
        for (std::size_t length = 0; length <= 130; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                for (char special : specials) {
                    std::string line = text.substr(0, length);
                    if (at < length) line[at] = special;
                    std::vector<unsigned char> bytes(line.begin(), line.end());
                    bytes.push_back('\n');
                    bytes.insert(bytes.end(), text.begin(), text.end());
                    bytes.resize(bytes.size() + split_overread, '\r');
                    std::size_t size = line.find('\n');
                    if (size == std::string::npos) size = length;
                    for (bool had_lf : {true, false}) {
                        line_piece piece{bytes.data(), size, true, true, had_lf};
                        status_record fast, slow;
                        split_result got = result_of(split_line(*splitter, fast, piece), fast);
                        split_result want =
                            result_of(split_line_bytewise(*reference, slow, piece), slow);
                        if (got != want) {
                            ADD_FAILURE()
                                << "length " << length << ", byte " << static_cast<int>(special)
                                << " at " << at << (had_lf ? ", LF" : ", no LF") << ": \"" << line
                                << "\"";
                            return;
                        }
                        ++compared;
                    }
                    if (at == length) break;
                }
            }
        }
    }
    EXPECT_GT(compared, 100000);
}

}  // namespace
}  // namespace linkstat
