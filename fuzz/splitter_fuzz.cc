// libFuzzer target for the splitter's fast path: every line of the input is split by split_line
// and by the byte-wise reference, whole and cut into pieces, and the fields of a report are
// converted both ways; any difference in kind, fields or values is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input/field_value.h"
#include "input/record_splitter.h"

namespace {

using namespace linkstat;

struct split_result {
    line_kind kind;
    std::string fields[field_count];
};

split_result result_of(line_kind kind, const status_record& record) {
    split_result r{kind, {}};
    if (kind != line_kind::report) return r;
    for (int f = 0; f < field_count; ++f)
        r.fields[f].assign(record.fields[f].text, record.fields[f].len);
    return r;
}

bool same(const split_result& a, const split_result& b) {
    if (a.kind != b.kind) return false;
    for (int f = 0; f < field_count; ++f) {
        if (a.fields[f] != b.fields[f]) return false;
    }
    return true;
}

[[noreturn]] void fail(const char* what, const unsigned char* line, std::size_t size) {
    std::fprintf(stderr, "splitter_fuzz: %s on the line \"", what);
    for (std::size_t i = 0; i < size; ++i)
        std::fprintf(stderr, line[i] >= 0x20 && line[i] < 0x7F ? "%c" : "\\x%02X", line[i]);
    std::fprintf(stderr, "\"\n");
    std::abort();
}

// The fields of a report from the call on, converted byte by byte and in lanes; the lanes
// left over in the last group repeat the last field.
void check_values(const status_record& record, const unsigned char* line, std::size_t size) {
    constexpr int count = field_count - secondstr;
    constexpr int lanes = value_lanes_for(count);
    field_span fields[lanes];
    for (int i = 0; i < lanes; ++i)
        fields[i] = record.fields[secondstr + (i < count ? i : count - 1)];
    std::int16_t values[lanes];
    field_values(fields, values, lanes);
    for (int i = 0; i < lanes; ++i) {
        if (values[i] != field_value(fields[i])) fail("the lane conversion differs", line, size);
    }
}

// The line cut into pieces at the points that `cuts` picks, fed to the reference.
split_result split_in_pieces(line_splitter& splitter, const unsigned char* line, std::size_t size,
                             bool had_lf, std::uint8_t cuts) {
    status_record record;
    line_kind kind = line_kind::passed_over;
    std::size_t step = cuts % 17 + 1;
    std::vector<unsigned char> piece_bytes;
    for (std::size_t at = 0;; at += step) {
        std::size_t n = at + step < size ? step : size - at;
        piece_bytes.assign(line + at, line + at + n);
        piece_bytes.resize(n + split_overread, 0xEE);
        bool last = at + n == size;
        kind = split_line_bytewise(
            splitter, record, line_piece{piece_bytes.data(), n, at == 0, last, last && had_lf});
        if (last) break;
    }
    return result_of(kind, record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input as a buffer would hold it, with the readable bytes the splitter may look at.
    std::vector<unsigned char> buffer(data, data + size);
    buffer.resize(size + split_overread, size ? data[0] : 0);
    auto fast = std::make_unique<line_splitter>();
    auto reference = std::make_unique<line_splitter>();
    auto pieces = std::make_unique<line_splitter>();
    for (std::size_t begin = 0; begin < size;) {
        const void* lf = std::memchr(buffer.data() + begin, '\n', size - begin);
        std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - buffer.data())
               : size;
        const unsigned char* line = buffer.data() + begin;
        std::size_t n = end - begin;
        bool had_lf = lf != nullptr;
        line_piece whole{line, n, true, true, had_lf};
        status_record fast_record, reference_record;
        split_result got = result_of(split_line(*fast, fast_record, whole), fast_record);
        split_result want =
            result_of(split_line_bytewise(*reference, reference_record, whole), reference_record);
        if (!same(got, want)) fail("the fast path differs from the reference", line, n);
        // The input's last byte and the line's place pick the cuts, for the mutator to move.
        auto cuts = static_cast<std::uint8_t>(data[size - 1] + begin);
        if (!same(split_in_pieces(*pieces, line, n, had_lf, cuts), want)) {
            fail("the line in pieces differs from the whole line", line, n);
        }
        if (got.kind == line_kind::report) {
            check_values(fast_record, line, n);
            check_values(reference_record, line, n);
        }
        begin = end + 1;
    }
    return 0;
}
