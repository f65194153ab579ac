// The table of --csv read back as a user's tool reads it, each cell found by its column's name
// in the header; and the logs and clocks that the table's and the site's tests share.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace linkstat_test {

// One row of the table: its cells by the header's names, as in r["reports"].
class table_row {
  public:
    table_row(std::vector<std::string> cells,
              std::shared_ptr<const std::vector<std::string>> header);

    // The cell of the column `name`; a name the header lacks throws, failing the test.
    std::string& operator[](const std::string& name);
    const std::string& operator[](const std::string& name) const;
    // A position is no column's name.
    std::string& operator[](std::size_t) = delete;

    // The header's names, in their order.
    const std::vector<std::string>& columns() const { return *header_; }

    bool operator==(const table_row& other) const { return cells_ == other.cells_; }

    friend void PrintTo(const table_row& row, std::ostream* out);

  private:
    std::size_t at(const std::string& name) const;

    std::vector<std::string> cells_;
    std::shared_ptr<const std::vector<std::string>> header_;
};

// The rows after the header of a table, every one checked as wide as the header, and every
// line checked as strict RFC 4180 with CR LF line ends.
std::vector<table_row> table_rows(const std::string& text);

// The quantities as the table's columns name them (with "_mean" and "_sd"), in the summary's
// order.
inline const std::vector<std::string> quantity_columns = {"bias", "tput", "snr", "dfrq",
                                                          "phs",  "ecc",  "pwr"};

// A log of reports from both ends, shaped by `shift`.
std::string small_log(int reports, int shift);

// The TZ of the runs started while it lives, put back after.
class time_zone {
  public:
    explicit time_zone(const char* tz);
    ~time_zone();
    time_zone(const time_zone&) = delete;
    time_zone& operator=(const time_zone&) = delete;

  private:
    bool had_;
    std::string old_;
};

// Sets the modification time of `path` to `when`, a UTC time as touch -d reads it.
void touch(const std::filesystem::path& path, const std::string& when);

}  // namespace linkstat_test
