// Reading the table back: a strict RFC 4180 reader, and the rows' cells by their column names.
#include "table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "run_helpers.h"

namespace linkstat_test {
namespace {

using fields = std::vector<std::string>;

// An RFC 4180 reader, strict: quotes only around a whole field, every line ended by CR LF.
std::vector<fields> read_csv(const std::string& text) {
    std::vector<fields> rows;
    fields row;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            // A doubled quote stands for one literal quote, so "a""b" between commas is read as
            // a"b; commas, CR and LF in here are plain text.
            for (++i;; ++i) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "unclosed quote";
                    return rows;
                }
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (text[i] == '"') {
                    ++i;
                    break;
                } else {
                    field += text[i];
                }
            }
        }
        // After a quoted field `i` already stands on the comma or CR, so this loop adds nothing;
        // text between the closing quote and the comma would be joined to the field.
        for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
            EXPECT_NE(text[i], '"') << "a quote inside an unquoted field";
            EXPECT_NE(text[i], '\n') << "a LF without CR";
            field += text[i];
        }
        row.push_back(field);
        field.clear();
        // The comma is consumed and the row stays open, so "a,\r\n" gives two fields, the second
        // empty.
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        // At the end of the text `compare` sees an empty string and the check fails; the row is
        // still kept, and stepping past the end stops the loop.
        EXPECT_EQ(text.compare(i, 2, "\r\n"), 0) << "a line that does not end in CR LF";
        i += 2;
        rows.push_back(row);
        row.clear();
    }
    return rows;
}

}  // namespace

table_row::table_row(std::vector<std::string> cells,
                     std::shared_ptr<const std::vector<std::string>> header)
    : cells_(std::move(cells)), header_(std::move(header)) {}

// Where a name occurs twice in the header, the first column wins.
std::size_t table_row::at(const std::string& name) const {
    auto found = std::find(header_->begin(), header_->end(), name);
    if (found == header_->end()) throw std::invalid_argument("the table has no column " + name);
    return static_cast<std::size_t>(found - header_->begin());
}

std::string& table_row::operator[](const std::string& name) {
    return cells_[at(name)];
}

const std::string& table_row::operator[](const std::string& name) const {
    return cells_[at(name)];
}

void PrintTo(const table_row& row, std::ostream* out) {
    *out << testing::PrintToString(row.cells_);
}

std::vector<table_row> table_rows(const std::string& text) {
    std::vector<fields> lines = read_csv(text);
    EXPECT_FALSE(lines.empty());
    std::vector<table_row> rows;
    if (lines.empty()) return rows;
    // One copy of the header is shared by the rows and outlives `lines`. `front()` is valid
    // because `read_csv` puts at least one field in each row.
    auto header = std::make_shared<const fields>(lines[0]);
    EXPECT_EQ(header->front(), "log");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), header->size()) << "row " << i;
        // A failed width check does not stop the loop, so the row is padded with empty cells or
        // cut; the unchecked index in `operator[]` then stays in range.
        lines[i].resize(header->size());
        rows.emplace_back(lines[i], header);
    }
    return rows;
}

std::string small_log(int reports, int shift) {
    return "# link log\r\n" + numbered_reports(reports, shift);
}

time_zone::time_zone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied before `setenv`, which may invalidate the pointer from `getenv`. `had_` tells an
    // unset TZ from an empty one.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
}

time_zone::~time_zone() {
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
}

// The TZ prefix holds for this one command, so a living `time_zone` does not shift `when`, which
// must contain no single quote.
void touch(const std::filesystem::path& path, const std::string& when) {
    std::string command = "TZ=UTC0 touch -d '" + when + "' " + shell_quote(path.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace linkstat_test
