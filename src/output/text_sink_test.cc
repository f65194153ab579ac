// Tests of the buffered output sink: line ends, writes past the buffer, and failed writes.
#include "output/text_sink.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "crlf.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using linkstat_test::crlf;
using test_support::memory_sink;

// The bytes that reached the stream; a sink on memory must flush without a failure.
std::string flushed_text(memory_sink& out) {
    EXPECT_TRUE(out.flush());
    return out.text();
}

// Text of `n` bytes with a line end every 61 bytes, so no two buffers look alike.
std::string numbered_text(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; text.size() < n; ++i) {
        text += std::to_string(i);
        text += (i % 10 == 9) ? '\n' : ' ';
    }
    text.resize(n);
    return text;
}

TEST(SinkWrite, TurnsLineEndsIntoCrLfOnlyOnAFileSink) {
    struct test_case {
        std::vector<std::string> writes;
        const char* file_bytes;
        const char* console_bytes;
    };
    const std::vector<test_case> cases = {
        {{"a\n"}, "a\r\n", "a\n"},
        {{"\n\n"}, "\r\n\r\n", "\n\n"},
        {{"no end"}, "no end", "no end"},
        {{"", "x", ""}, "x", "x"},
        // Only a LF grows; a CR of the text stays one CR.
        {{"a\rb\r\n"}, "a\rb\r\r\n", "a\rb\r\n"},
        {{"one\ntwo", " three\n"}, "one\r\ntwo three\r\n", "one\ntwo three\n"},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.console_bytes);
        memory_sink file(true), console(false);
        for (const std::string& w : c.writes) {
            sink_write(file.sink(), w);
            sink_write(console.sink(), w);
        }
        EXPECT_EQ(flushed_text(file), c.file_bytes);
        EXPECT_EQ(flushed_text(console), c.console_bytes);
    }
}

TEST(SinkWrite, TextLongerThanTheBufferArrivesWholeAndInOrder) {
    const std::string big = numbered_text(3 * sink_buffer_size + 17);
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "file" : "console");
        memory_sink out(crlf);
        sink_write(out.sink(), "head\n");
        sink_write(out.sink(), big);
        sink_write(out.sink(), "tail\n");
        const std::string expected = "head\n" + big + "tail\n";
        EXPECT_EQ(flushed_text(out), crlf ? linkstat_test::crlf(expected) : expected);
    }
}

TEST(SinkWrite, SmallWritesAcrossManyBuffersKeepTheirOrder) {
    memory_sink out(true);
    std::string expected;
    for (int i = 0; i < 50000; ++i) {
        std::string line = "line " + std::to_string(i) + "\n";
        sink_write(out.sink(), line);
        expected += line;
    }
    EXPECT_EQ(flushed_text(out), crlf(expected));
}

TEST(SinkWriteInteger, WritesTheFullDecimalValue) {
    const std::vector<long long> values = {0,      -1,           7,         32767,    40000,
                                           -25536, 4294967296LL, LLONG_MAX, LLONG_MIN};
    for (long long v : values) {
        SCOPED_TRACE(v);
        memory_sink out(true);
        sink_write_integer(out.sink(), v);
        EXPECT_EQ(flushed_text(out), std::to_string(v));
    }
}

TEST(SinkReserve, CommittedBytesStandBetweenTheWritesAroundThem) {
    memory_sink out(true);
    // Fill the buffer to a few bytes short of full, so that the reservation must make room.
    const std::string fill(sink_buffer_size - 3, 'f');
    sink_write(out.sink(), fill);
    char* p = sink_reserve(out.sink(), 10);
    std::memcpy(p, "raw\n", 4);  // reserved bytes are not translated
    sink_commit(out.sink(), p + 4);
    sink_write(out.sink(), "after\n");
    EXPECT_EQ(flushed_text(out), fill + "raw\nafter\r\n");
}

// A sink with no stream holds its buffer and no more: whatever comes, it writes nowhere else.
TEST(SinkWrite, ASinkWithoutAStreamThatFillsFailsAndKeepsItsBuffer) {
    auto sink = std::make_unique<text_sink>();
    open_sink(*sink, nullptr, true);
    sink_write(*sink, std::string(sink_buffer_size - 1, 'x'));
    EXPECT_FALSE(sink->failed);
    char* p = sink_reserve(*sink, 100);
    ASSERT_GE(p, sink->buffer);
    ASSERT_LE(p + 100, sink->buffer + sink_buffer_size);
    sink_commit(*sink, p);
    sink_write(*sink, std::string(3 * sink_buffer_size, 'y'));
    EXPECT_TRUE(sink->failed);
    EXPECT_LE(sink->used, sink_buffer_size);
}

TEST(SinkFlush, ReportsAStreamThatCannotBeWritten) {
    for (std::size_t size : {std::size_t{5}, 2 * sink_buffer_size}) {
        SCOPED_TRACE(size);
        std::FILE* full = test_support::unwritable_stream();
        ASSERT_NE(full, nullptr);
        auto sink = std::make_unique<text_sink>();
        open_sink(*sink, full, true);
        sink_write(*sink, std::string(size, 'x'));
        EXPECT_FALSE(sink_flush(*sink));
        EXPECT_FALSE(sink_flush(*sink)) << "a failure is not forgotten";
        EXPECT_FALSE(sink_close(*sink));
    }
}

TEST(SinkClose, ReportsSuccessAndLeavesEveryByteInTheFile) {
    std::FILE* file = test_support::temporary_stream();
    ASSERT_NE(file, nullptr);
    // Keep a second handle on the same open file to read it after the sink closes its own.
    std::FILE* reader = fdopen(dup(fileno(file)), "r");
    ASSERT_NE(reader, nullptr);
    auto sink = std::make_unique<text_sink>();
    open_sink(*sink, file, true);
    sink_write(*sink, "a\nb");
    EXPECT_TRUE(sink_close(*sink));
    std::rewind(reader);
    char bytes[16] = {};
    std::size_t n = std::fread(bytes, 1, sizeof bytes, reader);
    std::fclose(reader);
    EXPECT_EQ(std::string(bytes, n), "a\r\nb");
}

}  // namespace
}  // namespace linkstat
