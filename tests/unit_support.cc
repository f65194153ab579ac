// The helpers the unit tests share.
#include "unit_support.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <unistd.h>
#include <deque>

namespace linkstat::test_support {

memory_sink::memory_sink(bool crlf)
    : file_(open_memstream(&data_, &size_)), sink_(std::make_unique<text_sink>()) {
    open_sink(*sink_, file_, crlf);
}

memory_sink::~memory_sink() {
    // A test that closed the sink has closed the stream with it.
    if (sink_->file != nullptr) std::fclose(file_);
    std::free(data_);
}

bool memory_sink::flush() {
    return sink_flush(*sink_);
}

std::string memory_sink::text() {
    sink_flush(*sink_);
    return std::string(data_, size_);
}

padded_field field_of(std::string_view text) {
    padded_field field{};
    std::memcpy(field.text, text.data(), text.size());
    field.len = static_cast<unsigned char>(text.size());
    return field;
}

field_span span_of(std::string_view text) {
    static std::deque<std::string> texts;
    texts.push_back(std::string(text) + std::string(short_field_bytes, '7'));
    return field_span{texts.back().data(), static_cast<unsigned char>(text.size())};
}

status_record record_of(const std::vector<std::string>& fields) {
    status_record record{};
    for (std::size_t i = 0; i < field_count; ++i)
        record.fields[i] = span_of(i < fields.size() ? fields[i] : "");
    return record;
}

link_stations stations_of(std::string_view my, std::string_view hs) {
    link_stations stations{};
    stations.call[MY] = field_of(my);
    stations.call[HS] = field_of(hs);
    stations.call_found[MY] = stations.call_found[HS] = true;
    return stations;
}

std::FILE* log_file(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (!file) return nullptr;
    // Written past stdio, so that the stream starts with no buffered state of its own.
    int fd = fileno(file);
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        EXPECT_GT(n, 0);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    return file;
}

line_result result_of(line_kind kind, const status_record& record) {
    line_result r{kind, {}};
    if (kind == line_kind::report) {
        for (const field_span& f : record.fields)
            r.fields.emplace_back(f.text, f.len);
    }
    return r;
}

void PrintTo(const line_result& line, std::ostream* os) {
    *os << (line.kind == line_kind::report        ? "report"
            : line.kind == line_kind::passed_over ? "passed_over"
                                                  : "end_of_log");
    for (const std::string& f : line.fields)
        *os << " [" << f << "]";
}

log_reader::log_reader() : reader_(std::make_unique<status_reader>()) {}

log_reader::~log_reader() {
    if (file_) std::fclose(file_);
}

status_reader& log_reader::open(const std::string& bytes) {
    if (file_) std::fclose(file_);
    file_ = log_file(bytes);
    if (file_) open_status_reader(*reader_, file_);
    return *reader_;
}

unreadable_file::unreadable_file() {
    char dir[] = "/tmp/linkstat-unreadable-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    file_ = std::fopen(dir, "rb");
    EXPECT_NE(file_, nullptr);
}

unreadable_file::~unreadable_file() {
    if (file_) std::fclose(file_);
    rmdir(dir_.c_str());
}

}  // namespace linkstat::test_support
