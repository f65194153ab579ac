// The helpers the unit tests share.
#include "unit_support.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif
#include <deque>
#include <filesystem>

namespace linkstat::test_support {

std::FILE* temporary_stream() {
#ifdef _WIN32
    // tmpfile picks names that other test processes running at once pick too: a name of this
    // process's own, removed when it is closed ('D').
    static int count = 0;
    std::string name = (std::filesystem::temp_directory_path() /
                        ("linkstat-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++count) + ".tmp"))
                           .string();
    return std::fopen(name.c_str(), "w+bD");
#else
    return std::tmpfile();
#endif
}

#ifdef _WIN32
// Windows has no memory streams: a temporary file stands in, read back whole.
memory_sink::memory_sink(bool crlf)
    : file_(temporary_stream()), sink_(std::make_unique<text_sink>()) {
    open_sink(*sink_, file_, crlf);
}

memory_sink::~memory_sink() {
    if (sink_->file != nullptr) std::fclose(file_);
}

std::string memory_sink::text() {
    sink_flush(*sink_);
    return stream_bytes(file_);
}
#else
memory_sink::memory_sink(bool crlf)
    : file_(open_memstream(&data_, &size_)), sink_(std::make_unique<text_sink>()) {
    open_sink(*sink_, file_, crlf);
}

memory_sink::~memory_sink() {
    // A test that closed the sink has closed the stream with it.
    if (sink_->file != nullptr) std::fclose(file_);
    std::free(data_);
}

std::string memory_sink::text() {
    sink_flush(*sink_);
    return std::string(data_, size_);
}
#endif

#ifdef _WIN32
bool make_old(std::FILE* file, long nanoseconds) {
    // Soon after 1970, in ticks of 100 ns from 1601: a time before 1901 would not keep its
    // nanoseconds on the Linux file system under Wine.
    const unsigned long long ticks = (11644473600ull + 1000ull) * 10000000ull +
                                     static_cast<unsigned long long>(nanoseconds) / 100;
    FILETIME old{};
    old.dwLowDateTime = static_cast<DWORD>(ticks);
    old.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return SetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(fileno(file))), nullptr, nullptr,
                       &old);
}

bool write_at(std::FILE* file, long offset, const std::string& bytes) {
    // A write at an offset moves the handle's position here: it is put back, as pwrite leaves it.
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fileno(file)));
    LARGE_INTEGER here{};
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, &here, FILE_CURRENT)) return false;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    DWORD done = 0;
    bool written = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, &at) &&
                   done == bytes.size();
    return SetFilePointerEx(h, here, nullptr, FILE_BEGIN) && written;
}
#else
bool make_old(std::FILE* file, long nanoseconds) {
    const timespec old[2] = {{1000, nanoseconds}, {1000, nanoseconds}};
    return futimens(fileno(file), old) == 0;
}

bool write_at(std::FILE* file, long offset, const std::string& bytes) {
    return pwrite(fileno(file), bytes.data(), bytes.size(), offset) ==
           static_cast<ssize_t>(bytes.size());
}
#endif

std::string stream_bytes(std::FILE* file) {
    std::fflush(file);
    long end = std::ftell(file);
    std::rewind(file);
    std::string bytes;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, n);
    std::fseek(file, end, SEEK_SET);
    return bytes;
}

std::FILE* unwritable_stream() {
#ifdef _WIN32
    // A full disk's stand-in: a stream on which every write fails.
    return std::fopen("NUL", "rb");
#else
    return std::fopen("/dev/full", "w");
#endif
}

bool memory_sink::flush() {
    return sink_flush(*sink_);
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
    std::FILE* file = temporary_stream();
    EXPECT_NE(file, nullptr);
    if (!file) return nullptr;
    // Written past stdio, so that the stream starts with no buffered state of its own.
    int fd = fileno(file);
    for (std::size_t done = 0; done < bytes.size();) {
        auto n = write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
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

#ifdef _WIN32
// A directory cannot be opened as a stream here: a file opened for writing alone stands in,
// with bytes in it, so that there is something to fail to read.
unreadable_file::unreadable_file() {
    dir_ = (std::filesystem::temp_directory_path() /
            (std::string("linkstat-unreadable-") +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".tmp"))
               .string();
    file_ = std::fopen(dir_.c_str(), "wb");
    EXPECT_NE(file_, nullptr);
    if (file_) {
        std::fputs("120000 DL1ABC\r\n", file_);
        std::rewind(file_);
    }
}

unreadable_file::~unreadable_file() {
    if (file_) std::fclose(file_);
    std::remove(dir_.c_str());
}
#else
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
#endif

}  // namespace linkstat::test_support
