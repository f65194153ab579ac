// Tests of the CSV table: quoting, the columns in their order, and which values each status
// leaves empty.
#include "output/csv_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostile_names.h"
#include "output/html_text.h"
#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::field_of;
using test_support::memory_sink;

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    struct test_case {
        std::string field, written;
    };
    // The two cases built with an explicit length carry bytes that a plain literal would hide:
    // without the 8, the text with the null byte would end at "nul" on both sides and the case
    // would still pass.
    const std::vector<test_case> cases = {
        {"", ""},
        {"W1XYZ", "W1XYZ"},
        {"my log.txt", "my log.txt"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"lf\nhere", "\"lf\nhere\""},
        {"\r\n", "\"\r\n\""},
        // Other bytes pass as they are: no escape, no translation.
        {std::string("\xff\x01\t;' ", 6), std::string("\xff\x01\t;' ", 6)},
        {std::string("nul\0here", 8), std::string("nul\0here", 8)},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.field));
        memory_sink out(false);
        write_csv_field(out.sink(), c.field);
        EXPECT_EQ(out.text(), c.written);
    }
}

TEST(CsvField, OutsideTextThatASpreadsheetWouldReadAsAFormulaGetsAQuote) {
    struct test_case {
        std::string text, written;
    };
    // Prefix and quotes are separate decisions. A tab calls for the "'" but not for quotes, so
    // "\tx" stays bare after it, while a CR calls for both. The "-" case differs from standard
    // input's name in a table row, which does not come through this function.
    const std::vector<test_case> cases = {
        {"=1+1", "'=1+1"},
        {"+A1", "'+A1"},
        {"-2+3", "'-2+3"},
        {"@SUM(1)", "'@SUM(1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        // The quote goes inside the field's own quotes.
        {"=HYPERLINK(\"x\",1)", "\"'=HYPERLINK(\"\"x\"\",1)\""},
        {"-", "'-"},
        // Only the first character counts.
        {"a=1", "a=1"},
        {" =1", " =1"},
        {"'=1", "'=1"},
        {"", ""},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        memory_sink out(false);
        write_csv_text_field(out.sink(), c.text);
        EXPECT_EQ(out.text(), c.written);
    }
}

// One field as RFC 4180 reads it back, or "<unsafe>" when it would not stay one field.
std::string as_csv_reads(std::string_view field) {
    // A bare field may hold no comma, quote, CR or LF, since any of them would end or break it. An
    // empty field goes this way too and reads back empty.
    if (field.empty() || field[0] != '"')
        return field.find_first_of(",\"\r\n") == std::string_view::npos ? std::string(field)
                                                                        : "<unsafe>";
    // The length test catches a lone quote, which is its own first and last character and would
    // otherwise pass as an empty quoted field.
    if (field.size() < 2 || field.back() != '"') return "<unsafe>";
    std::string text;
    std::string_view inside = field.substr(1, field.size() - 2);
    for (std::size_t i = 0; i < inside.size(); ++i) {
        // The increment moves from the first quote of a doubled pair to the second, so the append
        // below adds one quote: a""b reads as a"b. A quote at the end or before another character
        // fails. The end is tested first, so the index stays in range.
        if (inside[i] == '"' && (++i == inside.size() || inside[i] != '"')) return "<unsafe>";
        text += inside[i];
    }
    return text;
}

TEST(CsvField, EveryHostileNameReadsBackAsOneFieldThatIsNoFormula) {
    for (const linkstat_test::hostile_name& name : linkstat_test::hostile_names()) {
        SCOPED_TRACE(name.label);
        memory_sink out(false);
        write_csv_text_field(out.sink(), name.text);
        std::string cell = as_csv_reads(out.text());
        // The expectation spells out the formula characters itself instead of calling the writer's
        // own test. An empty name would index std::string's closing null, which the list does not
        // hold, so no prefix would be expected.
        bool formula = std::string_view("=+-@\t\r").find(name.text[0]) != std::string_view::npos;
        EXPECT_EQ(cell, formula ? "'" + name.text : name.text);
    }
}

TEST(CsvTable, NamesAndCallsAreTextButStandardInputAndNumbersStayAsTheyAre) {
    log_table_facts facts{};
    facts.status = log_status::not_enough_data;
    facts.stations.call[MY] = field_of("=1+1");
    facts.stations.call[HS] = field_of("@SUM(1)");
    // Negative numbers begin with a formula character too. They go out through the integer path,
    // so they must show as -5 and -7 with no quote, unlike the calls above.
    facts.totals[MY].max_SNR = -5;
    facts.totals[HS].max_tput = -7;
    // Seventeen empty fields, each with its comma: first, last and duration for want of a counted
    // time, then the mean and deviation of seven quantities, which this status leaves out.
    const std::string empties = ",,,,,,,,,,,,,,,,,";
    for (const char* log : {"-", "+x.log"}) {
        SCOPED_TRACE(log);
        memory_sink out(false);
        write_csv_rows(out.sink(), log, facts);
        std::string name = std::string(log) == "-" ? "-" : "'+x.log";
        EXPECT_EQ(out.text(), name + ",MY,'=1+1,0," + empties +
                                  "0,0,-5,0,0,0,0,0,0,not enough data,,,\r\n" + name +
                                  ",HS,'@SUM(1),0," + empties +
                                  "0,-7,0,0,0,0,0,0,0,not enough data,,,\r\n");
    }
}

// Written out by hand, not built from the column list, so that a renamed, moved or added column
// fails the header test. Scripts may read columns by position, so the order is part of the format.
const std::string header =
    "log,end,call,reports,first,last,duration_s,bias_mean,bias_sd,tput_mean,tput_sd,snr_mean,"
    "snr_sd,dfrq_mean,dfrq_sd,phs_mean,phs_sd,ecc_mean,ecc_sd,pwr_mean,pwr_sd,ecc_exceeded,"
    "max_tput,max_snr,BPSM,QPSM,8PSM,8P2A,16P4A,16PSM,status,days,date,date_source\r\n";

TEST(CsvTable, JsonStringsAreValidUtf8WithTheirSpecialBytesEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.log", "\"a.log\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("t\tn\nr\r\x01\x1f\x7f"), "\"t\\u0009n\\u000ar\\u000d\\u0001\\u001f\x7f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},      // UTF-8 as it stands
        {"\xe9t\xe9", "\"\xc3\xa9t\xc3\xa9\""},  // other bytes as Latin-1
        {"=1+1", "\"=1+1\""},                    // no spreadsheet quote
    };
    for (const auto& [text, json] : cases) {
        memory_sink out(false);
        write_json_string(out.sink(), text);
        EXPECT_EQ(out.text(), json) << text;
    }
}

