// The table of many logs: a header, then one row per link end of each log, as RFC 4180 CSV
// with CR LF line ends, every value with the digits that the log's summary prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/data_files.h"
#include "output/session_facts.h"
#include "output/text_sink.h"

namespace linkstat {

// A field as it stands, or quoted with its quotes doubled when it holds a comma, a quote, CR or LF.
void write_csv_field(text_sink& out, std::string_view field);

// Outside text (a log's name, a call) as a field: one that begins with "=", "+", "-", "@", a tab
// or CR gets a leading "'", so that a spreadsheet shows it instead of reading a formula.
void write_csv_text_field(text_sink& out, std::string_view text);

// The header line.
void write_csv_header(text_sink& out);

// The table's column names, in their order: the header's, and the keys of each JSON row.
const std::vector<std::string>& table_columns();

// The midnights that one end's times passed, by the plots' day rule (0 without a counted time).
int end_days_crossed(const data_file_times& times);

// The midnights that the log's times passed: the most of either end's.
int days_crossed(const data_file_times times[link_end_count]);

// The MY row, then the HS row, of the log named `log` (a sink without CR LF translation).
void write_csv_rows(text_sink& out, std::string_view log, const log_table_facts& facts);

// The same rows as CSV lines, or with `json` as JSON Lines: one object per row, keyed by the
// header's columns, numbers as numbers, an empty field null, no spreadsheet quote.
void write_table_rows(text_sink& out, std::string_view log, const log_table_facts& facts,
                      bool json);

}  // namespace linkstat
