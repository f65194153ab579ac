// Tests of one report's conversion and of its counting into a link end's totals.
#include "stats/link_totals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "unit_support.h"

namespace linkstat {
namespace {

using test_support::span_of;

// An ordinary report: BPSM, every value 1; `set` changes single fields.
status_record report_with(std::vector<std::pair<field_index, std::string>> set = {}) {
    status_record record{};
    // These cover the indices up to thirdstr only, so thirdstr must not exceed 2 or the lookup
    // below would leave the array.
    const char* heads[] = {"120000", "W1AW", "BPSM"};
    for (int f = 0; f < field_count; ++f)
        record.fields[f] = span_of(f <= thirdstr ? heads[f] : "1");
    // Applied in order over the defaults, so a field listed twice keeps its last text.
    for (const auto& [f, text] : set)
        record.fields[f] = span_of(text);
    return record;
}

// The totals after counting each report once.
link_totals totals_after(std::vector<status_record> reports) {
    link_totals totals;
    // The declaration leaves the members indeterminate, and add_report only adds to them or takes
    // a maximum, so the reset has to come first.
    reset_link_totals(totals);
    // Reading a report may rewrite its ecc field, hence the non-const reference. The vector came
    // in by value, so the caller's records keep their "XX".
    for (status_record& r : reports)
        add_report(totals, read_report_values(r));
    return totals;
}

// The conversion itself has its table beside it; here only which field feeds which value.
TEST(ReportValues, EachQuantityComesFromItsOwnField) {
    status_record record = report_with({{fourthstr, "11"},
                                        {fifthstr, "12"},
                                        {sixthstr, "13"},
                                        {seventhstr, "14"},
                                        {eighthstr, "15"},
                                        {ninthstr, "16"},
                                        {tenthstr, "17"}});
    report_values values = read_report_values(record);
    for (int q = 0; q < quantity_count; ++q) {
        SCOPED_TRACE(quantities[q].name);
        // Holds because the quantities table runs from fourthstr to tenthstr in enum order: ecc is
        // 5 and reads ninthstr, which holds "16" = 11 + 5. Distinct values make a swapped lane
        // show.
        EXPECT_EQ(values.value[q], 11 + q);
    }
    EXPECT_FALSE(values.ecc_XX);
}

TEST(ReportValues, OnlyAnExactXXIsTheExceededEcc) {
    struct test_case {
        const char* text;
        bool XX;
        const char* text_after;
        int numeric_value;  // added to the ecc sum when not XX
    };
    // "XXX" and "X" fail on the length, "Xx" and "xx" on a byte. Text that is no number converts
    // to 0, so these add nothing to the sum yet must not raise no_XX.
    const std::vector<test_case> cases = {
        {"XX", true, "110", 0},   {"xx", false, "xx", 0}, {"X", false, "X", 0},
        {"XXX", false, "XXX", 0}, {"Xx", false, "Xx", 0}, {"", false, "", 0},
        {"30", false, "30", 30},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        status_record record = report_with({{ninthstr, c.text}});
        report_values values = read_report_values(record);
        EXPECT_EQ(values.ecc_XX, c.XX);
        EXPECT_EQ(std::string(record.fields[ninthstr].text, record.fields[ninthstr].len),
                  c.text_after);

        // A fresh report is needed: the record above now holds "110" if it was "XX", and a second
        // reading would take that as a numeric ecc of 110.
        link_totals totals = totals_after({report_with({{ninthstr, c.text}})});
        EXPECT_EQ(totals.no_lines, 1);
        EXPECT_EQ(totals.no_XX, c.XX ? 1 : 0);
        // For "XX" the lane converts the replacement text to 110, and the value is then set to 0,
        // so a sum of 110 here would mean that step was lost.
        EXPECT_EQ(totals.sum[ecc], c.numeric_value);
        EXPECT_EQ(totals.sum_sq[ecc], c.numeric_value * c.numeric_value);
    }
}

TEST(AddReport, CountsTheModulationOnlyForAnExactName) {
    struct test_case {
        const char* text;
        int counted;  // index of the counter that rises, or -1
    };
    // "16PSM16PS" has nine characters, so it runs past the eight-byte word in which a name must
    // fit.
    const std::vector<test_case> cases = {
        {"BPSM", 0},  {"QPSM", 1},  {"8PSM", 2},       {"8P2A", 3},  {"16P4A", 4},
        {"16PSM", 5}, {"bpsm", -1}, {"BPSM2", -1},     {"BPS", -1},  {"", -1},
        {"16PS", -1}, {"16P", -1},  {"16PSM16PS", -1}, {"8psm", -1},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        link_totals totals = totals_after({report_with({{thirdstr, c.text}})});
        EXPECT_EQ(totals.no_lines, 1);
        // Counter 0 matters most for the misses: add_report indexes it when the modulation is -1
        // and adds false, so it must stay 0.
        for (int m = 0; m < modulation_count; ++m) {
            EXPECT_EQ(totals.no_modulation[m], m == c.counted ? 1 : 0) << modulation_names[m];
        }
        EXPECT_EQ(totals.sum[tput], 1) << "the values count whatever the modulation";
    }
}

TEST(AddReport, AddsSignExtendedValuesAndTheirFullSquares) {
    struct test_case {
        const char* text;
        std::int64_t sum, sum_sq;
    };
    // Values wrap to 16 bits, so "40000" becomes 40000 - 65536 = -25536. The squares are formed in
    // 64 bits: 200 already gives 40000, more than an int16_t holds.
    const std::vector<test_case> cases = {
        {"-5", -5, 25},
        {"200", 200, 40000},
        {"40000", -25536, 652087296},
        {"-32768", -32768, 1073741824},
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.text);
        for (int q = 0; q < quantity_count; ++q) {
            link_totals totals = totals_after({report_with({{quantities[q].field, c.text}})});
            EXPECT_EQ(totals.sum[q], c.sum) << quantities[q].name;
            EXPECT_EQ(totals.sum_sq[q], c.sum_sq) << quantities[q].name;
        }
    }
}

TEST(AddReport, MaximaStayZeroUnlessAValueAboveZeroOccurs) {
    struct test_case {
        std::vector<std::string> values;
        int max;
    };
    const std::vector<test_case> cases = {
        {{"0", "-3", "0"}, 0},   {{"5", "7", "7", "6"}, 7},
        {{"-5", "-1", "-9"}, 0}, {{"-32768", "32767", "1"}, 32767},
        {{"40000"}, 0},  // -25536 after conversion
    };
    for (const test_case& c : cases) {
        SCOPED_TRACE(c.values.size());
        std::vector<status_record> tput_reports, SNR_reports;
        for (const std::string& v : c.values) {
            // The other field is set to "0" because the default of "1" would raise its maximum to
            // 1.
            tput_reports.push_back(report_with({{fifthstr, v}, {sixthstr, "0"}}));
            SNR_reports.push_back(report_with({{fifthstr, "0"}, {sixthstr, v}}));
        }
        link_totals by_tput = totals_after(tput_reports);
        EXPECT_EQ(by_tput.max_tput, c.max);
        EXPECT_EQ(by_tput.max_SNR, 0);
        link_totals by_SNR = totals_after(SNR_reports);
        EXPECT_EQ(by_SNR.max_SNR, c.max);
        EXPECT_EQ(by_SNR.max_tput, 0);
    }
}

TEST(AddReport, CountsAndSumsPassThe16And32BitLimits) {
    // 100000 reports of throughput 30000, ecc XX on every tenth: past every 16-bit counter and
    // every 32-bit sum and sum of squares.
    link_totals totals;
    reset_link_totals(totals);
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        status_record record =
            report_with({{fifthstr, "30000"}, {ninthstr, i % 10 == 0 ? "XX" : "-30000"}});
        add_report(totals, read_report_values(record));
    }
    EXPECT_EQ(totals.no_lines, n);
    EXPECT_EQ(totals.no_XX, n / 10);
    EXPECT_EQ(totals.no_modulation[0], n);
    // Widening n first keeps the product out of int, where 3,000,000,000 would overflow.
    EXPECT_EQ(totals.sum[tput], std::int64_t{n} * 30000);
    EXPECT_EQ(totals.sum_sq[tput], std::int64_t{n} * 30000 * 30000);
    // The 10,000 "XX" reports add 0, which leaves 90,000 values and a sum of -2,700,000,000, below
    // the 32-bit minimum.
    EXPECT_EQ(totals.sum[ecc], std::int64_t{n - n / 10} * -30000);
    EXPECT_EQ(totals.sum_sq[ecc], std::int64_t{n - n / 10} * 30000 * 30000);
}