TEST(CsvTable, HeaderNamesTheColumnsInTheirOrder) {
    memory_sink out(false);
    write_csv_header(out.sink());
    EXPECT_EQ(out.text(), header);
}

// A log whose MY end has times and whose HS end has none that count.
log_table_facts sample_facts(log_status status) {
    log_table_facts facts{};
    facts.status = status;
    facts.stations.call[MY] = field_of("DL1,ABC");
    facts.stations.call[HS] = field_of("W1XYZ");
    facts.stations.call_found[MY] = facts.stations.call_found[HS] = true;
    // Adding the end's number makes the two ends differ in their counts, maxima and means, so a
    // row that read the other end's totals would not match.
    for (int end = MY; end < link_end_count; ++end) {
        link_totals& t = facts.totals[end];
        t.no_lines = 10 + end;
        t.no_XX = 2 + end;
        t.max_tput = static_cast<std::int16_t>(150 + end);
        t.max_SNR = static_cast<std::int16_t>(25 + end);
        for (int m = 0; m < modulation_count; ++m)
            t.no_modulation[m] = m + end;
        for (int q = 0; q < quantity_count; ++q) {
            // Quarters and eighths are exact in binary, so the printed digits do not hang on
            // representation error. Some are ties: the first mean, -0.25, prints as -0.2 with one
            // decimal, and a deviation of 0.125 as 0.12 with two.
            facts.estimates[end].avg[q] = q - 0.25 - end;
            facts.estimates[end].sd[q] = q + 0.125;
        }
    }
    // First and last are times of day, 23:59:50 and 00:00:20, with one midnight between them. The
    // closing pair is on a line that runs on past midnight, so the span is 86420 - 86390 = 30
    // seconds and 86420 / 86400 gives one day crossed.
    facts.times[MY] = {
        true, 86390, 20, 1, 86390, 86420,
    };
    // Set whatever the status is, because the date columns do not depend on the log having been
    // read.
    facts.date = {date_source::mtime, day_of(2026, 12, 1)};
    return facts;
}

