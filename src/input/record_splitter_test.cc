// Tests of the record splitter where a line reaches it in several spans: fields, CR bytes,
// comments, NUL bytes and the length count across span boundaries.
#include "input/record_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linkstat {
namespace {

using namespace std::string_literals;

std::vector<std::string> fields_of(const status_record& record) {
    std::vector<std::string> fields;
    for (const record_field& f : record.fields)
        fields.emplace_back(f.text, f.len);
    return fields;
}

// Feeds `spans` one after another, each from its own buffer with readable bytes behind it.
bool split_spans(const std::vector<std::string>& spans, bool had_lf, status_record& record) {
    split_state state;
    begin_split(state, record);
    for (const std::string& span : spans) {
        std::vector<unsigned char> bytes(span.begin(), span.end());
        bytes.resize(span.size() + split_overread, 0xEE);
        split_span(state, record, bytes.data(), bytes.data() + span.size());
    }
    return split_accepted(state, had_lf);
}

// The whole line at once, as the reader splits a line held in its buffer.
bool split_whole(const std::string& line, status_record& record) {
    std::vector<unsigned char> bytes(line.begin(), line.end());
    bytes.push_back('\n');
    bytes.resize(bytes.size() + split_overread, 0xEE);
    split_state state;
    return split_line(state, record, bytes.data(), bytes.data() + line.size());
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
        status_record record;
        EXPECT_EQ(split_spans(c.spans, c.had_lf, record), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(fields_of(record), c.fields);
        }
    }
}

// Wherever a line is cut into spans, and even byte by byte, it is judged and split as it is
// whole. (A line passed over has no fields to compare.) On little-endian machines the whole
// short lines take the word path, so this also holds it to the byte-wise path that big-endian
// machines take for every line.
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
        status_record whole;
        bool whole_accepted = split_whole(line, whole);
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            status_record record;
            EXPECT_EQ(split_spans({line.substr(0, cut), line.substr(cut)}, true, record),
                      whole_accepted);
            if (whole_accepted) {
                EXPECT_EQ(fields_of(record), fields_of(whole));
            }
        }
        std::vector<std::string> bytes;
        for (char c : line)
            bytes.emplace_back(1, c);
        status_record record;
        EXPECT_EQ(split_spans(bytes, true, record), whole_accepted);
        if (whole_accepted) {
            EXPECT_EQ(fields_of(record), fields_of(whole));
        }
    }
}

}  // namespace
}  // namespace linkstat