// The record pass in blocks counts each block apart: the parts' totals added must be the
// totals of the whole, wherever the cut falls. The maxima stay 0 in a part with no value above
// 0, and the largest value sits in either part.
TEST(AddTotals, ThePartsAddUpToTheWhole) {
    // Throughput peaks at 700 in the second report and SNR at 31 in the last, so moving the cut
    // shifts each peak between the parts. "NONE" raises no modulation counter.
    const std::vector<status_record> reports = {
        report_with({{fifthstr, "-5"}, {sixthstr, "-9"}, {ninthstr, "XX"}}),
        report_with({{thirdstr, "16PSM"}, {fifthstr, "700"}, {fourthstr, "-3"}}),
        report_with({{thirdstr, "NONE"}, {sixthstr, "25"}, {tenthstr, "9999"}}),
        report_with({{thirdstr, "8P2A"}, {ninthstr, "XX"}, {seventhstr, "-999"}}),
        report_with({{fifthstr, "12"}, {sixthstr, "31"}}),
    };
    const link_totals whole = totals_after(reports);
    // The first and last cuts leave one part empty; its totals are all zero and must not change
    // the other's.
    for (std::size_t cut = 0; cut <= reports.size(); ++cut) {
        SCOPED_TRACE("cut before report " + std::to_string(cut));
        link_totals totals = totals_after({reports.begin(), reports.begin() + cut});
        add_totals(totals, totals_after({reports.begin() + cut, reports.end()}));
        EXPECT_EQ(totals, whole);
    }
}

TEST(ResetLinkTotals, ClearsEveryMember) {
    link_totals totals;
    // Non-zero bytes throughout, so a member the reset missed would differ from zero; max_tput,
    // for one, starts as 0x5a5a = 23130.
    std::memset(&totals, 0x5a, sizeof totals);
    reset_link_totals(totals);
    EXPECT_EQ(totals, link_totals{});
}

}  // namespace
}  // namespace linkstat