TEST(CsvTable, EachStatusFillsItsValues) {
    struct test_case {
        log_status status;
        std::string rows;
    };
    const std::string my_counts = "\"DL1,ABC\",10,23:59:50,00:00:20,30,";
    // The comma after 11 ends the report count; the other three close the empty first, last and
    // duration.
    const std::string hs_counts = "W1XYZ,11,,,,";
    const std::string my_estimates =
        "-0.2,0.12,0.75,1.12,1.75,2.12,2.75,3.12,3.75,4.12,4.75,5.12,5.75,6.12,";
    const std::string hs_estimates =
        "-1.2,0.12,-0.25,1.12,0.75,2.12,1.75,3.12,2.75,4.12,3.75,5.12,4.75,6.12,";
    const std::string no_estimates = ",,,,,,,,,,,,,,";
    const std::string my_rest = "2,150,25,0,1,2,3,4,5,";
    const std::string hs_rest = "3,151,26,1,2,3,4,5,6,";
    // The 28 columns from call to the last modulation, empty for a log that was not read although
    // the sample facts hold values for them.
    const std::string nothing = ",,,,,,,,,,,,,,,,,,,,,,,,,,,,";
    // The MY end's times crossed one midnight; the HS end has none, nor has a log not read.
    const std::string my_dated = ",1,2026-12-01,mtime\r\n";
    const std::string dated = ",,2026-12-01,mtime\r\n";
    const std::vector<test_case> cases = {
        {log_status::ok, "a.log,MY," + my_counts + my_estimates + my_rest + "ok" + my_dated +
                             "a.log,HS," + hs_counts + hs_estimates + hs_rest + "ok" + dated},
        {log_status::not_enough_data, "a.log,MY," + my_counts + no_estimates + my_rest +
                                          "not enough data" + my_dated + "a.log,HS," + hs_counts +
                                          no_estimates + hs_rest + "not enough data" + dated},
        {log_status::cannot_open, "a.log,MY," + nothing + "cannot open" + dated + "a.log,HS," +
                                      nothing + "cannot open" + dated},
        {log_status::cannot_read, "a.log,MY," + nothing + "cannot read" + dated + "a.log,HS," +
                                      nothing + "cannot read" + dated},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        memory_sink out(false);
        write_csv_rows(out.sink(), "a.log", sample_facts(c.status));
        EXPECT_EQ(out.text(), c.rows);
    }
}

// The fields of one CSV line without its line end, quotes undone.
std::vector<std::string> csv_fields(std::string_view line) {
    // Starting with one field makes n commas give n + 1 fields, so an empty last column still
    // counts.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The doubled quote has to be tested before the single one, or it would close and reopen
        // the quotes and be lost. With it, "a""b" gives a"b, and the comma in "DL1,ABC" stays
        // text.
        if (line[i] == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
            fields.back() += line[++i];
        else if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

// The keys of one JSON object, in their order: each string that follows a "{" or a ",".
std::vector<std::string> json_keys(std::string_view object) {
    std::vector<std::string> keys;
    bool after_separator = false;
    for (std::size_t i = 0; i < object.size(); ++i) {
        if (object[i] != '"') {
            // Any character outside a string updates the flag, so the colon before a value clears
            // it: {"end":"MY"} yields end but not MY.
            after_separator = object[i] == '{' || object[i] == ',';
            continue;
        }
        std::string text;
        for (++i; i < object.size() && object[i] != '"'; ++i)
            text += object[i] == '\\' ? object[++i] : object[i];
        if (after_separator) keys.push_back(text);
        after_separator = false;
    }
    return keys;
}

// The lines of `text`, each without `line_end`.
std::vector<std::string> lines_of(const std::string& text, const std::string& line_end) {
    std::vector<std::string> lines;
    // Text after the last line end is dropped, so a row written without its line end goes missing
    // and fails the count of rows.
    for (std::size_t at = 0, end; (end = text.find(line_end, at)) != std::string::npos;
         at = end + line_end.size())
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The header, each row of every status and each JSON row's keys name the same columns.
TEST(CsvTable, TheHeaderEveryRowAndEveryJsonKeyWalkTheSameColumns) {
    memory_sink header_out(false);
    write_csv_header(header_out.sink());
    const std::vector<std::string> columns = table_columns();
    std::vector<std::string> header_lines = lines_of(header_out.text(), "\r\n");
    // An assertion that stops the test, as the next line indexes the first element; the row counts
    // below guard their indexing in the same way.
    ASSERT_EQ(header_lines.size(), 1u);
    EXPECT_EQ(csv_fields(header_lines[0]), columns);
    for (log_status status : {log_status::ok, log_status::not_enough_data, log_status::cannot_open,
                              log_status::cannot_read}) {
        // The two names take different branches of the log column's writer, outside text and
        // standard input's own name.
        for (const char* log : {"a.log", "-"}) {
            SCOPED_TRACE(std::string(log_status_names[static_cast<int>(status)]) + " " + log);
            memory_sink csv(false), json(false);
            write_table_rows(csv.sink(), log, sample_facts(status), false);
            write_table_rows(json.sink(), log, sample_facts(status), true);
            std::vector<std::string> csv_rows = lines_of(csv.text(), "\r\n");
            std::vector<std::string> json_rows = lines_of(json.text(), "\n");
            ASSERT_EQ(csv_rows.size(), 2u);
            ASSERT_EQ(json_rows.size(), 2u);
            for (int end = MY; end < link_end_count; ++end) {
                // A CSV row carries no names, so its number of fields is compared; the JSON row is
                // held to the names and their order as well.
                EXPECT_EQ(csv_fields(csv_rows[end]).size(), columns.size()) << csv_rows[end];
                EXPECT_EQ(json_keys(json_rows[end]), columns) << json_rows[end];
            }
        }
    }
}

}  // namespace
}  // namespace linkstat
